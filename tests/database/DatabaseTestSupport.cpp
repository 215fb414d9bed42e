/*
 * Builds recording rows, meta.json documents and recording folders for the database tests, and
 * reads such folders back into rows. metaJson makes a document, writeRecordingFolder puts it on
 * disk, and JsonFolderReader turns it into a row by starting from makeRow and overwriting some
 * values from the document. Dates travel as UTC text without a zone, so the reader has to set UTC
 * again after parsing. PrintTo gives GoogleTest a readable form of a row for failure messages.
 */
#include "DatabaseTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTimeZone>

namespace velm::test {

// A folder name that parses as an integer becomes the recording time, so "1700000000" gives
// 2023-11-14 22:13:20 UTC. Other names get a fixed date.
RecordingTable makeRow(const QString& folderName, const QString& rawResult, const QString& kind)
{
    RecordingTable row;
    // Each call draws a new id, and readFolder calls this too, so reading one folder twice yields
    // rows with different ids.
    row.id = QUuid::createUuid();
    bool numeric = false;
    const qint64 seconds = folderName.toLongLong(&numeric);
    row.datetime = numeric ? QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())
                           : QDateTime(QDate(2024, 5, 1), QTime(9, 30), QTimeZone::utc());
    row.createdAt = row.datetime;
    row.duration = 60000;
    row.appVersion = QStringLiteral("1.0");
    row.recordingDevice = QStringLiteral("Built-in Microphone");
    row.modelKey = QStringLiteral("small");
    row.modelName = QStringLiteral("Small");
    row.rawResult = rawResult;
    row.result = rawResult;
    // Empty parts are skipped, so doubled spaces add no words: "hello world" counts 2 and an empty
    // text 0.
    row.rawWordCount = rawResult.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    row.processingTime = 500;
    row.modeName = QStringLiteral("Voice");
    row.promptContext = QJsonObject{
        {QStringLiteral("applicationContext"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Mail")}}}};
    row.folderName = folderName;
    row.kind = kind;
    return row;
}

QJsonObject metaJson(const QDateTime& datetime, const QString& rawResult, const QString& kind)
{
    // The time is converted to UTC before formatting because the text carries no zone;
    // milliseconds are dropped.
    return {{QStringLiteral("datetime"), datetime.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
            {QStringLiteral("rawResult"), rawResult},
            {QStringLiteral("result"), rawResult},
            {QStringLiteral("duration"), 1000},
            {QStringLiteral("kind"), kind}};
}

void writeRecordingFolder(const QString& recordingsFolder, const QString& name, const QJsonObject& meta)
{
    const QString folder = QDir(recordingsFolder).filePath(name);
    // mkpath also creates missing parents and succeeds on an existing folder, so writing the same
    // name again replaces its meta.json.
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("meta.json")));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(meta).toJson());
}

RecordingFolderReader::Result JsonFolderReader::readFolder(const QString& folderPath) const
{
    QFile file(QDir(folderPath).filePath(QStringLiteral("meta.json")));
    // Missing and unreadable are kept apart so that a caller can tell a folder without metadata
    // from a damaged one.
    if (!file.exists())
        return {Status::missing, std::nullopt, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {Status::unreadable, std::nullopt, file.errorString()};
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(file.readAll(), &error);
    // fromJson returns a null document on a syntax error, so this test catches broken text as well
    // as valid JSON whose root is an array.
    if (!document.isObject())
        return {Status::unreadable, std::nullopt, error.errorString()};
    const QJsonObject meta = document.object();
    RecordingTable row = makeRow(QFileInfo(folderPath).fileName(), meta.value(QStringLiteral("rawResult")).toString(),
                                 meta.value(QStringLiteral("kind")).toString(RecordingKindText::dictation));
    QDateTime datetime = QDateTime::fromString(meta.value(QStringLiteral("datetime")).toString(), Qt::ISODate);
    // Text without a zone parses as local time. setTimeZone keeps the clock reading and changes
    // its zone, so 08:15:30 stays 08:15:30, now in UTC; a conversion would shift it.
    datetime.setTimeZone(QTimeZone::utc());
    row.datetime = datetime;
    row.duration = meta.value(QStringLiteral("duration")).toInteger();
    // Replaces the recording time that makeRow put here with the time of reading.
    row.createdAt = QDateTime::currentDateTimeUtc();
    return {Status::ok, row, {}};
}

// An object without a kind reads as a dictation, while a file that can't be opened or parsed gives
// nullopt, so damage is never reported as a dictation.
std::optional<QString> JsonFolderReader::readKind(const QString& folderPath) const
{
    QFile file(QDir(folderPath).filePath(QStringLiteral("meta.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object().value(QStringLiteral("kind")).toString(RecordingKindText::dictation);
}

} // namespace velm::test

namespace velm {

// Lives in the row's own namespace because GoogleTest finds PrintTo through argument-dependent
// lookup.
void PrintTo(const RecordingTable& row, std::ostream* os)
{
    const QStringList fields = {row.id.toString(),
                                row.datetime.toString(Qt::ISODateWithMs),
                                row.createdAt.toString(Qt::ISODateWithMs),
                                QString::number(row.duration),
                                row.appVersion,
                                row.recordingDevice,
                                row.modelKey,
                                row.modelName,
                                row.languageModelKey,
                                row.languageModelName,
                                row.rawResult,
                                row.llmResult,
                                row.result,
                                QString::number(row.rawWordCount),
                                QString::number(row.llmWordCount),
                                row.prompt,
                                QString::number(row.processingTime),
                                QString::number(row.languageModelProcessingTime),
                                row.modeName,
                                promptContextDatabaseText(row.promptContext),
                                row.folderName,
                                QString::number(row.fromFile),
                                row.kind,
                                row.templateKey,
                                row.templateName,
                                row.title,
                                row.privateNotes,
                                row.attendees,
                                row.speakers};
    *os << fields.join(QStringLiteral(" | ")).toStdString();
}

} // namespace velm
