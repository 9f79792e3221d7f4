// The player against sound servers that are missing, silent, killed or frozen.
#include "media/AudioOutput.h"
#include "media/AudioPlayer.h"
#include "media/CreateMediaPlayer.h"
#include "media/MonotonicClock.h"

#include "base/Error.h"
#include "fakes/SoundServers.h"
#include "fakes/TempFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zuvalo {
namespace {

using namespace zuvalo::fakes;
using fakes::OwnSoundServer;
using fakes::ScopedEnv;
using namespace std::chrono_literals;

// A "sound server" that takes connections and never says a word.
class SilentServer {
public:
    SilentServer() {
        m_path = (std::filesystem::temp_directory_path() /
                  ("zuvalo-silent-" + std::to_string(::getpid())))
                     .string();
        ::unlink(m_path.c_str());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_path.c_str());
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 4) != 0) {
            ADD_FAILURE() << "cannot listen on " << m_path;
        }
    }
    ~SilentServer() {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::string address() const { return "unix:" + m_path; }

private:
    std::string m_path;
    int m_fd = -1;
};

// Without any sound server and with SDL pointed at a driver that does not exist, open fails
// with a clear error and leaves nothing open.
TEST(NoSoundOutput, OpenFailsWithAClearErrorAndNothingStaysOpen) {
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        ScopedEnv pulse("PULSE_SERVER", "unix:/nonexistent/zuvalo-pulse");
        auto player = CreateMediaPlayer();
        player->setFileName(Fixture("tone.wav"));
        try {
            player->open();
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            const std::string expected =
                "Cannot play \"" + Fixture("tone.wav") + "\": no audio output can be opened";
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
        }
        EXPECT_FALSE(player->isOpen());
        EXPECT_EQ(player->position(), 0);
    }
}

// The servers here answer within milliseconds or never: a short wait tells the two apart.
constexpr SoundServerTimeouts kShortWaits{std::chrono::milliseconds(300),
                                          std::chrono::milliseconds(60)};

// A sound server that takes the connection and never answers makes open fail after a short
// wait (the library's own timeout is 30 s), instead of holding the UI thread.
TEST(NoSoundOutput, ASilentSoundServerIsGivenUpOn) {
    struct Silence final : AudioOutput::Source {
        void render(float* out, std::size_t frames, AudioOutput::Progress) noexcept override {
            std::fill(out, out + 2 * frames, 0.0f);
        }
    } silence;
    SilentServer silent;
    ScopedEnv pulse("PULSE_SERVER", silent.address());
    SteadyMonotonicClock clock;
    auto output = CreatePulseAudioOutput(clock, kShortWaits);
    try {
        output->open(44100, silence);
        ADD_FAILURE() << "opened";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "no audio output can be opened (the sound server does not answer)");
    }
}

// A player on a PulseAudio server of the test's own, playing ten seconds of music.
class OwnSoundServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_server.start()) {
            GTEST_SKIP() << "no PulseAudio server can be started here";
        }
        m_pulse.emplace("PULSE_SERVER", m_server.address());
        m_player.setFileName(Fixture("ten-seconds.wav"));
        m_player.open();
        m_player.play();
    }

    // Calls `call`, which must fail with an error that names `why`.
    static void expectErrorNaming(const std::function<void()>& call, const std::string& why) {
        try {
            call();
            ADD_FAILURE() << "no error; expected one naming " << why;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }

    // How long `call` took, in ms.
    static double msFor(const std::function<void()>& call) {
        const auto start = std::chrono::steady_clock::now();
        call();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

    static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
        return done();
    }

    OwnSoundServer m_server;
    std::optional<ScopedEnv> m_pulse;
    SteadyMonotonicClock m_clock;
    AudioPlayer m_player{CreatePulseAudioOutput(m_clock, kShortWaits), m_clock,
                         [](const std::string& f) {
                             return OpenDecoder(f);
                         }};
};

// A sound server that dies mid-play: the position stops where the sound stopped, play says
// why it cannot go on, and once a server answers again play picks up from there.
TEST_F(OwnSoundServerTest, ALostServerIsReportedAndPlayReconnectsWhenOneAnswersAgain) {
    ASSERT_TRUE(waitUntil([&] { return m_player.position() > 500; }, 8000ms));

    m_server.kill();
    std::this_thread::sleep_for(300ms);
    const std::int32_t stoppedAt = m_player.position();
    std::this_thread::sleep_for(300ms);
    EXPECT_LE(m_player.position() - stoppedAt, 0) << "the position runs on without sound";
    expectErrorNaming([&] { m_player.play(); }, "the sound server has gone away");
    EXPECT_TRUE(m_player.isOpen());

    ASSERT_TRUE(m_server.start());
    m_player.play();
    EXPECT_TRUE(waitUntil([&] { return m_player.position() > stoppedAt + 300; }, 8000ms))
        << "stopped at " << stoppedAt << ", now " << m_player.position();
    EXPECT_LT(m_player.position(), stoppedAt + 3000) << "playing on from where it stopped";
    m_player.close();
}

// A sound server that stops answering mid-play (a hung process): none of the player's calls
// waits on it for long, and opening through it gives up with a clear message.
TEST_F(OwnSoundServerTest, NoCallWaitsOnAFrozenServerForLong) {
    ASSERT_TRUE(waitUntil([&] { return m_player.position() > 300; }, 8000ms));

    m_server.freeze();
    std::this_thread::sleep_for(200ms);
    // The calls take well under 100 ms here; the bound leaves room for a busy machine while
    // still telling them from the seconds a wait on the server would take.
    constexpr double kBoundMs = 1000;
    std::int32_t position = 0;
    std::vector<double> ms;
    ms.push_back(msFor([&] { position = m_player.position(); }));
    ms.push_back(msFor([&] { m_player.stop(); }));
    ms.push_back(msFor([&] { m_player.play(); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(m_player.position(), position + 150) << "the position runs on without sound";
    ms.push_back(msFor([&] { m_player.stop(); }));
    ms.push_back(msFor([&] { m_player.close(); }));
    std::printf("frozen server, ms: position %.2f, stop %.2f, play %.2f, stop %.2f, close %.2f\n",
                ms[0], ms[1], ms[2], ms[3], ms[4]);
    for (const double each : ms) {
        EXPECT_LT(each, kBoundMs);
    }

    m_player.setFileName(Fixture("tone.wav"));
    const double openMs = msFor(
        [&] { expectErrorNaming([&] { m_player.open(); }, "the sound server does not answer"); });
    std::printf("frozen server: open gave up after %.0f ms\n", openMs);
    EXPECT_LT(openMs, 3500) << "open gives up within 3 s";
    EXPECT_FALSE(m_player.isOpen());
    m_server.thaw();
}

} // namespace
} // namespace zuvalo
