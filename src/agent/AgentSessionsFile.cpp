/*
 * Keeps the agent sessions on disk as one JSON array, and holds the helpers for reading a store
 * file and for moving an unreadable one aside. Each change is a closure handed to the
 * AgentStoreWriter, which takes the file's bytes from render(). The closures and render() share
 * m_records, the compact JSON by request id, and m_order, oldest first. load() reads the file but
 * does not fill these two, so loaded sessions are written again only once they are passed back
 * through replaceAll() or upsert().
 */
#include "agent/AgentSessionsFile.h"

#include "util/Error.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace velm {

bool writeFileWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    return writePrivateFileWhole(path, bytes, error);
}

// Returns the new path, or nothing when the rename failed and the file is still in its old place.
std::optional<QString> setAgentStoreAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    struct stat status {};
    // rename() would silently replace an existing target, so a free name is looked for first. The
    // stamp has whole seconds, so a second file within the same second gets "-2", the next "-3".
    // lstat() also sees a link whose target is gone.
    for (int attempt = 2; ::lstat(QFile::encodeName(target).constData(), &status) == 0; ++attempt)
        target = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(attempt);
    // rename() moves the entry itself: a link is moved, never what it points at.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
        return std::nullopt;
    return target;
}

std::optional<QByteArray> readAgentStore(const QString& path, const QString& what)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat status {};
    // A missing file is the normal first start and is not logged. Other lstat() errors fall
    // through to the read, whose failure is handled below.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 && errno == ENOENT)
        return std::nullopt;
    try {
        return readFileContents(path, FileSizeLimit::jsonStore);
    } catch (const std::exception& failure) {
        // The file is moved away so that a later write to the same path does not destroy its
        // contents.
        const auto aside = setAgentStoreAside(path);
        logErrorMessage(QStringLiteral("Failed to load %1: %2; %3")
                            .arg(what, localizedDescriptionOf(failure),
                                 aside ? QStringLiteral("kept aside as %1").arg(QFileInfo(*aside).fileName())
                                       : QStringLiteral("it could not be moved aside")));
        return std::nullopt;
    }
}

AgentSessionsFile::AgentSessionsFile(QString path)
    : m_path(std::move(path)), m_writer(std::make_unique<AgentStoreWriter>(m_path, [this] { return render(); }))
{
}

AgentSessionsFile::~AgentSessionsFile()
{
    // The writer finishes its queue while the records it renders still exist.
    m_writer.reset();
}

QList<AgentSession> AgentSessionsFile::load() const
{
    const auto bytes = readAgentStore(m_path, QStringLiteral("agent sessions"));
    if (!bytes)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    // Valid JSON with an object at the top is set aside just like broken JSON.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        const auto aside = setAgentStoreAside(m_path);
        logErrorMessage("Failed to load agent sessions:",
                        error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an array"),
                        aside ? QStringLiteral("(kept aside)") : QStringLiteral("(could not be moved aside)"));
        return {};
    }
    QList<AgentSession> sessions;
    const QJsonArray array = document.array();
    int index = 0;
    for (const QJsonValue& value : array) {
        // One bad record costs only itself. The index counts skipped elements too, so the logged
        // number is the zero-based position in the file.
        const auto session = value.isObject() ? AgentSession::fromJson(value.toObject()) : std::nullopt;
        if (session)
            sessions.append(*session);
        else
            logErrorMessage("Skipping malformed agent session record at index", index);
        ++index;
    }
    logMessage("Loaded", array.size(), "sessions from disk");
    return sessions;
}

void AgentSessionsFile::upsert(const AgentSession& session)
{
    // The closure holds its own copy of the session, so it does not depend on the caller's object.
    m_writer->change([this, session] {
        const QString& id = session.requestId;
        const QByteArray json = QJsonDocument(session.storedForm().toJson()).toJson(QJsonDocument::Compact);
        // An updated record moves to the end: with a, b, c stored, a change to a gives b, c, a.
        // That keeps it among the newest, which render() prefers.
        if (m_records.contains(id))
            m_order.removeOne(id);
        m_order.append(id);
        m_records.insert(id, json);
    });
}

void AgentSessionsFile::remove(const QStringList& requestIds)
{
    m_writer->change([this, requestIds] {
        for (const QString& id : requestIds) {
            if (m_records.remove(id))
                m_order.removeOne(id);
        }
    });
}

void AgentSessionsFile::replaceAll(const QList<AgentSession>& sessions)
{
    m_writer->change([this, sessions] {
        m_order.clear();
        m_records.clear();
        for (const AgentSession& session : sessions) {
            // A repeated id keeps its first position but takes the last record.
            if (!m_records.contains(session.requestId))
                m_order.append(session.requestId);
            m_records.insert(session.requestId,
                             QJsonDocument(session.storedForm().toJson()).toJson(QJsonDocument::Compact));
        }
    });
}

bool AgentSessionsFile::save(const QList<AgentSession>& sessions)
{
    replaceAll(sessions);
    // Blocks until the writer is done with the replacement.
    m_writer->waitForWrites();
    return !m_path.isEmpty();
}

QByteArray AgentSessionsFile::render() const
{
    // The newest records that fit, in store order.
    qint64 size = 2;
    // Starts with 2 bytes for the brackets and walks back from the newest, adding each record's
    // length plus one for a comma. With records of 10, 20 and 30 bytes and a limit of 60, the size
    // goes 33, 54, then 65 would be too much, so the last two are written. The walk stops at the
    // first record that does not fit, even if an older one is smaller. Records left out stay in
    // memory.
    qsizetype first = m_order.size();
    while (first > 0) {
        const qint64 next = m_records.value(m_order.at(first - 1)).size() + 1;
        if (size + next > kMaxFileBytes)
            break;
        size += next;
        --first;
    }
    QByteArray bytes;
    bytes.reserve(size);
    bytes.append('[');
    // With no records, or when the newest alone is too large, the loop does not run and the result
    // is an empty array.
    for (qsizetype i = first; i < m_order.size(); ++i) {
        if (i > first)
            bytes.append(',');
        bytes.append(m_records.value(m_order.at(i)));
    }
    bytes.append(']');
    return bytes;
}

} // namespace velm
