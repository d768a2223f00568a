// What the platform's own sources share with one another; the game never
// includes this.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform.h"

struct SDL_Window;

namespace platform_internal {

// --- Framebuffer (draw.cpp) ------------------------------------------------
// The frame being drawn: width x height pixels, 0x00RRGGBB, row by row. The
// window backend hands it to SDL in Flip; tests read it when headless.
struct Framebuffer {
    int width = headless::kWidth;
    int height = headless::kHeight;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(headless::kWidth * headless::kHeight);
};
Framebuffer& framebuffer();
// Resizes the framebuffer (Graphics) and puts every drawing setting back to
// its start value (Graphics, headless::Use).
void resetDrawing(int width, int height);

// --- Text (draw.cpp) ---------------------------------------------------------
// Tests only: false makes DrawText place every character, even those wholly
// outside the framebuffer, which it otherwise leaves out. The pixels are the
// same either way.
void leaveOutTextCells(bool allowed);

// --- Backend selection and frames (window.cpp, headless.cpp) ---------------
bool headlessActive();
// Headless only: a drawing call of the frame being drawn (draw.cpp calls it
// for every call it makes while headless is active).
void recordDraw(const headless::DrawCall& call);
// Headless only: a sound started (sound.cpp).
void recordSound(const std::string& name);
// Headless only: the frame is done; runs the key script (window.cpp's Flip).
void headlessPresent();

// Monotonic nanoseconds: the real clock, or the virtual one (whole
// milliseconds) when headless.
std::int64_t clockNs();
// Waits until the clock reads `deadline`; headless, the clock moves there
// (rounded up to its next millisecond).
void sleepUntilNs(std::int64_t deadline);
// Runs action with stderr sent to /dev/null: the system libraries behind SDL
// print their own complaints while they look for a display or a sound card,
// and the game keeps quiet about what it can do without (window.cpp).
bool withStderrMuted(const std::function<bool()>& action);
// The window (or the headless script) was asked to close; AppTerminate
// reports it once (window.cpp).
void requestClose();
// Frame pacing starts over from the clock's present time at this rate, with
// no close request pending (Graphics, headless::Use; window.cpp).
void startFrames(int rate);

// How the window shows the finished frames, in the order tried (window.cpp).
enum class PresentPath { kNone, kWindowSurface, kSoftwareRenderer, kRenderer };
// Tests only: the paths listed are taken as impossible from the next opening
// of the window on, as if the system could not make them.
void refusePresentPaths(std::initializer_list<PresentPath> paths);
// The path in use; kNone while no window is open.
PresentPath presentPath();
// The open window (tests read what it shows), or null.
SDL_Window* window();

// When the last frame was due, when Flip handed it to the window after its
// wait, and when the window had it (benchmarks measure the pacing with it).
struct FrameTiming {
    std::int64_t dueNs = 0;
    std::int64_t handedNs = 0;
    std::int64_t shownNs = 0;
};
FrameTiming lastFrameTiming();

// --- Input (input.cpp) -------------------------------------------------------
// Key events from the backend, in game key codes.
void keyEvent(int key, bool down);
// Forget every press and held key (focus lost or regained).
void forgetAllKeys();
// Takes in pending window and keyboard events (window backend; headless has
// its events queued already). Called at the start of every query.
void pumpEvents();

// --- Embedded files (embedded.cpp) -----------------------------------------
// What the loaders' caches know bytes by, with their place and size: 0 for
// the built-in files, which are part of the program and never change (so
// they are never read for it), a hash of the content for anything else.
std::size_t contentKey(ByteView bytes);
// A loader is done with these bytes: a built-in file's pages go back to the
// system (they are read from the program's file again if ever needed), so
// that the compressed media does not stay in memory beside what it decoded
// to. Other bytes belong to their caller and are left alone.
void letGoOf(ByteView bytes);

// --- Audio device (sound.cpp) ------------------------------------------------
// Opens the audio device if there is one; without one every sound call still
// works and nothing is heard.
void audioOpen();
void audioClose();

// Registering a built-in file means it is about to be loaded: pictures and
// Ogg Vorbis tracks start decoding on threads of their own at once (other
// files are left alone), so that the window opening covers most of the wait
// and LoadImage or LoadSound takes the result (embedded.cpp's Incbin calls
// both; images.cpp and sound.cpp).
void decodePictureAhead(ByteView bytes);
void decodeSoundAhead(ByteView bytes);
// A thread that decoded ahead is done: the scratch memory its decoders used
// goes back to the system instead of waiting in that thread's own heap for
// allocations that never come (embedded.cpp).
void returnScratchMemory();

}  // namespace platform_internal
