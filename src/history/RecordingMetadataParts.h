#pragma once

#include "transcription/RecordingSegment.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace velm {

/// The two kinds of recording, stored as their text.
enum class RecordingKind { dictation, meeting };
QString recordingKindText(RecordingKind kind);
std::optional<RecordingKind> recordingKindFromText(const QString& text);

struct RecordingSpeaker {
    QString name;
    qint64 number = 0;
};

/// A share link of meeting notes, as stored in meta.json.
struct MeetingShareLink {
    QUuid id;
    QString url;
    QString expiresAt;
    std::optional<QString> access; ///< "public" or "authenticated".
    bool operator==(const MeetingShareLink&) const = default;
};

/// The notes produced for one meeting template.
struct MeetingTemplateSummary {
    QString templateKey;
    std::optional<QString> templateName;
    QString title;
    QString body;
    std::optional<QString> prompt;
    std::optional<QString> languageModelName;
    std::optional<qint64> languageModelProcessingTime;
    QString createdAt;
    std::optional<QString> updatedAt;
    std::optional<MeetingShareLink> share;
    bool operator==(const MeetingTemplateSummary&) const = default;
};

/// Strict readers: none when a required key is missing or any value has
/// the wrong type (a missing or null optional is fine).
std::optional<RecordingWordTiming> wordTimingFromJson(const QJsonValue& value);
std::optional<RecordingSegment> segmentFromJson(const QJsonValue& value);
std::optional<RecordingSpeaker> speakerFromJson(const QJsonValue& value);
std::optional<MeetingShareLink> shareLinkFromJson(const QJsonValue& value);
/// A summary whose share link cannot be read keeps its notes without it.
std::optional<MeetingTemplateSummary> templateSummaryFromJson(const QJsonValue& value);

QJsonObject toJson(const RecordingWordTiming& word);
QJsonObject toJson(const RecordingSegment& segment);
QJsonObject toJson(const RecordingSpeaker& speaker);
QJsonObject toJson(const MeetingShareLink& link);
QJsonObject toJson(const MeetingTemplateSummary& summary);

/// Speakers whose names differ only in letter case or surrounding blanks
/// (not line breaks) are merged into the lowest number: returns the names to
/// keep and the renumbering of the dropped numbers. Empty names are kept
/// and never merged.
struct SpeakerNameMerge {
    QMap<qint64, QString> kept;
    QMap<qint64, qint64> renumber;
};
SpeakerNameMerge mergeDuplicateSpeakerNames(const QMap<qint64, QString>& names);

/// One speaker per entry, in increasing speaker number.
std::vector<RecordingSpeaker> makeRecordingSpeakers(const QMap<qint64, QString>& names);

} // namespace velm
