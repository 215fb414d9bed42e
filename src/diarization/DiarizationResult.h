#pragma once

#include "diarization/NemotronSpeakerConfidence.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <map>
#include <set>
#include <vector>

namespace velm {

/// One span of one speaker, seconds from the start of the session's audio.
struct LabeledSegment {
    float start = 0;
    float end = 0;
    QString speaker;

    /// A segment from the native library; a null label becomes "Unknown".
    static LabeledSegment fromNative(float start, float end, const char* label);

    QJsonObject toJson() const;
    /// Throws a decoding error when a key is missing or mistyped.
    static LabeledSegment fromJson(const QJsonValue& value);
    bool operator==(const LabeledSegment&) const = default;
};

/// One voice-activity span in samples at the detector's rate (16 kHz); laid
/// out like the native library's timestamp so arrays copy element by element.
struct Timestamp {
    float start = 0;
    float end = 0;
    float duration() const { return end - start; }
    bool operator==(const Timestamp&) const = default;
};

/// The state of one diarization session at one moment.
struct DiarizationResult {
    QUuid sessionID;
    std::vector<LabeledSegment> segments;
    double audioDuration = 0;
    bool isFinal = false;
    std::set<QString> confirmedSpeakerIDs;
    std::map<QString, NemotronSpeakerConfidence::Evidence> speakerConfidence;

    QJsonObject toJson() const;
    /// All six keys are required; throws a decoding error otherwise.
    static DiarizationResult fromJson(const QJsonObject& object);
    bool operator==(const DiarizationResult&) const = default;
};

} // namespace velm
