// WAV writer for the sound effects: 16-bit PCM, mono or stereo, any rate.
// A sound may carry a LIST/INFO chunk after its samples naming it; players
// and our own loader pass over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `samples` (interleaved when `channels` is 2) to `path`, making its
// folders. A non-empty `name` adds a LIST/INFO chunk (INAM, ISFT) after the
// data chunk. Returns false when the file cannot be written.
bool writeWav(const std::string& path, int32_t channels, int32_t rate, const std::vector<int16_t>& samples,
              const std::string& name);
