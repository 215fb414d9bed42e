/*
 * Merges the system and microphone diarizers' segments into one time-ordered list and labels each
 * with the rank of the speaker to show. Each call to reconcile assigns mints, measures speaking
 * time, promotes, picks the visible speakers, ranks them and then writes the labels; each step
 * relies on the one before. Mints, promotions and live ranks persist in the struct from call to
 * call, which is what keeps labels steady, while speaking time is measured anew from the segments
 * passed in.
 */
#include "meeting/SpeakerIdentityTracker.h"

#include "diarization/SpeakerTurnAttribution.h"
#include "diarization/UnicodeText.h"
#include "meeting/SpeakerTranscriptRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

namespace {

QString channelOf(const QString& key)
{
    const qsizetype colon = key.indexOf(u':');
    return colon < 0 ? key : key.left(colon);
}

QString speakerIdOf(const QString& key)
{
    const qsizetype colon = key.indexOf(u':');
    // Cuts at the first colon only, so an id that itself contains a colon comes back whole.
    return colon < 0 ? QString() : key.mid(colon + 1);
}

/// Segments without a usable start sort after every other, keeping their
/// order, so the sort stays well defined.
bool startsBefore(const SpeakerIdentityTracker::TaggedSegment& a, const SpeakerIdentityTracker::TaggedSegment& b)
{
    if (std::isnan(a.segment.start))
        return false;
    if (std::isnan(b.segment.start))
        return true;
    return a.segment.start < b.segment.start;
}

// None unless the whole text converts to a 64-bit number.
std::optional<qint64> decimal(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

SpeakerIdentityTracker::Reconciled
SpeakerIdentityTracker::reconcile(const std::vector<LabeledSegment>& systemSegments,
                                  const std::vector<LabeledSegment>& microphoneSegments, bool isFinal,
                                  bool hasStreamingDiarizers)
{
    const bool liveMode = hasStreamingDiarizers && !isFinal;

    std::vector<TaggedSegment> tagged;
    tagged.reserve(systemSegments.size() + microphoneSegments.size());
    for (const LabeledSegment& segment : systemSegments)
        tagged.push_back({QStringLiteral("sys:") + segment.speaker, segment});
    for (const LabeledSegment& segment : microphoneSegments)
        tagged.push_back({QStringLiteral("mic:") + segment.speaker, segment});
    // Stable, so segments with the same start keep the system channel first. The order also
    // decides who gets the lower mint below.
    std::stable_sort(tagged.begin(), tagged.end(), startsBefore);

    std::vector<qint64> mintOfTagged;
    mintOfTagged.reserve(tagged.size());
    for (const TaggedSegment& t : tagged) {
        auto it = mergedSpeakerNumbers.find(t.registryKey);
        // The key includes the channel, so the same diarizer id on both channels gives two mints.
        // An entry is never removed here, so a speaker who falls silent returns with the same
        // number.
        if (it == mergedSpeakerNumbers.end())
            it = mergedSpeakerNumbers.emplace(t.registryKey, nextMergedSpeakerNumber++).first;
        mintOfTagged.push_back(it->second);
    }
    // Reverse lookup. If several keys carry one mint, emplace keeps the first in key order.
    std::map<qint64, QString> keyOfMint;
    for (const auto& [key, mint] : mergedSpeakerNumbers)
        keyOfMint.emplace(mint, key);

    std::map<qint64, QString> channel;
    std::map<qint64, float> speakingTime;
    std::map<qint64, float> runningEnd;
    for (std::size_t i = 0; i < tagged.size(); ++i) {
        const qint64 mint = mintOfTagged[i];
        channel[mint] = channelOf(tagged[i].registryKey);
        // Creates the entry before the time check, so a speaker with only unusable times still
        // counts as present, with 0 seconds.
        float& total = speakingTime[mint];
        const auto running = runningEnd.try_emplace(mint, -std::numeric_limits<float>::infinity()).first;
        const LabeledSegment& s = tagged[i].segment;
        if (!std::isfinite(s.start) || !std::isfinite(s.end) || !(s.start < s.end))
            continue;
        // Counts overlapping segments of one speaker once: 0 to 4 and 3 to 6 give 4 + 2 = 6 s, and
        // a segment inside an earlier one adds 0. This depends on the sort by start above.
        total += std::max(0.0f, s.end - std::max(s.start, running->second));
        running->second = std::max(running->second, s.end);
    }

    const auto vouched = [&](qint64 mint) {
        const auto name = nameOverrides.find(mint);
        if (name != nameOverrides.end() && !unicode::trimmed(name->second).isEmpty())
            return true;
        if (!axAttributedMints.contains(mint))
            return false;
        const auto key = keyOfMint.find(mint);
        // Once there is confidence evidence for the key, a roster name alone no longer vouches for
        // the speaker, and the evidence has to decide. A name given by the user is not affected.
        return key == keyOfMint.end() || !nativeSpeakerConfidence.contains(key->second);
    };
    const auto confident = [&](qint64 mint) {
        // Confidence is lasting: once reached, it holds even if the evidence later changes.
        if (confidencePromotedMints.contains(mint))
            return true;
        const auto key = keyOfMint.find(mint);
        if (key == keyOfMint.end())
            return false;
        const auto evidence = nativeSpeakerConfidence.find(key->second);
        if (evidence == nativeSpeakerConfidence.end())
            return false;
        // Diarizer ids are unique only within a channel, so the evidence is checked against that
        // channel's segments alone.
        const auto& segments = key->second.startsWith(QStringLiteral("sys:")) ? systemSegments : microphoneSegments;
        return speakerCoversAnyWindow(segments, speakerIdOf(key->second), evidence->second.qualifyingWindows);
    };

    // `speakingTime` holds exactly the present mints, ascending.
    qint64 promotedCount = 0;
    std::set<QString> promotedChannels;
    for (const auto& [mint, seconds] : speakingTime) {
        if (promotedMints.contains(mint)) {
            ++promotedCount;
            promotedChannels.insert(channel[mint]);
        }
    }
    // Runs in mint order, and each promotion updates the count and the channels at once, so it can
    // raise the bar for the mints after it.
    for (const auto& [mint, seconds] : speakingTime) {
        const bool wasPromoted = promotedMints.contains(mint);
        float threshold = kPromotionSeconds;
        // With a roster of 2 and two speakers already promoted, a third needs 20 s instead of 2.5
        // s. Speakers promoted earlier are not held to it.
        if (rosterSize && !wasPromoted && promotedCount >= *rosterSize)
            threshold = kBeyondRosterSeconds;
        const bool isConfident = confident(mint);
        if (isConfident)
            confidencePromotedMints.insert(mint);
        // A channel with nobody promoted gets its first present speaker at once, whatever their
        // speaking time, so its speech need not wait for a label.
        const bool firstOnItsChannel = !wasPromoted && !promotedChannels.contains(channel[mint]);
        if (isConfident || vouched(mint) || firstOnItsChannel || seconds >= threshold) {
            if (!wasPromoted)
                ++promotedCount;
            promotedMints.insert(mint);
            promotedChannels.insert(channel[mint]);
        }
    }

    std::map<QString, int> promotedPerChannel;
    // Needs the finished promotions, so it cannot be folded into the loop above.
    for (const auto& [mint, seconds] : speakingTime) {
        if (promotedMints.contains(mint))
            ++promotedPerChannel[channel[mint]];
    }
    std::map<qint64, qint64> rankOfMint;
    Reconciled result;
    qint64 position = 0;
    for (const auto& [mint, seconds] : speakingTime) {
        // Promotion is permanent but visibility is decided anew. A speaker promoted with 0.5 s as
        // the only one on the channel is shown; when a second is promoted there, the first is
        // hidden until reaching 2 s, unless vouched for or confident.
        const bool visible =
            promotedMints.contains(mint) && (promotedPerChannel[channel[mint]] == 1 || vouched(mint) ||
                                             confidencePromotedMints.contains(mint) || seconds >= kVisibleSeconds);
        if (!visible)
            continue;
        qint64 rank = position++;
        // Looked up by mint, so a speaker who was hidden for a while comes back with the old rank.
        // The ranks in use may therefore have gaps, unlike the final positions.
        if (liveMode) {
            auto live = liveRankByMint.find(mint);
            if (live == liveRankByMint.end())
                live = liveRankByMint.emplace(mint, nextLiveRank++).first;
            rank = live->second;
        }
        rankOfMint[mint] = rank;
        result.mintByRank[rank] = mint;
    }

    // Final mode: the shown speakers' turns per channel, for the fallback.
    std::map<QString, std::vector<SpeakerTurnAttribution::Turn>> shownTurns;
    if (!liveMode) {
        for (std::size_t i = 0; i < tagged.size(); ++i) {
            const auto rank = rankOfMint.find(mintOfTagged[i]);
            if (rank != rankOfMint.end() && promotedMints.contains(mintOfTagged[i])) {
                const LabeledSegment& s = tagged[i].segment;
                shownTurns[channelOf(tagged[i].registryKey)].push_back({s.start, s.end, QString::number(rank->second)});
            }
        }
    }

    // Rebuilt on each call, so keys of speakers no longer shown drop out.
    visibleRankByRegistryKey.clear();
    result.segments.reserve(tagged.size());
    for (std::size_t i = 0; i < tagged.size(); ++i) {
        const TaggedSegment& t = tagged[i];
        QString label = kIdentifyingSpeakersLabel;
        const auto rank = rankOfMint.find(mintOfTagged[i]);
        if (rank != rankOfMint.end() && promotedMints.contains(mintOfTagged[i])) {
            label = QString::number(rank->second);
            visibleRankByRegistryKey[t.registryKey] = rank->second;
        } else if (!liveMode) {
            // Only the same channel is searched, so microphone speech never goes to a system
            // speaker. With nobody shown on the channel the placeholder label stays.
            const auto turns = shownTurns.find(channelOf(t.registryKey));
            if (turns != shownTurns.end()) {
                const auto nearest =
                    SpeakerTurnAttribution::nearestSpeaker(turns->second, {t.segment.start, t.segment.end});
                if (nearest && decimal(*nearest))
                    label = QString::number(*decimal(*nearest));
            }
        }
        result.segments.push_back({t.segment.start, t.segment.end, label});
    }
    return result;
}

void SpeakerIdentityTracker::setNameOverrides(const std::map<qint64, QString>& names)
{
    nameOverrides = names;
    std::map<QString, int> carriers;
    std::map<qint64, QString> normalized;
    for (const auto& [mint, name] : names) {
        // The compared form of the name: "Guest" on one mint and " guest " on another both become
        // "guest", are counted twice, and pin neither.
        const QString key = unicode::trimmed(name).toLower();
        normalized.emplace(mint, key);
        if (!key.isEmpty())
            ++carriers[key];
    }
    std::set<QString> pinned;
    // Only keys that already have a mint can be pinned. Blank names are stored above but pin
    // nothing.
    for (const auto& [key, mint] : mergedSpeakerNumbers) {
        const auto name = normalized.find(mint);
        if (name != normalized.end() && !name->second.isEmpty() && carriers[name->second] == 1)
            pinned.insert(key);
    }
    pinnedRegistryKeys = std::move(pinned);
}

} // namespace velm
