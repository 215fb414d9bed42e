#pragma once

#include "database/RecordingStorePorts.h"
#include "database/RecordingTable.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace velm::test {

/// A dictation row with plausible values; `folderName` doubles as the
/// Unix-seconds folder name the application uses.
RecordingTable makeRow(const QString& folderName, const QString& rawResult = QStringLiteral("hello world"),
                       const QString& kind = RecordingKindText::dictation);

/// Writes `<recordings>/<name>/meta.json` with the keys the folder reader
/// below understands.
void writeRecordingFolder(const QString& recordingsFolder, const QString& name, const QJsonObject& meta);
QJsonObject metaJson(const QDateTime& datetime, const QString& rawResult,
                     const QString& kind = RecordingKindText::dictation);

/// Reads the few meta.json keys the database tests need. The application's
/// reader is the recording history's.
class JsonFolderReader : public RecordingFolderReader {
public:
    Result readFolder(const QString& folderPath) const override;
    std::optional<QString> readKind(const QString& folderPath) const override;
};

} // namespace velm::test

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velm {
void PrintTo(const RecordingTable& row, std::ostream* os);
} // namespace velm
