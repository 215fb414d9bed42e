#include "agent/AgentExchangeFolder.h"

#include "util/Logger.h"
#include "util/RuntimeFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace velm {

namespace {
constexpr qsizetype kMaxNamePartBytes = 100;
}

AgentExchangeFolder AgentExchangeFolder::prepareForSession()
{
    QString reason;
    const auto runtime = RuntimeFolder::prepare(&reason);
    if (!runtime) {
        logErrorMessage("[AgentInbox] No private runtime folder for the agent exchange:", reason);
        return AgentExchangeFolder(QString());
    }
    const QString folder = RuntimeFolder::agentExchangePath(*runtime);
    if (!RuntimeFolder::prepareOwnFolder(folder, &reason)) {
        logErrorMessage("[AgentInbox] The agent exchange folder cannot be used:", reason);
        return AgentExchangeFolder(QString());
    }
    return AgentExchangeFolder(folder);
}

bool AgentExchangeFolder::containsDirectly(const QString& file) const
{
    if (m_path.isEmpty() || file.isEmpty() || !QDir::isAbsolutePath(file))
        return false;
    const QString folder = QFileInfo(m_path).canonicalFilePath();
    const QString cleaned = QDir::cleanPath(file);
    const QFileInfo info(cleaned);
    if (info.fileName().isEmpty() || info.fileName() == QLatin1String("..") || info.fileName() == QLatin1String("."))
        return false;
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    return !folder.isEmpty() && parent == folder;
}

bool AgentExchangeFolder::writeWhole(const QString& file, const QByteArray& bytes, QString* error) const
{
    if (!containsDirectly(file)) {
        if (error)
            *error = QStringLiteral("the file is outside the agent folder %1").arg(m_path);
        return false;
    }
    // A link planted at the target is replaced, never followed: QSaveFile
    // renames a new file over it.
    const QString target =
        QDir(QFileInfo(m_path).canonicalFilePath()).filePath(QFileInfo(QDir::cleanPath(file)).fileName());
    QSaveFile save(target);
    save.setDirectWriteFallback(false);
    if (!save.open(QIODevice::WriteOnly)) {
        if (error)
            *error = save.errorString();
        return false;
    }
    save.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (save.write(bytes) != bytes.size() || !save.commit()) {
        if (error)
            *error = save.errorString();
        return false;
    }
    return true;
}

bool AgentExchangeFolder::isSafeNamePart(const QString& name)
{
    return !name.contains(u'/') && !name.contains(QChar(0));
}

QString AgentExchangeFolder::boundedNamePart(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    if (bytes.size() <= kMaxNamePartBytes)
        return name;
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

std::optional<QString> AgentExchangeFolder::fileNamed(const QString& name) const
{
    if (m_path.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        !isSafeNamePart(name))
        return std::nullopt;
    return QDir(m_path).filePath(name);
}

std::optional<QString> AgentExchangeFolder::bypassMarker(const QString& sessionId) const
{
    if (!isSafeNamePart(sessionId))
        return std::nullopt;
    return fileNamed(boundedNamePart(sessionId) + QStringLiteral("-bypass-perms"));
}

std::optional<QString> AgentExchangeFolder::disabledMarker(const QString& sessionId) const
{
    if (!isSafeNamePart(sessionId))
        return std::nullopt;
    return fileNamed(QStringLiteral("disabled-") + sessionId);
}

} // namespace velm
