// What the platform's own sources share with one another; the game never
// includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform.h"

struct SDL_Window;

namespace platform_internal {

// --- Framebuffer (frame_memory.cpp) ----------------------------------------
// The frame being drawn: width x height pixels, 0x00RRGGBB, row by row. It
// lives in its own memory, which the window backend copies to the window in
// Flip and tests read when headless; or, where the window's memory has the
// frame's very size and layout, in memory the window lends, so that nothing
// is copied and no second frame is kept.
struct Framebuffer {
    int width = headless::kWidth;
    int height = headless::kHeight;
    // The frame's own memory; empty while the window lends its own, and
    // before the first resetDrawing.
    std::vector<std::uint32_t> pixels;
    // The lent memory (set by drawInto and drawIntoOwnMemory only): row y
    // starts `lentPitch` pixels after row y - 1. Null while the frame is in
    // its own memory.
    std::uint32_t* lent = nullptr;
    std::ptrdiff_t lentPitch = 0;

    std::uint32_t* row(int y) {
        return lent != nullptr ? lent + y * lentPitch
                               : pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
    }
    // Whether there is something to draw into, of the frame's size.
    bool ready() const {
        return width > 0 && height > 0 &&
               (lent != nullptr ||
                pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    }
};
// The frame with every drawing call made so far painted into it: it waits
// for the calls still recorded (draw_record.cpp). What the window shows and
// the tests read, and what a move of the frame's memory carries along.
Framebuffer& framebuffer();
// The frame as it is, calls still recorded or not: what the drawing calls
// place on and the painters paint into. Only the rasterizer's sources use it.
Framebuffer& canvas();

// Resizes the framebuffer (Graphics) and puts every drawing setting back to
// its start value (Graphics, headless::Use). The frame is black, in its own
// memory; or, with ownMemory false, it has no memory at all until the window
// lends some (drawInto) or has its own made (drawIntoOwnMemory), so that a
// window that lends never has a second frame made only to be let go.
void resetDrawing(int width, int height, bool ownMemory = true);
// The frame moves to memory the window lends, row y at rows + y * pitch
// pixels: what has been drawn so far is copied there (black, if the frame had
// no memory yet) and the frame's own memory is let go (window.cpp).
void drawInto(std::uint32_t* rows, std::ptrdiff_t pitch);
// The frame moves back to its own memory, with what has been drawn so far;
// the lent memory is not touched again (window.cpp, before the window may
// let it go). A frame without memory gets its own, black; one in its own
// memory already stays as it is.
void drawIntoOwnMemory();

// --- Painting the recorded calls (draw_record.cpp) ---------------------------
// The drawing calls are painted at once on a machine with one core; on
// others they are recorded and painted when the frame is needed, in bands of
// rows on a few threads, the pixels the same either way.

// Paints every call recorded, and returns when the frame holds them all:
// Flip, and everything that reads the frame or hands it over (framebuffer),
// waits here first.
void finishDrawing();
// Joins the drawing threads, once the recorded calls are painted; they start
// again when a frame needs them (the headless backend's reset calls it).
void stopDrawingThreads();

// --- Backend selection and frames (window.cpp, headless.cpp) ---------------
bool headlessActive();
// Headless only: a drawing call of the frame being drawn (draw.cpp calls it
// for every call it makes while headless is active).
void recordDraw(const headless::DrawCall& call);
// Headless only: a sound started (sound.cpp).
void recordSound(const std::string& name);
// Headless only: the frame is done; runs the key script (window.cpp's Flip).
void headlessPresent();

// --- Clock and frame pacing (clock.cpp) -------------------------------------
// Monotonic nanoseconds: the real clock, or the virtual one (whole
// milliseconds) when headless.
std::int64_t clockNs();
// Waits until the clock reads `deadline`; headless, the clock moves there
// (rounded up to its next millisecond).
void sleepUntilNs(std::int64_t deadline);
// The window (or the headless script) was asked to close; AppTerminate
// reports it once.
void requestClose();
// Frame pacing starts over from the clock's present time at this rate, with
// no close request pending (Graphics, headless::Use).
void startFrames(int rate);
// Flip's wait: until the next frame's due time when `sync` is not 0 and the
// rate above 0, else none; a late frame moves the due time to now.
void waitForFrame(int sync);
// Flip's note of when the frame was shown (lastFrameTiming).
void frameShown();

// When the last frame was due, when Flip handed it to the window after its
// wait, and when the window had it (benchmarks measure the pacing with it).
struct FrameTiming {
    std::int64_t dueNs = 0;
    std::int64_t handedNs = 0;
    std::int64_t shownNs = 0;
};
FrameTiming lastFrameTiming();

// --- Window (window.cpp) -------------------------------------------------------
// Runs action with stderr sent to /dev/null: the system libraries behind SDL
// print their own complaints while they look for a display or a sound card,
// and the game keeps quiet about what it can do without.
bool withStderrMuted(const std::function<bool()>& action);

// How the window shows the finished frames, in the order tried.
enum class PresentPath { kNone, kWindowSurface, kSoftwareRenderer, kRenderer };
// The path in use; kNone while no window is open.
PresentPath presentPath();
// The open window (tests read what it shows), or null.
SDL_Window* window();

// --- Input (input.cpp) -------------------------------------------------------
// Key events from the backend, in game key codes.
void keyEvent(int key, bool down);
// Forget every press and held key (focus lost or regained).
void forgetAllKeys();
// Takes in pending window and keyboard events (window backend; headless has
// its events queued already). Called at the start of every query.
void pumpEvents();

// --- Audio device (audio_device.cpp) -----------------------------------------
// Opens the audio device if there is one; without one every sound call still
// works and nothing is heard. Headless, it opens the headless backend's
// device, which plays nothing, at the rate useHeadlessAudio chose.
void audioOpen();
void audioClose();
// The headless device, closed until the next audioOpen, opens at `rate`
// (kMinRate to kMaxRate; headless::Use).
void useHeadlessAudio(int rate);

// Registering a built-in file means it is about to be loaded: pictures and
// Ogg Vorbis tracks start decoding on threads of their own at once (other
// files are left alone), so that the window opening covers most of the wait
// and LoadImage or LoadSound takes the result (embedded.cpp's Incbin calls
// both; images.cpp and sound.cpp).
void decodePictureAhead(ByteView bytes);
void decodeSoundAhead(ByteView bytes);

// What is being decoded ahead of its load, known by the bytes it comes from.
// Kept by the program's own thread only; the decoding runs elsewhere.
template <class T>
class DecodingAhead {
public:
    bool started(const ByteView& bytes) const {
        for (const Entry& entry : entries_)
            if (entry.data == bytes.data && entry.size == bytes.size) return true;
        return false;
    }

    void add(const ByteView& bytes, std::future<T> result) {
        entries_.push_back(Entry{bytes.data, bytes.size, std::move(result)});
    }

    // Waits until every decoding started has its result (a thread started by
    // std::async is then joined); the results stay to be taken.
    void waitForAll() const {
        for (const Entry& entry : entries_) entry.result.wait();
    }

    // The result for these bytes, waited for and handed over; nothing when
    // none was started.
    std::optional<T> take(const ByteView& bytes) {
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
            if (entry->data != bytes.data || entry->size != bytes.size) continue;
            T result = entry->result.get();
            entries_.erase(entry);
            return result;
        }
        return std::nullopt;
    }

private:
    struct Entry {
        const std::uint8_t* data;
        std::size_t size;
        std::future<T> result;
    };
    std::vector<Entry> entries_;
};
// A thread that decoded ahead is done: the scratch memory its decoders used
// goes back to the system instead of waiting in that thread's own heap for
// allocations that never come (embedded.cpp).
void returnScratchMemory();

}  // namespace platform_internal
