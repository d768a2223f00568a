// The voice mixer and the sound data behind it, shared by sound.cpp and its
// tests; the game never includes this.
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
// mixRate() frames per second (the opened device's rate, else 44100).
inline constexpr int kMixChannels = 2;
inline constexpr int kDefaultMixRate = 44100;
int mixRate();

inline constexpr float kMixGain = 0.7071f;               // -3 dB on every voice
inline constexpr float kLimiterKnee = 0.75f * 32768;     // -2.5 dBFS
inline constexpr float kLimiterCeiling = 0.97f * 32768;  // -0.26 dBFS, never reached
inline constexpr std::size_t kLimiterBlock = 64;         // samples (32 frames) per gain step
inline constexpr float kLimiterRelease = 0.007f;         // per block: back up in about 0.1 s

using SampleData = std::shared_ptr<const std::vector<std::int16_t>>;

// A sound decoded as it plays (Ogg Vorbis, the music): its file's bytes read
// a piece at a time, in the mix format. Decoding runs hundreds of times
// faster than playing, so the audio callback decodes what it mixes and never
// waits; each voice has a decoder of its own.
class SoundStream {
public:
    // Null when the bytes hold no Ogg Vorbis stream of 1 or 2 channels at a
    // sane rate. The bytes must outlive the stream.
    static std::shared_ptr<SoundStream> open(ByteView bytes, bool loop, int mixRate);
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // The next samples, whole frames, into out: `count` of them (rounded down
    // to whole frames), fewer only once a one-shot sound has ended. A looping
    // sound goes on from its first sample right after its last. A link of
    // another layout or damage in the stream ends it there (a looping sound
    // that gives nothing at all ends too).
    std::size_t read(std::int16_t* out, std::size_t count);
    bool ended() const { return ended_; }

    int channels() const { return channels_; }
    int rate() const { return rate_; }
    std::size_t frames() const { return frames_; }  // the file's own, 0 if it does not say

private:
    struct Decoder;
    SoundStream() = default;
    void reachedEnd();

    std::unique_ptr<Decoder> decoder_;
    int channels_ = 0;
    int rate_ = 0;
    std::size_t frames_ = 0;
    bool loop_ = false;
    bool finishing_ = false;  // the last samples are leaving the converter
    bool ended_ = false;
    std::size_t passFrames_ = 0;  // decoded since the start or the last loop
};

// One playing instance of a sound: samples held whole (the effects) or a
// stream. Positions count samples, not frames: all data holds whole frames,
// so a voice stays on a frame boundary.
struct Voice {
    SampleData samples;
    std::size_t position = 0;
    bool loop = false;
    std::shared_ptr<SoundStream> stream;
};

// A new voice playing the sound from its start; no samples and no stream for
// a sound that cannot play.
Voice startVoice(const SoundRef& sound);

// How far the limiter has turned the mix down (1: not at all); it carries
// over from one buffer to the next.
struct Limiter {
    float gain = 1.0f;
};

// Fills out[0, count) with the mix of every voice: summed in 32 bits, then
// the gain and the limiter. Looping voices wrap to their start within the
// buffer; voices that reach their end are removed from the list. Held
// samples are mixed without allocating; streams decode as they go.
void mixVoices(std::vector<Voice>& voices, std::int16_t* out, std::size_t count, Limiter& limiter);

// The mixer's output for a sum of voices' samples while the limiter is at
// rest: the gain, and the bend above the knee.
std::int16_t limited(std::int32_t sum);

// The samples a loaded sound holds (in the mix format), for tests; null for a
// streamed sound.
SampleData soundSamples(const SoundRef& sound);

// Converts interleaved signed 16-bit audio to the mix format at `dstRate`
// with SDL's converter. Nothing when SDL cannot convert it.
std::optional<std::vector<std::int16_t>> convertToMix(const std::int16_t* samples, std::size_t frames,
                                                      int channels, int rate, int dstRate);

}  // namespace platform_internal
