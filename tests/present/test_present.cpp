// Presenting in the window backend, on SDL's dummy video driver (a window
// with a surface in memory, no display needed): the frame reaches the
// window by the first path that can be made, each path shows the frame as
// drawn, full screen scales it with its shape kept, and when no path can be
// made the program ends with one line on stderr.
//
// The window backend opens one window per process, so each case runs in a
// child process of its own (a death test that is expected to live).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"
#include "platform.h"

namespace {

using platform_internal::PresentPath;

// What the window shows at (x, y), as 0xRRGGBB.
std::uint32_t shown(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(platform_internal::window());
    if (surface == nullptr || x >= surface->w || y >= surface->h) return 0xDEAD;
    SDL_LockSurface(surface);
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    Uint32 pixel = 0;
    std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    SDL_UnlockSurface(surface);
    Uint8 r, g, b;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

// Opens the window with some paths refused, draws a frame, presents it, and
// exits 0 when the expected path shows it (else a status naming what failed).
[[noreturn]] void presentWith(std::initializer_list<PresentPath> refused, PresentPath expected, int depth) {
    platform_internal::refusePresentPaths(refused);
    AppTitle = "TROVIK";
    Graphics(700, 700, depth, 60, 0);
    if (platform_internal::presentPath() != expected)
        std::exit(10 + static_cast<int>(platform_internal::presentPath()));
    SetClsColor(10, 200, 30);
    Cls();
    Flip(-1);
    Flip(-1);  // a second frame over the first
    SDL_Surface* surface = SDL_GetWindowSurface(platform_internal::window());
    if (surface == nullptr) std::exit(2);
    if (shown(surface->w / 2, surface->h / 2) != 0x0AC81E) std::exit(3);
    // Full screen on a wider display: black bars beside the frame.
    if (surface->w > 700 && shown(0, surface->h / 2) != 0) std::exit(4);
    if (surface->w == 700 && shown(0, 0) != 0x0AC81E) std::exit(5);
    // Full screen takes the display (1024 x 768 here); a window keeps its size.
    if ((depth != 0) != (surface->w != 700)) std::exit(6);
    std::exit(0);
}

class PresentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_F(PresentTest, EachPathShowsTheFrameAndARefusedOneFallsToTheNext) {
    EXPECT_EXIT(presentWith({}, PresentPath::kWindowSurface, 0), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(presentWith({PresentPath::kWindowSurface}, PresentPath::kSoftwareRenderer, 0),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        presentWith({PresentPath::kWindowSurface, PresentPath::kSoftwareRenderer}, PresentPath::kRenderer, 0),
        testing::ExitedWithCode(0), "");
}

TEST_F(PresentTest, FullScreenScalesTheFrameOnEveryPath) {
    EXPECT_EXIT(presentWith({}, PresentPath::kWindowSurface, 32), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(presentWith({PresentPath::kWindowSurface}, PresentPath::kSoftwareRenderer, 32),
                testing::ExitedWithCode(0), "");
}

TEST_F(PresentTest, NoPathAtAllEndsTheProgramWithOneLine) {
    EXPECT_EXIT(
        presentWith({PresentPath::kWindowSurface, PresentPath::kSoftwareRenderer, PresentPath::kRenderer},
                    PresentPath::kNone, 0),
        testing::ExitedWithCode(1), "^TROVIK: cannot show the window's frames[^\n]*\n$");
}

}  // namespace
