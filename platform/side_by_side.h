// Long work cut into pieces and done side by side on the machine's cores:
// the music's decoding (ogg_decoder.cpp) and its conversion to the mix rate
// (sound.cpp, resample.cpp). Shared by the sound sources; the game never
// includes this.
#pragma once

#include <cstdint>
#include <functional>

namespace platform_internal {

// How many pieces a sound `frames` long is worked on in: one per core, a
// core left to the window opening and one to the pictures (both under way
// while the music decodes), none shorter than four seconds of music, at most
// eight; or as many as tests fixed (decodeInPieces).
int piecesFor(std::int64_t frames);

// Runs work(0) to work(pieces - 1) side by side, work(0) on this thread and
// the others on threads of their own, and returns when every one is done.
// Where no more threads are to be had, this thread does the rest.
void sideBySide(int pieces, const std::function<void(int piece)>& work);

}  // namespace platform_internal
