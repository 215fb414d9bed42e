#pragma once

#include "meeting/speakers/MeetingSpeakerTimeline.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace velm {

/// The vote of diarized voices against the call application's speaking
/// spans, and the rules by which the winners become speaker names. Pure
/// functions of their arguments; any thread.
namespace MeetingSpeakerVotes {

/// One stretch of speech of the voice `mint`, on the wall clock.
struct Voice {
    qint64 mint = 0;
    QDateTime start;
    QDateTime end;
    std::optional<QString> stream; ///< "mic", "sys", or absent.

    bool operator==(const Voice&) const = default;
    QJsonObject toJson() const;
    static std::optional<Voice> fromJson(const QJsonObject& object);
};

struct Winner {
    QString name;
    double seconds = 0;
    double share = 0;
    bool operator==(const Winner&) const = default;
};

using Winners = std::map<qint64, Winner>;
using Names = std::map<qint64, QString>;

inline constexpr double kMinimumWinnerSeconds = 1.0;
inline constexpr double kMinimumWinnerShare = 0.75;
inline constexpr double kSharedMicrophoneSeconds = 30.0;
inline constexpr int kSharedMicrophoneVoices = 3;

/// A span of `name` over all time: what the roster rules vote against.
MeetingSpeakerSpan unboundedSpan(const QString& name);

/// Per mint, per span name, the seconds of overlap (positive only).
std::map<qint64, std::map<QString, double>> overlapSeconds(const QList<Voice>& voices,
                                                           const QList<MeetingSpeakerSpan>& spans);
/// Per mint, the name that covers its speech longest, when it has at least
/// one second and three quarters of the mint's voted seconds.
Winners winners(const QList<Voice>& voices, const QList<MeetingSpeakerSpan>& spans);
/// Per mint, the length of the union of its stretches.
std::map<qint64, double> speechSeconds(const QList<Voice>& voices);

struct SharedMicrophone {
    qint64 selfMint = 0;
    std::vector<qint64> candidates; ///< Earliest heard first.
    bool operator==(const SharedMicrophone&) const = default;
};
/// A microphone several people share: three or more microphone voices of
/// 30 s or more; the earliest heard is the user. `current` stays once found.
std::optional<SharedMicrophone> sharedMicrophoneSelfMint(const QList<Voice>& voices, std::optional<qint64> current);

/// Declined keys are "<mint>|<name>".
QString declinedKey(qint64 mint, const QString& name);

/// The automatic names to apply now: winners of enough share and seconds
/// (1.0 s for `relaxedMints`, else 1.5 s) that `canClaim` lets through, in
/// ascending mint order.
Names automaticClaims(const Winners& winners, const Names& overrides, const QSet<QString>& declined,
                      const Names& channels, const std::set<qint64>& relaxedMints);
/// Replacements for automatic names that a newer vote contradicts strongly.
Names correctionCandidates(const Winners& winners, const std::set<qint64>& automaticMints, const Names& overrides,
                           const QSet<QString>& declined);
/// Whether `name` may go to `mint` automatically: the mint is unnamed, the
/// pair was not declined, and no other mint of `takenNames` or `otherNames`
/// holds the name unless both sit on the same single channel.
bool canClaim(const QString& name, qint64 mint, const Names& takenNames, const Names& otherNames,
              const QSet<QString>& declined, const Names& channels);

} // namespace MeetingSpeakerVotes

} // namespace velm
