#pragma once

#include "history/RecordingMetadataParts.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace velm {

struct MeetingSummaryOutput;
struct MetaJsonBoundedOrigin;

struct RecordingTable;

/// The metadata of one recording: the JSON of its folder's meta.json.
/// Reading tolerates missing and mistyped values key by key; keys this
/// version does not know, and list elements it cannot read, are kept and
/// written back unchanged.
struct RecordingMetadata {
    QString datetime; ///< UTC, "yyyy-MM-ddTHH:mm:ss".
    QString appVersion = applicationVersion();
    QString modelKey;
    QString modelName;
    std::optional<QString> languageModelKey;
    std::optional<QString> languageModelName;
    qint64 duration = 0;       ///< Milliseconds.
    qint64 processingTime = 0; ///< Milliseconds.
    QString recordingDevice;
    QString languageSelected;
    bool literalPunctuationEnabled = false;
    bool translationEnabled = false;
    QString rawResult;
    QString result;
    bool realtimeEnabled = false;
    bool separateSpeakersEnabled = false;
    bool systemAudioEnabled = false;
    bool applicationContextEnabled = false;
    QString prompt;
    std::optional<QJsonObject> promptContext;
    std::optional<QString> llmResult;
    std::optional<qint64> languageModelProcessingTime;
    QString modeName;
    std::vector<RecordingSegment> segments;
    std::vector<RecordingSpeaker> speakers;
    std::optional<RecordingKind> kind;
    std::optional<QString> title;
    std::optional<QString> privateNotes;
    std::optional<QString> privateNotesTitle;
    std::optional<QStringList> attendees;
    std::optional<QString> calendarEventID;
    std::optional<QString> calendarEventTitle;
    std::optional<QString> templateKey;
    std::optional<QString> templateName;
    std::optional<std::vector<MeetingTemplateSummary>> templateSummaries;
    std::optional<MeetingShareLink> summaryShare;
    /// A meeting whose program ended while it recorded (absent for every
    /// recording that was finished); set when the next launch recovers it.
    std::optional<bool> endedUnexpectedly;
    /// Why the meeting's own meta.json could not be read when it was taken up
    /// after a crash (it was set aside and this record rebuilt from the audio).
    std::optional<QString> damagedReason;

    /// Keys of the file this version does not read, kept for rewriting.
    QJsonObject unknownKeys;
    /// Segments and speakers that could not be read, kept as they were.
    QJsonArray unreadableSegments;
    QJsonArray unreadableSpeakers;

    /// Elements of the file's lists past their budget, counted but not read
    /// (never written: they stay in the file as they are).
    qint64 omittedSegmentCount = 0;
    qint64 omittedSpeakerCount = 0;
    qint64 omittedAttendeeCount = 0;
    /// Set when the file was read bounded: such a record is never written
    /// whole, only its changed members are put into the file in place.
    std::shared_ptr<const MetaJsonBoundedOrigin> boundedOrigin;
    bool isReadBounded() const { return boundedOrigin != nullptr; }

    static QString applicationVersion();

    /// Throws when the bytes are no JSON object, or when modelKey, modeName,
    /// languageModelKey, languageModelName, promptContext, llmResult or
    /// languageModelProcessingTime has the wrong type.
    static RecordingMetadata fromJson(const QByteArray& bytes);
    QJsonObject toJsonObject() const;
    /// Pretty-printed JSON; throws for a non-finite number.
    QByteArray toJson() const;
    /// Throws as toJson() does when a segment's time is no finite number.
    void checkTimesFinite() const;

    /// The database row of this recording.
    RecordingTable makeTableRow(const std::optional<QUuid>& id, const QString& folderName, bool fromFile) const;

    std::optional<MeetingTemplateSummary> templateSummary(const std::optional<QString>& key) const;
    /// Replaces the summary of the same template (keeping its createdAt and
    /// share link) or appends it.
    void upsertTemplateSummary(MeetingTemplateSummary summary);
    /// Stores (or with none removes) the share link of a template's notes;
    /// false when no summary has that key.
    bool updateShare(const std::optional<MeetingShareLink>& link, const std::optional<QString>& key);
    /// The current notes and, for a template other than the built-in one, its key.
    std::pair<QString, std::optional<QString>> currentSummary() const;
    /// Records the model that wrote the notes, its time and prompt; nothing
    /// changes when no model wrote them.
    void applySummaryOutput(const MeetingSummaryOutput& output);
};

/// Keys of the built-in meeting templates (their notes live in llmResult).
bool isBuiltInTemplateKey(const QString& key);

/// The last line of a text made of a bounded record's segments, saying how
/// many of them it leaves out; empty when it leaves none out.
QString omittedSegmentsLine(qint64 count);

/// The metadata a database row carries (a partial record).
RecordingMetadata makeMetadata(const RecordingTable& row);

/// A stored date text: UTC without zone designator, or with one.
std::optional<QDateTime> parseRecordingDate(const QString& text);
/// The stored form of a time: UTC, "yyyy-MM-ddTHH:mm:ss".
QString formatRecordingDate(const QDateTime& date);

} // namespace velm
