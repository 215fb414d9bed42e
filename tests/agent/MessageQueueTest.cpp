/*
 * Drives MessageQueue with a fake clock and a scripted delivery, so retries happen exactly when a
 * test moves time on. A message is tried as soon as it is queued, is retried every two seconds and
 * moves to the failed list after its third attempt, while later messages wait behind it. The other
 * tests cover the file behind the queue: what a new queue takes over from it, and which contents
 * it refuses.
 */
#include "AgentTestSupport.h"

#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Stands in for the real delivery: no value means success, a text is the error. Only successful
// deliveries are recorded, in order, as "id=content".
struct ScriptedDelivery {
    QStringList delivered;
    QSet<QString> failing;
    std::optional<QString> operator()(const QString& requestId, const QString& content)
    {
        if (failing.contains(requestId))
            return QStringLiteral("Session not found: %1").arg(requestId);
        delivered.append(requestId + "=" + content);
        return std::nullopt;
    }
};

TEST(MessageQueue, RetriesOnTheClockThenMovesToFailedAndTellsTheUser)
{
    test::TempDir folder;
    test::FakeReplyClock clock;
    ScriptedDelivery delivery;
    delivery.failing = {"gone"};
    MessageQueue queue(folder.filePath("message-queue.json"), clock);
    // The lambda refers to the test's own object; a copy would keep its records out of the test's
    // sight.
    queue.setDelivery([&](const QString& id, const QString& text) { return delivery(id, text); });
    QSignalSpy gaveUp(&queue, &MessageQueue::gaveUp);

    // The last argument marks an answer whose failure the user must hear about. The first attempt
    // is made within this call.
    queue.enqueue("allow", "gone", true);
    EXPECT_EQ(queue.pending().size(), 1);
    EXPECT_EQ(queue.pending()[0].attempts, 1);
    queue.enqueue("deny", "r2"); // waits behind the retried message
    EXPECT_TRUE(delivery.delivered.isEmpty());

    // One millisecond short of the delay nothing happens; the next one triggers the second
    // attempt.
    clock.advance(1999);
    EXPECT_EQ(queue.pending()[0].attempts, 1);
    clock.advance(1);
    EXPECT_EQ(queue.pending()[0].attempts, 2);
    EXPECT_EQ(gaveUp.count(), 0);
    // The third failure, 4000 ms after the first, ends the retries. That unblocks the queue, so r2
    // goes out in the same step.
    clock.advance(2000);
    ASSERT_EQ(queue.failed().size(), 1);
    EXPECT_EQ(queue.failed()[0].attempts, 3);
    EXPECT_EQ(queue.failed()[0].lastError, "Session not found: gone");
    EXPECT_EQ(delivery.delivered, QStringList{"r2=deny"});
    EXPECT_TRUE(queue.pending().isEmpty());
    ASSERT_EQ(gaveUp.count(), 1);
    EXPECT_EQ(gaveUp[0][0].value<MessageQueue::PendingMessage>().requestId, "gone");

    // An automatic answer that fails is logged, not shown.
    queue.enqueue("allow", "gone");
    // Covers both retries at once, at 2000 and 4000 ms.
    clock.advance(4000);
    EXPECT_EQ(queue.failed().size(), 2);
    EXPECT_EQ(gaveUp.count(), 1);
}

TEST(MessageQueue, PendingRepliesSurviveARestartAndTheFileIsWrittenWhole)
{
    test::TempDir folder;
    const QString path = folder.filePath("message-queue.json");
    test::FakeReplyClock clock;
    {
        MessageQueue queue(path, clock);
        // A delivery that keeps failing leaves r1 pending with one attempt, while the cancelled r2
        // must not reach the file.
        queue.setDelivery([](const QString&, const QString&) { return std::optional<QString>("disk full"); });
        queue.enqueue(QString::fromUtf8("はい"), "r1", true);
        queue.enqueue("deny", "r2");
        queue.cancel("r2");
    }
    // The queue has been destroyed by now, so its last state must already be on disk.
    const QJsonObject saved = QJsonDocument::fromJson(test::readAll(path)).object();
    ASSERT_EQ(saved.value("pending").toArray().size(), 1);
    const QJsonObject message = saved.value("pending").toArray()[0].toObject();
    EXPECT_EQ(message.value("requestId").toString(), "r1");
    EXPECT_EQ(message.value("attempts").toInt(), 1);
    EXPECT_EQ(message.value("id").toString(), message.value("id").toString().toUpper());
    // No temporary file may stay behind beside the queue's own.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"message-queue.json"});

    ScriptedDelivery delivery;
    MessageQueue restarted(path, clock);
    restarted.setDelivery([&](const QString& id, const QString& text) { return delivery(id, text); });
    // The constructor loads the saved messages; delivery begins only with start().
    ASSERT_EQ(restarted.pending().size(), 1);
    restarted.start();
    EXPECT_EQ(delivery.delivered, QStringList{QString::fromUtf8("r1=はい")});
    EXPECT_TRUE(restarted.pending().isEmpty());
    // Writing goes on in the background, so the file is read only after it has caught up.
    restarted.waitForWrites();
    EXPECT_EQ(QJsonDocument::fromJson(test::readAll(path)).object().value("pending").toArray().size(), 0);
}

TEST(MessageQueue, OlderFilesAndBrokenFiles)
{
    test::TempDir folder;
    test::FakeReplyClock clock;
    test::LogCapture logs;
    folder.write("old.json", R"({"pending":[{"id":"8C1F5E3A-0000-4000-8000-000000000001","sessionId":"s1",
        "content":"allow","createdAt":10.5,"attempts":0}],"failed":[]})");
    MessageQueue old(folder.filePath("old.json"), clock);
    ASSERT_EQ(old.pending().size(), 1);
    // A file that still says sessionId is accepted, and its value becomes the request id.
    EXPECT_EQ(old.pending()[0].requestId, "s1");

    folder.write("broken.json", R"({"pending":[{"id":"8C1F5E3A-0000-4000-8000-000000000001","requestId":"r",
        "content":"allow","createdAt":10.5}],"failed":[]})");
    MessageQueue broken(folder.filePath("broken.json"), clock);
    // This message lacks "attempts", which is enough to refuse the file: the queue starts empty
    // and logs the failure once.
    EXPECT_TRUE(broken.pending().isEmpty());
    EXPECT_EQ(logs->count("MessageQueue: Failed to load queue:"), 1);
}

} // namespace
} // namespace velm
