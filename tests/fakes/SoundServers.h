#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zuvalo::fakes {

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value)
        : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A PulseAudio server of a test's own, with a null sink, that the test can kill, freeze and
// start again at the same address.
class OwnSoundServer {
public:
    OwnSoundServer()
        : m_dir(std::filesystem::temp_directory_path() /
                ("zuvalo-pulse-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_dir);
    }
    ~OwnSoundServer() {
        kill();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    OwnSoundServer(const OwnSoundServer&) = delete;
    OwnSoundServer& operator=(const OwnSoundServer&) = delete;

    std::string address() const { return "unix:" + (m_dir / "native").string(); }

    // Starts the server; false when it cannot be started here.
    bool start() {
        std::filesystem::remove(m_dir / "native");
        const std::string dir = m_dir.string();
        const std::string socket =
            "module-native-protocol-unix socket=" + dir + "/native auth-anonymous=1";
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setenv("PULSE_RUNTIME_PATH", dir.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
            std::freopen("/dev/null", "w", stderr);
            ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                     "--disallow-exit", "--use-pid-file=no", "--system=false", "--disable-shm=true",
                     "-L", socket.c_str(), "-L", "module-null-sink sink_name=own rate=48000",
                     nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 200; ++i) { // up to 10 s for the socket to appear
            if (std::filesystem::exists(m_dir / "native")) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return true;
            }
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Stops the server dead, as a hung process would be, or lets it go on.
    void freeze() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGSTOP);
        }
    }
    void thaw() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGCONT);
        }
    }

    void kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    std::filesystem::path m_dir;
    pid_t m_pid = -1;
};

} // namespace zuvalo::fakes
