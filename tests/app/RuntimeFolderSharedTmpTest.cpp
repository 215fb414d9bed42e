// The per-user runtime folder under a shared /tmp that another user can
// write in, with real folders and a second user (65534) where ownership
// matters: what may be found at /tmp/velmorandine-<uid> and at the socket's
// path, and where the program, the command and the hook program then meet.
// The command, the program and the hook program run in a mount namespace of
// their own whose /tmp is the test's folder, so that nothing of the machine's
// /tmp is read or made.
#include "app/LinkHandOver.h"
#include "app/SingleInstance.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"
#include "util/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace velm;
using namespace velm::test;

namespace {

constexpr uid_t kOtherUser = 65534;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool isPrivateFolderOfOurs(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}

/// A shared temporary folder as /tmp is: everyone may make entries in it.
struct SharedTmp {
    TempDir holder;
    QString root;
    SharedTmp() : root(holder.filePath("tmp"))
    {
        QDir().mkpath(root);
        ::chmod(native(root).constData(), 01777);
    }
    QString usual() const { return QStringLiteral("%1/velmorandine-%2").arg(root).arg(::geteuid()); }
    QString path(const QString& name) const { return QDir(root).filePath(name); }
    /// The entries named as this user's private folder.
    QStringList alternatives() const
    {
        return QDir(root).entryList({QStringLiteral("velmorandine-%1-*").arg(::geteuid())},
                                    QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name);
    }
};

struct NamespacedRun {
    bool finished = false;
    int exitCode = -1;
    QString errors;
};

/// Runs `program` where /tmp is `root`, with `environment` (paths in it as
/// seen from there), to its end or until `enough` holds (then it is ended).
NamespacedRun runWithTmp(const QString& root, const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment, const QByteArray& input = {},
                         const std::function<bool()>& enough = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QStringList command{QStringLiteral("--mount"),
                        QStringLiteral("--propagation"),
                        QStringLiteral("private"),
                        QStringLiteral("/bin/sh"),
                        QStringLiteral("-c"),
                        QStringLiteral("mount --bind \"$0\" /tmp && exec \"$@\""),
                        root,
                        program};
    command += arguments;
    process.start(QStringLiteral("unshare"), command);
    NamespacedRun run;
    if (!process.waitForStarted(10000))
        return run;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    run.finished = waitUntil([&] { return process.state() == QProcess::NotRunning || (enough && enough()); }, 30000);
    if (!run.finished || process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return run;
}

/// The environment of a key press with no session: no XDG_RUNTIME_DIR.
QProcessEnvironment pressEnvironment(const QString& runtimeInNamespace = {})
{
    QProcessEnvironment environment;
    for (const char* name : {"PATH", "LANG"})
        environment.insert(name, qEnvironmentVariable(name));
    environment.insert("HOME", "/tmp/home");
    environment.insert("XDG_CONFIG_HOME", "/tmp/home/config");
    environment.insert("XDG_DATA_HOME", "/tmp/home/data");
    environment.insert("XDG_CACHE_HOME", "/tmp/home/cache");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (!runtimeInNamespace.isEmpty())
        environment.insert("XDG_RUNTIME_DIR", runtimeInNamespace);
    return environment;
}

class RuntimeFolderSharedTmpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can make folders of another user's";
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("true")});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            SKIP_OR_FAIL_UNDER_CI("no mount namespace can be made here (unshare --mount)");
        QDir().mkpath(tmp.path("home"));
    }
    SharedTmp tmp;
};

/// What another user made first at /tmp/velmorandine-<uid>.
struct Planted {
    const char* name;
    std::function<void(const SharedTmp&)> plant;
};

std::vector<Planted> plantedByAnotherUser()
{
    return {
        {"a folder",
         [](const SharedTmp& tmp) {
             QDir().mkpath(tmp.usual());
             QFile kept(tmp.usual() + "/theirs");
             kept.open(QIODevice::WriteOnly);
             kept.write("theirs");
             kept.close();
             ::chown(native(kept.fileName()).constData(), kOtherUser, kOtherUser);
             ::chown(native(tmp.usual()).constData(), kOtherUser, kOtherUser);
             ::chmod(native(tmp.usual()).constData(), 0777);
         }},
        {"a link to a folder of the user's",
         [](const SharedTmp& tmp) {
             const QString decoy = tmp.path("decoy");
             QDir().mkpath(decoy);
             ::chmod(native(decoy).constData(), 0700);
             ::symlink(native(decoy).constData(), native(tmp.usual()).constData());
             ::lchown(native(tmp.usual()).constData(), kOtherUser, kOtherUser);
         }},
        {"a file",
         [](const SharedTmp& tmp) {
             QFile file(tmp.usual());
             file.open(QIODevice::WriteOnly);
             file.close();
             ::chown(native(tmp.usual()).constData(), kOtherUser, kOtherUser);
         }},
    };
}

} // namespace

// Where the program prepares the folder, where the command looks for the
// socket, for what may be found under /tmp: the two always agree, and
// nothing of another user's is used, changed or removed.
TEST_F(RuntimeFolderSharedTmpTest, TheProgramAndTheCommandAgreeOnAPrivateFolderWhateverWasPlanted)
{
    if (IsSkipped())
        return;
    const uid_t user = ::geteuid();
    struct Case {
        const char* name;
        std::function<void(const SharedTmp&)> plant;
        bool usual;            ///< the usual folder is the one
        QString expected = {}; ///< the private folder's name when known beforehand
    };
    std::vector<Case> cases{
        {"nothing", [](const SharedTmp&) {}, true},
        {"the user's own folder with a loose mode",
         [](const SharedTmp& tmp) {
             QDir().mkpath(tmp.usual());
             ::chmod(native(tmp.usual()).constData(), 0755);
         },
         true},
        {"the user's own link",
         [](const SharedTmp& tmp) {
             QDir().mkpath(tmp.path("mine"));
             ::symlink(native(tmp.path("mine")).constData(), native(tmp.usual()).constData());
         },
         false},
    };
    for (const Planted& planted : plantedByAnotherUser())
        cases.push_back({planted.name, planted.plant, false});
    const QString prefix = QStringLiteral("velmorandine-%1-").arg(user);
    cases.push_back({"another user's folder and link named as the private one, beside their folder",
                     [prefix](const SharedTmp& tmp) {
                         plantedByAnotherUser()[0].plant(tmp);
                         QDir().mkpath(tmp.path(prefix + "AAAAAA"));
                         ::chmod(native(tmp.path(prefix + "AAAAAA")).constData(), 0700);
                         ::chown(native(tmp.path(prefix + "AAAAAA")).constData(), kOtherUser, kOtherUser);
                         QDir().mkpath(tmp.path("private"));
                         ::chmod(native(tmp.path("private")).constData(), 0700);
                         ::symlink(native(tmp.path("private")).constData(),
                                   native(tmp.path(prefix + "BBBBBB")).constData());
                     },
                     false});
    cases.push_back({"two private folders of the user's",
                     [prefix](const SharedTmp& tmp) {
                         plantedByAnotherUser()[0].plant(tmp);
                         for (const char* tail : {"zzzzzz", "aaaaaa"}) {
                             QDir().mkpath(tmp.path(prefix + tail));
                             ::chmod(native(tmp.path(prefix + tail)).constData(), 0700);
                         }
                     },
                     false, prefix + "aaaaaa"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedTmp tmp;
        c.plant(tmp);
        struct stat before {};
        const bool plantedSomething = ::lstat(native(tmp.usual()).constData(), &before) == 0;

        QString reason;
        const std::optional<QString> prepared = RuntimeFolder::prepare(QString(), &reason, tmp.root);
        ASSERT_TRUE(prepared.has_value()) << reason.toStdString();
        EXPECT_TRUE(isPrivateFolderOfOurs(*prepared)) << prepared->toStdString();
        if (c.usual) {
            EXPECT_EQ(*prepared, tmp.usual());
        } else {
            EXPECT_TRUE(QFileInfo(*prepared).fileName().startsWith(prefix)) << prepared->toStdString();
            EXPECT_EQ(QFileInfo(*prepared).absolutePath(), tmp.root);
            if (!c.expected.isEmpty()) {
                EXPECT_EQ(QFileInfo(*prepared).fileName(), c.expected);
            }
        }
        // The program, again, and the command find the same folder.
        EXPECT_EQ(RuntimeFolder::location(QString(), user, tmp.root), *prepared);
        EXPECT_EQ(QString::fromStdString(LinkHandOver::socketPath(nullptr, user, tmp.root.toStdString())),
                  RuntimeFolder::socketPath(*prepared));
        if (!c.usual && plantedSomething) {
            // What was planted stays as it was.
            struct stat after {};
            ASSERT_EQ(::lstat(native(tmp.usual()).constData(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
        }
    }
}

// With XDG_RUNTIME_DIR unset (cron, ssh, su) and another user's folder or
// link at /tmp/velmorandine-<uid>: the bound key's command and a second start
// of the program reach the one instance, and the hook program uses the same
// private folder for its exchange with it.
TEST_F(RuntimeFolderSharedTmpTest, WithAnotherUsersFolderFirstLinksReachTheOneInstance)
{
    if (IsSkipped())
        return;
    for (const Planted& planted : plantedByAnotherUser()) {
        SCOPED_TRACE(planted.name);
        SharedTmp tmp;
        QDir().mkpath(tmp.path("home"));
        planted.plant(tmp);
        QString reason;
        const std::optional<QString> folder = RuntimeFolder::prepare(QString(), &reason, tmp.root);
        ASSERT_TRUE(folder.has_value()) << reason.toStdString();
        SingleInstance instance(RuntimeFolder::socketPath(*folder));
        instance.setAlternativeRoot(tmp.root);
        ASSERT_TRUE(instance.claim());
        ASSERT_TRUE(instance.isListening());
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        QSignalSpy starts(&instance, &SingleInstance::secondStart);

        const NamespacedRun press = runWithTmp(tmp.root, QStringLiteral(VELM_APP_BINARY),
                                               {QStringLiteral("velmorandine://record")}, pressEnvironment());
        ASSERT_TRUE(press.finished);
        EXPECT_EQ(press.exitCode, 0) << press.errors.toStdString();
        ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));
        EXPECT_EQ(links[0][0].toString(), "velmorandine://record");

        // The full program, started again: it ends, and the instance shows itself.
        const NamespacedRun second = runWithTmp(tmp.root, QStringLiteral(VELM_PROGRAM_BINARY), {}, pressEnvironment());
        ASSERT_TRUE(second.finished) << "a second full instance started";
        EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
        ASSERT_TRUE(waitUntil([&] { return starts.count() == 1; }));

        // The hook program keeps its exchange files in the same private folder.
        QFile event(QStringLiteral(BRONTEL_FIXTURES "/grok/pre-tool-use.json"));
        ASSERT_TRUE(event.open(QIODevice::ReadOnly));
        // It waits for the user's answer: seen once its request is there.
        const QString exchange = RuntimeFolder::agentExchangePath(*folder);
        runWithTmp(tmp.root, QStringLiteral(BRONTEL_BINARY), {QStringLiteral("grok")}, pressEnvironment(),
                   event.readAll(),
                   [&] { return !QDir(exchange).entryList({QStringLiteral("*-message.txt")}, QDir::Files).isEmpty(); });
        EXPECT_TRUE(isPrivateFolderOfOurs(exchange))
            << "the hook program did not use " << RuntimeFolder::agentExchangePath(*folder).toStdString();
        EXPECT_EQ(tmp.alternatives().size(), 1) << tmp.alternatives().join(' ').toStdString();
    }
}

// Something not a socket at the instance's socket path, there at start or
// put there while it runs: it is left as it is, the instance listens in its
// private folder, and the next press reaches it.
TEST_F(RuntimeFolderSharedTmpTest, AFileOfAnotherKindAtTheSocketPathIsLeftAndNoPressIsLost)
{
    if (IsSkipped())
        return;
    struct Kind {
        const char* name;
        std::function<bool(const QString&)> make;
    };
    const std::vector<Kind> kinds{
        {"a regular file",
         [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write("kept\n") == 5;
         }},
        {"a FIFO", [](const QString& path) { return ::mkfifo(native(path).constData(), 0600) == 0; }},
        {"a folder", [](const QString& path) { return QDir().mkdir(path); }},
    };
    for (const Kind& kind : kinds) {
        for (const bool whileRunning : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (whileRunning ? ", put there while it runs" : ", there at start"));
            SharedTmp tmp;
            QDir().mkpath(tmp.path("home"));
            const QString runtime = tmp.path("run");
            QDir().mkpath(runtime);
            ::chmod(native(runtime).constData(), 0700);
            const QString socket = RuntimeFolder::socketPath(runtime);
            if (!whileRunning) {
                ASSERT_TRUE(kind.make(socket));
            }
            SingleInstance instance(socket);
            instance.setAlternativeRoot(tmp.root);
            ASSERT_TRUE(instance.claim());
            QSignalSpy links(&instance, &SingleInstance::linkReceived);
            if (whileRunning) {
                ASSERT_EQ(instance.listenPath(), socket);
                ASSERT_TRUE(QFile::remove(socket));
                ASSERT_TRUE(kind.make(socket));
                // The instance sees it by itself, as a user would wait for it.
                ASSERT_TRUE(waitUntil([&] { return instance.listenPath() != socket; }, 20000));
            }
            EXPECT_TRUE(instance.isListening());
            EXPECT_TRUE(instance.problem().isEmpty()) << instance.problem().toStdString();
            EXPECT_TRUE(instance.listenPath().startsWith(tmp.root + "/velmorandine-"))
                << instance.listenPath().toStdString();

            const NamespacedRun press =
                runWithTmp(tmp.root, QStringLiteral(VELM_APP_BINARY), {QStringLiteral("velmorandine://record")},
                           pressEnvironment("/tmp/run"));
            ASSERT_TRUE(press.finished);
            EXPECT_EQ(press.exitCode, 0) << press.errors.toStdString();
            ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));

            // The file of another kind is still there, as it was.
            const QFileInfo kept(socket);
            EXPECT_TRUE(kept.exists());
            if (QByteArray(kind.name) == "a regular file") {
                QFile file(socket);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), "kept\n");
            }
            instance.close();
            EXPECT_TRUE(QFileInfo::exists(socket)) << "closing removed it";
        }
    }
}

// A runtime folder whose socket path is too long for a socket address, or in
// which nothing can be made (no free inodes; as root, an immutable folder
// stands in for it): the program still runs as the one instance and the
// bound key's command reaches it.
TEST_F(RuntimeFolderSharedTmpTest, ARuntimeFolderThatCannotTakeTheSocketStillLetsLinksThrough)
{
    if (IsSkipped())
        return;
    struct Case {
        const char* name;
        QString runtime; ///< under the shared folder
        bool immutable;
    };
    const std::vector<Case> cases{
        {"a path too long for a socket address", QString(100, u'r'), false},
        {"a folder in which nothing can be made", QStringLiteral("full"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedTmp tmp;
        QDir().mkpath(tmp.path("home"));
        const QString runtime = tmp.path(c.runtime);
        QDir().mkpath(runtime);
        ::chmod(native(runtime).constData(), 0700);
        if (c.immutable) {
            QProcess chattr;
            chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), runtime});
            if (!chattr.waitForFinished(10000) || chattr.exitCode() != 0) {
                ADD_FAILURE() << "chattr +i is not supported on " << runtime.toStdString() << "; case not run";
                continue;
            }
        }
        {
            SingleInstance instance(RuntimeFolder::socketPath(runtime));
            instance.setAlternativeRoot(tmp.root);
            EXPECT_TRUE(instance.claim());
            EXPECT_TRUE(instance.isListening());
            EXPECT_TRUE(instance.problem().isEmpty()) << instance.problem().toStdString();
            QSignalSpy links(&instance, &SingleInstance::linkReceived);
            const NamespacedRun press =
                runWithTmp(tmp.root, QStringLiteral(VELM_APP_BINARY), {QStringLiteral("velmorandine://record")},
                           pressEnvironment("/tmp/" + c.runtime));
            ASSERT_TRUE(press.finished);
            EXPECT_EQ(press.exitCode, 0) << press.errors.toStdString();
            EXPECT_TRUE(waitUntil([&] { return links.count() == 1; }));
            // A later full start hands over instead of becoming a second instance.
            SingleInstance later(RuntimeFolder::socketPath(runtime));
            later.setAlternativeRoot(tmp.root);
            bool claimed = true;
            auto claiming = std::async(std::launch::async, [&] { return later.claim({"velmorandine://history"}); });
            ASSERT_TRUE(waitUntil(
                [&] { return claiming.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
            claimed = claiming.get();
            EXPECT_FALSE(claimed);
            EXPECT_TRUE(waitUntil([&] { return links.count() == 2; }));
        }
        if (c.immutable) {
            QProcess chattr;
            chattr.start(QStringLiteral("chattr"), {QStringLiteral("-i"), runtime});
            chattr.waitForFinished(10000);
        }
    }
}
