// Presenting in the window backend, on SDL's dummy video driver (a window
// with a surface in memory, no display needed): the frame reaches the
// window by the first path that can be made, each path shows the frame as
// drawn, full screen scales it with its shape kept, and when no path can be
// made the program ends with one line on stderr. Where the surface fits the
// frame, the frame is drawn in the surface's memory and shows the same as
// one drawn in memory of its own; when the window changes size under it, the
// frame goes back to memory of its own, whole, and into the new surface's
// memory once that fits again.
//
// The window backend opens one window per process, so each case runs in a
// child process of its own (a death test that is expected to live).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "platform.h"
#include "test_hooks.h"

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

// Everything the window shows, row by row.
std::vector<std::uint32_t> shownFrame() {
    SDL_Surface* surface = SDL_GetWindowSurface(platform_internal::window());
    std::vector<std::uint32_t> frame;
    if (surface == nullptr) return frame;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x) frame.push_back(shown(x, y));
    return frame;
}

// The frame is drawn in the window surface's memory, and its own is let go.
bool drawnInPlace() {
    const auto& fb = platform_internal::framebuffer();
    SDL_Surface* surface = SDL_GetWindowSurface(platform_internal::window());
    return surface != nullptr && fb.lent == surface->pixels && fb.pixels.empty();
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
    // Only a surface of the frame's size takes the frame in place.
    if (drawnInPlace() != (expected == PresentPath::kWindowSurface && depth == 0)) std::exit(7);
    if (platform_internal::framebuffer().lent == nullptr &&
        platform_internal::framebuffer().pixels.size() != 700 * 700)
        std::exit(8);
    std::exit(0);
}

// A frame that takes every drawing routine: a clear, a blended oval, a line,
// turned and scaled text (the picture path, through the font's glyphs).
void drawScene() {
    SetClsColor(10, 200, 30);
    Cls();
    SetScale(1, 1);
    SetRotation(0);
    SetAlpha(0.5f);
    SetColor(200, 40, 90);
    DrawOval(100, 120, 300, 200);
    SetAlpha(1);
    SetColor(255, 255, 0);
    DrawLine(0, 0, 699, 650, 1);
    SetScale(3, 2.5f);
    SetRotation(20);
    SetAlpha(0.8f);
    SetColor(20, 40, 250);
    DrawText("TROVIK 0123", 80, 400);
    SetScale(1, 1);
    SetRotation(0);
    SetAlpha(1);
    SetColor(255, 255, 255);
}

// From the start the frame is drawn in the surface's memory, with no memory
// of its own; drawn again in memory of its own (as when the
// surface stops fitting), the same drawing gives the same pixels, and the
// frame goes back into the surface's memory after that.
[[noreturn]] void drawInPlace() {
    AppTitle = "TROVIK";
    Graphics(700, 700, 0, 60, 0);
    const auto& fb = platform_internal::framebuffer();
    if (!drawnInPlace() || fb.pixels.capacity() != 0 || shown(350, 350) != 0) std::exit(2);
    drawScene();
    platform_internal::finishDrawing();
    if (shown(650, 50) != 0x0AC81E) std::exit(3);  // painted straight into the window's memory
    Flip(-1);
    const std::vector<std::uint32_t> inPlace = shownFrame();
    if (inPlace.size() != 700 * 700) std::exit(4);
    platform_internal::drawIntoOwnMemory();
    SetClsColor(0, 0, 0);
    Cls();
    drawScene();
    if (drawnInPlace() || fb.pixels != inPlace) std::exit(5);
    Flip(-1);
    if (!drawnInPlace() || shownFrame() != inPlace) std::exit(6);
    std::exit(0);
}

// Painted in bands on several threads straight into the window's memory,
// the frame shows the bytes of one thread; the program then ends, its
// drawing threads joined on the way out.
[[noreturn]] void drawInPlaceOnThreads() {
    AppTitle = "TROVIK";
    Graphics(700, 700, 0, 60, 0);
    platform_internal::setDrawingThreads(1);
    drawScene();
    Flip(-1);
    const std::vector<std::uint32_t> alone = shownFrame();
    platform_internal::setDrawingThreads(4);
    platform_internal::shareOutEveryFrame(true);
    for (int frame = 0; frame < 3; ++frame) {
        drawScene();
        Flip(-1);
        if (!drawnInPlace() || shownFrame() != alone) std::exit(2 + frame);
    }
    std::exit(0);
}

// The window changes size while a frame is being drawn in its surface's
// memory: the frame goes back to memory of its own with what was drawn
// before and after, and shows scaled; at the frame's size again, it is drawn
// in the new surface's memory.
[[noreturn]] void resizeWhileDrawnInPlace() {
    AppTitle = "TROVIK";
    Graphics(700, 700, 0, 60, 0);
    SetClsColor(10, 200, 30);
    Cls();
    Flip(-1);
    if (!drawnInPlace()) std::exit(2);
    SetClsColor(200, 0, 0);
    Cls();
    SDL_SetWindowSize(platform_internal::window(), 350, 700);
    SetColor(0, 0, 255);
    DrawOval(250, 250, 200, 200);
    SetColor(255, 255, 255);
    Flip(-1);
    const auto& fb = platform_internal::framebuffer();
    if (fb.lent != nullptr || fb.pixels.size() != 700 * 700) std::exit(3);
    // The frame at half size, centred: black above, red before the resize,
    // blue after it.
    if (shown(175, 10) != 0 || shown(5, 200) != 0xC80000 || shown(175, 350) != 0x0000FF) std::exit(4);
    SDL_SetWindowSize(platform_internal::window(), 700, 700);
    SetClsColor(10, 200, 30);
    Cls();
    Flip(-1);
    if (!drawnInPlace() || shown(0, 0) != 0x0AC81E || shown(699, 699) != 0x0AC81E) std::exit(5);
    SetClsColor(1, 2, 3);
    Cls();
    Flip(-1);
    if (shown(350, 350) != 0x010203) std::exit(6);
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

TEST_F(PresentTest, AFittingSurfaceTakesTheFrameInPlaceAndShowsItTheSame) {
    EXPECT_EXIT(drawInPlace(), testing::ExitedWithCode(0), "");
}

TEST_F(PresentTest, BandsOnThreadsPaintTheWindowsMemoryAsOneThreadDoes) {
    EXPECT_EXIT(drawInPlaceOnThreads(), testing::ExitedWithCode(0), "");
}

TEST_F(PresentTest, AResizeMidFrameTakesTheFrameBackWholeAndInPlaceAgainWhenItFits) {
    EXPECT_EXIT(resizeWhileDrawnInPlace(), testing::ExitedWithCode(0), "");
}

TEST_F(PresentTest, NoPathAtAllEndsTheProgramWithOneLine) {
    EXPECT_EXIT(
        presentWith({PresentPath::kWindowSurface, PresentPath::kSoftwareRenderer, PresentPath::kRenderer},
                    PresentPath::kNone, 0),
        testing::ExitedWithCode(1), "^TROVIK: cannot show the window's frames[^\n]*\n$");
}

}  // namespace
