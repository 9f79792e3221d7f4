#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zuvalo::fakes {

// What became of an action run in a child process.
struct ChildOutcome {
    enum class Kind { Finished, Skipped, TimedOut, Died };
    Kind kind = Kind::Died;
    std::string text; // what the action returned, or why it was skipped
};

// The user id of "nobody" on Debian.
inline constexpr uid_t kNobody = 65534;

// Runs `action` in a forked child and returns the text it returns, so that a call which would
// hang (or crash) fails the test within `timeout` instead of stopping the whole run. When
// `asNobody` is set and the tests run as root, the child first gives up root for the user
// "nobody", so permission checks apply to it as to an ordinary user.
inline ChildOutcome RunInChild(const std::function<std::string()>& action, bool asNobody = false,
                               std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {ChildOutcome::Kind::Died, "pipe failed"};
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {ChildOutcome::Kind::Died, "fork failed"};
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string reply = "F";
        if (asNobody && ::getuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            reply = "Scannot give up root";
        } else {
            reply += action();
        }
        for (std::size_t done = 0; done < reply.size();) {
            const ssize_t n = ::write(fds[1], reply.data() + done, reply.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{fds[0], POLLIN, 0};
        const int ready =
            left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready == 0) {
            timedOut = true;
            break;
        }
        if (ready < 0) {
            continue; // interrupted
        }
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (timedOut) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (timedOut) {
        return {ChildOutcome::Kind::TimedOut, "no answer within the time limit"};
    }
    if (reply.empty() || !WIFEXITED(status)) {
        return {ChildOutcome::Kind::Died, "the child ended without an answer"};
    }
    const auto kind = reply[0] == 'S' ? ChildOutcome::Kind::Skipped : ChildOutcome::Kind::Finished;
    return {kind, reply.substr(1)};
}

} // namespace zuvalo::fakes
