/*
 * Replies sit in one of three places: m_pending waits, m_sending is in delivery, m_failed has used
 * up its attempts. start() and enqueue() enter the loop through processQueue(), and attemptFront()
 * takes the front message, calls the delivery function and then goes on, waits for a retry or
 * gives the message up. Changes to the lists are followed by save(), which hands the whole queue
 * to the writer, and then by changed(). The constructor only loads, so the delivery function and
 * the request check have to be set before start() or the first enqueue(), either of which may
 * deliver at once.
 */
#include "agent/MessageQueue.h"

#include "agent/AgentRecords.h"
#include "agent/AgentSessionsFile.h"
#include "agent/AgentStoreWriter.h"
#include "util/Logger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace velm {

namespace {

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Optional fields are written only when they hold something, so a missing key reads back as none
// or false. fromEarlierRun is not written, because fromJson() sets it on whatever comes out of the
// file.
QJsonObject toJson(const MessageQueue::PendingMessage& message)
{
    QJsonObject object{{"id", uuidText(message.id)},
                       {"requestId", message.requestId},
                       {"content", message.content},
                       {"createdAt", referenceSeconds(message.createdAt)},
                       {"attempts", message.attempts}};
    if (message.lastAttempt)
        object.insert("lastAttempt", referenceSeconds(*message.lastAttempt));
    if (message.lastError)
        object.insert("lastError", *message.lastError);
    if (message.sentByUser)
        object.insert("sentByUser", true);
    if (message.hookPid)
        object.insert("hookPid", *message.hookPid);
    return object;
}

// Without a valid id, request, content, creation time and whole number of attempts the message is
// refused, and load() then refuses the entire file. The other fields are lenient: a value of the
// wrong type counts as absent.
std::optional<MessageQueue::PendingMessage> fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MessageQueue::PendingMessage message;
    message.id = QUuid::fromString(object.value("id").toString());
    // The request may also stand under "sessionId". That key is read only when "requestId" is
    // missing or null; a "requestId" that is not a string still makes the message invalid.
    QJsonValue requestId = object.value("requestId");
    if (requestId.isUndefined() || requestId.isNull())
        requestId = object.value("sessionId");
    // toInt() gives 0 for a number that is not whole, so 1.5 attempts compares 1.5 with 0 and is
    // refused, while 2 compares equal.
    const QJsonValue attempts = object.value("attempts");
    if (message.id.isNull() || !requestId.isString() || !object.value("content").isString() ||
        !object.value("createdAt").isDouble() || !attempts.isDouble() || attempts.toDouble() != attempts.toInt())
        return std::nullopt;
    message.requestId = requestId.toString();
    message.content = object.value("content").toString();
    message.createdAt = fromReferenceSeconds(object.value("createdAt").toDouble());
    message.attempts = attempts.toInt();
    if (object.value("lastAttempt").isDouble())
        message.lastAttempt = fromReferenceSeconds(object.value("lastAttempt").toDouble());
    if (object.value("lastError").isString())
        message.lastError = object.value("lastError").toString();
    message.sentByUser = object.value("sentByUser").toBool();
    const QJsonValue pid = object.value("hookPid");
    if (pid.isDouble() && pid.toDouble() == double(pid.toInt()))
        message.hookPid = qint32(pid.toInt());
    message.fromEarlierRun = true;
    return message;
}

} // namespace

void SystemReplyQueueClock::schedule(int milliseconds, std::function<void()> action)
{
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, std::move(action));
}

// The writer is given m_filePath and not the parameter, which has been moved from by then.
MessageQueue::MessageQueue(QString filePath, ReplyQueueClock& clock, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_clock(clock),
      m_writer(std::make_unique<AgentStoreWriter>(m_filePath, [this] { return m_written; }))
{
    load();
}

MessageQueue::~MessageQueue()
{
    // The writer goes first, while m_written, which its callback reads, still exists.
    m_writer.reset();
}

void MessageQueue::waitForWrites()
{
    m_writer->waitForWrites();
}

void MessageQueue::start()
{
    if (!m_pending.isEmpty())
        processQueue();
}

bool MessageQueue::hasMessageFor(const QString& requestId) const
{
    // The message in delivery has left m_pending, so it is looked at separately. Failed messages
    // do not count.
    if (m_sending && m_sending->requestId == requestId)
        return true;
    return std::any_of(m_pending.begin(), m_pending.end(),
                       [&](const PendingMessage& message) { return message.requestId == requestId; });
}

void MessageQueue::enqueue(const QString& content, const QString& requestId, bool sentByUser,
                           std::optional<qint32> hookPid)
{
    PendingMessage message{QUuid::createUuid(), requestId, content, m_clock.now(), 0, {}, {}, sentByUser, hookPid};
    m_pending.append(message);
    logMessage(QStringLiteral("[QUEUE] Enqueued for %1 (pending: %2)").arg(requestId).arg(m_pending.size()));
    save();
    emit changed();
    // With the loop idle this tries the front message before enqueue() returns. During a retry
    // wait it does nothing, and the new message waits behind the older ones.
    processQueue();
}

void MessageQueue::cancel(const QString& requestId)
{
    // A message waiting for its retry is back in m_pending and can be cancelled too; the timer
    // then finds the next message or an empty queue.
    auto matches = [&](const PendingMessage& message) { return message.requestId == requestId; };
    const qsizetype removed = m_pending.removeIf(matches) + m_failed.removeIf(matches);
    if (removed == 0)
        return;
    logMessage(QStringLiteral("MessageQueue: Cancelled %1 messages for request %2").arg(removed).arg(requestId));
    save();
    emit changed();
}

void MessageQueue::processQueue()
{
    // The flag stays set through a retry wait as well, so there is one loop and one retry timer at
    // a time.
    if (m_processing)
        return;
    m_processing = true;
    attemptFront();
}

// One step of the delivery loop: the front message is tried; a retry waits on
// the clock, and the loop goes on from there.
void MessageQueue::attemptFront()
{
    if (m_pending.isEmpty()) {
        m_processing = false;
        return;
    }
    // A dropped message does not go to m_failed and gaveUp() is not emitted for it. Since this
    // runs before each attempt, a request that ends during a retry wait is noticed too.
    if (m_requestWaits && !m_requestWaits(m_pending.first())) {
        const PendingMessage dropped = m_pending.takeFirst();
        logMessage(QStringLiteral("MessageQueue: Dropped message %1: its request %2 no longer waits")
                       .arg(uuidText(dropped.id), dropped.requestId));
        save();
        emit changed();
        attemptFront();
        return;
    }
    m_sending = m_pending.takeFirst();
    logMessage("[QUEUE] Sending message for", m_sending->requestId);
    // With no delivery function set, the attempt counts as failed like any other.
    const std::optional<QString> error = m_delivery ? m_delivery(m_sending->requestId, m_sending->content)
                                                    : std::optional<QString>(QStringLiteral("No delivery"));
    PendingMessage message = *m_sending;
    if (!error) {
        logMessage("MessageQueue: Successfully sent message", uuidText(message.id));
        m_sending.reset();
        save();
        emit changed();
        attemptFront();
        return;
    }
    message.attempts += 1;
    message.lastAttempt = m_clock.now();
    message.lastError = *error;
    logErrorMessage(QStringLiteral("MessageQueue: Failed to send message %1 (attempt %2): %3")
                        .arg(uuidText(message.id))
                        .arg(message.attempts)
                        .arg(*error));
    // With kMaxRetries at 3, the first failure makes attempts 1 and the second makes it 2, each
    // retried after 2000 ms; the third makes it 3 and the message is given up. The count is saved,
    // so a message loaded with 2 attempts gets one more.
    if (message.attempts < kMaxRetries) {
        m_pending.prepend(message);
        // Cleared before save(), which writes m_sending ahead of the pending list: the message
        // would otherwise stand in the file twice.
        m_sending.reset();
        save();
        emit changed();
        // The clock may run the action after the queue is destroyed; the guarded pointer then
        // makes it do nothing.
        QPointer<MessageQueue> self(this);
        m_clock.schedule(kRetryDelayMs, [self] {
            if (self)
                self->attemptFront();
        });
        return;
    }
    m_failed.append(message);
    logErrorMessage(QStringLiteral("MessageQueue: Message %1 moved to failed queue after %2 attempts")
                        .arg(uuidText(message.id))
                        .arg(kMaxRetries));
    m_sending.reset();
    save();
    emit changed();
    if (message.sentByUser)
        emit gaveUp(message);
    attemptFront();
}

void MessageQueue::save()
{
    QJsonArray pending;
    for (const PendingMessage& message : m_pending)
        pending.append(toJson(message));
    // A message being delivered is saved as still pending, so that the end of
    // the process loses nothing.
    if (m_sending)
        pending.prepend(toJson(*m_sending));
    QJsonArray failed;
    for (const PendingMessage& message : m_failed)
        failed.append(toJson(message));
    const QJsonObject root{{"pending", pending}, {"failed", failed}};
    // The JSON is made here from the lists, and the writer gets finished bytes, so its thread has
    // no need to touch the lists.
    m_writer->change([this, bytes = QJsonDocument(root).toJson(QJsonDocument::Compact)] { m_written = bytes; });
}

void MessageQueue::load()
{
    const auto bytes = readAgentStore(m_filePath, QStringLiteral("the reply queue"));
    if (!bytes)
        return;
    // Bytes that are not JSON give an empty object, which lacks both arrays and is refused below.
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    const QJsonObject root = document.object();
    if (!root.value("pending").isArray() || !root.value("failed").isArray()) {
        setAgentStoreAside(m_filePath);
        logErrorMessage("MessageQueue: Failed to load queue: not a queue document (kept aside)");
        return;
    }
    // Both lists are filled aside first, so one malformed message leaves the queue empty rather
    // than half loaded.
    QList<PendingMessage> pending;
    QList<PendingMessage> failed;
    for (const auto& [list, key] : {std::pair{&pending, "pending"}, std::pair{&failed, "failed"}}) {
        for (const QJsonValue& value : root.value(QLatin1String(key)).toArray()) {
            const auto message = fromJson(value);
            if (!message) {
                setAgentStoreAside(m_filePath);
                logErrorMessage("MessageQueue: Failed to load queue: a message is malformed (kept aside)");
                return;
            }
            list->append(*message);
        }
    }
    m_pending = pending;
    m_failed = failed;
    logMessage(
        QStringLiteral("MessageQueue: Loaded %1 pending, %2 failed messages").arg(pending.size()).arg(failed.size()));
}

} // namespace velm
