/*
 * Translates between a SQLite row and a RecordingTable in both directions. Reading goes by column
 * name through small helpers with defaults, so a query may list its columns in any order. Writing
 * goes by position: a columns function and a values function form a pair, and their two lists must
 * keep the same order and length. The full-text texts have a pair of their own, apart from the
 * columns of the recording row.
 */
#include "database/RecordingTable.h"

#include "database/DatabaseValues.h"

#include <QJsonDocument>

namespace velm {

namespace {

// The fallback covers a column the query did not select, a NULL, a number and a blob that is not
// valid UTF-8. A stored empty text stays empty.
QString textColumn(const SqlStatement& statement, const QString& name, const QString& fallback = {})
{
    return sqlString(statement.value(name)).value_or(fallback);
}

qint64 integerColumn(const SqlStatement& statement, const QString& name)
{
    return sqlInteger(statement.value(name)).value_or(0);
}

// A date that cannot be read becomes the moment of reading, so such a row gets another date on the
// next read and compares unequal to its earlier copy.
QDateTime dateColumn(const SqlStatement& statement, const QString& name)
{
    return parseDatabaseDate(statement.value(name)).value_or(QDateTime::currentDateTimeUtc());
}

// Accepts an id as 16 raw bytes or as 36 characters of text without braces. No replacement id is
// made up: a value that fits neither form ends in an exception.
QUuid uuidColumn(const SqlStatement& statement)
{
    const SqlValue value = statement.value(QStringLiteral("id"));
    if (std::holds_alternative<std::monostate>(value))
        throw RecordingTableDecodeError(QStringLiteral("id"));
    if (const auto* blob = std::get_if<QByteArray>(&value); blob && blob->size() == 16)
        return QUuid::fromRfc4122(*blob);
    if (const auto* text = std::get_if<QString>(&value); text && text->size() == 36) {
        const QUuid id = QUuid::fromString(*text);
        // fromString answers the nil UUID for text it cannot parse, so a nil result counts as an
        // id when the text spells the nil UUID itself.
        if (!id.isNull() || *text == QUuid().toString(QUuid::WithoutBraces))
            return id;
    }
    throw SqliteError(20, QStringLiteral("could not convert database value to UUID"));
}

} // namespace

QString promptContextDatabaseText(const QJsonObject& context)
{
    return QString::fromUtf8(QJsonDocument(context).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> promptContextFromDatabaseValue(const SqlValue& value)
{
    const auto text = sqlString(value);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Valid JSON is not enough: the array [1] parses without an error but holds no object to
    // return.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

RecordingTable RecordingTable::fromRow(const SqlStatement& statement)
{
    RecordingTable row;
    row.id = uuidColumn(statement);
    const auto folderName = statement.value(QStringLiteral("folderName"));
    if (std::holds_alternative<std::monostate>(folderName))
        throw RecordingTableDecodeError(QStringLiteral("folderName"));
    // A name stored as the integer 1700 becomes "1700". A blob that is not UTF-8 matches neither
    // branch and leaves the name empty without an exception.
    if (const auto text = sqlString(folderName))
        row.folderName = *text;
    else if (const auto number = sqlInteger(folderName))
        row.folderName = QString::number(*number);
    row.datetime = dateColumn(statement, QStringLiteral("datetime"));
    row.createdAt = dateColumn(statement, QStringLiteral("createdAt"));
    row.duration = integerColumn(statement, QStringLiteral("duration"));
    row.processingTime = integerColumn(statement, QStringLiteral("processingTime"));
    row.languageModelProcessingTime = integerColumn(statement, QStringLiteral("languageModelProcessingTime"));
    row.rawWordCount = integerColumn(statement, QStringLiteral("rawWordCount"));
    row.llmWordCount = integerColumn(statement, QStringLiteral("llmWordCount"));
    row.fromFile = integerColumn(statement, QStringLiteral("fromFile")) != 0;
    row.endedUnexpectedly = integerColumn(statement, QStringLiteral("endedUnexpectedly")) != 0;
    row.damagedReason = textColumn(statement, QStringLiteral("damagedReason"));
    row.appVersion = textColumn(statement, QStringLiteral("appVersion"));
    row.recordingDevice = textColumn(statement, QStringLiteral("recordingDevice"));
    row.modelKey = textColumn(statement, QStringLiteral("modelKey"));
    row.modelName = textColumn(statement, QStringLiteral("modelName"));
    row.languageModelKey = textColumn(statement, QStringLiteral("languageModelKey"));
    row.languageModelName = textColumn(statement, QStringLiteral("languageModelName"));
    row.prompt = textColumn(statement, QStringLiteral("prompt"));
    row.modeName = textColumn(statement, QStringLiteral("modeName"));
    // A query without the full-text columns still decodes; these texts then stay empty, which
    // looks the same as a recording without text.
    row.llmResult = textColumn(statement, QStringLiteral("llmResult"));
    row.rawResult = textColumn(statement, QStringLiteral("rawResult"));
    row.result = textColumn(statement, QStringLiteral("result"));
    row.templateKey = textColumn(statement, QStringLiteral("templateKey"));
    row.templateName = textColumn(statement, QStringLiteral("templateName"));
    row.title = textColumn(statement, QStringLiteral("title"));
    row.privateNotes = textColumn(statement, QStringLiteral("privateNotes"));
    row.attendees = textColumn(statement, QStringLiteral("attendees"));
    row.speakers = textColumn(statement, QStringLiteral("speakers"));
    row.kind = textColumn(statement, QStringLiteral("kind"), RecordingKindText::dictation);
    // Damaged context text costs the context, not the row: it reads as an empty object.
    row.promptContext =
        promptContextFromDatabaseValue(statement.value(QStringLiteral("promptContext"))).value_or(QJsonObject());
    return row;
}

// Built on the first call and kept until the program ends, so callers may hold the reference. A
// new column needs its value at the same place in bulkValues.
const std::vector<QString>& RecordingTable::bulkColumns()
{
    static const std::vector<QString> columns = {
        QStringLiteral("id"),
        QStringLiteral("folderName"),
        QStringLiteral("datetime"),
        QStringLiteral("duration"),
        QStringLiteral("appVersion"),
        QStringLiteral("modelKey"),
        QStringLiteral("modelName"),
        QStringLiteral("languageModelKey"),
        QStringLiteral("languageModelName"),
        QStringLiteral("recordingDevice"),
        QStringLiteral("rawWordCount"),
        QStringLiteral("llmWordCount"),
        QStringLiteral("prompt"),
        QStringLiteral("processingTime"),
        QStringLiteral("languageModelProcessingTime"),
        QStringLiteral("modeName"),
        QStringLiteral("promptContext"),
        QStringLiteral("createdAt"),
        QStringLiteral("kind"),
        QStringLiteral("templateKey"),
        QStringLiteral("templateName"),
        QStringLiteral("endedUnexpectedly"),
        QStringLiteral("damagedReason"),
    };
    return columns;
}

// Position ties a value to its column: the third value belongs to the third name, datetime. Two
// swapped texts would raise no error and be stored under each other's names.
std::vector<SqlValue> RecordingTable::bulkValues() const
{
    return {databaseUuid(id),
            folderName,
            databaseDate(datetime),
            duration,
            appVersion,
            modelKey,
            modelName,
            languageModelKey,
            languageModelName,
            recordingDevice,
            rawWordCount,
            llmWordCount,
            prompt,
            processingTime,
            languageModelProcessingTime,
            modeName,
            promptContextDatabaseText(promptContext),
            databaseDate(createdAt),
            kind,
            templateKey,
            templateName,
            qint64(endedUnexpectedly ? 1 : 0),
            damagedReason};
}

const std::vector<QString>& RecordingTable::recordingColumns()
{
    static const std::vector<QString> columns = [] {
        // Works on a copy, so adding fromFile leaves the bulk list as it was. recordingValues
        // appends the flag last as well.
        auto all = bulkColumns();
        all.push_back(QStringLiteral("fromFile"));
        return all;
    }();
    return columns;
}

std::vector<SqlValue> RecordingTable::recordingValues() const
{
    auto values = bulkValues();
    values.push_back(qint64(fromFile ? 1 : 0));
    return values;
}

const std::vector<QString>& RecordingTable::fullTextColumns()
{
    static const std::vector<QString> columns = {
        QStringLiteral("llmResult"), QStringLiteral("rawResult"),    QStringLiteral("result"),
        QStringLiteral("title"),     QStringLiteral("privateNotes"), QStringLiteral("attendees"),
        QStringLiteral("speakers"),
    };
    return columns;
}

// Follows fullTextColumns, not the order of the struct's fields: llmResult comes before rawResult.
std::vector<SqlValue> RecordingTable::fullTextValues() const
{
    return {llmResult, rawResult, result, title, privateNotes, attendees, speakers};
}

// Counts UTF-16 units, not bytes: "é" counts 1, most emoji count 2. The sum has to cover the same
// texts as fullTextValues to be comparable with kLargeTextChars, which is 262144.
qsizetype RecordingTable::fullTextChars() const
{
    return llmResult.size() + rawResult.size() + result.size() + title.size() + privateNotes.size() +
           attendees.size() + speakers.size();
}

} // namespace velm
