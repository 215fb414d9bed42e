/*
 * Turns a recording folder into what the database needs of it: a table row with a status, or just
 * the kind of recording. Both calls locate the metadata file in the folder and read it within the
 * budget given at construction. Failures while reading it are caught here and come back as a
 * status or an empty result.
 */
#include "history/MetaJsonFolderReader.h"

#include "history/MetaJsonLayout.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "util/Error.h"
#include "util/FileUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {

RecordingFolderReader::Result MetaJsonFolderReader::readFolder(const QString& folderPath) const
{
    const QString path = QDir(folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName));
    if (!QFileInfo::exists(path))
        return {Status::missing, std::nullopt, {}};
    try {
        const auto metadata = RecordingMetadataWriter::read(folderPath, m_budget);
        return {Status::ok, metadata.makeTableRow(std::nullopt, QFileInfo(folderPath).fileName(), false), {}};
    } catch (const std::exception& error) {
        const QString why = localizedDescriptionOf(error);
        // A meeting's audio stays reachable when its meta.json is damaged:
        // the folder is listed as damaged. One still marked as recording is
        // the recovery's, or records now.
        const QDir folder(folderPath);
        if (QFileInfo(folder.filePath(kRecordingOggFileName)).isFile() &&
            !QFileInfo::exists(folder.filePath(kMeetingInProgressFileName))) {
            const RecordingMetadata stand = RecordingMetadataWriter::damagedMeetingRecord(
                folderPath, RecordingMetadataWriter::damageOf(folderPath, why));
            return {Status::unreadable, stand.makeTableRow(std::nullopt, QFileInfo(folderPath).fileName(), false), why};
        }
        return {Status::unreadable, std::nullopt, why};
    }
}

// None means the kind could not be told: the read failed, the text is no JSON object, or the kind
// is not a known one.
std::optional<QString> MetaJsonFolderReader::readKind(const QString& folderPath) const
{
    const QString path = QDir(folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName));
    QJsonValue kind;
    try {
        if (QFileInfo(path).size() <= m_budget.wholeReadBytes) {
            const QJsonDocument document = QJsonDocument::fromJson(readFileContents(path, m_budget.wholeReadBytes));
            if (!document.isObject())
                return std::nullopt;
            kind = document.object().value(QLatin1String("kind"));
        } else {
            // Only the one member is read of a larger file.
            QFile file;
            MetaJsonBounded::openRegularFile(path, file);
            // The value's text is bare JSON, which QJsonDocument does not parse at top level, so
            // "dictation" becomes ["dictation"] and element 0 is taken.
            for (const auto& member : MetaJsonLayout::scan(file, {}, 0, 64 * 1024).members)
                if (member.key == QLatin1String("kind") && member.valueText)
                    kind = QJsonDocument::fromJson('[' + *member.valueText + ']').array().at(0);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // A parsed object gives undefined for a missing member, while a scan that meets none leaves
    // the initial null. Both count as a dictation.
    if (kind.isUndefined() || kind.isNull())
        return QStringLiteral("dictation");
    if (!kind.isString() || !recordingKindFromText(kind.toString()))
        return std::nullopt;
    return kind.toString();
}

} // namespace velm
