#include "history/MetaJsonFolderReader.h"

#include "history/RecordingMetadataWriter.h"
#include "util/Error.h"
#include "util/FileUtilities.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {

RecordingFolderReader::Result MetaJsonFolderReader::readFolder(const QString& folderPath) const
{
    const QString path = QDir(folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName));
    if (!QFileInfo::exists(path))
        return {Status::missing, std::nullopt, {}};
    try {
        const auto metadata = RecordingMetadataWriter::read(folderPath);
        return {Status::ok, metadata.makeTableRow(std::nullopt, QFileInfo(folderPath).fileName(), false), {}};
    } catch (const std::exception& error) {
        return {Status::unreadable, std::nullopt, localizedDescriptionOf(error)};
    }
}

std::optional<QString> MetaJsonFolderReader::readKind(const QString& folderPath) const
{
    QByteArray data;
    try {
        data = readFileContents(QDir(folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName)),
                                FileSizeLimit::recordingMetadata);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue kind = document.object().value(QLatin1String("kind"));
    if (kind.isUndefined() || kind.isNull())
        return QStringLiteral("dictation");
    if (!kind.isString() || !recordingKindFromText(kind.toString()))
        return std::nullopt;
    return kind.toString();
}

} // namespace velm
