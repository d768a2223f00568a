// The clock and the frame pacing, shared by the window backend and the
// headless backend.
//
// Features: the millisecond clock (MilliSecs) and the nanosecond one under
// it, monotonic and counted from the system's start; waits until an
// absolute deadline. Frames are paced to the rate given to Graphics: due
// times 16, 17, 17 ms at 60 (the remainder carried), kept in nanoseconds on
// the monotonic clock and waited for with an absolute deadline, so the wait
// neither drifts nor spins; a late frame is presented at once and never
// caught up. The close request that ends the frame loop (AppTerminate); when
// the last frame was due, handed over and shown. Headless, the clock is
// virtual: waiting moves it instead.
//
// Relies on: POSIX clocks (clock_gettime, clock_nanosleep), headless.cpp
// (headlessActive, the virtual clock), input.cpp (pumpEvents).
#include <cerrno>
#include <ctime>

#include "internal.h"

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

namespace {

constexpr std::int64_t kNsPerMs = 1000000;

// The due time of the next frame and how it advances: 1000 / rate whole
// milliseconds per frame, the remainder carried, so that `rate` frames take
// exactly one second.
struct Pacing {
    int rate = 60;
    std::int64_t dueNs = 0;
    int carry = 0;  // the carried remainder, in 1/rate ms: always below rate
};

Pacing pacing;
bool closeRequested = false;
platform_internal::FrameTiming lastTiming;

// The due time of the next frame, one step after the last one.
std::int64_t nextDue() {
    pacing.dueNs += (1000 / pacing.rate) * kNsPerMs;
    pacing.carry += 1000 % pacing.rate;
    if (pacing.carry >= pacing.rate) {
        pacing.carry -= pacing.rate;
        pacing.dueNs += kNsPerMs;
    }
    return pacing.dueNs;
}

}  // namespace

// ---------------------------------------------------------------------------
// Internal interface
// ---------------------------------------------------------------------------

namespace platform_internal {

std::int64_t clockNs() {
    if (headlessActive()) return headless::NowMs() * kNsPerMs;
    // Counted from the system's start, so that every start of the program
    // reads a different value (the game seeds its random numbers from it).
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void sleepUntilNs(std::int64_t deadline) {
    const std::int64_t now = clockNs();
    if (deadline <= now) return;
    if (headlessActive()) {
        headless::AdvanceMs((deadline - now + kNsPerMs - 1) / kNsPerMs);
        return;
    }
    // An absolute deadline: a wake-up cut short by a signal waits for the
    // same moment again, and no rounding piles up.
    const timespec until{static_cast<time_t>(deadline / 1000000000),
                         static_cast<long>(deadline % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void requestClose() {
    closeRequested = true;
}

void startFrames(int rate) {
    pacing = Pacing{};
    pacing.rate = rate;
    pacing.dueNs = clockNs();
    closeRequested = false;
}

void waitForFrame(int sync) {
    const std::int64_t now = clockNs();
    std::int64_t due = now;
    if (sync != 0 && pacing.rate > 0) {
        due = nextDue();
        if (due > now) {
            sleepUntilNs(due);
        } else {
            // Late: shown at once, and the lost time is never made up.
            pacing.dueNs = now;
        }
    }
    lastTiming.dueNs = due;
    lastTiming.handedNs = clockNs();
}

void frameShown() {
    lastTiming.shownNs = clockNs();
}

FrameTiming lastFrameTiming() {
    return lastTiming;
}

}  // namespace platform_internal

// ---------------------------------------------------------------------------
// Public interface
// ---------------------------------------------------------------------------

bool AppTerminate() {
    platform_internal::pumpEvents();
    const bool asked = closeRequested;
    closeRequested = false;
    return asked;
}

std::int32_t MilliSecs() {
    return static_cast<std::int32_t>(platform_internal::clockNs() / kNsPerMs);
}
