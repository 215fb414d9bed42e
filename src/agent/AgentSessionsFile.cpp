#include "agent/AgentSessionsFile.h"

#include "util/Error.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace velm {

bool writeFileWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    if (!QDir().mkpath(QFileInfo(path).path())) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(QFileInfo(path).path());
        return false;
    }
    try {
        writeFileAtomically(path, bytes);
    } catch (const std::exception& failure) {
        if (error)
            *error = localizedDescriptionOf(failure);
        return false;
    }
    return true;
}

QList<AgentSession> AgentSessionsFile::load() const
{
    QFile file(m_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        logErrorMessage("Failed to load agent sessions:", file.errorString());
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        logErrorMessage("Failed to load agent sessions:",
                        error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an array"));
        return {};
    }
    QList<AgentSession> sessions;
    const QJsonArray array = document.array();
    int index = 0;
    for (const QJsonValue& value : array) {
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

bool AgentSessionsFile::save(const QList<AgentSession>& sessions) const
{
    QJsonArray array;
    for (const AgentSession& session : sessions)
        array.append(session.toJson());
    QString error;
    if (!writeFileWhole(m_path, QJsonDocument(array).toJson(QJsonDocument::Compact), &error)) {
        logErrorMessage("Failed to persist agent sessions:", error);
        return false;
    }
    return true;
}

} // namespace velm
