// The exit without a display, started many times: the real program, with no
// display to reach, must end every time with status 1 and the one line that
// says why, never with a crash. A fault that shows once in a few hundred
// starts (a thread still at work while the program's statics go) is caught
// with good odds over a thousand: a fault of 1 start in 500 shows at least
// once in 1000 starts 86 times in 100.
//
// Usage: smoke_no_display <path to trovik> [starts] [at once]. Exits 0 when
// every start ended as it should, 1 otherwise. Starts run a few at a time;
// one that has not ended after kStartBudget is killed and counts as failed.
//
// Relies on: POSIX processes only.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartBudget = std::chrono::seconds(30);

struct Start {
    int number;
    fs::path log;
    Clock::time_point began;
    bool killed = false;
};

// The environment of a session without a display. Where the machine has a
// graphics card the game could open on the console instead: only X11 is
// offered to it then, which finds none.
void forgetTheDisplay() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    std::error_code ignored;
    if (fs::exists("/dev/dri", ignored)) setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

pid_t startGame(const std::string& program, const fs::path& log) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "" when the start ended as it should, else what went wrong.
std::string judge(int status, const std::string& said) {
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
               ")";
    if (!WIFEXITED(status)) return "ended strangely";
    if (WEXITSTATUS(status) != 1) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (said.rfind("TROVIK: ", 0) != 0 || said.find('\n') != said.size() - 1)
        return "said other than one line: \"" + said + "\"";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: smoke_no_display <trovik> [starts] [at once]\n";
        return 1;
    }
    const std::string program = argv[1];
    const int starts = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int atOnce = argc > 3 ? std::max(1, std::atoi(argv[3])) : 4;
    char pattern[] = "/tmp/trovik-no-display-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::cerr << "smoke: mkdtemp failed\n";
        return 1;
    }
    const fs::path tempDir = pattern;
    forgetTheDisplay();

    const Clock::time_point began = Clock::now();
    std::map<pid_t, Start> running;
    int started = 0, failed = 0;
    std::string firstLine;
    while (started < starts || !running.empty()) {
        while (static_cast<int>(running.size()) < atOnce && started < starts) {
            const fs::path log = tempDir / ("start-" + std::to_string(started));
            const pid_t pid = startGame(program, log);
            if (pid < 0) {
                std::cerr << "smoke: fork failed\n";
                return 1;
            }
            running[pid] = Start{started++, log, Clock::now(), false};
        }
        int status = 0;
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done <= 0) {
            for (auto& [pid, start] : running) {
                if (start.killed || Clock::now() - start.began <= kStartBudget) continue;
                kill(pid, SIGKILL);
                start.killed = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const auto found = running.find(done);
        if (found == running.end()) continue;
        const Start start = found->second;
        running.erase(found);
        const std::string said = readAll(start.log);
        fs::remove(start.log);
        if (firstLine.empty()) firstLine = said;
        const std::string wrong = start.killed ? "still running after 30 s" : judge(status, said);
        if (!wrong.empty()) {
            if (++failed <= 10) std::cerr << "smoke: start " << start.number + 1 << ": " << wrong << "\n";
        }
    }
    std::error_code ignored;
    fs::remove_all(tempDir, ignored);
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::printf(
        "smoke: %d starts without a display (%d at once) in %.1f s: %d ended otherwise than with status 1 "
        "and one line; the line: %s",
        starts, atOnce, seconds, failed, firstLine.empty() ? "(none)\n" : firstLine.c_str());
    return failed == 0 ? 0 : 1;
}
