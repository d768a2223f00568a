// The window backend and frame pacing.
//
// Features: Graphics opens a window captioned AppTitle, with whatever
// renderer SDL picks and a streaming texture that receives the rasterizer's
// framebuffer once per frame; Flip paces the frames to the rate given to
// Graphics (due times 16, 17, 17 ms at 60, the remainder carried; a late frame
// is presented at once and never caught up; sleeps, never spins, no vsync);
// AppTerminate; the millisecond clock; the program's folder as working
// directory. The pacing is shared with the headless backend, whose clock is
// virtual: there, sleeping moves the clock instead of waiting.
//
// Relies on: SDL2 (video), draw.cpp (framebuffer, resetDrawing), sound.cpp
// (audioOpen, audioClose), headless.cpp (headlessActive, the virtual clock,
// headlessPresent), input.cpp (pumpEvents). A window that cannot be opened
// ends the program with one line on stderr and status 1.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "internal.h"

std::string AppTitle;

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

namespace {

// The due time of the next frame and how it advances: 1000 / rate whole
// milliseconds per frame, the remainder carried, so that `rate` frames take
// exactly one second.
struct Pacing {
    int rate = 60;
    std::int64_t dueMs = 0;
    int carry = 0;  // the carried remainder, in 1/rate ms: always below rate
};

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
};

Pacing pacing;
Window win;
bool closeRequested = false;

// One line on stderr, whatever the system said, and the program ends.
[[noreturn]] void fail(const char* what, const char* reason) {
    std::string line = std::string(AppTitle.empty() ? "error" : AppTitle) + ": " + what;
    if (reason != nullptr && *reason != '\0') line += std::string(" (") + reason + ")";
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "%s\n", line.c_str());
    std::exit(1);
}

[[noreturn]] void fail(const char* what) {
    fail(what, SDL_GetError());
}

// Without a reachable display SDL falls back to drivers that show nothing.
// Unless the user asked for one of them by name, that is no window at all.
bool showsNothing() {
    if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
}

bool initVideoQuietly() {
    // Looking for a display, the system's libraries may print complaints of
    // their own (a Wayland client without XDG_RUNTIME_DIR, for one); when that
    // search fails, the one line that explains it is ours.
    return platform_internal::withStderrMuted([] { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; });
}

void closeWindow() {
    if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
    if (win.renderer != nullptr) SDL_DestroyRenderer(win.renderer);
    if (win.window != nullptr) SDL_DestroyWindow(win.window);
    win = Window{};
}

void shutDown() {
    platform_internal::audioClose();
    closeWindow();
    SDL_Quit();
}

void makeTexture(int width, int height) {
    if (win.texture != nullptr && win.textureWidth == width && win.textureHeight == height) return;
    if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
    // 0x00RRGGBB per pixel, exactly the rasterizer's layout.
    win.texture =
        SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (win.texture == nullptr) fail("cannot create the frame texture");
    win.textureWidth = width;
    win.textureHeight = height;
}

void openWindow(int width, int height, int depth) {
    if (win.window != nullptr) {
        SDL_SetWindowTitle(win.window, AppTitle.c_str());
        SDL_SetWindowSize(win.window, width, height);
        SDL_RenderSetLogicalSize(win.renderer, width, height);
        makeTexture(width, height);
        return;
    }
    // Presenting must never wait for the display: Flip paces the frames.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (!initVideoQuietly()) fail("cannot open the window");
    if (showsNothing()) fail("cannot open the window", "no display found");
    std::atexit(shutDown);
    Uint32 flags = SDL_WINDOW_SHOWN;
    // Any depth other than 0 asks for the full screen; the frame keeps its
    // size and is scaled to the display.
    if (depth != 0) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    win.window = SDL_CreateWindow(AppTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, flags);
    if (win.window == nullptr) fail("cannot open the window");
    win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    if (win.renderer == nullptr) fail("cannot create a renderer for the window");
    SDL_RenderSetLogicalSize(win.renderer, width, height);
    makeTexture(width, height);
}

void present() {
    if (win.renderer == nullptr) return;
    const auto& fb = platform_internal::framebuffer();
    makeTexture(fb.width, fb.height);
    SDL_UpdateTexture(win.texture, nullptr, fb.pixels.data(),
                      fb.width * static_cast<int>(sizeof(std::uint32_t)));
    SDL_RenderClear(win.renderer);
    SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
    SDL_RenderPresent(win.renderer);
}

// The due time of the next frame, one step after the last one.
std::int64_t nextDue() {
    pacing.dueMs += 1000 / pacing.rate;
    pacing.carry += 1000 % pacing.rate;
    if (pacing.carry >= pacing.rate) {
        pacing.carry -= pacing.rate;
        ++pacing.dueMs;
    }
    return pacing.dueMs;
}

}  // namespace

// ---------------------------------------------------------------------------
// Clock and frames, shared by both backends
// ---------------------------------------------------------------------------

namespace platform_internal {

bool withStderrMuted(const std::function<bool()>& action) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool muted = saved >= 0 && sink >= 0 && dup2(sink, STDERR_FILENO) >= 0;
    const bool ok = action();
    std::fflush(stderr);
    if (muted) dup2(saved, STDERR_FILENO);
    if (saved >= 0) close(saved);
    if (sink >= 0) close(sink);
    return ok;
}

std::int64_t clockMs() {
    if (headlessActive()) return headless::NowMs();
    // Counted from the system's start, so that every start of the program
    // reads a different value (the game seeds its random numbers from it).
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void sleepMs(std::int64_t ms) {
    if (ms <= 0) return;
    if (headlessActive()) {
        headless::AdvanceMs(ms);
        return;
    }
    timespec rest{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

void requestClose() {
    closeRequested = true;
}

void startFrames(int rate) {
    pacing = Pacing{};
    pacing.rate = rate;
    pacing.dueMs = clockMs();
    closeRequested = false;
}

}  // namespace platform_internal

// ---------------------------------------------------------------------------
// Window and frames
// ---------------------------------------------------------------------------

void Graphics(int width, int height, int depth, int rate, int /*flags*/) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    platform_internal::resetDrawing(width, height);
    if (!platform_internal::headlessActive()) {
        openWindow(width, height, depth);
        platform_internal::audioOpen();
    }
    // The first due time counts from the opening of the window.
    platform_internal::startFrames(rate);
}

// sync 0 presents at once, unpaced; any other value paces to the rate given
// to Graphics (a rate of 0 or less means unpaced too).
void Flip(int sync) {
    if (sync != 0 && pacing.rate > 0) {
        const std::int64_t due = nextDue();
        const std::int64_t now = platform_internal::clockMs();
        if (due > now) {
            platform_internal::sleepMs(due - now);
        } else {
            // Late: shown at once, and the lost time is never made up.
            pacing.dueMs = now;
        }
    }
    if (platform_internal::headlessActive()) {
        platform_internal::headlessPresent();
    } else {
        present();
    }
}

bool AppTerminate() {
    platform_internal::pumpEvents();
    const bool asked = closeRequested;
    closeRequested = false;
    return asked;
}

std::int32_t MilliSecs() {
    return static_cast<std::int32_t>(platform_internal::clockMs());
}

void ChangeToProgramFolder(const char* argv0) {
    std::string folder;
    if (char* base = SDL_GetBasePath()) {
        folder = base;
        SDL_free(base);
    } else {
        char path[4096];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
        if (length > 0) {
            folder.assign(path, static_cast<std::size_t>(length));
        } else if (argv0 != nullptr) {
            folder = argv0;
        }
        const auto slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    }
    // A folder that cannot be entered leaves the working directory as it is.
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
    }
}
