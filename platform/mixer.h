// The voice mixer and the sound data behind it, shared by the sound sources
// (sound.cpp, mixer.cpp, audio_device.cpp, resample.cpp, the decoders) and
// their tests; the game never includes this.
//
// The mixer is a pure function over a list of voices so that it can be
// exercised without an audio device: the audio callback is a thin wrapper
// that hands it the device's buffer.
//
// Headroom: every voice is summed at kMixGain. Where that would still reach
// past kLimiterKnee (the pile-ups of a ship hit or the time-out, a few
// hundredths of a second in a whole run), the limiter turns the mix down,
// within a fraction of a millisecond, just enough to stay at the knee, and
// lets it back up over a tenth of a second; what slips past the knee before
// the limiter has caught up is bent smoothly toward kLimiterCeiling, which
// it never reaches, so nothing ever clips. Below the knee the mix is
// untouched but for the gain, which keeps the effects as far above the music
// as their files put them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform.h"

namespace platform_internal {

// The format every sound is held in: interleaved signed 16-bit stereo at
// mixRate() frames per second (the opened device's rate, else 44100;
// audio_device.cpp).
inline constexpr int kMixChannels = 2;
inline constexpr int kDefaultMixRate = 44100;
int mixRate();

// Rates outside this range, a file's or a device's, are taken as damage:
// converting from or to them would mean absurd amounts of memory or nothing
// audible.
inline constexpr std::uint32_t kMinRate = 1000;
inline constexpr std::uint32_t kMaxRate = 768000;

inline constexpr float kMixGain = 0.7071f;               // -3 dB on every voice
inline constexpr float kLimiterKnee = 0.75f * 32768;     // -2.5 dBFS
inline constexpr float kLimiterCeiling = 0.97f * 32768;  // -0.26 dBFS, never reached
inline constexpr std::size_t kLimiterBlock = 64;         // samples (32 frames) per gain step
inline constexpr float kLimiterRelease = 0.007f;         // per block: back up in about 0.1 s

using SampleData = std::shared_ptr<const std::vector<std::int16_t>>;

// One playing instance of a sound. Positions count samples, not frames: all
// data holds whole frames, so a voice stays on a frame boundary.
struct Voice {
    SampleData samples;
    std::size_t position = 0;
    bool loop = false;
};

// A new voice playing the sound from its start; no samples for a sound that
// cannot play (sound.cpp).
Voice startVoice(const SoundRef& sound);
// The device plays the voice alongside all that plays; without a device, or
// without samples, nothing happens (audio_device.cpp).
void playVoice(Voice voice);

// How far the limiter has turned the mix down (1: not at all); it carries
// over from one buffer to the next.
struct Limiter {
    float gain = 1.0f;
};

// Fills out[0, count) with the mix of every voice: summed in 32 bits, then
// the gain and the limiter. Looping voices wrap to their start within the
// buffer; voices that reach their end are removed from the list. Allocates
// nothing, so it is safe inside the audio callback.
void mixVoices(std::vector<Voice>& voices, std::int16_t* out, std::size_t count, Limiter& limiter);

// The mixer's output for a sum of voices' samples while the limiter is at
// rest: the gain, and the bend above the knee.
std::int16_t limited(std::int32_t sum);

// The samples a loaded sound holds (in the mix format), for tests.
SampleData soundSamples(const SoundRef& sound);
// Brings every loaded sound from the old mix rate to the new one, before the
// device starts playing at it, so that no voice holds them (sound.cpp).
void convertLoadedSounds(int fromRate, int toRate);
// The mix rate is settled at `rate`: the device has opened at it, or without
// a device the mix stays at it, and the music decoded ahead is converted to
// it; 0 while no device has opened since the backend was chosen (sound.cpp).
void mixRateSettled(int rate);

// Converts interleaved signed 16-bit audio (1 or 2 channels) to the mix
// format at `dstRate` (resample.cpp), in `pieces` side by side: the result is
// the same, bit for bit, however many. Written into `into` when it has the
// result's very size (memory made ready beforehand), else into new memory.
// Nothing when the layout is not one it takes.
std::optional<std::vector<std::int16_t>> convertToMix(const std::int16_t* samples, std::size_t frames,
                                                      int channels, int rate, int dstRate, int pieces = 1,
                                                      std::vector<std::int16_t> into = {});
// How many frames a sound `frames` long at `rate` has once converted to
// `dstRate` (both above 0).
std::size_t convertedFrames(std::size_t frames, int rate, int dstRate);

}  // namespace platform_internal
