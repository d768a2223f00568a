// The window backend.
//
// Features: Graphics opens a window captioned AppTitle and picks how the
// rasterizer's finished frame reaches it, the cheapest way first: the
// window's own surface (shared memory on X11), then SDL's software renderer,
// then whatever renderer SDL offers; a path that cannot be made falls to the
// next, and only when none can does the program end, with one line on stderr.
// Full screen (any depth but 0) scales the frame to the display, its shape
// kept. Flip stages the finished frame, waits for its due time (clock.cpp)
// and shows it, in the window or to the headless backend; no vsync. The
// program's folder as working directory.
//
// Why not the GPU: SDL's default for a window surface or a renderer is its
// OpenGL renderer, which on a machine without a GPU is a software GL with
// threads of its own, and costs far more than the whole game. A CPU-drawn
// frame needs no more than shared memory, and where the window's surface has
// the frame's very size and layout (a window at the frame's size, 0x00RRGGBB
// in 32 bits as on most X displays) the rasterizer draws straight into it:
// no copy at all, and no second frame kept. Elsewhere the frame is drawn in
// memory of its own and copied (or scaled) over.
//
// A display that goes away under the running game (its X server ends, or
// kills the game's connection) or refuses one of its requests (the window
// destroyed from outside) ends the program at once with one line on stderr
// and status 1.
//
// Relies on: SDL2 (video), Xlib as SDL opened it (its I/O and protocol error
// handlers and its error texts, when SDL runs on X11), frame_memory.cpp
// (framebuffer, resetDrawing, drawInto, drawIntoOwnMemory, each of which
// waits for the recorded drawing calls), draw_record.cpp (finishDrawing:
// Flip has the frame painted before it hands it over), audio_device.cpp
// (audioOpen, audioClose), clock.cpp (the frame's due time), headless.cpp
// (headlessActive, headlessPresent), input.cpp (pumpEvents).
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"
#include "test_hooks.h"

// Xlib's display, which the game only passes along (endOnDisplayFailure).
struct _XDisplay;

// Xlib's report of a request that the display refused (its XErrorEvent),
// laid out as Xlib lays it out; the game reads only the error's code.
struct XErrorReport {
    int type;
    _XDisplay* display;
    unsigned long resourceId;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};

std::string AppTitle;

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

namespace {

using platform_internal::PresentPath;

struct Window {
    SDL_Window* window = nullptr;
    PresentPath path = PresentPath::kNone;
    // The window surface path: the frame wrapped as a surface, for the
    // windows whose surface differs from it in size or layout.
    SDL_Surface* frame = nullptr;
    const SDL_Surface* letterboxed = nullptr;  // the surface whose borders are black, at its size
    int letterboxedWidth = 0, letterboxedHeight = 0;
    // The renderer paths.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
};

Window win;
unsigned refusedPaths = 0;

// One line on stderr, whatever the system said.
void sayWhy(const char* what, const char* reason) {
    std::string line = std::string(AppTitle.empty() ? "error" : AppTitle) + ": " + what;
    if (reason != nullptr && *reason != '\0') line += std::string(" (") + reason + ")";
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// The line, and the program ends.
[[noreturn]] void fail(const char* what, const char* reason) {
    sayWhy(what, reason);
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

// Losing the display. When the X server goes away, the first Xlib call to
// notice runs Xlib's I/O error handler, whose default prints a few lines of
// its own and calls exit; the exit handlers (shutDown) then take SDL's video
// down over the dead connection, and SDL waits there for an answer that can
// never come, spinning a core for ever. Nothing is left to tear down on a
// display that is gone, and the system takes back the rest (the shared
// memory, the sound device) when the process ends: so the game says why in
// its one line and ends at once, without running the exit handlers. This is
// Xlib's one hook for a broken connection, and it must not return.
[[noreturn]] int onDisplayLost(_XDisplay* /*display*/) {
    sayWhy("lost the connection to the display", nullptr);
    _exit(1);
}

// Xlib's own words for an error code (XGetErrorText), when it was found.
using ErrorText = int (*)(_XDisplay*, int, char*, int);
ErrorText errorText = nullptr;

// A request the display refused: the window destroyed from outside, for one,
// after which every drawing request on it fails. Xlib's default handler
// prints a report of six lines and ends the program; the game says why in
// its one line instead. The connection itself still works, but nothing may
// be asked of it from inside the handler (the exit handlers would take SDL's
// video down through it), so the program ends as it does on a lost display.
[[noreturn]] int onDisplayError(_XDisplay* display, XErrorReport* error) {
    char reason[160] = "";
    if (errorText != nullptr) errorText(display, error->errorCode, reason, sizeof reason);
    sayWhy("the display refused a request", reason);
    _exit(1);
}

// Sets those handlers in the Xlib that SDL uses, when SDL shows its windows
// through X11. The game does not link Xlib itself: it takes the one that SDL
// linked or loaded, and needs nothing of it on any other display. SDL sets
// handlers of its own only around requests it expects to fail, and puts
// these back after.
void endOnDisplayFailure() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || SDL_strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using IoHandler = int (*)(_XDisplay*);
    using SetIoHandler = IoHandler (*)(IoHandler);
    using Handler = int (*)(_XDisplay*, XErrorReport*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetIoHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(onDisplayLost);
    errorText = reinterpret_cast<ErrorText>(dlsym(xlib, "XGetErrorText"));
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler"))) set(onDisplayError);
    // The library stays loaded as long as SDL's video: it loaded it.
    dlclose(xlib);
}

// ---------------------------------------------------------------------------
// Presenting paths
// ---------------------------------------------------------------------------

// The frame is drawn in the window surface's memory.
bool drawnInPlace() {
    return platform_internal::framebuffer().lent != nullptr;
}

void dropPath() {
    // Making or dropping a path can make SDL let the window's memory go.
    if (drawnInPlace()) platform_internal::drawIntoOwnMemory();
    if (win.frame != nullptr) SDL_FreeSurface(win.frame);
    if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
    if (win.renderer != nullptr) SDL_DestroyRenderer(win.renderer);
    win.frame = nullptr;
    win.letterboxed = nullptr;
    win.texture = nullptr;
    win.renderer = nullptr;
    win.textureWidth = win.textureHeight = 0;
    win.path = PresentPath::kNone;
}

void closeWindow() {
    dropPath();
    if (win.window != nullptr) SDL_DestroyWindow(win.window);
    win = Window{};
}

void shutDown() {
    platform_internal::audioClose();
    closeWindow();
    SDL_Quit();
}

bool makeTexture(int width, int height) {
    if (win.texture != nullptr && win.textureWidth == width && win.textureHeight == height) return true;
    if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
    // 0x00RRGGBB per pixel, exactly the rasterizer's layout.
    win.texture =
        SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    win.textureWidth = win.texture != nullptr ? width : 0;
    win.textureHeight = win.texture != nullptr ? height : 0;
    return win.texture != nullptr;
}

bool makePath(PresentPath path) {
    const auto& fb = platform_internal::framebuffer();
    switch (path) {
        case PresentPath::kWindowSurface:
            return SDL_GetWindowSurface(win.window) != nullptr;
        case PresentPath::kSoftwareRenderer:
        case PresentPath::kRenderer:
            win.renderer = SDL_CreateRenderer(
                win.window, -1, path == PresentPath::kSoftwareRenderer ? SDL_RENDERER_SOFTWARE : 0);
            if (win.renderer == nullptr) return false;
            // The frame keeps its size and is scaled to the window, its shape kept.
            if (SDL_RenderSetLogicalSize(win.renderer, fb.width, fb.height) != 0 ||
                !makeTexture(fb.width, fb.height)) {
                dropPath();
                return false;
            }
            return true;
        case PresentPath::kNone:
            break;
    }
    return false;
}

// The first path that can be made, after `after` in the order of
// preference; the program ends when there is none.
void choosePath(PresentPath after) {
    dropPath();
    for (PresentPath path :
         {PresentPath::kWindowSurface, PresentPath::kSoftwareRenderer, PresentPath::kRenderer}) {
        if (path <= after || (refusedPaths & (1u << static_cast<unsigned>(path))) != 0) continue;
        if (makePath(path)) {
            win.path = path;
            return;
        }
    }
    fail("cannot show the window's frames");
}

void openWindow(int width, int height, int depth) {
    if (win.window != nullptr) {
        SDL_SetWindowTitle(win.window, AppTitle.c_str());
        SDL_SetWindowSize(win.window, width, height);
        if (win.renderer != nullptr &&
            (SDL_RenderSetLogicalSize(win.renderer, width, height) != 0 || !makeTexture(width, height))) {
            choosePath(win.path);
        }
        return;
    }
    // Presenting must never wait for the display: Flip paces the frames.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // SDL would otherwise back the window surface (and so its software
    // renderer) with its OpenGL renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!initVideoQuietly()) fail("cannot open the window");
    if (showsNothing()) fail("cannot open the window", "no display found");
    endOnDisplayFailure();
    std::atexit(shutDown);
    Uint32 flags = SDL_WINDOW_SHOWN;
    // Any depth other than 0 asks for the full screen; the frame keeps its
    // size and is scaled to the display.
    if (depth != 0) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    win.window = SDL_CreateWindow(AppTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, flags);
    if (win.window == nullptr) fail("cannot open the window");
    choosePath(PresentPath::kNone);
}

// The largest rectangle of the frame's shape, centred in the window's.
SDL_Rect fitted(int frameWidth, int frameHeight, int width, int height) {
    SDL_Rect rect{0, 0, width, height};
    if (static_cast<std::int64_t>(width) * frameHeight > static_cast<std::int64_t>(height) * frameWidth) {
        rect.w = static_cast<int>(static_cast<std::int64_t>(height) * frameWidth / frameHeight);
    } else {
        rect.h = static_cast<int>(static_cast<std::int64_t>(width) * frameHeight / frameWidth);
    }
    rect.x = (width - rect.w) / 2;
    rect.y = (height - rect.h) / 2;
    return rect;
}

// The surface has the frame's size and pixel layout, 0x00RRGGBB in 32 bits.
bool fitsTheFrame(const SDL_Surface* surface) {
    const auto& fb = platform_internal::framebuffer();
    return surface->w == fb.width && surface->h == fb.height &&
           surface->format->format == SDL_PIXELFORMAT_RGB888;
}

// ... and the rasterizer can draw straight into its memory: whole pixels
// from one row to the next, and nothing to lock.
bool takesTheFrameInPlace(const SDL_Surface* surface) {
    const auto& fb = platform_internal::framebuffer();
    constexpr int kPixelBytes = sizeof(std::uint32_t);
    return fitsTheFrame(surface) && !SDL_MUSTLOCK(surface) && surface->pitch % kPixelBytes == 0 &&
           surface->pitch >= fb.width * kPixelBytes &&
           reinterpret_cast<std::uintptr_t>(surface->pixels) % alignof(std::uint32_t) == 0;
}

// Puts the finished frame where the window will show it from. This is the
// bulk of presenting, done before the wait for the due time, so that showing
// it at the due time is quick.
bool stageOnSurface() {
    auto& fb = platform_internal::framebuffer();
    SDL_Surface* surface = SDL_GetWindowSurface(win.window);
    if (surface == nullptr) return false;
    const int rowBytes = fb.width * static_cast<int>(sizeof(std::uint32_t));
    if (fitsTheFrame(surface)) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        auto* to = static_cast<std::uint8_t*>(surface->pixels);
        for (int y = 0; y < fb.height; ++y) {
            std::memcpy(to + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                        fb.pixels.data() + static_cast<std::size_t>(y) * fb.width,
                        static_cast<std::size_t>(rowBytes));
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        return true;
    }
    // Another size (full screen, a window manager's resize) or another pixel
    // layout: SDL scales and converts.
    if (win.frame == nullptr || win.frame->pixels != fb.pixels.data() || win.frame->w != fb.width ||
        win.frame->h != fb.height) {
        if (win.frame != nullptr) SDL_FreeSurface(win.frame);
        win.frame = SDL_CreateRGBSurfaceWithFormatFrom(fb.pixels.data(), fb.width, fb.height, 32, rowBytes,
                                                       SDL_PIXELFORMAT_RGB888);
        if (win.frame == nullptr) return false;
    }
    SDL_Rect to = fitted(fb.width, fb.height, surface->w, surface->h);
    if (win.letterboxed != surface || win.letterboxedWidth != surface->w ||
        win.letterboxedHeight != surface->h) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        win.letterboxed = surface;
        win.letterboxedWidth = surface->w;
        win.letterboxedHeight = surface->h;
    }
    return SDL_BlitScaled(win.frame, nullptr, surface, &to) == 0;
}

bool stageOnRenderer() {
    const auto& fb = platform_internal::framebuffer();
    if (!makeTexture(fb.width, fb.height)) return false;
    SDL_UpdateTexture(win.texture, nullptr, fb.pixels.data(),
                      fb.width * static_cast<int>(sizeof(std::uint32_t)));
    SDL_RenderClear(win.renderer);
    return SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr) == 0;
}

// A path that stops working mid-run gives way to the next one. A frame
// drawn in place is there already.
void stage() {
    if (win.window == nullptr || drawnInPlace()) return;
    while (!(win.path == PresentPath::kWindowSurface ? stageOnSurface() : stageOnRenderer())) {
        choosePath(win.path);
    }
}

// Shows the staged frame; false when the window refused it.
bool showStaged() {
    if (win.path == PresentPath::kWindowSurface) return SDL_UpdateWindowSurface(win.window) == 0;
    SDL_RenderPresent(win.renderer);
    return true;
}

void show() {
    if (win.window == nullptr || showStaged() || !drawnInPlace()) return;
    // The window changed size or was made anew while this frame was drawn
    // in its surface's memory. SDL has marked that surface stale, and lets
    // its memory go only when asked for the new one: the frame is taken out
    // of it first, then shown as a frame drawn in memory of its own.
    platform_internal::drawIntoOwnMemory();
    stage();
    showStaged();
}

// Where the next frame is drawn, chosen as the window opens and again after
// every frame shown, since SDL replaces the surface whenever the window
// changes: in the surface's memory when it fits the frame, else in memory of
// its own. The surface is asked for only while it is current (just made, or
// just shown) or while the frame is not in it, so the asking never makes SDL
// let go of memory the frame is in.
void chooseWhereToDraw() {
    if (win.window == nullptr) return;
    SDL_Surface* surface =
        win.path == PresentPath::kWindowSurface ? SDL_GetWindowSurface(win.window) : nullptr;
    if (surface != nullptr && takesTheFrameInPlace(surface)) {
        platform_internal::drawInto(static_cast<std::uint32_t*>(surface->pixels),
                                    surface->pitch / static_cast<int>(sizeof(std::uint32_t)));
    } else {
        platform_internal::drawIntoOwnMemory();
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Internal interface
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

void refusePresentPaths(std::initializer_list<PresentPath> paths) {
    refusedPaths = 0;
    for (PresentPath path : paths) refusedPaths |= 1u << static_cast<unsigned>(path);
}

PresentPath presentPath() {
    return win.path;
}

SDL_Window* window() {
    return win.window;
}

}  // namespace platform_internal

// ---------------------------------------------------------------------------
// Window and frames
// ---------------------------------------------------------------------------

void Graphics(int width, int height, int depth, int rate, int /*flags*/) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    const bool headless = platform_internal::headlessActive();
    // The window decides where the frame is drawn, before anything is.
    platform_internal::resetDrawing(width, height, headless);
    if (!headless) {
        openWindow(width, height, depth);
        chooseWhereToDraw();
    }
    // The sound device, or the headless backend's.
    platform_internal::audioOpen();
    // The first due time counts from the opening of the window.
    platform_internal::startFrames(rate);
}

// sync 0 presents at once, unpaced; any other value paces to the rate given
// to Graphics (a rate of 0 or less means unpaced too).
void Flip(int sync) {
    const bool headless = platform_internal::headlessActive();
    // The frame's recorded drawing calls, painted before it is handed over.
    platform_internal::finishDrawing();
    if (!headless) stage();
    platform_internal::waitForFrame(sync);
    if (headless) {
        platform_internal::headlessPresent();
    } else {
        show();
    }
    platform_internal::frameShown();
    if (!headless) chooseWhereToDraw();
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
