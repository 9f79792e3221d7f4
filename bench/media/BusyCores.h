#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zuvalo::bench {

// Keeps every core busy with stress-ng (one matrix worker per core) from construction until
// destroyed; running() is false when stress-ng could not be started. One thread.
class BusyCores {
public:
    BusyCores() {
        m_pid = ::fork();
        if (m_pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execlp("stress-ng", "stress-ng", "--cpu", "0", "--cpu-method", "matrixprod",
                     "--timeout", "3600s", nullptr);
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int status = 0;
        if (m_pid < 0 || ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
        }
    }
    ~BusyCores() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;
    bool running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

} // namespace zuvalo::bench
