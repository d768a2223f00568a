// The voice mixer and the sound data behind it, shared by sound.cpp and its
// tests; the game never includes this.
//
// The mixer is a pure function over a list of voices so that it can be
// exercised without an audio device: the audio callback is a thin wrapper
// that hands it the device's buffer.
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

using SampleData = std::shared_ptr<const std::vector<std::int16_t>>;

// One playing instance of a sound. Positions count samples, not frames: all
// data holds whole frames, so a voice stays on a frame boundary.
struct Voice {
    SampleData samples;
    std::size_t position = 0;
    bool loop = false;
};

// Fills out[0, count) with the sum of every voice, summed in 32 bits and
// saturated to 16. Looping voices wrap to their start within the buffer;
// one-shot voices that reach their end are removed from the list. Allocates
// nothing, so it is safe inside the audio callback.
void mixVoices(std::vector<Voice>& voices, std::int16_t* out, std::size_t count);

// The samples a loaded sound plays (in the mix format), for tests.
SampleData soundSamples(const SoundRef& sound);

// Converts interleaved signed 16-bit audio to the mix format at `dstRate`
// with SDL's converter. Nothing when SDL cannot convert it.
std::optional<std::vector<std::int16_t>> convertToMix(const std::int16_t* samples, std::size_t frames,
                                                      int channels, int rate, int dstRate);

}  // namespace platform_internal
