// The sound decoders: a file's own audio out of its bytes in memory, as
// interleaved signed 16-bit samples (wav_decoder.cpp, ogg_decoder.cpp). They
// are shared with sound.cpp, which loads sounds through them; the game never
// includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform.h"

namespace platform_internal {

// A file's own audio, interleaved signed 16-bit.
struct Decoded {
    std::vector<std::int16_t> samples;
    int channels = 0;
    int rate = 0;
};

// --- WAV (wav_decoder.cpp) ---------------------------------------------------
bool isWav(ByteView bytes);
// 16-bit PCM, mono or stereo, at a rate from kMinRate to kMaxRate; false for
// any other kind and for a damaged file.
bool decodeWav(ByteView bytes, Decoded& out);

// --- Ogg Vorbis (ogg_decoder.cpp) --------------------------------------------
bool isOgg(ByteView bytes);
// The whole stream, a long one in pieces side by side; false for a damaged
// one, or when the program is ending. `known`, when given, hears the
// stream's length in frames, its channels and its rate before the pieces
// start (never for a stream that takes the plain decode, whose length is
// known only at its end).
using LayoutKnown = std::function<void(std::size_t frames, int channels, int rate)>;
bool decodeOgg(ByteView bytes, Decoded& out, const LayoutKnown& known = nullptr);
// The program is ending: every decode still running stops at its next read
// of the file (and gives nothing), so that waiting for it is short.
void stopDecoding();

}  // namespace platform_internal
