#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velm {

/// Where the transcript's reassignment menu moves words: to a speaker of the
/// meeting by number, or to a new speaker with the given name (which may be
/// empty: the model then picks "Speaker N").
struct TranscriptBlockReassignment {
    std::optional<qint64> speaker; ///< Set for an existing speaker.
    QString newSpeakerName;        ///< Used when `speaker` is none.

    static TranscriptBlockReassignment existing(qint64 number) { return {number, QString()}; }
    static TranscriptBlockReassignment newSpeaker(const QString& name) { return {std::nullopt, name}; }
    bool operator==(const TranscriptBlockReassignment&) const = default;
};

} // namespace velm
