// Quitting while links keep arriving: the real application, its calendar on
// the desktop's calendar server (Evolution Data Server, activated on the
// test desktop's private session bus), ended by SIGTERM as a session end
// ends it while another program hands it links in a loop. Every run must end
// cleanly with status 0.
#include "DictationDesktop.h"
#include "SpeechEndpoint.h"
#include "VelmorandineProcess.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace velm::test;

namespace {

constexpr int kRuns = 20;

/// Hands links to the application's socket in a loop on a thread of its
/// own, so that they keep coming while the test waits for the quit.
class LinkFlood {
public:
    explicit LinkFlood(QString socketPath) : m_path(QFile::encodeName(socketPath)) {}
    ~LinkFlood() { stop(); }
    void start()
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                if (send("velmorandine://settings\nvelmorandine://mode?key=unknown\n"))
                    m_sent.fetch_add(1);
            }
        });
    }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    int sent() const { return m_sent.load(); }

private:
    bool send(const char* text) const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
        bool sent = false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            sent = ::send(fd, text, std::strlen(text), MSG_NOSIGNAL) == ssize_t(std::strlen(text));
        ::close(fd);
        if (!sent)
            ::usleep(1000); // nobody listens (yet, or any more)
        return sent;
    }

    QByteArray m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
};

} // namespace

TEST(QuitEndToEndTest, SigtermWhileLinksArriveEndsCleanlyWithTheCalendarServerOnTheBus)
{
    DictationDesktop desktop;
    const QString error = desktop.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString defaultsPath = QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
    QDir().mkpath(QFileInfo(defaultsPath).absolutePath());
    {
        QSettings defaults(defaultsPath, QSettings::IniFormat);
        defaults.setValue(QStringLiteral("completedOnboarding"), true);
        defaults.setValue(QStringLiteral("appFolderDirectory"), desktop.home());
        // The calendar polls, so a read may be on its worker when the quit comes.
        defaults.setValue(QStringLiteral("calendarSignalEnabled"), true);
    }
    const QString socketPath = QDir(desktop.runtimeFolder()).filePath(QStringLiteral("velmorandine.sock"));

    int refusedRuns = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        VelmorandineProcess app(desktop);
        ASSERT_TRUE(app.start()) << app.log().toStdString();
        ASSERT_TRUE(waitUntil(
            [&] { return app.lineArrival(QStringLiteral("Calendar store:"), 0).has_value() || !app.isRunning(); },
            30000))
            << app.log().toStdString();
        ASSERT_TRUE(app.lineArrival(QStringLiteral("Calendar store: velm::EdsCalendarStore"), 0))
            << "the calendar server did not answer on the test bus (evolution-data-server)\n"
            << app.log().toStdString();

        LinkFlood flood(socketPath);
        flood.start();
        const qint64 since = monotonicNs();
        // Links are being handled when the termination request comes.
        ASSERT_TRUE(waitUntil(
            [&] { return app.lineArrival(QStringLiteral("Deeplink: Opening settings"), since).has_value(); }, 20000))
            << app.log().toStdString();
        const int status = app.stop(15000);
        flood.stop();
        ASSERT_EQ(status, 0) << "the quit crashed or hung\n" << app.log().toStdString();
        if (app.lineArrival(QStringLiteral("Link refused: the application is quitting"), 0))
            ++refusedRuns;
    }
    RecordProperty("RunsWithARefusedLink", refusedRuns);
}
