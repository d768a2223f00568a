// The window smoke test: the real program in a real window, under a virtual
// X server of its own, driven with synthetic key presses.
//
// Run 1: the window "TROVIK" appears at 700 x 700, the title picture shows,
// Space brings the play screen (the foreground's opaque centre), Escape held
// ends the program with status 0. Run 2: the window's close request
// (WM_DELETE_WINDOW) ends it with status 0. Run 3: the window is destroyed
// from outside (as xdotool's windowclose does); the game's next request on
// it fails, and it ends with status 1 and one line on stderr, not Xlib's
// report. Run 4: the X server goes away under the running game, which ends
// with status 1 and one line on stderr (not spinning on the dead connection
// for ever).
//
// Usage: smoke_window <path to trovik> <source folder>. Exits 0 on success,
// 1 on failure, 77 (skipped) when Xvfb is not installed. Everything is
// bounded by one deadline; Xvfb and the game are killed on every path.
//
// Relies on: Xlib and XTest (the driver's side of the display), libpng (the
// expected pictures, read from the source tree's assets).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSkip = 77;
// Generous, for a machine busy with other builds; a run takes about two
// seconds, and each wait ends as soon as what it waits for shows.
constexpr auto kBudget = std::chrono::seconds(90);

// ---------------------------------------------------------------------------
// Child processes: killed on every way out, the alarm included
// ---------------------------------------------------------------------------

volatile pid_t xvfbPid = -1;
volatile pid_t gamePid = -1;
fs::path tempDir;

void killChild(volatile pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

void cleanUp() {
    killChild(gamePid);
    killChild(xvfbPid);
    if (!tempDir.empty()) {
        std::error_code ignored;
        fs::remove_all(tempDir, ignored);
        tempDir.clear();
    }
}

// The last resort, should a wait below hang: only async-signal-safe calls.
void onAlarm(int) {
    if (gamePid > 0) kill(gamePid, SIGKILL);
    if (xvfbPid > 0) kill(xvfbPid, SIGKILL);
    const char message[] = "smoke: out of time\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(1);
}

using Clock = std::chrono::steady_clock;
Clock::time_point deadline;

bool timeLeft() {
    return Clock::now() < deadline;
}
void nap(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

[[noreturn]] void fail(const std::string& what);

// How much the game has said so far, and what it said from there on.
std::uintmax_t logSize() {
    std::error_code ignored;
    const auto size = fs::file_size(tempDir / "game.log", ignored);
    return ignored ? std::uintmax_t{0} : size;
}
std::string saidSince(std::uintmax_t offset) {
    std::ifstream log(tempDir / "game.log");
    log.seekg(static_cast<std::streamoff>(offset));
    return std::string((std::istreambuf_iterator<char>(log)), {});
}

// The game ended with status 1 and said one line since `offset`; `how` is
// what ended it. Returns the line.
std::string expectOneLineAndStatus1(std::optional<int> status, std::uintmax_t offset,
                                    const std::string& how) {
    if (!status) fail("the game went on running after " + how);
    if (*status != 1) fail(how + " ended the program with status " + std::to_string(*status));
    const std::string said = saidSince(offset);
    if (said.empty() || said.find('\n') != said.size() - 1)
        fail(how + " should say one line, said: \"" + said + "\"");
    return said;
}

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "smoke: FAILED: " << what << "\n";
    if (!tempDir.empty()) {
        std::ifstream log(tempDir / "game.log");
        const std::string text((std::istreambuf_iterator<char>(log)), {});
        if (!text.empty()) std::cerr << "--- the game's output ---\n" << text;
    }
    cleanUp();
    std::exit(1);
}

std::optional<std::string> findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

// Starts Xvfb on a display number it picks itself; returns ":N".
std::string startXvfb(const std::string& xvfb) {
    int fds[2];
    if (pipe(fds) != 0) fail("pipe");
    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
              "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    xvfbPid = pid;
    close(fds[1]);
    std::string number;
    while (timeLeft()) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        const ssize_t n = read(fds[0], &c, 1);
        if (n <= 0) break;
        if (c == '\n') {
            close(fds[0]);
            return ":" + number;
        }
        number += c;
    }
    close(fds[0]);
    fail("Xvfb reported no display");
}

void startGame(const fs::path& program, const std::string& display) {
    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        const int log = open((tempDir / "game.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(log, 1);
        dup2(log, 2);
        // Started from elsewhere: the program finds its score file beside itself.
        if (chdir("/") != 0) _exit(126);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card on a test machine
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    gamePid = pid;
}

// The game's exit status, or nothing if it is still running at the deadline
// (or after `within`, if that comes first).
std::optional<int> waitForExit(Clock::duration within = kBudget) {
    const Clock::time_point until = std::min(deadline, Clock::now() + within);
    while (Clock::now() < until) {
        int status = 0;
        const pid_t done = waitpid(gamePid, &status, WNOHANG);
        if (done == gamePid) {
            gamePid = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        }
        nap(20);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Pictures: what the screen shows and what it should show
// ---------------------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint32_t rgb(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    }
    std::uint8_t alpha(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
};

Picture readPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) fail("cannot read " + path.string());
    image.format = PNG_FORMAT_RGBA;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr))
        fail("cannot decode " + path.string());
    return picture;
}

bool xError = false;
int onXError(Display*, XErrorEvent*) {
    xError = true;
    return 0;
}

std::optional<Picture> grab(Display* display, Window window) {
    xError = false;
    XImage* image = XGetImage(display, window, 0, 0, 700, 700, AllPlanes, ZPixmap);
    XSync(display, False);
    if (image == nullptr || xError) {
        if (image) XDestroyImage(image);
        return std::nullopt;
    }
    Picture picture;
    picture.width = 700;
    picture.height = 700;
    picture.rgba.resize(700 * 700 * 4);
    for (int y = 0; y < 700; ++y) {
        for (int x = 0; x < 700; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            std::uint8_t* out = &picture.rgba[(static_cast<std::size_t>(y) * 700 + x) * 4];
            out[0] = static_cast<std::uint8_t>(p >> 16);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p);
            out[3] = 255;
        }
    }
    XDestroyImage(image);
    return picture;
}

bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

struct Point {
    int x, y;
};

// The share of the points where the screen shows the picture's own pixel.
double matching(const Picture& screen, const Picture& expected, const std::vector<Point>& points) {
    int same = 0;
    for (const Point& p : points) same += near(screen.rgb(p.x, p.y), expected.rgb(p.x, p.y), 4);
    return points.empty() ? 0 : static_cast<double>(same) / static_cast<double>(points.size());
}

// A blank or white screen: one colour nearly everywhere, or mostly white.
bool looksBlank(const Picture& screen) {
    int white = 0;
    std::vector<std::uint32_t> colours;
    for (int y = 5; y < 700; y += 10) {
        for (int x = 5; x < 700; x += 10) {
            const std::uint32_t c = screen.rgb(x, y);
            white += c == 0xFFFFFF;
            if (colours.size() < 64 && std::find(colours.begin(), colours.end(), c) == colours.end())
                colours.push_back(c);
        }
    }
    return white > 70 * 70 / 2 || colours.size() < 8;
}

// ---------------------------------------------------------------------------
// The window and the keys
// ---------------------------------------------------------------------------

std::optional<Window> findByName(Display* display, Window window, const char* name) {
    char* title = nullptr;
    if (XFetchName(display, window, &title) && title) {
        const bool match = std::strcmp(title, name) == 0;
        XFree(title);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) found = findByName(display, children[i], name);
    if (children) XFree(children);
    return found;
}

Window waitForWindow(Display* display) {
    while (timeLeft()) {
        if (auto window = findByName(display, DefaultRootWindow(display), "TROVIK")) return *window;
        if (gamePid > 0 && waitpid(gamePid, nullptr, WNOHANG) == gamePid) {
            gamePid = -1;
            fail("the game ended before its window showed");
        }
        nap(50);
    }
    fail("no window \"TROVIK\"");
}

// The window the game shows now. SDL can take down the window it first
// opened and open another as it sets up its renderer; on a busy machine the
// first one can be found before that, and every later call on it fails.
void findAgain(Display* display, Window& window) {
    if (auto found = findByName(display, DefaultRootWindow(display), "TROVIK")) window = *found;
}

// Polls the screen until `shows` holds for it.
template <class Test>
bool waitForScreen(Display* display, Window& window, Test shows) {
    while (timeLeft()) {
        const auto screen = grab(display, window);
        if (screen && shows(*screen)) return true;
        if (!screen) findAgain(display, window);
        nap(50);
    }
    return false;
}

void key(Display* display, KeySym symbol, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False, CurrentTime);
    XSync(display, False);
}

void focus(Display* display, Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 350, 350, &x, &y, &child);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    nap(300);  // the game forgets held keys when it gains focus: let that pass first
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: smoke_window <trovik> <source folder>\n";
        return 1;
    }
    const auto xvfb = findInPath("Xvfb");
    if (!xvfb) {
        std::cout << "smoke: Xvfb is not installed; skipped\n";
        return kSkip;
    }
    deadline = Clock::now() + kBudget;
    signal(SIGALRM, onAlarm);
    alarm(static_cast<unsigned>(kBudget.count()) + 5);

    const fs::path source = argv[2];
    const Picture title = readPng(source / "assets/images/other/title.png");
    const Picture foreground = readPng(source / "assets/images/other/foreground.png");

    // A folder of its own holding the program and a copy of the score file.
    char pattern[] = "/tmp/trovik-smoke-XXXXXX";
    if (!mkdtemp(pattern)) fail("mkdtemp");
    tempDir = pattern;
    const fs::path program = tempDir / "trovik";
    std::error_code error;
    fs::copy_file(argv[1], program, error);
    if (error) fail("cannot copy " + std::string(argv[1]));
    fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
    fs::create_directories(tempDir / "sys");
    fs::copy_file(source / "sys/80.dat", tempDir / "sys/80.dat", error);
    if (error) fail("cannot copy the score file");

    const std::string displayName = startXvfb(*xvfb);
    XSetErrorHandler(onXError);
    Display* display = nullptr;
    while (!display && timeLeft()) {
        display = XOpenDisplay(displayName.c_str());
        if (!display) nap(50);
    }
    if (!display) fail("cannot open display " + displayName);
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) fail("no XTest extension");

    // Where the title shows unobscured by its turning logo: the bottom band.
    std::vector<Point> titlePoints;
    for (int y = 560; y < 700; y += 7)
        for (int x = 3; x < 700; x += 11) titlePoints.push_back({x, y});
    // The foreground's opaque centre (radius 85), clear of the on-screen
    // display, which starts at x 289, y 300.
    std::vector<Point> discPoints;
    for (int y = 265; y < 436; y += 3) {
        for (int x = 265; x < 436; x += 3) {
            const int dx = x - 350, dy = y - 350;
            if (dx * dx + dy * dy > 85 * 85 || (x >= 287 && y >= 298)) continue;
            discPoints.push_back({x, y});
        }
    }
    for (const Point& p : discPoints)
        if (foreground.alpha(p.x, p.y) != 255) fail("the foreground is not opaque at its centre");

    // Run 1: title, Space to play, Escape held.
    startGame(program, displayName);
    Window window = waitForWindow(display);
    XWindowAttributes attributes{};
    while (!(XGetWindowAttributes(display, window, &attributes) && attributes.width == 700 &&
             attributes.height == 700) &&
           timeLeft()) {
        findAgain(display, window);
        nap(50);
    }
    if (attributes.width != 700 || attributes.height != 700)
        fail("window is " + std::to_string(attributes.width) + " x " + std::to_string(attributes.height));
    const auto isTitle = [&](const Picture& screen) {
        return !looksBlank(screen) && matching(screen, title, titlePoints) > 0.9;
    };
    if (!waitForScreen(display, window, isTitle)) fail("the title screen did not show");
    std::cout << "smoke: title shows in a 700 x 700 window\n";

    focus(display, window);
    key(display, XK_space, true);
    nap(100);
    key(display, XK_space, false);
    const auto isPlay = [&](const Picture& screen) {
        return matching(screen, foreground, discPoints) > 0.9 && matching(screen, title, titlePoints) < 0.5;
    };
    if (!waitForScreen(display, window, isPlay)) fail("Space did not bring the play screen");
    std::cout << "smoke: Space brings the play screen\n";

    key(display, XK_Escape, true);
    const auto escaped = waitForExit();
    key(display, XK_Escape, false);
    if (!escaped) fail("Escape held did not end the program");
    if (*escaped != 0) fail("Escape ended the program with status " + std::to_string(*escaped));
    std::cout << "smoke: Escape held ends the program with status 0\n";

    // Run 2: the window's close request. The server takes the first game's
    // window down only once it notices that the game has gone: until then it
    // would be found in place of the new one.
    while (findByName(display, DefaultRootWindow(display), "TROVIK") && timeLeft()) nap(50);
    startGame(program, displayName);
    window = waitForWindow(display);
    if (!waitForScreen(display, window, isTitle)) fail("the title screen did not show the second time");
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    const auto closed = waitForExit();
    if (!closed) fail("the close request did not end the program");
    if (*closed != 0) fail("the close request ended the program with status " + std::to_string(*closed));
    std::cout << "smoke: the close request ends the program with status 0\n";

    // Run 3: the window destroyed from outside.
    while (findByName(display, DefaultRootWindow(display), "TROVIK") && timeLeft()) nap(50);
    std::uintmax_t logBefore = logSize();
    startGame(program, displayName);
    window = waitForWindow(display);
    if (!waitForScreen(display, window, isTitle)) fail("the title screen did not show the third time");
    XDestroyWindow(display, window);
    XSync(display, False);
    const std::string destroyed = expectOneLineAndStatus1(waitForExit(std::chrono::seconds(30)), logBefore,
                                                          "its window destroyed from outside");
    std::cout << "smoke: the window destroyed from outside ends the program with status 1 and one line: "
              << destroyed;

    // Run 4: the X server goes away while the game runs. The driver lets go
    // of its own connection first, as nothing can be said over it afterwards.
    while (findByName(display, DefaultRootWindow(display), "TROVIK") && timeLeft()) nap(50);
    logBefore = logSize();
    startGame(program, displayName);
    window = waitForWindow(display);
    if (!waitForScreen(display, window, isTitle)) fail("the title screen did not show the fourth time");
    XCloseDisplay(display);
    killChild(xvfbPid);
    // Ending takes a moment; the bound only tells a game that ends from one
    // that never does.
    const std::string lost =
        expectOneLineAndStatus1(waitForExit(std::chrono::seconds(30)), logBefore, "losing its X server");
    std::cout << "smoke: losing the display ends the program with status 1 and one line: " << lost;

    cleanUp();
    return 0;
}
