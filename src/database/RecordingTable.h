#pragma once

#include "database/SqliteConnection.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace velm {

/// The text of the two recording kinds, as stored.
namespace RecordingKindText {
inline const QString dictation = QStringLiteral("dictation");
inline const QString meeting = QStringLiteral("meeting");
} // namespace RecordingKindText

/// The database form of one recording: the columns of table recording and
/// the seven texts kept in recording_fts. Durations and times are
/// milliseconds.
struct RecordingTable {
    QUuid id;
    QDateTime datetime;
    QDateTime createdAt;
    qint64 duration = 0;
    QString appVersion;
    QString recordingDevice;
    QString modelKey;
    QString modelName;
    QString languageModelKey;
    QString languageModelName;
    QString rawResult;
    QString llmResult;
    QString result;
    qint64 rawWordCount = 0;
    qint64 llmWordCount = 0;
    QString prompt;
    qint64 processingTime = 0;
    qint64 languageModelProcessingTime = 0;
    QString modeName;
    /// The prompt context as its JSON object; stored as compact JSON text.
    QJsonObject promptContext;
    QString folderName;
    bool fromFile = false;
    QString kind = RecordingKindText::dictation;
    QString templateKey;
    QString templateName;
    QString title;
    QString privateNotes;
    QString attendees;              ///< One name per line.
    QString speakers;               ///< One custom speaker name per line.
    bool endedUnexpectedly = false; ///< A meeting recovered after the program was cut off.
    QString damagedReason;          ///< Why the meeting's files were found damaged; empty: they were not.

    /// Reads the current row of `statement` by column names. Throws
    /// RecordingTableDecodeError for a missing id or folderName, SqliteError
    /// for an id that is neither a 16-byte blob nor a UUID text; every other
    /// column falls back to its default.
    static RecordingTable fromRow(const SqlStatement& statement);

    /// The 21 values the bulk upsert writes, in `bulkColumns()` order.
    std::vector<SqlValue> bulkValues() const;
    static const std::vector<QString>& bulkColumns();
    /// The 22 columns of table recording, in `recordingColumns()` order.
    std::vector<SqlValue> recordingValues() const;
    static const std::vector<QString>& recordingColumns();
    /// The seven full-text texts, in `fullTextColumns()` order.
    std::vector<SqlValue> fullTextValues() const;
    static const std::vector<QString>& fullTextColumns();
    /// The characters of those texts.
    qsizetype fullTextChars() const;
    /// Texts of this many characters take megabytes to read or write: in the
    /// page cache, in the query's own copies and in the strings made of them.
    static constexpr qsizetype kLargeTextChars = qsizetype(256) << 10;

    bool operator==(const RecordingTable&) const = default;
};

/// The stored text of a prompt context: compact JSON.
QString promptContextDatabaseText(const QJsonObject& context);
/// A prompt context from a stored value; none when it is no JSON object.
std::optional<QJsonObject> promptContextFromDatabaseValue(const SqlValue& value);

/// A row without its id or folder name.
class RecordingTableDecodeError : public Error {
public:
    explicit RecordingTableDecodeError(QString column) : m_column(std::move(column)) {}
    QString domain() const override { return QStringLiteral("RecordingTable.DecodeError"); }
    int code() const override { return 0; }
    QString localizedDescription() const override
    {
        return QStringLiteral("missingRequiredField(\"%1\")").arg(m_column);
    }
    const QString& column() const { return m_column; }

private:
    QString m_column;
};

/// The usage figures of a period (dictations recorded from the microphone).
struct RecordingStats {
    double averageWordsPerMinute = 0;
    qint64 totalWordsTranscribed = 0;
    qint64 totalAppsUsed = 0;
    qint64 recordingCount = 0;
    double totalDuration = 0; ///< Milliseconds.
    double timeSaved = 0;     ///< Seconds.
    std::optional<QString> mostUsedMode;

    bool operator==(const RecordingStats&) const = default;
};

} // namespace velm

#include <QMetaType>
Q_DECLARE_METATYPE(velm::RecordingTable)
