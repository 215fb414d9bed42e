/*
 * Runs a real session manager on temporary user folders and follows requests from arrival to
 * answer. A request enters as a JSON file in the inbox or as an item given straight to
 * handleUpdate, and its answer appears as a response file in the exchange folder. Time, the front
 * application and focus are fakes, while files, links and hook processes are real. Inbox tests
 * have to wait on the event loop; direct calls are checked as soon as they return.
 */
#include "AgentTestSupport.h"

#include "support/EventLoop.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace velm {
namespace {

using test::AgentSandbox;
using test::FakeReplyClock;
using test::readAll;
using test::waitUntil;

// The arguments overwrite keys of the same name in extra, except for the agent, which is "codex"
// unless extra names one. An empty response path leaves the key out.
QByteArray payloadJson(const QString& requestId, const QString& sessionId, const QString& status,
                       const QString& responseFile, QJsonObject extra = {})
{
    extra.insert("kind", "update");
    extra.insert("agent", extra.value("agent").toString("codex"));
    extra.insert("requestId", requestId);
    extra.insert("sessionId", sessionId);
    extra.insert("status", status);
    if (!responseFile.isEmpty())
        extra.insert("responseFile", responseFile);
    return QJsonDocument(extra).toJson(QJsonDocument::Compact);
}

// Builds an item that skips the inbox. The response path must match the fixture's response(),
// where the tests look for the answer. No hookPid is set, so tests about processes add their own.
AgentInboxItem update(const AgentSandbox& sandbox, const QString& requestId, const QString& sessionId,
                      const QString& status = "permission", const QString& message = {})
{
    AgentInboxPayload payload;
    payload.agent = "codex";
    payload.requestId = requestId;
    payload.sessionId = sessionId;
    payload.status = status;
    payload.message = message;
    payload.responseFile = sandbox.exchange() + "/" + requestId + "-response.txt";
    return {payload, std::nullopt};
}

// The manager is declared last and so destroyed first, because it is handed references and
// pointers to the fakes above it.
struct ManagerFixture : ::testing::Test {
    AgentSandbox sandbox;
    FakeReplyClock clock;
    test::FakeFrontmost frontmost;
    test::FakeFocusRestorer focus;
    std::unique_ptr<AgentSessionManager> manager;

    // Files that the first inbox pass should find must be written before this call. For a restart,
    // reset the manager first: the assignment would otherwise build the new one while the old one
    // still exists on the same folders.
    void startManager()
    {
        manager = std::make_unique<AgentSessionManager>(sandbox.dependencies(clock, &frontmost, &focus));
        manager->start();
    }
    QString response(const QString& requestId) const { return sandbox.exchange() + "/" + requestId + "-response.txt"; }
};

TEST_F(ManagerFixture, InboxRequestsAreShownOneAtATimeAndAnsweredInOrder)
{
    startManager();
    QSignalSpy next(manager.get(), &AgentSessionManager::showNextQueuedSession);
    QSignalSpy closed(manager.get(), &AgentSessionManager::closeRecordingWindow);
    // Set before the requests arrive, as this is the application that should get the focus back
    // after the reply.
    frontmost.front = RunningApplication{4321, 7, "Editor", "editor", {}, {}, {}, {}};
    const QString request = R"({"toolName":"Bash","summary":"Run command?","details":"make"})";
    // Session ids differ from request ids here, so code that mixes up the two fails.
    for (const char* id : {"r1", "r2", "r3"})
        sandbox.dropPayload(QString(id) + ".json",
                            payloadJson(id, QString("s-") + id, "permission", response(id), {{"message", request}}));
    ASSERT_TRUE(waitUntil([&] { return manager->activeSessionIds().size() == 3; }));
    EXPECT_EQ(manager->displayedSessionId(), "r1");
    EXPECT_EQ(manager->agentStatus(), AgentStatus::permissionNeeded);
    EXPECT_TRUE(QDir(sandbox.inbox()).entryList(QDir::Files).isEmpty());

    manager->setPendingMessage("Yes");
    manager->sendPendingMessage();
    // The typed "Yes" reaches the hook in its reduced form.
    EXPECT_EQ(readAll(response("r1")), "allow");
    EXPECT_EQ(manager->displayedSessionId(), "r2");
    ASSERT_EQ(next.count(), 1);
    EXPECT_EQ(next[0][0].value<AgentSession>().requestId, "r2");
    // The draft belonged to r1 and must not carry over to r2.
    EXPECT_EQ(manager->pendingMessage(), QString());
    // The activation comes in a later turn, after the reply windows are hidden.
    ASSERT_TRUE(waitUntil([&] { return focus.restored.size() == 1; }));
    EXPECT_EQ(focus.restored[0].processIdentifier, 4321);

    // A cancel releases the hook with the empty answer and shows the next one.
    manager->cancelAgentSend();
    // Existence is checked apart from the content, because readAll gives empty bytes for a missing
    // file too.
    EXPECT_TRUE(QFile::exists(response("r2")));
    EXPECT_EQ(readAll(response("r2")), "");
    EXPECT_EQ(manager->displayedSessionId(), "r3");

    // A dismissal names the session, not the request. It empties the queue, and the count of one
    // below shows that moving from one request to the next did not close the window.
    manager->handleDismiss(QString("s-r3"));
    EXPECT_TRUE(manager->activeSessionIds().isEmpty());
    EXPECT_EQ(closed.count(), 1);

    // Every request is kept on disk, and found again after a restart.
    manager.reset();
    startManager();
    // The record and its response path survive the restart, but r2 was already settled and does
    // not become active again.
    EXPECT_EQ(manager->session("r2")->responseFile, response("r2"));
    EXPECT_TRUE(manager->activeSessionIds().isEmpty());
}

TEST_F(ManagerFixture, BadInboxEntriesAreDroppedWithoutTouchingTheGoodOnes)
{
    test::LogCapture logs;
    // This text sits in two of the refused payloads, so the last check can show that the log does
    // not quote what it rejects.
    const QString secret = "the user's secret prompt";
    // The target is a well-formed payload, so the link to it is turned down for being a link and
    // not for its content.
    sandbox.root.write("elsewhere/planted.json", payloadJson("planted", "p", "permission", response("planted")));
    sandbox.dropPayload("a-malformed.json", "{\"kind\":\"update\", " + secret.toUtf8());
    sandbox.dropPayload("b-wrong-type.json", R"({"kind":"update","requestId":7,"message":"the user's secret prompt"})");
    // The message alone fills the size limit, and the JSON around it takes the file over.
    sandbox.dropPayload("c-huge.json",
                        "{\"kind\":\"update\",\"message\":\"" + QByteArray(AgentInbox::kMaxPayloadBytes, 'x') + "\"}");
    QFile::link(sandbox.root.filePath("elsewhere/planted.json"), sandbox.inbox() + "/d-link.json");
    // This name and the next two are not picked up: one has another suffix, one starts with a dot
    // and one still ends in .tmp. They stay under their own names.
    sandbox.root.write("data/velmorandine/agent/inbox/note.txt", "{}");
    sandbox.root.write("data/velmorandine/agent/inbox/.hidden.json", payloadJson("h", "h", "completed", {}));
    sandbox.root.write("data/velmorandine/agent/inbox/e.json.tmp", payloadJson("t", "t", "completed", {}));
    sandbox.root.write("exchange-outside/m.txt", "outside");
    // The bytes 0xFF and 0xFE cannot occur in UTF-8, so the request that points here falls back to
    // the message in its payload.
    sandbox.root.write("run/velmorandine-agent/bad-utf8-message.txt", "\xff\xfe broken");
    sandbox.dropPayload("z-good.json", payloadJson("good", "g", "completed", response("good"),
                                                   {{"message", "payload text"},
                                                    {"messageFile", sandbox.exchange() + "/bad-utf8-message.txt"}}));
    // This message file is readable text but lies outside the exchange folder, so the payload's
    // own message is kept.
    sandbox.dropPayload(
        "z-outside.json",
        payloadJson("outside", "g", "completed", response("outside"),
                    {{"message", "own text"}, {"messageFile", sandbox.root.filePath("exchange-outside/m.txt")}}));
    startManager();
    ASSERT_TRUE(waitUntil([&] { return manager->activeSessionIds().size() == 2; }));
    // The wait above ends at the second session; the extra time lets a wrongly accepted entry show
    // itself.
    test::spinFor(100);
    EXPECT_EQ(manager->activeSessionIds(), (QStringList{"good", "outside"}));
    EXPECT_EQ(manager->session("good")->lastMessage, "payload text");
    EXPECT_EQ(manager->session("outside")->lastMessage, "own text");
    // What did not decode is kept under a name no pass reads again, never deleted.
    EXPECT_EQ(QDir(sandbox.inbox()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{".hidden.json", "a-malformed.json.rejected", "b-wrong-type.json.rejected",
                           "c-huge.json.rejected", "d-link.json.rejected", "e.json.tmp", "note.txt"}));
    // Refusing the link renames the link and leaves its target alone.
    EXPECT_TRUE(QFile::exists(sandbox.root.filePath("elsewhere/planted.json")));
    // One log line for each name also shows that a rejected entry is not tried again.
    for (const char* name : {"a-malformed.json", "b-wrong-type.json", "c-huge.json", "d-link.json"})
        EXPECT_EQ(logs->count(QString("[AgentInbox] Failed to decode ") + name), 1) << name;
    EXPECT_EQ(logs->count(secret), 0);
}

TEST_F(ManagerFixture, AClaimLeftByAnEndedProcessIsTakenUpAtStart)
{
    QProcess ended;
    ended.start("true");
    ASSERT_TRUE(ended.waitForFinished());
    // QProcess may report 0 once the process has ended; a high number then serves as the pid of no
    // running process.
    const qint64 deadPid = ended.processId() > 0 ? ended.processId() : 999999;
    sandbox.root.write(QString("data/velmorandine/agent/inbox/left.json.claimed-%1").arg(deadPid),
                       payloadJson("left", "s", "completed", response("left")));
    // This claim carries the test's own pid, so its owner is alive and the entry must be left to
    // it.
    sandbox.root.write(
        QString("data/velmorandine/agent/inbox/busy.json.claimed-%1").arg(QCoreApplication::applicationPid()),
        payloadJson("busy", "s", "completed", response("busy")));
    startManager();
    ASSERT_TRUE(waitUntil([&] { return manager->activeSessionIds().contains("left"); }));
    EXPECT_FALSE(manager->activeSessionIds().contains("busy"));
}

TEST_F(ManagerFixture, AnEndedHookClearsItsRequest)
{
    startManager();
    QProcess hook;
    // The sleep stands for a hook that is still waiting for its answer.
    hook.start("sleep", {"30"});
    ASSERT_TRUE(hook.waitForStarted());
    AgentInboxItem item = update(sandbox, "r1", "s1");
    item.payload.hookPid = qint32(hook.processId());
    manager->handleUpdate(item);
    ASSERT_EQ(manager->activeSessionIds(), QStringList{"r1"});
    hook.kill();
    // This reaps the child. Until then a killed process keeps its pid and can still look present.
    hook.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return manager->activeSessionIds().isEmpty(); }));
}

TEST_F(ManagerFixture, ARequestWhoseTerminalIsInFrontIsReleasedNotShown)
{
    startManager();
    QProcess hook; // a child of this process, which stands in for the terminal
    hook.start("sleep", {"30"});
    ASSERT_TRUE(hook.waitForStarted());
    AgentInboxItem item = update(sandbox, "r1", "s1");
    item.payload.hookPid = qint32(hook.processId());

    frontmost.front = RunningApplication{4321, 7, "Editor", "editor", {}, {}, {}, {}};
    manager->handleUpdate(item);
    EXPECT_EQ(manager->activeSessionIds(), QStringList{"r1"}); // another application in front: shown
    // The same item is sent again below, so its first request has to be gone.
    manager->clearSessions({"r1"});

    frontmost.front =
        RunningApplication{qint32(QCoreApplication::applicationPid()) + 0, 9, "Terminal", "term", {}, {}, {}, {}};
    // The application's own window never counts as the terminal; a real
    // terminal is the hook's ancestor.
    frontmost.front->processIdentifier = qint32(::getppid());
    manager->handleUpdate(item);
    EXPECT_TRUE(manager->activeSessionIds().isEmpty());
    // The file has to exist as well as be empty: the empty answer releases the hook, while no file
    // would leave it waiting.
    EXPECT_TRUE(QFile::exists(response("r1")));
    EXPECT_EQ(readAll(response("r1")), "");
    hook.kill();
    hook.waitForFinished();
}

TEST_F(ManagerFixture, AReplyThatCannotBeDeliveredIsShownWhenTheQueueGivesUp)
{
    startManager();
    QSignalSpy undelivered(manager.get(), &AgentSessionManager::replyUndelivered);
    test::LogCapture logs;
    // This creates the folder, so a missing folder cannot be the reason that no response appears
    // there.
    sandbox.root.write("elsewhere/keep.txt", "");
    AgentInboxItem item = update(sandbox, "r1", "s1", "completed");
    item.payload.agent = "claude-code";
    item.payload.responseFile = sandbox.root.filePath("elsewhere/r1-response.txt");
    manager->handleUpdate(item);
    manager->setPendingMessage("Next task");
    manager->sendPendingMessage();
    EXPECT_FALSE(QFile::exists(sandbox.root.filePath("elsewhere/r1-response.txt")));
    // The failed reply goes to the queue first and is not reported at once.
    EXPECT_EQ(undelivered.count(), 0);
    // The queue's scheduled actions run inside this call, so no real time passes before the
    // signal.
    clock.advance(4000);
    ASSERT_EQ(undelivered.count(), 1);
    EXPECT_EQ(undelivered[0][0].toString(), "claude-code");
    EXPECT_EQ(manager->messageQueue().failed().size(), 1);
    EXPECT_GE(logs->count("writeResponse: No session or response file for r1"), 1);

    // A link into the exchange folder through a symbolic link is refused too.
    QDir().mkpath(sandbox.root.filePath("linked"));
    QFile::link(sandbox.root.filePath("linked"), sandbox.exchange() + "/sub");
    // Read as text, this path lies in the exchange folder; following sub shows that it ends up in
    // linked.
    AgentInboxItem linked = update(sandbox, "r2", "s2", "completed");
    linked.payload.responseFile = sandbox.exchange() + "/sub/r2-response.txt";
    manager->handleUpdate(linked);
    EXPECT_FALSE(manager->writeResponse("allow", "r2"));
    EXPECT_FALSE(QFile::exists(sandbox.root.filePath("linked/r2-response.txt")));
}

TEST_F(ManagerFixture, MarkersFollowTheFilesOnDisk)
{
    startManager();
    // The temporary QFile closes at once and leaves an empty file. Its presence under the
    // session's name is what marks the bypass.
    ASSERT_TRUE(QFile(sandbox.exchange() + "/s1-bypass-perms").open(QIODevice::WriteOnly));
    // Shown first, this request from another session keeps both s1 requests waiting in the queue.
    manager->handleUpdate(update(sandbox, "other", "s2"));
    manager->handleUpdate(update(sandbox, "queued", "s1"));
    manager->handleUpdate(update(sandbox, "question", "s1", "question"));
    manager->clearSessions({"other"});
    // s1 turns displayed with its bypass marker: its queued permission is answered.
    EXPECT_EQ(manager->displayedSessionId(), "queued");
    EXPECT_TRUE(manager->bypassMode());
    // With bypass on, a new permission for the displayed session is answered on arrival and does
    // not join the list.
    manager->handleUpdate(update(sandbox, "incoming", "s1"));
    EXPECT_EQ(readAll(response("incoming")), "allow");
    EXPECT_EQ(manager->activeSessionIds(), (QStringList{"queued", "question"}));

    manager->disableForCurrentSession();
    EXPECT_TRUE(manager->sessionDisabled());
    EXPECT_TRUE(QFile::exists(sandbox.exchange() + "/disabled-s1"));
    manager->revokeBypassMode();
    EXPECT_FALSE(manager->bypassMode());
    EXPECT_FALSE(QFile::exists(sandbox.exchange() + "/s1-bypass-perms"));

    // A marker that cannot be written leaves the flag off and says so.
    test::LogCapture logs;
    manager->clearSessions({"queued", "question"});
    // The slash would make the marker's path point into a folder that does not exist.
    manager->handleUpdate(update(sandbox, "slash", "a/b"));
    manager->disableForCurrentSession();
    EXPECT_FALSE(manager->sessionDisabled());
    EXPECT_EQ(logs->levelOf("Cannot write the disabled marker"), LogLevel::error);
}

TEST_F(ManagerFixture, DictationFillsTheDraftAtItsCursor)
{
    startManager();
    manager->handleUpdate(update(sandbox, "r1", "s1", "completed"));
    // The arguments are the text before and after the cursor. Neither has a space at the join, so
    // one is added on each side.
    manager->setDictationInsertion("please", "now");
    manager->handleDictatedReply("fix it");
    EXPECT_EQ(manager->pendingMessage(), "please fix it now");
    // Spaces already present are not doubled.
    manager->setDictationInsertion("please ", " now");
    manager->handleDictatedReply("fix it");
    EXPECT_EQ(manager->pendingMessage(), "please fix it now");
    // While inline dictation is active, a dictated reply leaves the draft as it was.
    manager->setInlineDictationActive(true);
    manager->handleDictatedReply("ignored");
    EXPECT_EQ(manager->pendingMessage(), "please fix it now");

    // The signal marks a change between an empty and a filled draft. Clearing the old text counts
    // once and "a" once, while "ab" and "abc" add nothing.
    QSignalSpy changed(manager.get(), &AgentSessionManager::stateChanged);
    manager->syncPendingMessage("");
    manager->syncPendingMessage("a");
    manager->syncPendingMessage("ab");
    manager->syncPendingMessage("abc");
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace velm
