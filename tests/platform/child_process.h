// Running part of a test in a child process of its own: bounded in time (a
// read that waits for ever fails the test instead of hanging it), under
// limits that would touch the whole test program (the file-size limit), or
// as an ordinary user when the tests run as root.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace child_process {

// Runs body in a forked child, whose exit status is body's result. Returns
// "" when the child ended with status 0, else what happened to it: another
// status, the signal that ended it, or that it was still running after
// `seconds` (it is killed then).
inline std::string run(const std::function<int()>& body, int seconds = 10) {
    const pid_t pid = fork();
    if (pid < 0) return "cannot fork";
    if (pid == 0) {
        int status = 120;
        try {
            status = body();
        } catch (...) {
            status = 121;
        }
        _exit(status);  // none of the test program's exit handlers
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status))
                return WEXITSTATUS(status) == 0 ? "" : "exit status " + std::to_string(WEXITSTATUS(status));
            return "ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        }
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return "still running after " + std::to_string(seconds) + " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

struct User {
    uid_t uid;
    gid_t gid;
};

// Someone who is not root: "nobody" when the tests run as root, else the
// user running them.
inline User ordinaryUser() {
    if (geteuid() != 0) return {getuid(), getgid()};
    if (const passwd* nobody = getpwnam("nobody")) return {nobody->pw_uid, nobody->pw_gid};
    return {65534, 65534};
}

// In a child: becomes ordinaryUser(), root's groups dropped first; false
// when that fails.
inline bool becomeOrdinaryUser() {
    if (geteuid() != 0) return true;
    const User user = ordinaryUser();
    return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}

}  // namespace child_process
