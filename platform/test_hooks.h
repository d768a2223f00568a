// The switches that only tests turn, every one of them: each sends the
// platform down a path the machine it runs on would not take by itself, or
// makes a fault the system rarely makes, so that tests reach it. They are
// defined beside what they switch; the program and the game never call them,
// and nothing reaches them from outside (no option, no environment variable).
// The results are the same either way where a switch chooses between two
// ways of doing one thing.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "internal.h"

namespace platform_internal {

// --- Drawing (blend.cpp, draw_picture.cpp, draw.cpp, draw_record.cpp) -------
// false keeps the rasterizer off its AVX2 loops, so the SSE2 ones, which
// machines without AVX2 run, are checked on any machine.
void useWideVectors(bool allowed);
// false makes smoothed pictures go through their clear areas pixel by pixel
// (see the clear map in raster.h).
void skipClearCells(bool allowed);
// false makes DrawText place every character, even those wholly outside the
// framebuffer, which it otherwise leaves out.
void leaveOutTextCells(bool allowed);
// Paint on this many threads from now on, the calling one among them (0: as
// many as the machine gives, the default; 1 paints every call at once, as it
// is made). The recorded calls are painted first and the threads running are
// joined. (draw_record.cpp)
void setDrawingThreads(int threads);
// Every frame is shared out in bands, however light; otherwise a light frame
// (the title's) is painted on the calling thread alone. (draw_record.cpp)
void shareOutEveryFrame(bool always);

// --- Window (window.cpp) ------------------------------------------------------
// The paths listed are taken as impossible from the next opening of the
// window on, as if the system could not make them.
void refusePresentPaths(std::initializer_list<PresentPath> paths);

// --- Sound (side_by_side.cpp) ------------------------------------------------
// Long Ogg Vorbis tracks are decoded, and converted to another mix rate, in
// this many pieces side by side (0, the default: as many as the machine has
// cores, within reason).
void decodeInPieces(int pieces);

// --- Files (streams.cpp) ------------------------------------------------------
// Every rewrite opened from now on writes this many bytes of its file and
// then fails, as on a full disk; a negative count lifts the limit.
void failStreamWritesAfter(std::int64_t bytes);

}  // namespace platform_internal
