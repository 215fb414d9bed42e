/*
 * Matches diarized voices with the speaking spans by overlap in time and decides which names each
 * mint may take. Voices and spans go through overlapSeconds() to winners(), whose result
 * automaticClaims() filters into new names and correctionCandidates() into replacements.
 * Separately, speechSeconds() measures how long each mint spoke, which sharedMicrophoneSelfMint()
 * uses to find several people on one microphone. Nothing is kept between calls: names in use,
 * declined pairs and channels are passed in each time.
 */
#include "meeting/speakers/MeetingSpeakerVotes.h"

#include "util/JsonMembers.h"
#include "util/UtcZone.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm::MeetingSpeakerVotes {
namespace {

constexpr qint64 kDistantPastMs = -62135596800000LL;  // 0001-01-01
constexpr qint64 kDistantFutureMs = 64092211200000LL; // 4001-01-01

struct Stretch {
    qint64 start = 0;
    qint64 end = 0;
};

/// Each mint's stretches that have a length, by start (stable).
std::map<qint64, std::vector<Stretch>> preparedStretches(const QList<Voice>& voices)
{
    std::map<qint64, std::vector<Stretch>> byMint;
    for (const Voice& voice : voices) {
        const qint64 start = voice.start.toMSecsSinceEpoch();
        const qint64 end = voice.end.toMSecsSinceEpoch();
        // Empty and reversed stretches are left out, so a mint that has no others is absent from
        // the result rather than present with zero.
        if (start < end)
            byMint[voice.mint].push_back({start, end});
    }
    for (auto& [mint, stretches] : byMint)
        std::stable_sort(stretches.begin(), stretches.end(),
                         [](const Stretch& a, const Stretch& b) { return a.start < b.start; });
    return byMint;
}

QString trimmedName(const QString& name)
{
    return name.trimmed();
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

QJsonObject Voice::toJson() const
{
    QJsonObject object{{QStringLiteral("mint"), mint},
                       {QStringLiteral("start"), start.toUTC().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("end"), end.toUTC().toString(Qt::ISODateWithMs)}};
    if (stream)
        object.insert(QStringLiteral("stream"), *stream);
    return object;
}

std::optional<Voice> Voice::fromJson(const QJsonObject& object)
{
    Voice voice;
    double mint = 0;
    QString start;
    QString end;
    if (!readNumber(object, "mint", mint) || !readText(object, "start", start) || !readText(object, "end", end) ||
        !readOptionalText(object, "stream", voice.stream))
        return std::nullopt;
    voice.mint = qint64(mint);
    voice.start = QDateTime::fromString(start, Qt::ISODateWithMs).toUTC();
    voice.end = QDateTime::fromString(end, Qt::ISODateWithMs).toUTC();
    if (!voice.start.isValid() || !voice.end.isValid())
        return std::nullopt;
    return voice;
}

// Wide enough that the overlap with any ordinary voice is that voice's whole speech, so a vote
// against it measures speaking time.
MeetingSpeakerSpan unboundedSpan(const QString& name)
{
    return {name, QDateTime::fromMSecsSinceEpoch(kDistantPastMs, utcZone()),
            QDateTime::fromMSecsSinceEpoch(kDistantFutureMs, utcZone())};
}

std::map<qint64, std::map<QString, double>> overlapSeconds(const QList<Voice>& voices,
                                                           const QList<MeetingSpeakerSpan>& spans)
{
    struct SpanMs {
        // Points into the caller's `spans`, which outlives this local list.
        const QString* name;
        qint64 start;
        qint64 end;
    };
    std::vector<SpanMs> spanTimes;
    spanTimes.reserve(size_t(spans.size()));
    for (const MeetingSpeakerSpan& span : spans)
        spanTimes.push_back({&span.name, span.start.toMSecsSinceEpoch(), span.end.toMSecsSinceEpoch()});
    std::map<qint64, std::map<QString, double>> result;
    for (const auto& [mint, stretches] : preparedStretches(voices)) {
        std::vector<Stretch> ranges;
        for (const Stretch& stretch : stretches) {
            // Overlapping or touching stretches of a mint are merged first, or shared time would
            // be voted twice. Stretches 0–5 s and 3–8 s become 0–8 s, and a span of 4–10 s then
            // earns 4 s, not 5. This relies on the stretches being sorted by start.
            if (!ranges.empty() && stretch.start <= ranges.back().end)
                ranges.back().end = std::max(ranges.back().end, stretch.end);
            else
                ranges.push_back(stretch);
        }
        for (const Stretch& range : ranges)
            for (const SpanMs& span : spanTimes) {
                const qint64 from = std::max(range.start, span.start);
                const qint64 to = std::min(range.end, span.end);
                // Strictly greater, so a span that merely touches a range creates no entry with
                // zero seconds.
                if (to > from)
                    result[mint][*span.name] += double(to - from) / 1000.0;
            }
    }
    return result;
}

Winners winners(const QList<Voice>& voices, const QList<MeetingSpeakerSpan>& spans)
{
    Winners result;
    for (const auto& [mint, byName] : overlapSeconds(voices, spans)) {
        const QString* top = nullptr;
        double topSeconds = -1;
        double sum = 0;
        for (const auto& [name, seconds] : byName) { // names ascending: the first of equals stays
            sum += seconds;
            if (seconds > topSeconds) {
                top = &name;
                topSeconds = seconds;
            }
        }
        // The share is taken of the seconds voted for some name, not of the mint's whole speech.
        // With 6 s for one name and 2 s for another the share is 0.75, which just passes; 5 s
        // against 2 s gives about 0.71 and the mint has no winner.
        if (top && topSeconds >= kMinimumWinnerSeconds && sum > 0 && topSeconds / sum >= kMinimumWinnerShare)
            result[mint] = Winner{*top, topSeconds, topSeconds / sum};
    }
    return result;
}

std::map<qint64, double> speechSeconds(const QList<Voice>& voices)
{
    std::map<qint64, double> result;
    for (const auto& [mint, stretches] : preparedStretches(voices)) {
        qint64 cursor = std::numeric_limits<qint64>::min();
        double total = 0;
        for (const Stretch& stretch : stretches) {
            // The cursor is the furthest end counted so far, so only time beyond it is added. For
            // 0–5 s, 3–8 s and 4–6 s the additions are 5, 3 and 0, which makes 8 s.
            const qint64 from = std::max(cursor, stretch.start);
            if (stretch.end > from)
                total += double(stretch.end - from) / 1000.0;
            cursor = std::max(cursor, stretch.end);
        }
        result[mint] = total;
    }
    return result;
}

std::optional<SharedMicrophone> sharedMicrophoneSelfMint(const QList<Voice>& voices, std::optional<qint64> current)
{
    QList<Voice> microphone;
    std::map<qint64, qint64> earliest;
    for (const Voice& voice : voices)
        if (voice.stream == QStringLiteral("mic")) {
            microphone.append(voice);
            const qint64 start = voice.start.toMSecsSinceEpoch();
            auto found = earliest.find(voice.mint);
            if (found == earliest.end() || start < found->second)
                earliest[voice.mint] = start;
        }
    std::vector<qint64> candidates;
    for (const auto& [mint, seconds] : speechSeconds(microphone))
        if (seconds >= kSharedMicrophoneSeconds)
            candidates.push_back(mint);
    // Order of first being heard, with the lower mint first on a tie, so the choice doesn't depend
    // on the order of `voices`.
    std::sort(candidates.begin(), candidates.end(),
              [&](qint64 a, qint64 b) { return earliest[a] != earliest[b] ? earliest[a] < earliest[b] : a < b; });
    // A mint found earlier is returned even when fewer than three candidates qualify, or when it
    // isn't among them; only the candidate list is fresh.
    if (current)
        return SharedMicrophone{*current, candidates};
    if (int(candidates.size()) < kSharedMicrophoneVoices)
        return std::nullopt;
    return SharedMicrophone{candidates.front(), candidates};
}

QString declinedKey(qint64 mint, const QString& name)
{
    return QString::number(mint) + QLatin1Char('|') + name;
}

bool canClaim(const QString& name, qint64 mint, const Names& takenNames, const Names& otherNames,
              const QSet<QString>& declined, const Names& channels)
{
    // A blank entry counts as unnamed, so the mint can still be claimed.
    if (const auto existing = takenNames.find(mint); existing != takenNames.end() && !isBlank(existing->second))
        return false;
    if (declined.contains(declinedKey(mint, name)) || isBlank(name))
        return false;
    const QString folded = name.trimmed().toLower();
    const auto channelOf = [&](qint64 of) -> std::optional<QString> {
        const auto found = channels.find(of);
        return found == channels.end() ? std::nullopt : std::optional(found->second);
    };
    const auto sharesAllowed = [&](const Names& names) {
        for (const auto& [other, otherName] : names) {
            // Names are compared trimmed and without regard to case, so " ana" and "Ana" collide.
            // The mint's own entry is no conflict.
            if (other == mint || otherName.trimmed().toLower() != folded)
                continue;
            const auto mine = channelOf(mint);
            const auto theirs = channelOf(other);
            // An unknown channel on either side blocks the claim; sharing a name needs two known,
            // equal channels.
            if (!mine || !theirs || *mine != *theirs)
                return false;
        }
        return true;
    };
    return sharesAllowed(takenNames) && sharesAllowed(otherNames);
}

Names automaticClaims(const Winners& winners, const Names& overrides, const QSet<QString>& declined,
                      const Names& channels, const std::set<qint64>& relaxedMints)
{
    Names assigned;
    for (const auto& [mint, winner] : winners) { // ascending mint order
        // Stricter than winners(): a share of 0.77 makes a winner but isn't applied automatically.
        // The finite checks come first because a NaN would slip through both comparisons.
        if (!std::isfinite(winner.seconds) || !std::isfinite(winner.share) || winner.share < 0.8 || winner.share > 1.0)
            continue;
        if (winner.seconds < (relaxedMints.count(mint) ? 1.0 : 1.5))
            continue;
        const QString name = trimmedName(winner.name);
        // Passing `assigned` makes earlier claims of this run count as taken. If mints 3 and 7
        // both won the same name, 3 gets it and 7 only when both are on the same channel.
        if (canClaim(name, mint, overrides, assigned, declined, channels))
            assigned[mint] = name;
    }
    return assigned;
}

Names correctionCandidates(const Winners& winners, const std::set<qint64>& automaticMints, const Names& overrides,
                           const QSet<QString>& declined)
{
    Names corrections;
    for (const auto& [mint, winner] : winners) {
        const auto current = overrides.find(mint);
        // Only a mint that was named automatically and still has a name can be corrected, which
        // leaves names from elsewhere alone.
        if (!automaticMints.count(mint) || current == overrides.end())
            continue;
        if (current->second.trimmed().toLower() == winner.name.trimmed().toLower())
            continue;
        // Replacing a name takes 4 s of votes, against 1.0 or 1.5 s for a first claim. The negated
        // form also rejects NaN, for which both comparisons are false.
        if (!(winner.seconds >= 4.0 && winner.share >= 0.8) || declined.contains(declinedKey(mint, winner.name)))
            continue;
        corrections[mint] = winner.name.trimmed();
    }
    return corrections;
}

} // namespace velm::MeetingSpeakerVotes
