// What the real program costs a player, measured in real windows under
// Xvfb, side by side with yardsticks in the same run (scripts/
// measure-window.sh builds and runs this; it prints plain lines).
//
//  - exec to the first title frame shown: the program started afresh `rounds`
//    times, the window read every millisecond until its bottom band shows the
//    title picture; beside each, a whole decode of the music by oggdec, when
//    installed;
//  - CPU share of one core on the title, then in play (Space pressed), each
//    over `seconds`, with kobodeluxe's title measured over the very same
//    interval on a second X server, when installed;
//  - peak memory (VmHWM) after start-up and a minute of play.
//
// Usage: window_figures <trovik> <source folder> [seconds] [rounds]
// Needs Xvfb; kobodeluxe (/usr/games/kobodl) and oggdec are optional.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// ---------------------------------------------------------------------------
// Processes
// ---------------------------------------------------------------------------

std::vector<pid_t> running;

// Sends SIGKILL, then waits so the child is reaped, and drops it from `running`; a pid of zero or
// below, such as the -1 a Game starts with, is ignored.
void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    running.erase(std::remove(running.begin(), running.end(), pid), running.end());
}

// Always stops the last entry, and stop removes it, so the loop shrinks the list by one each pass
// until it is empty.
void stopAll() {
    while (!running.empty()) stop(running.back());
}

// Every child still in `running`, Xvfb servers included, is killed before exiting, so a failed
// step leaves no server or game behind.
[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "window_figures: %s\n", why.c_str());
    stopAll();
    std::exit(1);
}

// Starts `argv` with the environment plus `extra` (NAME=value), output to
// `log` (or /dev/null), in `folder`.
pid_t launch(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
             const std::string& log = "/dev/null", const fs::path& folder = {}) {
    // The environment is copied whole, and then each `extra` entry replaces any entry of the same
    // name.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& e : extra) {
        // The name keeps its '=', so "DISPLAY=" matches DISPLAY but not a longer name such as
        // DISPLAYX.
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(env, [&](const std::string& have) { return have.rfind(name, 0) == 0; });
        env.push_back(e);
    }
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads from /dev/null, appends its output to `log`, and has stderr joined to that
    // same log.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    // posix_spawn does no PATH search, so argv[0] must already be a path; inPath supplies one for
    // the tools.
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) die("cannot start " + argv[0]);
    // Recorded so that stopAll and die can reach every child.
    running.push_back(pid);
    return pid;
}

std::optional<std::string> inPath(const std::string& name) {
    // A name that holds a slash is only checked as given; any other name is tried in each PATH
    // folder in turn, with "/usr/bin:/bin" used when PATH is unset.
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? std::optional(name) : std::nullopt;
    std::stringstream dirs(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// An X server of its own: "-displayfd" writes the display number it took.
struct XServer {
    // The pid is -1 until launched; the name is ":" followed by the number Xvfb wrote, e.g. ":1".
    pid_t pid = -1;
    std::string name;
};

XServer startX(const std::string& xvfb, const fs::path& scratch, int index) {
    // Each server gets its own file per index, so a number written by an earlier server is never
    // read again.
    const fs::path numberFile = scratch / ("display" + std::to_string(index));
    const int fd = open(numberFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) die("cannot write " + numberFile.string());
    XServer server;
    server.pid = launch(
        {xvfb, "-displayfd", std::to_string(fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
    close(fd);
    // Polls every 10 ms for up to 10 s until a non-empty first line appears.
    for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
        std::ifstream in(numberFile);
        std::string number;
        if (std::getline(in, number) && !number.empty()) {
            server.name = ":" + number;
            return server;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    die("Xvfb reported no display");
}

// ---------------------------------------------------------------------------
// Measuring a process
// ---------------------------------------------------------------------------

// CPU time used so far by every thread of the process, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Searches from the last ')' because the command name in parentheses may itself hold spaces or
    // ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // The text after ") " starts at field 3, the state, so counting from 3 reaches utime at 14 and
    // stime at 15.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
        if (i == 15) break;
    }
    // Clock ticks become seconds: with 100 ticks a second, 250 ticks give 2.5 s.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double statusMegabytes(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        // /proc status values are in kB, so this returns MiB, e.g. "VmHWM: 20480 kB" gives 20.0; a
        // line with no unit, such as Threads, is still divided by 1024.
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    }
    return 0;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// CPU shares of several processes over the same interval, in % of one core.
std::vector<double> cpuShares(const std::vector<pid_t>& pids, double seconds) {
    std::vector<double> before;
    // Every starting reading is taken before the single sleep, so all the processes are measured
    // over one shared interval.
    for (pid_t pid : pids) before.push_back(cpuSeconds(pid));
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> shares;
    for (std::size_t i = 0; i < pids.size(); ++i)
        shares.push_back(100.0 * (cpuSeconds(pids[i]) - before[i]) / wall);
    return shares;
}

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------

std::vector<std::uint32_t> titleRow(const fs::path& source, int row) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const fs::path path = source / "assets/images/other/title.png";
    if (!png_image_begin_read_from_file(&image, path.c_str())) die("cannot read " + path.string());
    // Asks libpng for 8-bit RGB whatever the file holds, so each pixel is three bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        die("cannot decode " + path.string());
    std::vector<std::uint32_t> out;
    for (int x = 0; x < static_cast<int>(image.width); ++x) {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(row) * image.width + x) * 3];
        // Packs each pixel as 0xRRGGBB, e.g. (10, 20, 30) becomes 0x0A141E, the layout rowShows
        // compares against.
        out.push_back(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
    }
    return out;
}

// Installed in main so that X errors, such as asking after a window that has just been destroyed,
// are dropped instead of going to Xlib's default handler, which ends the program.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// Searches the tree depth first for a window whose name is exactly `name`, and stops at the first
// match.
std::optional<Window> findWindow(Display* display, Window window, const char* name) {
    char* title = nullptr;
    if (XFetchName(display, window, &title) && title) {
        const bool match = std::strcmp(title, name) == 0;
        XFree(title);
        if (match) return window;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) found = findWindow(display, children[i], name);
    if (children) XFree(children);
    return found;
}

// Whether the window's row shows the title picture's row (nine in ten
// pixels within a few steps).
bool rowShows(Display* display, Window window, int y, const std::vector<std::uint32_t>& expected) {
    // Reads a 700 by 1 strip starting at x = 0; `expected` must hold at least 700 values.
    XImage* image = XGetImage(display, window, 0, y, 700, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    int same = 0;
    for (int x = 0; x < 700; ++x) {
        const unsigned long p = XGetPixel(image, x, 0);
        bool near = true;
        // Compares the low three bytes of the pixel value with the packed picture value, one byte
        // at a time, each within 4.
        for (int shift = 0; shift <= 16; shift += 8) {
            near = near && std::abs(static_cast<int>((p >> shift) & 255) -
                                    static_cast<int>((expected[x] >> shift) & 255)) <= 4;
        }
        same += near;
    }
    XDestroyImage(image);
    // 631 or more of the 700 pixels must match, that is, more than nine in ten.
    return same > 630;
}

bool windowAlive(Display* display, Window window) {
    XWindowAttributes attributes;
    // XGetWindowAttributes returns 0 for a window that no longer exists; the ignoring error
    // handler keeps that from being fatal.
    return XGetWindowAttributes(display, window, &attributes) != 0;
}

struct Game {
    pid_t pid = -1;
    Window window = 0;
    double titleMs = 0;  // from the start of the process to the title shown
};

// Starts the program and waits, reading the window every millisecond, for
// the first title frame.
Game startGame(Display* display, const std::string& displayName, const fs::path& program,
               const fs::path& folder, const std::vector<std::uint32_t>& expected) {
    // The clock starts before the spawn, so titleMs includes the exec and all of start-up.
    Game game;
    const auto start = Clock::now();
    game.pid = launch({program.string()}, {"DISPLAY=" + displayName, "SDL_AUDIODRIVER=dummy"},
                      (folder / "game.log").string(), folder);
    // Each pass, sleeping 500 µs, either looks for the "TROVIK" window, checks row 690 for the
    // title, or forgets a window that has gone; the whole wait gives up after 20 s.
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (!game.window) {
            if (auto window = findWindow(display, DefaultRootWindow(display), "TROVIK"))
                game.window = *window;
        } else if (rowShows(display, game.window, 690, expected)) {
            game.titleMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            return game;
        } else if (!windowAlive(display, game.window)) {
            game.window = 0;  // SDL made the window again (as for an OpenGL renderer): find the new one
        }
        // The reap here also catches a game that crashes during start-up, which would otherwise go
        // on to wait the full 20 s.
        if (waitpid(game.pid, nullptr, WNOHANG) == game.pid) die("the game ended before its title showed");
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    die("the title did not show");
}

void tapSpace(Display* display, Window window) {
    // Focus is given and synced first, and the 100 ms pause lets the game see it before the key
    // arrives.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const KeyCode space = XKeysymToKeycode(display, XK_space);
    // Each XSync sends the event at once, so the key really is held for the 60 ms between press
    // and release.
    XTestFakeKeyEvent(display, space, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    XTestFakeKeyEvent(display, space, False, CurrentTime);
    XSync(display, False);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // With an even count this takes the upper middle value: {1, 2, 3, 4} gives 3. An empty list
    // gives 0.
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string range(const std::vector<double>& values, const char* format) {
    char text[128];
    // `values` must not be empty, since both ends are dereferenced.
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // `format` takes, in order, the median, the lowest and the highest value.
    std::snprintf(text, sizeof text, format, median(values), *low, *high);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_figures <trovik> <source folder> [seconds] [rounds]\n");
        return 2;
    }
    const fs::path program = fs::absolute(argv[1]);
    const fs::path source = fs::absolute(argv[2]);
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
    const auto xvfb = inPath("Xvfb");
    if (!xvfb) die("Xvfb is not installed");
    // Given as a full path, so this checks only that the file can be run.
    const auto kobo = inPath("/usr/games/kobodl");
    const auto oggdec = inPath("oggdec");
    // A lambda with no capture converts to a plain handler; _Exit skips the exit handlers and
    // destructors once the children are killed.
    signal(SIGINT, [](int) {
        stopAll();
        std::_Exit(1);
    });

    char pattern[] = "/tmp/trovik-figures-XXXXXX";
    if (!mkdtemp(pattern)) die("mkdtemp");
    const fs::path scratch = pattern;
    fs::create_directories(scratch / "sys");
    // The program and its score table are copied so that, run in `scratch`, it finds sys/80.dat
    // beside itself.
    fs::copy_file(program, scratch / "trovik");
    fs::copy_file(source / "sys/80.dat", scratch / "sys/80.dat");
    const std::vector<std::uint32_t> expected = titleRow(source, 690);

    std::printf("load average at the start: %s (%u cores)\n", loadAverage().c_str(),
                std::thread::hardware_concurrency());
    const XServer gameServer = startX(*xvfb, scratch, 0);
    XSetErrorHandler(ignoreXErrors);
    Display* display = nullptr;
    // Retries up to 200 times, 20 ms apart, for about 4 s, while the new server starts accepting
    // clients.
    for (int i = 0; i < 200 && !display; ++i) {
        display = XOpenDisplay(gameServer.name.c_str());
        if (!display) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!display) die("cannot open " + gameServer.name);

    // Start-up, side by side with a whole decode of the music.
    std::vector<double> startUps, decodes;
    // Each round runs the decode first and the game start after it, so both kinds of sample come
    // from the same stretch of machine load.
    for (int round = 0; round < rounds; ++round) {
        if (oggdec) {
            const auto start = Clock::now();
            const pid_t pid = launch(
                {*oggdec, "-Q", "-o", "/dev/null", (source / "assets/sounds/trovik.OGG").string()}, {});
            waitpid(pid, nullptr, 0);
            // Reaped here by waitpid, not by stop, so it is removed from `running` by hand.
            running.erase(std::remove(running.begin(), running.end(), pid), running.end());
            decodes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        const Game game = startGame(display, gameServer.name, scratch / "trovik", scratch, expected);
        startUps.push_back(game.titleMs);
        stop(game.pid);
    }
    std::printf("exec -> first title frame shown: %s over %d starts\n",
                range(startUps, "median %.0f ms (%.0f to %.0f)").c_str(), rounds);
    if (oggdec) {
        // The ratio is the median start over the median decode, e.g. 300 ms against 150 ms prints
        // 2.00.
        std::printf("yardstick, oggdec -o /dev/null trovik.OGG: %s; ratio %.2f\n",
                    range(decodes, "median %.0f ms (%.0f to %.0f)").c_str(),
                    median(startUps) / median(decodes));
    }

    // The yardstick's title on an X server of its own (a second try on a
    // fresh one should the first end at once).
    pid_t koboPid = -1;
    // Servers 1 and 2 are used, index 0 being the game's; a second attempt is made only if the
    // first one's program ended within 3 s.
    for (int attempt = 0; kobo && koboPid < 0 && attempt < 2; ++attempt) {
        const XServer koboServer = startX(*xvfb, scratch, 1 + attempt);
        fs::create_directories(scratch / "home");
        koboPid = launch(
            {*kobo},
            {"DISPLAY=" + koboServer.name, "SDL_AUDIODRIVER=dummy", "HOME=" + (scratch / "home").string()},
            (scratch / "kobo.log").string());
        std::this_thread::sleep_for(std::chrono::seconds(3));
        if (waitpid(koboPid, nullptr, WNOHANG) == koboPid) {
            running.erase(std::remove(running.begin(), running.end(), koboPid), running.end());
            std::ifstream log(scratch / "kobo.log");
            std::string line, last;
            while (std::getline(log, line)) last = line.empty() ? last : line;
            std::printf("kobodeluxe ended at once (%s)%s\n", last.c_str(),
                        attempt == 0 ? "; again" : "; no yardstick");
            koboPid = -1;
            // The server is stopped here, while a yardstick that keeps running leaves its server
            // in `running` until stopAll.
            stop(koboServer.pid);
        }
    }

    // A fresh start for the CPU figures, separate from the timed starts; the 2 s pause lets
    // start-up work settle first.
    const Game game = startGame(display, gameServer.name, scratch / "trovik", scratch, expected);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    auto report = [&](const char* what, const std::vector<double>& shares) {
        std::printf("CPU share of one core, %s: trovik %.1f %%", what, shares[0]);
        if (shares.size() > 1) {
            std::printf("; kobodeluxe's title, same interval: %.1f %%; ratio %.2f", shares[1],
                        shares[0] / shares[1]);
        }
        std::printf(" (load %s)\n", loadAverage().c_str());
    };
    // The game is always first, so shares[0] is trovik's and shares[1], when present, the
    // yardstick's.
    std::vector<pid_t> measured{game.pid};
    if (koboPid > 0) measured.push_back(koboPid);
    report("title", cpuShares(measured, seconds));

    tapSpace(display, game.window);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // One second after Space, row 690 must no longer show the title picture.
    if (rowShows(display, game.window, 690, expected)) die("Space did not start a run");
    const auto playStart = Clock::now();
    report("play", cpuShares(measured, seconds));

    // The rest of a minute of play; Space now and then carries a finished
    // run through the name entry and the table into the next run.
    while (Clock::now() - playStart < std::chrono::seconds(60)) {
        // The minute counts from playStart, so the play measurement's `seconds` are part of it;
        // with the default 10, about ten more taps follow.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        tapSpace(display, game.window);
    }
    std::printf("peak memory (VmHWM) after start-up and a minute of play: trovik %.1f MiB",
                statusMegabytes(game.pid, "VmHWM"));
    if (koboPid > 0) std::printf("; kobodeluxe %.1f MiB", statusMegabytes(koboPid, "VmHWM"));
    // statusMegabytes divided the thread count by 1024, so it is multiplied back: 4 threads read
    // as 0.0039 and print 4.
    std::printf("\nthreads: trovik %d\n", static_cast<int>(statusMegabytes(game.pid, "Threads") * 1024));
    std::printf("load average at the end: %s\n", loadAverage().c_str());

    XCloseDisplay(display);
    // This also kills every Xvfb server and the yardstick, which are still in `running`.
    stopAll();
    fs::remove_all(scratch);
    return 0;
}
