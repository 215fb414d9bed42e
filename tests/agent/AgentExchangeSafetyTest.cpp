// What other programs and hostile files can do to the agent exchange: links,
// payloads naming other files, planted links and FIFOs, stale replies, and
// stores that grow or are not files.
#include "AgentTestSupport.h"

#include "support/EventLoop.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {
namespace {

using test::AgentSandbox;
using test::FakeReplyClock;
using test::readAll;
using test::waitUntil;

// Runs an AgentSessionManager on a sandbox of real folders and plants links, FIFOs, foreign files
// and damaged stores around it. The tests feed requests through inbox payloads, links or direct
// updates, then compare both the manager's state and the directory entries with what was there
// before. The fixture shares the sandbox, a hand-moved clock and the manager, and calling
// startManager again replays a start over whatever the disk then holds. Stores are written by
// background writers, so a test waits for those writes before it reads a store file.
QByteArray payloadJson(const QString& requestId, const QString& responseFile, QJsonObject extra = {})
{
    extra.insert("kind", "update");
    extra.insert("agent", "claude-code");
    extra.insert("requestId", requestId);
    // A caller can choose the session id and status through extra, with s1 and permission as
    // fallbacks. The other keys are fixed and overwrite whatever extra held under them.
    extra.insert("sessionId", extra.value("sessionId").toString("s1"));
    extra.insert("status", extra.value("status").toString("permission"));
    extra.insert("responseFile", responseFile);
    return QJsonDocument(extra).toJson(QJsonDocument::Compact);
}

// Uses lstat, so a link would report its own bits and not its target's. The mask keeps the nine
// permission bits and base 8 prints them as in chmod: 0600 becomes "600".
QString mode(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return "missing";
    return QString::number(status.st_mode & 0777, 8);
}

// QFile::exists follows links and says false for a dangling one. With lstat a dangling link still
// counts as an entry, so something left behind cannot pass as absent.
bool entryExists(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

QStringList entries(const QString& folder)
{
    // QDir::System is what lists FIFOs and broken links, and Hidden adds dot files. QDir sorts by
    // name by default, so two snapshots compare equal whenever the names are the same.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct SafetyFixture : ::testing::Test {
    AgentSandbox sandbox;
    FakeReplyClock clock;
    // Declared last so that it is destroyed first, while the clock and sandbox it was built from
    // still exist.
    std::unique_ptr<AgentSessionManager> manager;

    void startManager()
    {
        // The old manager must be gone before the new one is built. Assignment alone would
        // construct the second while the first still lived, with both working on the same files.
        manager.reset();
        manager = std::make_unique<AgentSessionManager>(sandbox.dependencies(clock));
        manager->start();
    }
    QString exchangeFile(const QString& name) const { return sandbox.exchange() + "/" + name; }
    // Builds the item in memory, so handing it to handleUpdate skips the inbox and its file
    // checks. The session is s1 for each request, which leaves the request id to tell them apart.
    AgentInboxItem request(const QString& requestId, const QString& responseFile, const QString& message = {})
    {
        AgentInboxPayload payload;
        payload.agent = "claude-code";
        payload.requestId = requestId;
        payload.sessionId = "s1";
        payload.status = "completed";
        payload.message = message;
        payload.responseFile = responseFile;
        return {payload, std::nullopt};
    }
};

// One genuine request arrives through the inbox, then links try to dismiss it, complete it,
// replace its text or redirect its answer. Even a link carrying the right session and request ids
// must change nothing.
TEST_F(SafetyFixture, LinksNeitherHideNorSteerNorAnswerARequest)
{
    startManager();
    sandbox.dropPayload("a.json", payloadJson("s1-42", exchangeFile("s1-42-response.txt")));
    ASSERT_TRUE(waitUntil([&] { return manager->displayedSessionId() == "s1-42"; }));
    sandbox.root.write("run/velmorandine-agent/debug.log", "the log");
    // Taken after the payload was handled and debug.log written, so a later difference can only
    // come from a link.
    const QStringList before = entries(sandbox.exchange());
    const QString marker = "disabled-4f2a365c2a568eecf357c06b98f17ac6";

    test::LogCapture logs;
    struct Case {
        const char* route;
        QString query;
    } cases[] = {
        {"agent-dismiss", "?x=1"},
        {"agent-dismiss", ""},
        {"agent-dismiss", "?sessionId=s1"},
        {"agent-dismiss", "?sessionId=s1&requestId=s1-42&pid=42&token=s1-42"},
        {"agent-update", "?requestId=s1-42&sessionId=s1&status=completed&responseFile=" + exchangeFile(marker)},
        {"agent-update", "?requestId=x&status=permission&responseFile=" + exchangeFile("debug.log")},
        {"agent-update", "?requestId=s1-42&status=permission&message=other&token=s1-42&responseFile=" +
                             exchangeFile("s1-42-response.txt")},
        {"agent-update", "#summary=SECRET"},
    };
    for (const Case& c : cases) {
        const QUrl link(QStringLiteral("velmorandine://%1%2").arg(c.route, c.query));
        if (QLatin1String(c.route) == QLatin1String("agent-dismiss"))
            manager->handleAgentDismissLink(link);
        else
            manager->handleAgentUpdateLink(link);
        // Gives the event loop a few turns, so that work a link might have queued shows up before
        // the checks.
        test::spinFor(5);
        EXPECT_EQ(manager->activeSessionIds(), QStringList{"s1-42"}) << c.route << c.query.toStdString();
        EXPECT_EQ(manager->displayedSessionId(), "s1-42");
        // The payload carried no message, so text here would have come from a link, such as
        // message=other.
        EXPECT_EQ(manager->session("s1-42")->lastMessage, QString());
        EXPECT_EQ(entries(sandbox.exchange()), before) << c.route << c.query.toStdString();
    }
    // The last link carries its text in the fragment, and that must not reach the log either.
    EXPECT_EQ(logs->count("SECRET"), 0);

    // Closing the panel answers the real request, in its own file only.
    EXPECT_EQ(manager->resolvePendingRequestForClose(), 1);
    EXPECT_TRUE(QFile::exists(exchangeFile("s1-42-response.txt")));
    // A link named this file as the response file. Had the link been taken up, closing the panel
    // would have created it.
    EXPECT_FALSE(entryExists(exchangeFile(marker)));
    EXPECT_EQ(readAll(exchangeFile("debug.log")), "the log");
}

// Each case names a response file that must not be written: a wrong name, a right name with
// something else planted there, or a right name in the wrong folder. The folder listing must stay
// the same through every way of answering.
TEST_F(SafetyFixture, AnAnswerGoesOnlyToTheRequestsOwnResponseFile)
{
    startManager();
    sandbox.root.write("outside/victim.txt", "keep me");
    ::chmod(QFile::encodeName(sandbox.root.filePath("outside/victim.txt")).constData(), 0644);
    sandbox.root.write("run/velmorandine-agent/debug.log", "the log");
    QFile::link(sandbox.root.filePath("outside/victim.txt"), exchangeFile("lnk"));
    // Here the name matches request r4, so a check of the name alone would let the answer through
    // to the victim file.
    QFile::link(sandbox.root.filePath("outside/victim.txt"), exchangeFile("r4-response.txt"));
    // A plain blocking open of a FIFO for writing waits until a reader appears. An answer written
    // that way would hang the test here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(exchangeFile("r5-response.txt")).constData(), 0600), 0);
    QDir().mkpath(exchangeFile("r6-response.txt"));
    const QString marker = "disabled-" + QString(32, u'a');

    struct Case {
        const char* requestId;
        QString responseFile;
    } cases[] = {
        {"r1", exchangeFile(marker)},                        // another of the companion's files
        {"r2", exchangeFile("debug.log")},                   // the log
        {"r3", exchangeFile("r9-response.txt")},             // another request's file
        {"r3b", exchangeFile("lnk")},                        // a link out
        {"r4", exchangeFile("r4-response.txt")},             // its own name, but a link out
        {"r5", exchangeFile("r5-response.txt")},             // a FIFO
        {"r6", exchangeFile("r6-response.txt")},             // a folder
        {"r7", sandbox.root.filePath("outside/r7-response.txt")}, // outside the folder
    };
    for (const Case& c : cases) {
        const QStringList before = entries(sandbox.exchange());
        // The order covers the different chances to write: a typed reply, the same request
        // arriving again after that reply, the answer given on closing, and retries once ten
        // seconds have passed on the clock.
        manager->handleUpdate(request(c.requestId, c.responseFile));
        manager->setPendingMessage("Next task");
        manager->sendPendingMessage();
        manager->handleUpdate(request(c.requestId, c.responseFile));
        manager->resolvePendingRequestForClose();
        clock.advance(10'000);
        EXPECT_EQ(entries(sandbox.exchange()), before) << c.requestId;
    }
    EXPECT_EQ(readAll(sandbox.root.filePath("outside/victim.txt")), "keep me");
    // Unchanged content is not enough: making the file private through the link would have turned
    // 644 into 600.
    EXPECT_EQ(mode(sandbox.root.filePath("outside/victim.txt")), "644");
    EXPECT_EQ(readAll(exchangeFile("debug.log")), "the log");
    // The r7 file name fits its request, so only the folder it lies in can rule it out.
    EXPECT_FALSE(entryExists(sandbox.root.filePath("outside/r7-response.txt")));

    // The request's own file is made new, whole and private.
    manager->clearSessions(manager->activeSessionIds());
    manager->handleUpdate(request("s1-7", exchangeFile("s1-7-response.txt")));
    manager->setPendingMessage("Next task");
    manager->sendPendingMessage();
    // Read straight after sending, with no clock advance or wait, so the answer has to be complete
    // on disk when sendPendingMessage returns.
    EXPECT_EQ(readAll(exchangeFile("s1-7-response.txt")), "Next task");
    EXPECT_EQ(mode(exchangeFile("s1-7-response.txt")), "600");
}

// Pushes about 20 MB of message text through a store that must stay under 1 MiB, then checks what
// is kept, what is cut and what ages out.
TEST_F(SafetyFixture, TheStoreStaysBoundedAndIsWrittenOffTheMainThread)
{
    startManager();
    std::mutex mutex;
    std::set<QThread*> writers;
    qsizetype largestWrite = 0;
    QByteArray lastWrite;
    // The observer runs on whichever thread does the write while the test reads its results on the
    // main thread, hence the mutex around the shared variables.
    manager->sessionsFile().writer().setWriteObserver([&](const QByteArray& bytes) {
        std::lock_guard lock(mutex);
        writers.insert(QThread::currentThread());
        largestWrite = std::max(largestWrite, bytes.size());
        lastWrite = bytes;
    });
    // 20 * 1024 is 20,480 characters, and the "Start " prefix brings each message to 20,486.
    const QString message = QString(20 * 1024, u'm');
    for (int i = 0; i < 1000; ++i) {
        const QString id = QStringLiteral("s1-%1").arg(i);
        manager->handleUpdate(request(id, exchangeFile(id + "-response.txt"), "Start " + message));
        // Answering ends the request, so the thousand requests count as ended ones. Only s1-open
        // below is left unanswered.
        ASSERT_TRUE(manager->writeResponse("ok", id));
        QFile::remove(exchangeFile(id + "-response.txt"));
    }
    manager->handleUpdate(request("s1-open", exchangeFile("s1-open-response.txt"), "Start " + message));
    // Without this wait the file could still hold an earlier state than the one the last update
    // produced.
    manager->sessionsFile().writer().waitForWrites();
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(writers.empty());
        EXPECT_EQ(writers.count(QCoreApplication::instance()->thread()), 0u);
        // However the writes fell, none was ever larger than the bound, and
        // the last one made is what the file holds.
        EXPECT_LT(largestWrite, 1 << 20);
        // Compares the file with the bytes of the last observed write, so no later or partial
        // content can be in it.
        EXPECT_EQ(readAll(sandbox.agentData() + "/sessions.json"), lastWrite);
    }

    const QString path = sandbox.agentData() + "/sessions.json";
    EXPECT_LT(QFileInfo(path).size(), 1 << 20);
    EXPECT_EQ(mode(path), "600");
    const QJsonArray stored = QJsonDocument::fromJson(readAll(path)).array();
    ASSERT_EQ(stored.size(), 51); // the newest 50 ended and the open one
    // The ended ids run from s1-0 to s1-999, so the newest 50 begin at s1-950. The array goes from
    // oldest to newest, with the open request at the end.
    EXPECT_EQ(stored.first().toObject().value("requestId").toString(), "s1-950");
    const QJsonObject open = stored.last().toObject();
    EXPECT_EQ(open.value("requestId").toString(), "s1-open");
    EXPECT_TRUE(open.value("lastMessageCut").toBool());
    EXPECT_TRUE(open.value("lastMessage").toString().startsWith("Start mmm"));
    EXPECT_TRUE(open.value("lastMessage").toString().endsWith(QChar(0x2026)));
    // The closing ellipsis (U+2026) counts towards the limit: the stored text is exactly
    // kStoredMessageLength characters with it, not one more.
    EXPECT_EQ(open.value("lastMessage").toString().size(), AgentSession::kStoredMessageLength);
    // The open request keeps its whole text while it waits.
    EXPECT_EQ(manager->session("s1-open")->lastMessage.size(), message.size() + 6);

    // A week later the ended requests are gone; the next start reads what is left.
    clock.advance(8 * 24 * 3600 * 1000);
    // Clearing the open request leaves s1-new as the one entry that may remain. The update after
    // it also causes the write in which the aged requests are dropped.
    manager->clearSessions({"s1-open"});
    manager->handleUpdate(request("s1-new", exchangeFile("s1-new-response.txt")));
    manager->sessionsFile().writer().waitForWrites();
    EXPECT_EQ(QJsonDocument::fromJson(readAll(path)).array().size(), 1);
    startManager();
    EXPECT_TRUE(manager->session("s1-new"));
    // s1-999 was among the 50 kept earlier, so its absence after a restart shows that the removal
    // reached the file and not just memory.
    EXPECT_FALSE(manager->session("s1-999"));
}

// Plants six kinds of unusable entry in place of each of the two stores, twelve starts in all. A
// start has to move the entry aside, not hang on it or read it whole, and then accept requests as
// usual.
TEST_F(SafetyFixture, AStoreThatIsNotAFileIsSetAsideAndTheStartGoesOn)
{
    sandbox.root.write("outside/folder/keep.txt", "keep");
    struct Case {
        const char* name;
        // The ASSERT macros return only from the lambda they stand in, which must return void. A
        // failed plant is recorded, but the round goes on.
        std::function<void(const QString&)> plant;
    } cases[] = {
        {"FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"link to /dev/zero", [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }},
        {"folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path + "/inside")); }},
        {"200 MB file",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // 200 << 20 is 209,715,200 bytes. Growing the file by resize writes no data itself,
             // which keeps the case quick on file systems with sparse files.
             ASSERT_TRUE(file.resize(200 << 20));
         }},
        {"link to a folder",
         [this](const QString& path) { ASSERT_TRUE(QFile::link(sandbox.root.filePath("outside/folder"), path)); }},
        {"not JSON", [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // A regular file that opens and reads normally but breaks off in the middle of the
             // object, so only parsing can reject it.
             file.write("{\"pending\":");
         }}};
    for (const char* store : {"sessions.json", "message-queue.json"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(store) + ": " + c.name);
            // Stops the previous manager before its folder is emptied, so that it cannot write a
            // store back into the next round.
            manager.reset();
            for (const QString& name : entries(sandbox.agentData())) {
                const QFileInfo entry(sandbox.agentData() + "/" + name);
                if (name == "inbox")
                    continue;
                // isDir follows links and is true for a link to a folder. Without the isSymLink
                // test the cleanup would go through the link and delete outside/folder itself.
                if (entry.isDir() && !entry.isSymLink())
                    QDir(entry.filePath()).removeRecursively();
                else
                    QFile::remove(entry.filePath());
            }
            const QString path = sandbox.agentData() + "/" + store;
            c.plant(path);
            startManager();
            // Checked before any update, since handling a request may create a fresh store under
            // this name.
            EXPECT_FALSE(entryExists(path));
            // QDir::System is needed for the FIFO, which the listing would otherwise leave out.
            // Each round began with an empty folder, so exactly one match is expected.
            const QStringList aside = QDir(sandbox.agentData()).entryList({QString(store) + ".unreadable-*"},
                                                                          QDir::AllEntries | QDir::System);
            EXPECT_EQ(aside.size(), 1);
            // The companion goes on.
            manager->handleUpdate(request("s1-1", exchangeFile("s1-1-response.txt")));
            EXPECT_EQ(manager->displayedSessionId(), "s1-1");
        }
    }
    manager.reset();
    // The planted link pointed here. Setting the link aside must move the link itself and leave
    // the folder's contents alone.
    EXPECT_EQ(entries(sandbox.root.filePath("outside/folder")), QStringList{"keep.txt"});
    EXPECT_EQ(sandbox.root.read("outside/folder/keep.txt"), "keep");
}

// The user's folder holds JSON files, one of them a valid payload. With the inbox, or the folder
// above it, turned into a link to them, the manager must not read, rename or delete any.
TEST_F(SafetyFixture, AnInboxThatIsALinkOrNotTheUsersIsNeverRead)
{
    const QString victims = sandbox.root.filePath("notes");
    sandbox.root.write("notes/notes.json", "{\"my\":\"notes\"}");
    sandbox.root.write("notes/project-config.json", "{\"kind\":\"update\"}");
    // A well-formed payload, so if the folder were read, v1 would show up as an active request.
    // The other two files would show mishandling by being renamed or removed.
    sandbox.root.write("notes/victim.json", payloadJson("v1", exchangeFile("v1-response.txt")));
    const QStringList before = entries(victims);

    // The inbox a link to the user's folder; then the agent folder above it.
    for (const QString& linked : {sandbox.inbox(), sandbox.agentData()}) {
        SCOPED_TRACE(linked.toStdString());
        manager.reset();
        // Clears the tree of the round before. removeRecursively deletes a link as an entry and
        // does not descend into it, so the user's folder survives.
        QDir(sandbox.data() + "/velmorandine").removeRecursively();
        QDir().mkpath(QFileInfo(linked).absolutePath());
        ASSERT_TRUE(QFile::link(linked == sandbox.inbox() ? victims : sandbox.root.filePath("notes-parent"), linked));
        if (linked == sandbox.agentData()) {
            // The link made above dangles until this folder exists. A symbolic link can be created
            // before its target.
            QDir().mkpath(sandbox.root.filePath("notes-parent"));
            QFile::link(victims, sandbox.root.filePath("notes-parent/inbox"));
        }
        test::LogCapture logs;
        startManager();
        // Asks for a scan outright, so the result does not hang on a folder change being noticed.
        manager->scheduleInboxProcessing();
        test::spinFor(100);
        EXPECT_TRUE(manager->activeSessionIds().isEmpty());
        // Payloads that are turned down can be renamed to .rejected. In a refused folder not even
        // that may happen.
        EXPECT_EQ(entries(victims), before);
        EXPECT_GE(logs->count("Refusing the inbox folder"), 1);
        // Gives the manager something to store, so that a write through the linked agent folder
        // would be caught by the check for notes-parent/sessions.json after the loop.
        manager->handleUpdate(request("s1-1", exchangeFile("s1-1-response.txt")));
        manager->sessionsFile().writer().waitForWrites();
    }
    EXPECT_EQ(entries(victims), before);
    EXPECT_EQ(sandbox.root.read("notes/victim.json"), payloadJson("v1", exchangeFile("v1-response.txt")));
    EXPECT_FALSE(entryExists(sandbox.root.filePath("notes-parent/sessions.json")));
}

// Ownership decides here, not content: the payload is as well formed as the one accepted beside
// it.
TEST_F(SafetyFixture, APayloadOfAnotherUserIsRefusedAndKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    startManager();
    // The file changes owner under a temporary name and gets its .json name only afterwards.
    // Written directly as other.json, it could be read while it still belonged to the current
    // user.
    const QString temporary = sandbox.inbox() + "/other.json.tmp";
    sandbox.root.write("data/velmorandine/agent/inbox/other.json.tmp",
                       payloadJson("o1", exchangeFile("o1-response.txt")));
    ASSERT_EQ(::chown(QFile::encodeName(temporary).constData(), 65534, 65534), 0);
    ASSERT_TRUE(QFile::rename(temporary, sandbox.inbox() + "/other.json"));
    sandbox.dropPayload("z-mine.json", payloadJson("m1", exchangeFile("m1-response.txt")));
    // The z in z-mine.json puts it after other.json by name. Its arrival serves as the sign that
    // the scan has already dealt with the other file, so no fixed wait is needed.
    ASSERT_TRUE(waitUntil([&] { return manager->activeSessionIds().contains("m1"); }));
    EXPECT_FALSE(manager->activeSessionIds().contains("o1"));
    // The refused file is renamed, not deleted, so its owner's data is kept.
    EXPECT_TRUE(QFile::exists(sandbox.inbox() + "/other.json.rejected"));
}

// A killed hook's files are removed by the application by the names it derives
// from the request id: only regular files of this user's, directly inside the
// exchange folder, ever go.
TEST_F(SafetyFixture, AnEndedRequestsFilesGoOnlyWhenTheyAreItsOwnRegularFiles)
{
    const QString outside = sandbox.root.write("outside.txt", "keep");
    // True only when all bytes were accepted, so a short write fails the case and does not leave a
    // file that merely looks planted.
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        bool removed;
        bool needsRoot = false;
    };
    const std::vector<Case> cases{
        {"RegularFile", [&](const QString& path) { ASSERT_TRUE(writeFile(path, "request")); }, true},
        {"Link", [&](const QString& path) { ASSERT_TRUE(QFile::link(outside, path)); }, false},
        {"FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, false},
        {"Folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, false},
        {"AnotherUsersFile",
         [&](const QString& path) {
             ASSERT_TRUE(writeFile(path, "theirs"));
             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
         },
         false, true},
    };
    // Works on the exchange folder class alone. No manager runs, so nothing else can add or remove
    // entries between the steps.
    const AgentExchangeFolder exchange(sandbox.exchange());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Skips this one case without root. GTEST_SKIP would end the test and lose the checks
        // after the loop.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        const QString id = QStringLiteral("s1-%1").arg(c.name);
        for (const char* suffix : {"-message.txt", "-response.txt"})
            c.make(exchangeFile(id + suffix));
        // The count covers both the message and the response file, so a regular pair gives 2 and a
        // refused pair gives 0.
        EXPECT_EQ(exchange.removeRequestFiles(id), c.removed ? 2 : 0);
        for (const char* suffix : {"-message.txt", "-response.txt"})
            EXPECT_EQ(entryExists(exchangeFile(id + suffix)), !c.removed) << suffix;
    }
    EXPECT_EQ(sandbox.root.read("outside.txt"), "keep");

    // A request id naming another folder names nothing.
    sandbox.root.write("run/victim-message.txt", "keep");
    // Joined to the exchange folder, "../victim" plus "-message.txt" would resolve to
    // run/victim-message.txt, the file planted just above.
    EXPECT_EQ(exchange.removeRequestFiles("../victim"), 0);
    EXPECT_EQ(sandbox.root.read("run/victim-message.txt"), "keep");
}

// Stored replies must be delivered only to a hook still waiting for them. The first part restores
// sessions and queue from disk, the second repeats the question within one run by reusing a
// request id.
TEST_F(SafetyFixture, AQueuedReplyReachesOnlyTheRequestItAnswers)
{
    QProcess ended;
    ended.start("true");
    ASSERT_TRUE(ended.waitForFinished());
    const qint32 deadPid = qint32(ended.processId());
    QProcess waiting;
    waiting.start("sleep", {"30"});
    // The process lives until it is killed at the end, so its pid stands for a hook that is still
    // waiting.
    ASSERT_TRUE(waiting.waitForStarted());
    const qint32 livePid = qint32(waiting.processId());

    // Replies left by an earlier run: for a Stop whose hook has ended, one of
    // an older file without a hook, and one whose hook still waits.
    QJsonArray records;
    QJsonArray pending;
    int index = 0;
    for (const auto& [id, pid] : {std::pair{QString("s1-stop"), std::optional<qint32>(deadPid)},
                                  std::pair{QString("s2-stop"), std::optional<qint32>()},
                                  std::pair{QString("s3-stop"), std::optional<qint32>(livePid)}}) {
        AgentSession record{"claude-code", id.left(2), id, "done", "", clock.now(), "completed",
                            exchangeFile(id + "-response.txt")};
        // The session record and the queued message carry the same pid. Where there is none, the
        // message leaves the key out altogether.
        record.hookPid = pid;
        records.append(record.toJson());
        QJsonObject message{{"id", QStringLiteral("8C1F5E3A-0000-4000-8000-00000000000%1").arg(++index)},
                            {"requestId", id},
                            {"content", "block: the old text"},
                            {"createdAt", 10.5},
                            {"attempts", 1}};
        if (pid)
            message.insert("hookPid", *pid);
        pending.append(message);
    }
    sandbox.root.write("data/velmorandine/agent/sessions.json", QJsonDocument(records).toJson());
    sandbox.root.write("data/velmorandine/agent/message-queue.json",
                       QJsonDocument(QJsonObject{{"pending", pending}, {"failed", QJsonArray()}}).toJson());
    startManager();
    clock.advance(10'000);
    EXPECT_FALSE(entryExists(exchangeFile("s1-stop-response.txt")));
    EXPECT_FALSE(entryExists(exchangeFile("s2-stop-response.txt")));
    EXPECT_EQ(readAll(exchangeFile("s3-stop-response.txt")), "block: the old text");
    // An empty queue means the undeliverable replies were dropped, not kept for another try.
    EXPECT_TRUE(manager->messageQueue().pending().isEmpty());

    // In one run: a reply that could not be written yet, then a new Stop of
    // the same session from another hook: the old reply is dropped.
    ASSERT_EQ(::mkfifo(QFile::encodeName(exchangeFile("s4-stop-response.txt")).constData(), 0600), 0);
    AgentInboxItem first = request("s4-stop", exchangeFile("s4-stop-response.txt"));
    first.payload.hookPid = livePid;
    manager->handleUpdate(first);
    manager->setPendingMessage("old answer");
    manager->sendPendingMessage();
    // The FIFO at the response path stopped the write, so the reply must be waiting in the queue.
    // Without that the rest would prove nothing.
    ASSERT_TRUE(manager->messageQueue().hasMessageFor("s4-stop"));
    // Frees the path, so an absent file later shows that the reply was dropped and not merely
    // blocked again.
    QFile::remove(exchangeFile("s4-stop-response.txt"));
    AgentInboxItem second = first;
    // The test's own pid is alive and differs from that of the sleep process. Request id and path
    // stay the same, so the pid alone marks this as another hook's request.
    second.payload.hookPid = qint32(::getpid());
    manager->handleUpdate(second);
    clock.advance(10'000);
    EXPECT_FALSE(entryExists(exchangeFile("s4-stop-response.txt")));
    EXPECT_FALSE(manager->messageQueue().hasMessageFor("s4-stop"));
    // The queue has a writer of its own, so its file needs a separate wait before the mode is
    // read.
    manager->messageQueue().waitForWrites();
    EXPECT_EQ(mode(sandbox.agentData() + "/message-queue.json"), "600");
    waiting.kill();
    // Waits for the killed child to be collected before its QProcess is destroyed.
    waiting.waitForFinished();
}

} // namespace
} // namespace velm
