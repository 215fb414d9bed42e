#include "app/SingleInstance.h"
#include "app/ApplicationEntry.h"
#include "app/LinkHandOver.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "util/RuntimeFolder.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace velm;
using namespace velm::test;

namespace {

struct SingleInstanceTest : ::testing::Test {
    TempDir folder;
    QString path() const { return folder.filePath("velmorandine.sock"); }

    /// A raw, non-blocking connection that never sends or closes; -1 when
    /// the connection was refused or the backlog is full.
    int idleConnection() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path());
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    static qsizetype openDescriptors()
    {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    }
    /// claim() of a later start, made on a thread of its own while this
    /// thread's event loop serves the first instance (in another process, as
    /// the real later start is, it would not wait on this one).
    static bool claimBeside(SingleInstance& later, const QStringList& links = {})
    {
        auto claiming = std::async(std::launch::async, [&] { return later.claim(links); });
        const bool ended =
            waitUntil([&] { return claiming.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
        return ended ? claiming.get() : (claiming.wait(), true);
    }
    std::vector<int> idle;
    ~SingleInstanceTest() override
    {
        for (int fd : idle)
            ::close(fd);
    }
};

} // namespace

TEST_F(SingleInstanceTest, ASecondProcessForwardsItsLinksAndEnds)
{
    SingleInstance first(path());
    first.setAlternativeRoot(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy links(&first, &SingleInstance::linkReceived);

    SingleInstance second(path());
    second.setAlternativeRoot(folder.path());
    EXPECT_FALSE(
        claimBeside(second, {"velmorandine://record/start", "velmorandine://settings", "velmorandine-debug://debug"}));
    EXPECT_FALSE(second.instanceDidNotAnswer());
    ASSERT_TRUE(waitUntil([&] { return links.count() == 3; }));
    EXPECT_EQ(links[0][0].toString(), "velmorandine://record/start");
    EXPECT_EQ(links[1][0].toString(), "velmorandine://settings");
    EXPECT_EQ(links[2][0].toString(), "velmorandine-debug://debug");
}

TEST_F(SingleInstanceTest, ASecondStartWithoutLinksAsksTheRunningOneToShowItself)
{
    SingleInstance first(path());
    first.setAlternativeRoot(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    QSignalSpy starts(&first, &SingleInstance::secondStart);

    SingleInstance second(path());
    second.setAlternativeRoot(folder.path());
    EXPECT_FALSE(claimBeside(second));
    ASSERT_TRUE(waitUntil([&] { return starts.count() == 1; }));
    // A start with a link hands over the link only.
    SingleInstance third(path());
    third.setAlternativeRoot(folder.path());
    EXPECT_FALSE(claimBeside(third, {"velmorandine://settings"}));
    ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(links.count(), 1);
}

TEST_F(SingleInstanceTest, AnEmptyConnectionIsARunningCheckAndOtherTextIsDropped)
{
    SingleInstance first(path());
    first.setAlternativeRoot(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    QSignalSpy starts(&first, &SingleInstance::secondStart);

    QLocalSocket check;
    check.connectToServer(path());
    ASSERT_TRUE(check.waitForConnected(1000));
    check.disconnectFromServer();

    QLocalSocket other;
    other.connectToServer(path());
    ASSERT_TRUE(other.waitForConnected(1000));
    other.write("rm -rf /\nhttps://example.com\n");
    other.flush();
    other.disconnectFromServer();
    spinFor(100);
    EXPECT_EQ(links.count(), 0);
    EXPECT_EQ(starts.count(), 0); // the hook program's check shows no window
    // Still listening afterwards.
    SingleInstance later(path());
    later.setAlternativeRoot(folder.path());
    EXPECT_FALSE(claimBeside(later, {"velmorandine://history"}));
    EXPECT_TRUE(waitUntil([&] { return links.count() == 1; }));
}

TEST_F(SingleInstanceTest, AStaleSocketDoesNotBlockTheStart)
{
    const int stale = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path());
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    SingleInstance instance(path());
    instance.setAlternativeRoot(folder.path());
    EXPECT_TRUE(instance.claim());
    EXPECT_EQ(instance.listenPath(), path());
    EXPECT_TRUE(instance.isListening());
}

TEST_F(SingleInstanceTest, ABusyInstanceKeepsItsSocketAndStaysTheOnlyOne)
{
    SingleInstance first(path());
    first.setAlternativeRoot(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    // The first instance runs no event loop meanwhile (as if stopped): fill its queue.
    for (int i = 0; i < 1000; ++i) {
        const int fd = idleConnection();
        if (fd < 0)
            break;
        idle.push_back(fd);
    }
    SingleInstance second(path());
    second.setAlternativeRoot(folder.path());
    EXPECT_FALSE(second.claim({"velmorandine://settings"}));
    // The program ends with a failure and says so: the link was not handed over.
    EXPECT_TRUE(second.instanceDidNotAnswer());
    EXPECT_TRUE(QFileInfo(path()).exists());

    // Once it runs again, the first instance still answers.
    SingleInstance later(path());
    later.setAlternativeRoot(folder.path());
    EXPECT_TRUE(
        waitUntil([&] { return !claimBeside(later, {"velmorandine://history"}) && links.count() >= 1; }, 20000));
    EXPECT_EQ(links.last()[0].toString(), "velmorandine://history");
}

TEST_F(SingleInstanceTest, IdleConnectionsNeitherUseUpHandlesNorLockOthersOut)
{
    SingleInstance first(path());
    first.setAlternativeRoot(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    const qsizetype before = openDescriptors();
    constexpr int kIdle = 300;
    while (idle.size() < kIdle) {
        const int fd = idleConnection();
        if (fd >= 0)
            idle.push_back(fd);
        else
            spinFor(5); // the backlog is full: let the server accept
    }
    spinFor(100);
    // Our own ends of the connections, and at most the capped number on the server's side.
    EXPECT_LE(openDescriptors(), before + kIdle + SingleInstance::kMaxConnections + 8);

    SingleInstance later(path());
    later.setAlternativeRoot(folder.path());
    EXPECT_FALSE(claimBeside(later, {"velmorandine://history"}));
    EXPECT_TRUE(waitUntil([&] { return links.count() == 1; }));
}

TEST_F(SingleInstanceTest, APeersConnectionIsServedWithoutAQtNetworkSocket)
{
    // A running check or a link reaches the idle program: read through its
    // descriptor, it faults in none of Qt's network library (a QLocalSocket
    // for it cost the idle program some 0.7 MB).
    SingleInstance first(path());
    first.setAlternativeRoot(folder.path());
    ASSERT_TRUE(first.claim());
    const int fd = idleConnection();
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
    ASSERT_TRUE(waitUntil([&] { return first.openConnections() == 1; }));
    EXPECT_TRUE(first.findChildren<QLocalSocket*>().isEmpty());
}

// Out of file handles, accepting fails: the socket keeps listening and the
// connections wait in its queue until handles are free again.
TEST_F(SingleInstanceTest, AFailedAcceptNeitherEndsListeningNorLosesLinks)
{
    LogCapture log;
    SingleInstance first(path());
    first.setAlternativeRoot(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit tight = original;
    tight.rlim_cur = rlim_t(openDescriptors() + 4);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    for (int i = 0; i < 8; ++i) {
        const int fd = idleConnection();
        if (fd >= 0)
            idle.push_back(fd);
    }
    spinFor(200);
    ::setrlimit(RLIMIT_NOFILE, &original);
    for (int fd : idle)
        ::close(fd);
    idle.clear();

    EXPECT_TRUE(first.isListening());
    EXPECT_TRUE(log.linesContaining("Single-instance socket stopped listening").isEmpty());
    SingleInstance later(path());
    later.setAlternativeRoot(folder.path());
    EXPECT_FALSE(claimBeside(later, {"velmorandine://history"}));
    EXPECT_TRUE(waitUntil([&] { return links.count() == 1; }));
}

TEST(ApplicationEntry, LinksFromArguments)
{
    EXPECT_EQ(linksFromArguments({"velmorandine", "--flag", "velmorandine://record", "VELMORANDINE://x", "file://y",
                                  "velmorandine-debug://debug"}),
              (QStringList{"velmorandine://record", "VELMORANDINE://x", "velmorandine-debug://debug"}));
}

TEST_F(SingleInstanceTest, ClosingForQuitRefusesLinksStillArrivingAndStopsListening)
{
    LogCapture log;
    SingleInstance first(path());
    first.setAlternativeRoot(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy links(&first, &SingleInstance::linkReceived);

    // A peer half-way through handing its link over when the quit begins...
    QLocalSocket late;
    late.connectToServer(path());
    ASSERT_TRUE(late.waitForConnected(2000));
    late.write("velmorandine://settings\n");
    ASSERT_TRUE(late.waitForBytesWritten(2000));
    // ...accepted before this one, whose link arrives.
    SingleInstance second(path());
    second.setAlternativeRoot(folder.path());
    EXPECT_FALSE(claimBeside(second, {"velmorandine://record"}));
    ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));

    first.close();
    EXPECT_TRUE(first.isClosed());
    late.disconnectFromServer();
    EXPECT_TRUE(waitUntil([&] { return late.state() == QLocalSocket::UnconnectedState; }));
    spinFor(50);
    EXPECT_EQ(links.count(), 1) << "no link is handled once the quit began";
    EXPECT_EQ(log->count("Link refused: the application is quitting"), 1) << log.lines().join('\n').toStdString();

    // Nothing listens any more, and the periodic check does not bring it back.
    EXPECT_FALSE(first.isListening());
    first.ensureListening();
    EXPECT_FALSE(first.isListening());
    QLocalSocket after;
    after.connectToServer(path());
    EXPECT_FALSE(after.waitForConnected(500));
}

TEST_F(SingleInstanceTest, AQuitBegunByALinkRefusesTheLinksAfterIt)
{
    LogCapture log;
    SingleInstance first(path());
    first.setAlternativeRoot(folder.path());
    ASSERT_TRUE(first.claim());
    QStringList handled;
    QObject::connect(&first, &SingleInstance::linkReceived, [&](const QString& link) {
        handled << link;
        first.close(); // the first link's handler quits
    });
    SingleInstance second(path());
    second.setAlternativeRoot(folder.path());
    EXPECT_FALSE(claimBeside(second, {"velmorandine://record", "velmorandine://settings"}));
    ASSERT_TRUE(waitUntil([&] { return !handled.isEmpty(); }));
    spinFor(50);
    EXPECT_EQ(handled, QStringList{"velmorandine://record"});
    EXPECT_EQ(log->count("Link refused: the application is quitting"), 1);
}

// A key bound to the program's command: the second process hands its link to
// the running instance before it builds anything of Qt, so it needs no
// display and reads no settings.
TEST_F(SingleInstanceTest, TheProgramHandsItsLinkOverWithoutADisplayAndEnds)
{
    SingleInstance first(path());
    first.setAlternativeRoot(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    QSignalSpy starts(&first, &SingleInstance::secondStart);

    TempDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert("XDG_RUNTIME_DIR", folder.path());
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(VELM_APP_BINARY), {QStringLiteral("velmorandine://record/start")});
    // The instance greets the command from this thread's event loop.
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return links.count() >= 1; }));
    // The whole message came on one connection, handled at once: the count is final.
    EXPECT_EQ(links.count(), 1);
    EXPECT_EQ(links[0][0].toString(), "velmorandine://record/start");
    EXPECT_EQ(starts.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.filePath("config"))) << "the hand-over read or wrote settings";
}

TEST(LinkHandOver, TakesTheSameLinksAsTheFullStart)
{
    const std::vector<std::vector<const char*>> commandLines = {
        {"velmorandine", "velmorandine://record"},
        {"velmorandine", "--flag", "velmorandine://record", "VELMORANDINE://x", "file://y",
         "velmorandine-debug://debug"},
        {"velmorandine", "velmorandine:/record", "https://velmorandine://"},
        {"velmorandine"},
    };
    for (const auto& line : commandLines) {
        QStringList arguments;
        for (const char* argument : line)
            arguments << QString::fromUtf8(argument);
        std::vector<char*> argv;
        for (const char* argument : line)
            argv.push_back(const_cast<char*>(argument));
        QStringList handed;
        for (const std::string& link : LinkHandOver::linksIn(int(argv.size()), argv.data()))
            handed << QString::fromStdString(link);
        EXPECT_EQ(handed, linksFromArguments(arguments)) << arguments.join(' ').toStdString();
    }
}

TEST(LinkHandOver, TheSocketIsInTheSameRuntimeFolderAsTheFullStartPreparesIt)
{
    TempDir runtime;
    EXPECT_EQ(LinkHandOver::socketPath(QFile::encodeName(runtime.path()).constData(), ::geteuid()),
              QFile::encodeName(runtime.filePath("velmorandine.sock")).toStdString());
    // A relative value is ignored, as the full start ignores it; the fallback
    // folder counts only as a real private folder of this user's.
    const uid_t user = ::geteuid();
    const std::string fallback = "/tmp/velmorandine-" + std::to_string(user);
    const QString prepared = RuntimeFolder::location(QStringLiteral("relative/dir"), user);
    EXPECT_EQ(prepared.toStdString(), fallback);
    if (RuntimeFolder::prepareOwnFolder(prepared)) {
        EXPECT_EQ(LinkHandOver::socketPath("relative/dir", user), fallback + "/velmorandine.sock");
        EXPECT_EQ(LinkHandOver::socketPath(nullptr, user), fallback + "/velmorandine.sock");
    }
    // A fallback folder that is not this user's is none.
    EXPECT_EQ(LinkHandOver::socketPath(nullptr, 0xfffffff0u), std::string());
}

// Only a socket of this user's, answered by a process of this user's, is
// handed anything: a plain file in its place, or another user's socket, is
// no instance of ours, and the program starts as if none ran.
TEST_F(SingleInstanceTest, TheHandOverRefusesAPlainFileAndAnotherUsersSocket)
{
    const std::string socket = QFile::encodeName(path()).toStdString();
    const std::vector<std::string> links{"velmorandine://record"};
    const uid_t user = ::geteuid();
    EXPECT_EQ(LinkHandOver::handOver(socket, links, user), LinkHandOver::Outcome::noInstance) << "nothing there";

    QFile plain(path());
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("kept\n");
    plain.close();
    EXPECT_EQ(LinkHandOver::checkSocket(socket, user), LinkHandOver::SocketCheck::notASocket);
    EXPECT_EQ(LinkHandOver::handOver(socket, links, user), LinkHandOver::Outcome::refused);
    plain.open(QIODevice::ReadOnly);
    EXPECT_EQ(plain.readAll(), "kept\n") << "the hand-over wrote into a plain file";
    plain.close();
    ASSERT_TRUE(QFile::remove(path()));

    SingleInstance first(path());
    first.setAlternativeRoot(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy received(&first, &SingleInstance::linkReceived);
    // The same socket, judged for a user who is not its owner nor its listener's.
    EXPECT_EQ(LinkHandOver::checkSocket(socket, user + 1), LinkHandOver::SocketCheck::otherOwner);
    EXPECT_EQ(LinkHandOver::handOver(socket, links, user + 1), LinkHandOver::Outcome::refused);
    {
        QLocalSocket probe;
        probe.connectToServer(path());
        ASSERT_TRUE(probe.waitForConnected(2000));
        EXPECT_TRUE(LinkHandOver::peerIsUser(int(probe.socketDescriptor()), user));
        EXPECT_FALSE(LinkHandOver::peerIsUser(int(probe.socketDescriptor()), user + 1));
    }
    // This user's own hand-over arrives, once this thread's event loop greets it.
    auto handing = std::async(std::launch::async, [&] { return LinkHandOver::handOver(socket, links, user); });
    ASSERT_TRUE(
        waitUntil([&] { return handing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    EXPECT_EQ(handing.get(), LinkHandOver::Outcome::handedOver);
    ASSERT_TRUE(waitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received[0][0].toString(), "velmorandine://record");
}

// What the command tries is what the full start tries: its own folder's
// socket first, then the session's and the fallback's where usable.
TEST(LinkHandOver, LooksForTheInstanceWhereTheFullStartDoes)
{
    TempDir roots;
    const uid_t user = ::geteuid();
    const QString runUser = roots.filePath("run/user");
    const QString tmp = roots.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("%1/%2").arg(runUser).arg(user)));
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_TRUE(RuntimeFolder::prepareOwnFolder(QStringLiteral("%1/velmorandine-%2").arg(tmp).arg(user)));
    TempDir session;
    const QString foreign = session.filePath("foreign");
    ASSERT_TRUE(QDir().mkpath(foreign));
    const bool canChown = ::chown(QFile::encodeName(foreign).constData(), 4242, 4242) == 0;
    std::vector<QString> variables{QString(), session.path(), session.filePath("missing")};
    if (canChown)
        variables.push_back(foreign);
    for (const QString& variable : variables) {
        const QByteArray native = QFile::encodeName(variable);
        const char* value = variable.isNull() ? nullptr : native.constData();
        QStringList others;
        for (const std::string& path :
             LinkHandOver::otherSocketPaths(value, user, runUser.toStdString(), tmp.toStdString()))
            others << QString::fromStdString(path);
        EXPECT_EQ(others, RuntimeFolder::otherSocketPaths(variable, user, runUser, tmp)) << native.constData();
        // The fallback counts for the command once the full start made it.
        const QString location = RuntimeFolder::location(variable, user);
        if (location == session.path() || RuntimeFolder::prepareOwnFolder(location)) {
            EXPECT_EQ(QString::fromStdString(LinkHandOver::socketPath(value, user)),
                      RuntimeFolder::socketPath(location))
                << native.constData();
        }
    }
}

// A start from another environment (no XDG_RUNTIME_DIR, or su's) finds the
// instance in the folder it listens in and hands its links over, instead of
// becoming a second instance.
TEST_F(SingleInstanceTest, AStartFromAnotherEnvironmentReachesTheRunningInstance)
{
    SingleInstance first(path());
    first.setAlternativeRoot(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    TempDir elsewhere;
    SingleInstance second(elsewhere.filePath("velmorandine.sock"));
    second.setAlternativeRoot(folder.path());
    second.alsoForwardTo({elsewhere.filePath("none/velmorandine.sock"), path()});
    EXPECT_FALSE(claimBeside(second, {"velmorandine://settings"}));
    EXPECT_FALSE(second.instanceDidNotAnswer());
    ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));
    EXPECT_EQ(links[0][0].toString(), "velmorandine://settings");
}

// Root started the program with this session's folder: its lock (still held)
// and its socket sit in the user's own folder. They are no instance of this
// user's: the path is taken back at once, and links reach the new instance.
TEST_F(SingleInstanceTest, AnotherUsersLockAndSocketAreTakenBack)
{
    const QByteArray socket = QFile::encodeName(path());
    const QByteArray lock = socket + ".lock";
    const int held = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    if (::fchown(held, 4242, 4242) != 0) {
        ::close(held);
        GTEST_SKIP() << "only root can give a file to another user";
    }
    // Another process holds it, as the other user's instance would.
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::flock(held, LOCK_EX);
        ::pause();
        ::_exit(0);
    }
    ::close(held);
    ASSERT_TRUE(waitUntil([&] {
        const int probe = ::open(lock.constData(), O_RDWR | O_CLOEXEC);
        const bool locked = probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) != 0;
        if (probe >= 0)
            ::close(probe);
        return locked;
    }));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(listener);
    ASSERT_EQ(::chown(socket.constData(), 4242, 4242), 0);

    SingleInstance instance(path());
    instance.setAlternativeRoot(folder.path());
    const bool claimed = instance.claim();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_TRUE(claimed);
    EXPECT_TRUE(instance.isListening());
    EXPECT_EQ(LinkHandOver::checkSocket(socket.toStdString(), ::geteuid()), LinkHandOver::SocketCheck::ownSocket);
    QSignalSpy links(&instance, &SingleInstance::linkReceived);
    SingleInstance later(path());
    later.setAlternativeRoot(folder.path());
    EXPECT_FALSE(claimBeside(later, {"velmorandine://history"}));
    ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));
}
