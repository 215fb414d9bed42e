// The velmorandine command as a key binding runs it: built, started as a
// process, against the real single-instance socket or a stand-in instance
// that can be stopped with SIGSTOP.
#include "app/LinkHandOver.h"
#include "app/SingleInstance.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace velm;
using namespace velm::test;

namespace {

qint64 monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct CommandRun {
    bool finished = false;
    int exitCode = -1;
    std::string errors;
};

/// A process of its own that listens on `socketPath` as the instance does:
/// it greets each connection, appends what it sends to `received` and, once
/// the end line came, answers that it took the links. `greetOnly`: it greets
/// and closes, as a peer that is not the instance may.
class StandInInstance {
public:
    /// `greetOnly`: greets and closes; `quitsAtOnce`: greets and says it is
    /// quitting in one write, before the command has spoken, then closes.
    StandInInstance(const QString& socketPath, const QString& received, int backlog, bool greetOnly = false,
                    bool quitsAtOnce = false)
    {
        const QByteArray path = QFile::encodeName(socketPath);
        const QByteArray log = QFile::encodeName(received);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int output = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (listener < 0 || output < 0 ||
            ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, backlog) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only system calls from here: the parent has threads.
            const size_t greetingSize = std::strlen(LinkHandOver::kGreeting);
            while (true) {
                const int connection = ::accept(listener, nullptr, nullptr);
                if (connection < 0)
                    continue;
                if (quitsAtOnce) {
                    char both[64] = {};
                    const size_t quittingSize = std::strlen(LinkHandOver::kQuitting);
                    std::memcpy(both, LinkHandOver::kGreeting, greetingSize);
                    std::memcpy(both + greetingSize, LinkHandOver::kQuitting, quittingSize);
                    ::send(connection, both, greetingSize + quittingSize, MSG_NOSIGNAL);
                    ::close(connection);
                    continue;
                }
                ::send(connection, LinkHandOver::kGreeting, greetingSize, MSG_NOSIGNAL);
                if (greetOnly) {
                    ::close(connection);
                    continue;
                }
                // Byte by byte, so the end line is seen where it ends.
                char tail[5] = {'\n', 0, 0, 0, 0};
                char byte = 0;
                while (::read(connection, &byte, 1) == 1) {
                    if (::write(output, &byte, 1) != 1)
                        break;
                    std::memmove(tail, tail + 1, 4);
                    tail[4] = byte;
                    if (std::memcmp(tail, "\nend\n", 5) == 0) {
                        ::send(connection, LinkHandOver::kTaken, std::strlen(LinkHandOver::kTaken), MSG_NOSIGNAL);
                        break;
                    }
                }
                ::close(connection);
            }
        }
        ::close(listener);
        ::close(output);
    }
    ~StandInInstance()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool isRunning() const { return m_pid > 0; }
    bool stop() const
    {
        int status = 0;
        return ::kill(m_pid, SIGSTOP) == 0 && ::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }
    bool resume() const { return ::kill(m_pid, SIGCONT) == 0; }

private:
    pid_t m_pid = -1;
};

struct LinkHandOverCommandTest : ::testing::Test {
    TempDir runtime;
    TempDir home;
    QString socketPath() const { return runtime.filePath("velmorandine.sock"); }
    QString receivedPath() const { return runtime.filePath("received"); }

    QProcessEnvironment environment(bool withDisplay = false) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            environment.remove(QString::fromLatin1(name));
        if (withDisplay)
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        return environment;
    }
    /// Runs the command to its end while this thread's event loop serves
    /// the instance.
    CommandRun run(const QStringList& arguments, const QProcessEnvironment& env) const
    {
        QProcess command;
        command.setProcessEnvironment(env);
        command.start(QStringLiteral(VELM_APP_BINARY), arguments);
        CommandRun result;
        result.finished =
            command.waitForStarted(10000) && waitUntil([&] { return command.state() == QProcess::NotRunning; }, 30000);
        if (!result.finished) {
            command.kill();
            command.waitForFinished(5000);
            return result;
        }
        result.exitCode = command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
        result.errors = command.readAllStandardError().trimmed().toStdString();
        return result;
    }
    QByteArray received() const
    {
        QFile file(receivedPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

// A stopped instance greets nobody: the command ends at once with a
// sentence and a failure, sends nothing the instance would carry out when it
// wakes, and never starts a second program (also when its queue is full).
TEST_F(LinkHandOverCommandTest, AStoppedInstanceIsToldNotAnsweringAndGetsNothing)
{
    struct Case {
        const char* name;
        int backlog;
        int queued; ///< idle connections that fill the queue first
    };
    for (const Case& c : {Case{"queue free", 16, 0}, Case{"queue full", 1, 8}}) {
        QFile::remove(socketPath());
        QFile::remove(receivedPath());
        StandInInstance instance(socketPath(), receivedPath(), c.backlog);
        ASSERT_TRUE(instance.isRunning()) << c.name;
        ASSERT_TRUE(instance.stop()) << c.name;
        std::vector<int> idle;
        for (int i = 0; i < c.queued; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(socketPath());
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                idle.push_back(fd);
            else
                ::close(fd);
        }
        const CommandRun stopped = run({"velmorandine://record"}, environment(true));
        ASSERT_TRUE(stopped.finished) << c.name;
        EXPECT_EQ(stopped.exitCode, 1) << c.name;
        // Only the command's sentence: the program behind it was never started.
        EXPECT_EQ(stopped.errors, "Velmorandine is running but not answering; the link was not handed over.") << c.name;
        for (int fd : idle)
            ::close(fd);

        // Woken, it is handed the next press, and only that one.
        ASSERT_TRUE(instance.resume()) << c.name;
        const CommandRun awake = run({"velmorandine://settings"}, environment(true));
        ASSERT_TRUE(awake.finished) << c.name;
        EXPECT_EQ(awake.exitCode, 0) << c.name << " " << awake.errors;
        ASSERT_TRUE(waitUntil([&] { return received().contains("velmorandine://settings\n"); })) << c.name;
        EXPECT_FALSE(received().contains("velmorandine://record")) << c.name;
    }
}

TEST_F(LinkHandOverCommandTest, WithNoInstanceAndNoDisplayItSaysSoInsteadOfAborting)
{
    const CommandRun run = this->run({"velmorandine://record"}, environment());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "Velmorandine is not running and there is no display to start it on.");
}

// One argument is at most one link, handed over once, whole; a link that
// cannot be is refused with a sentence, and nothing of it arrives.
TEST_F(LinkHandOverCommandTest, ALinkIsHandedOverWholeOnceOrRefused)
{
    SingleInstance instance(socketPath());
    instance.setAlternativeRoot(runtime.path());
    ASSERT_TRUE(instance.claim());
    QSignalSpy links(&instance, &SingleInstance::linkReceived);
    struct Case {
        const char* name;
        QString link;
        std::string refusal;
    };
    const QString longLink = "velmorandine://mode?key=" + QString(100 * 1024, u'a');
    const std::vector<Case> cases{
        {"line break", "velmorandine://settings\nvelmorandine://record", "a link may not hold a line break"},
        {"carriage return", "velmorandine://settings\rvelmorandine://record", "a link may not hold a line break"},
        {"100 KB", longLink, "the link is longer than Velmorandine takes"},
    };
    for (const Case& c : cases) {
        links.clear();
        const CommandRun refused = run({c.link}, environment(true));
        ASSERT_TRUE(refused.finished) << c.name;
        EXPECT_EQ(refused.exitCode, 2) << c.name;
        EXPECT_NE(refused.errors.find(c.refusal), std::string::npos) << c.name << ": " << refused.errors;
        // A press after it arrives, and it alone.
        const CommandRun next = run({"velmorandine://history"}, environment(true));
        ASSERT_TRUE(next.finished) << c.name;
        EXPECT_EQ(next.exitCode, 0) << c.name;
        ASSERT_TRUE(waitUntil([&] { return links.count() >= 1; })) << c.name;
        ASSERT_EQ(links.count(), 1) << c.name;
        EXPECT_EQ(links[0][0].toString(), "velmorandine://history") << c.name;
    }
    // A long link that fits is handed over whole, once, with the command's
    // start time on the monotonic clock.
    links.clear();
    const QString fitting = "velmorandine://mode?key=" + QString(60 * 1024, u'b');
    const qint64 before = monotonicMs();
    const CommandRun handed = run({fitting}, environment(true));
    const qint64 after = monotonicMs();
    ASSERT_TRUE(handed.finished);
    EXPECT_EQ(handed.exitCode, 0) << handed.errors;
    ASSERT_TRUE(waitUntil([&] { return links.count() >= 1; }));
    // The whole message came on one connection, handled at once: the count is final.
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links[0][0].toString(), fitting);
    EXPECT_GE(links[0][1].toLongLong(), before);
    EXPECT_LE(links[0][1].toLongLong(), after);
}

namespace {

/// The process's state letter in /proc (Z once it has ended), or 0.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line[close + 2] : 0;
}

} // namespace

// The instance's thread is busy (a model loading) for longer than a
// connection may stay open, right after it greeted the command: the link the
// command sent meanwhile is carried out, and the command waits for the
// instance's word before it ends with success.
TEST_F(LinkHandOverCommandTest, ALinkSentWhileTheInstanceIsBusyIsCarriedOutAndConfirmed)
{
    SingleInstance instance(socketPath());
    instance.setAlternativeRoot(runtime.path());
    ASSERT_TRUE(instance.claim());
    QSignalSpy links(&instance, &SingleInstance::linkReceived);
    QProcess command;
    command.setProcessEnvironment(environment(true));
    command.start(QStringLiteral(VELM_APP_BINARY), {QStringLiteral("velmorandine://record")});
    ASSERT_TRUE(command.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return instance.openConnections() == 1; }, 10000)) << "the command never connected";
    // Greeted: the command sends its link while this thread does not run.
    ::usleep(useconds_t(SingleInstance::kConnectionLifetimeMs + 1000) * 1000);
    const char stateAfterBusy = processState(command.processId());
    EXPECT_NE(stateAfterBusy, 'Z') << "the command ended before the instance answered";
    EXPECT_NE(stateAfterBusy, 0) << "the command ended before the instance answered";
    ASSERT_TRUE(waitUntil([&] { return command.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(command.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
    ASSERT_EQ(links.count(), 1) << "the link was dropped";
    EXPECT_EQ(links[0][0].toString(), "velmorandine://record");
}

// Only the instance's answer is success: a peer of this user's that greets
// and closes (or takes the link and says nothing), or an instance that is
// quitting, leaves the command with a failure and a sentence.
TEST_F(LinkHandOverCommandTest, WithoutTheInstancesAnswerTheCommandFails)
{
    {
        StandInInstance greeter(socketPath(), receivedPath(), 16, /*greetOnly=*/true);
        ASSERT_TRUE(greeter.isRunning());
        const CommandRun run = this->run({"velmorandine://record"}, environment(true));
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errors, "Velmorandine did not confirm that it took the link; it may not be carried out.");
    }
    QFile::remove(socketPath());
    {
        // The quit began right after the greeting: both lines come in one read.
        StandInInstance quitsAtOnce(socketPath(), receivedPath(), 16, /*greetOnly=*/false, /*quitsAtOnce=*/true);
        ASSERT_TRUE(quitsAtOnce.isRunning());
        const CommandRun run = this->run({"velmorandine://record"}, environment(true));
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errors, "Velmorandine is quitting; the link was not handled.");
    }
    QFile::remove(socketPath());
    SingleInstance quitting(socketPath());
    quitting.setAlternativeRoot(runtime.path());
    ASSERT_TRUE(quitting.claim());
    QSignalSpy links(&quitting, &SingleInstance::linkReceived);
    QProcess command;
    command.setProcessEnvironment(environment(true));
    command.start(QStringLiteral(VELM_APP_BINARY), {QStringLiteral("velmorandine://record")});
    ASSERT_TRUE(command.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return quitting.openConnections() == 1; }, 10000));
    // The quit begins once the command has had its greeting.
    quitting.close();
    ASSERT_TRUE(waitUntil([&] { return command.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(command.exitCode(), 1);
    const QByteArray errors = command.readAllStandardError().trimmed();
    EXPECT_TRUE(errors == "Velmorandine is quitting; the link was not handled." ||
                errors == "Velmorandine did not confirm that it took the link; it may not be carried out.")
        << errors.toStdString();
    EXPECT_EQ(links.count(), 0);
}
