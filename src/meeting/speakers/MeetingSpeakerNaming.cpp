/*
 * Turns speaking spans from the call roster and diarized voices into one map of names by mint. New
 * voices or spans lead to reconcileNames, which takes the winners of the vote, adds winners from
 * the roster rules for mints that have none, lets the shared-microphone rule withdraw some, then
 * corrects earlier automatic names and applies new ones. The rules change m_overrides through
 * assignAutomatically, the user through renameSpeaker; both end in speakerNamesDidChange, which
 * compares the old map with the new one and records removed names as declined. While inactive,
 * voices are still stored but spans are ignored, and no pass runs.
 */
#include "meeting/speakers/MeetingSpeakerNaming.h"

#include "util/Logger.h"
#include "util/UtcZone.h"

#include <algorithm>
#include <cmath>

namespace velm {
namespace {

using Voice = MeetingSpeakerVotes::Voice;
using Names = MeetingSpeakerVotes::Names;
using Winners = MeetingSpeakerVotes::Winners;

// The same voices seen two ways. Each mint in byMint has at least one voice and also has an entry
// in streams, which stays empty when none of its voices carries a stream.
struct VoiceGroups {
    std::map<qint64, QList<Voice>> byMint;
    std::map<qint64, std::set<QString>> streams; ///< absent streams skipped
};

VoiceGroups groupVoices(const QList<Voice>& voices)
{
    VoiceGroups groups;
    for (const Voice& voice : voices) {
        groups.byMint[voice.mint].append(voice);
        auto& streams = groups.streams[voice.mint];
        if (voice.stream)
            streams.insert(*voice.stream);
    }
    return groups;
}

/// The groups all of whose voices carry `stream`.
std::map<qint64, QList<Voice>> groupsOnlyOn(const VoiceGroups& groups, const QString& stream)
{
    std::map<qint64, QList<Voice>> only;
    for (const auto& [mint, voices] : groups.byMint) {
        // A voice without a stream compares unequal, so one such voice keeps its whole group out.
        // VoiceGroups::streams ignores that voice, so a mint may have the stream set {mic} and
        // still be missing here.
        bool all = true;
        for (const Voice& voice : voices)
            all = all && voice.stream == stream;
        if (all)
            only.emplace(mint, voices);
    }
    return only;
}

/// The microphone-only groups taking part in the roster rules: when two or
/// more spoke for 6 s or more, only the one heard first.
std::map<qint64, QList<Voice>> microphoneGroups(const VoiceGroups& groups)
{
    auto microphone = groupsOnlyOn(groups, QStringLiteral("mic"));
    QList<Voice> all;
    for (const auto& [mint, voices] : microphone)
        all += voices;
    const auto seconds = MeetingSpeakerVotes::speechSeconds(all);
    // Example: mints 2 and 5 with 7 s and 9 s give a count of two, so one group is kept; with 7 s
    // and 3 s the count is one and both groups stay.
    int long_ = 0;
    for (const auto& [mint, total] : seconds)
        if (total >= MeetingSpeakerNaming::kMicrophoneGroupSeconds)
            ++long_;
    if (long_ < 2)
        return microphone;
    std::optional<std::pair<qint64, QDateTime>> first;
    // The choice runs over the short groups too: a mint with 1 s of speech that was heard before
    // the two long ones is the one kept.
    for (const auto& [mint, voices] : microphone) {
        QDateTime earliest = voices.first().start;
        for (const Voice& voice : voices)
            earliest = std::min(earliest, voice.start);
        if (!first || earliest < first->second) // mints ascend: equal starts keep the lower
            first = std::pair{mint, earliest};
    }
    return {{first->first, microphone.at(first->first)}};
}

// Gives the stream of each mint that was heard on exactly one. Mints heard on several streams, or
// on none that is known, get no entry.
Names channelByMint(const VoiceGroups& groups)
{
    Names channels;
    for (const auto& [mint, streams] : groups.streams)
        if (streams.size() == 1)
            channels[mint] = *streams.begin();
    return channels;
}

/// Each group's winner against one span of `name` over all time.
Winners unboundedWinners(const std::map<qint64, QList<Voice>>& groups, const QString& name,
                         const std::function<bool(qint64)>& takes = {})
{
    // Each group is put to the vote alone against the same span, so groups do not compete here and
    // several mints can win the same name.
    Winners found;
    const QList<MeetingSpeakerSpan> spans{MeetingSpeakerVotes::unboundedSpan(name)};
    for (const auto& [mint, voices] : groups) {
        if (takes && !takes(mint))
            continue;
        const Winners won = MeetingSpeakerVotes::winners(voices, spans);
        if (const auto it = won.find(mint); it != won.end())
            found[mint] = it->second;
    }
    return found;
}

QString mintList(const std::set<qint64>& mints)
{
    QStringList parts;
    for (const qint64 mint : mints)
        parts << QString::number(mint);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

std::set<qint64> keysOf(const Names& names)
{
    std::set<qint64> keys;
    for (const auto& [mint, name] : names)
        keys.insert(mint);
    return keys;
}

} // namespace

// Clears the names first and reports the change, so the hooks see an empty map. The generation
// keeps counting up, and m_active is left as it is.
void MeetingSpeakerNaming::reset()
{
    const Names previous = m_overrides;
    m_overrides.clear();
    if (!previous.empty())
        speakerNamesDidChange(previous);
    // These sets are cleared after speakerNamesDidChange, which has just recorded each removed
    // name as declined. Clearing m_declined earlier would carry those entries into the next
    // meeting.
    m_automaticallyNamed.clear();
    m_declined.clear();
    m_attributed.clear();
    m_clockOrigin.reset();
    m_voices.clear();
    m_spans.clear();
    m_identityNames.clear();
    m_sharedMicSelfMint.reset();
    if (m_hooks.attributionChanged)
        m_hooks.attributionChanged();
}

// Replaces the stored voices as a whole. They are kept even while inactive, since reconcileNames
// returns early then and a later pass can use them.
void MeetingSpeakerNaming::receiveVoiceEvidence(QList<Voice> voices, std::optional<QDateTime> clockOrigin)
{
    if (clockOrigin != m_clockOrigin) {
        m_clockOrigin = clockOrigin;
        if (m_hooks.attributionChanged)
            m_hooks.attributionChanged();
    }
    m_voices = std::move(voices);
    reconcileNames();
}

// Unchanged spans stop here, so a repeated delivery causes neither a pass nor a transcript
// rebuild.
void MeetingSpeakerNaming::receiveSpans(const QList<MeetingSpeakerSpan>& spans)
{
    if (!m_active || spans == m_spans)
        return;
    m_spans = spans;
    // The pass runs before attributionChanged, so a listener that rebuilds then finds the new
    // names in place.
    reconcileNames();
    if (m_hooks.attributionChanged)
        m_hooks.attributionChanged();
}

// Takes the name over as the user's own. Typing the name the speaker already has changes nothing:
// an automatic name then stays automatic and can still be corrected by a later pass.
void MeetingSpeakerNaming::renameSpeaker(qint64 mint, const QString& name)
{
    const QString trimmed = name.trimmed();
    const auto found = m_overrides.find(mint);
    if (trimmed.isEmpty() ? found == m_overrides.end() : (found != m_overrides.end() && found->second == trimmed))
        return;
    // From here the mint no longer counts as automatic, so clearAutomaticNames and the
    // shared-microphone rule leave its name alone.
    m_automaticallyNamed.erase(mint);
    const Names previous = m_overrides;
    if (trimmed.isEmpty())
        m_overrides.erase(mint);
    else
        m_overrides[mint] = trimmed;
    speakerNamesDidChange(previous);
}

// Returns the spans to vote with. For Teams both ends move 1500 ms earlier, so 10:00:05.0 to
// 10:00:08.0 becomes 10:00:03.5 to 10:00:06.5. The stored spans stay unshifted, which keeps the
// comparison in receiveSpans valid and prevents a second pass from shifting them twice.
QList<MeetingSpeakerSpan> MeetingSpeakerNaming::effectiveSpans(const Roster& roster) const
{
    if (roster.appName != QStringLiteral("teams"))
        return m_spans;
    // Teams shows the speaking indicator late.
    QList<MeetingSpeakerSpan> shifted = m_spans;
    const qint64 shift = qint64(kTeamsSpanShiftSeconds * 1000);
    for (MeetingSpeakerSpan& span : shifted) {
        span.start = span.start.addMSecs(-shift);
        span.end = span.end.addMSecs(-shift);
    }
    return shifted;
}

// One full pass over the stored voices and spans. The steps depend on their order: later rules
// read the winners and the book-keeping that earlier ones leave behind.
void MeetingSpeakerNaming::reconcileNames()
{
    if (!m_active)
        return;
    const Roster roster = m_hooks.roster ? m_hooks.roster() : Roster{};
    // An empty roster is passed on as no size rather than as zero.
    if (m_hooks.setRosterSize)
        m_hooks.setRosterSize(roster.participants.isEmpty() ? std::nullopt
                                                            : std::optional<qint64>(roster.participants.size()));
    const QList<Voice> voices = m_voices;
    const QList<MeetingSpeakerSpan> spans = effectiveSpans(roster);
    Winners base = MeetingSpeakerVotes::winners(voices, spans);
    const VoiceGroups groups = groupVoices(voices);

    if (roster.appName == QStringLiteral("teams")) {
        const std::set<QString> micOnly{QStringLiteral("mic")};
        const std::set<QString> sysOnly{QStringLiteral("sys")};
        const auto streamsOf = [&](qint64 mint) {
            const auto it = groups.streams.find(mint);
            return it == groups.streams.end() ? std::set<QString>() : it->second;
        };
        for (auto it = base.begin(); it != base.end();) {
            const auto streams = streamsOf(it->first);
            const bool isSelf = roster.selfName && *roster.selfName == it->second.name;
            // With the own name Ana, a mint heard only on mic that voted Ben is dropped, and so is
            // a mint heard only on sys that voted Ana. A mint heard on both is kept. While the own
            // name is unknown, nobody counts as self, so winners heard only on mic are dropped.
            const bool drop = (streams == micOnly && !isSelf) || (streams == sysOnly && isSelf);
            it = drop ? base.erase(it) : std::next(it);
        }
        if (roster.selfName) {
            // An earlier pass may have named a microphone mint before the own name was known. The
            // mints are collected first because clearAutomaticNames erases from the set this loop
            // walks.
            std::set<qint64> stale;
            for (const qint64 mint : m_automaticallyNamed) {
                const auto name = m_identityNames.find(mint);
                if (streamsOf(mint) == micOnly && name != m_identityNames.end() && name->second != *roster.selfName)
                    stale.insert(mint);
            }
            if (!stale.empty())
                clearAutomaticNames(stale);
        }
    }

    // The voted winners stay apart in base, because only they may correct a name later. Winners
    // added by the roster rules go into working and are marked relaxed.
    Winners working = base;
    std::set<qint64> relaxed;
    // Never replaces a winner that is already there, so the vote outranks the roster rules and an
    // earlier rule outranks a later one.
    const auto add = [&](const Winners& more) {
        for (const auto& [mint, winner] : more)
            if (!working.count(mint)) {
                working[mint] = winner;
                relaxed.insert(mint);
            }
    };
    add(soleParticipantWinners(roster, voices));
    add(selfNameWinners(roster, voices, spans));
    // Built after the first two rules, so the two-participant rule can reason from the names they
    // have just found.
    Names known = m_identityNames;
    for (const auto& [mint, winner] : working)
        known.emplace(mint, winner.name); // an identity name wins over a winner's
    add(twoParticipantWinners(roster, voices, known, spans));

    // Must run before the corrections are filtered, since it may set m_sharedMicSelfMint for the
    // first time.
    const Winners claims = applySharedMicrophoneRule(working, voices);
    Winners corrections = base;
    // Tests the remembered mint, not this pass's finding: once a shared microphone was found,
    // microphone mints get no corrections until reset, even if the rule finds nothing this time.
    if (m_sharedMicSelfMint) {
        corrections.erase(*m_sharedMicSelfMint);
        for (const Voice& voice : voices)
            if (voice.stream == QStringLiteral("mic"))
                corrections.erase(voice.mint);
    }
    const Names channels = channelByMint(groups);
    // Corrections go first, so that the new claims are judged against the corrected names and the
    // declined keys added with them.
    correctAutomaticNames(corrections, channels);
    applyAutomaticNames(claims, channels, relaxed);
}

// With one participant in the roster who is not marked as speaking, the microphone groups are
// taken to be that participant. An active indicator turns the rule off.
Winners MeetingSpeakerNaming::soleParticipantWinners(const Roster& roster, const QList<Voice>& voices) const
{
    if (roster.participants.size() != 1 || roster.participants.first().isActiveSpeaker)
        return {};
    return unboundedWinners(microphoneGroups(groupVoices(voices)), roster.participants.first().name);
}

// Gives the microphone groups the user's own name, provided the roster lists that name and it was
// not heard on the system channel for long enough to contradict this.
Winners MeetingSpeakerNaming::selfNameWinners(const Roster& roster, const QList<Voice>& voices,
                                              const QList<MeetingSpeakerSpan>& spans) const
{
    if (!roster.selfName)
        return {};
    bool inRoster = false;
    for (const MeetingParticipant& participant : roster.participants)
        inRoster = inRoster || participant.name == *roster.selfName;
    if (!inRoster || isHeardOnSystemChannel(*roster.selfName, voices, spans))
        return {};
    return unboundedWinners(microphoneGroups(groupVoices(voices)), *roster.selfName);
}

// When one side of a two-person call has exactly one known name, the unnamed mints of the other
// side get the remaining participant. Example: the roster is Ana and Ben, and the system mints are
// known only as Ben; the microphone groups without a name then stand for Ana.
Winners MeetingSpeakerNaming::twoParticipantWinners(const Roster& roster, const QList<Voice>& voices,
                                                    const Names& knownNames,
                                                    const QList<MeetingSpeakerSpan>& spans) const
{
    if (roster.participants.size() != 2)
        return {};
    const VoiceGroups groups = groupVoices(voices);
    const auto systemGroups = groupsOnlyOn(groups, QStringLiteral("sys"));
    const auto microphoneOnly = groupsOnlyOn(groups, QStringLiteral("mic"));
    const auto sideNames = [&](const std::map<qint64, QList<Voice>>& side) {
        QSet<QString> names;
        for (const auto& [mint, group] : side)
            if (const auto it = knownNames.find(mint); it != knownNames.end())
                names.insert(it->second);
        return names;
    };
    const QSet<QString> systemNames = sideNames(systemGroups);
    const QSet<QString> microphoneNames = sideNames(microphoneOnly);
    std::map<qint64, QList<Voice>> candidates;
    QSet<QString> bound;
    bool boundIsSystem = false;
    // The system side is tried first; the microphone side decides only when the system side has no
    // name or more than one.
    if (systemNames.size() == 1) {
        candidates = microphoneGroups(groups);
        bound = systemNames;
        boundIsSystem = true;
    } else if (microphoneNames.size() == 1) {
        candidates = systemGroups;
        bound = microphoneNames;
    } else {
        return {};
    }
    QStringList outside;
    int inside = 0;
    for (const MeetingParticipant& participant : roster.participants) {
        if (bound.contains(participant.name))
            ++inside;
        else
            outside << participant.name;
    }
    // Fails when the known name is not in the roster, and also when both participants share one
    // name, because then nobody is left outside.
    if (inside < 1 || outside.size() != 1)
        return {};
    // Needed only when the microphone is about to be named: a person whose spans match system
    // voices is not the one at the microphone.
    if (boundIsSystem && isHeardOnSystemChannel(outside.first(), voices, spans))
        return {};
    // Mints that already have a known name are passed over, so this rule only fills gaps.
    return unboundedWinners(candidates, outside.first(), [&](qint64 mint) { return !knownNames.count(mint); });
}

// Adds up how long the named person's spans overlap voices of system-only mints. A voice from
// second 10 to 14 and a span from 12 to 18 add 2 s; a total of exactly 4 s already counts as
// heard. Voices that overlap each other within one span are counted separately.
bool MeetingSpeakerNaming::isHeardOnSystemChannel(const QString& name, const QList<Voice>& voices,
                                                  const QList<MeetingSpeakerSpan>& spans) const
{
    double seconds = 0;
    for (const auto& [mint, group] : groupsOnlyOn(groupVoices(voices), QStringLiteral("sys")))
        for (const Voice& voice : group) {
            if (!(voice.start < voice.end))
                continue;
            for (const MeetingSpeakerSpan& span : spans) {
                if (span.name != name)
                    continue;
                const QDateTime from = std::max(voice.start, span.start);
                const QDateTime to = std::min(voice.end, span.end);
                if (from < to)
                    seconds += double(from.msecsTo(to)) / 1000.0;
            }
        }
    return seconds >= kHeardOnSystemSeconds;
}

// Once several people are found on one microphone, withdraws automatic names from the self mint
// and from each mint with a microphone voice, and removes those mints from the winners. Names the
// user typed stay. Returns the winners unchanged when no sharing is found.
Winners MeetingSpeakerNaming::applySharedMicrophoneRule(Winners winners, const QList<Voice>& voices)
{
    const auto shared = MeetingSpeakerVotes::sharedMicrophoneSelfMint(voices, m_sharedMicSelfMint);
    if (!shared)
        return winners;
    // The first self mint found is kept until reset and is handed back to the vote on later
    // passes.
    if (!m_sharedMicSelfMint)
        m_sharedMicSelfMint = shared->selfMint;
    // One microphone voice is enough to exclude a mint, even if it was also heard on the system
    // channel.
    std::set<qint64> excluded{shared->selfMint};
    for (const Voice& voice : voices)
        if (voice.stream == QStringLiteral("mic"))
            excluded.insert(voice.mint);
    std::set<qint64> affected;
    for (const qint64 mint : m_automaticallyNamed)
        if (excluded.count(mint))
            affected.insert(mint);
    if (!affected.empty()) {
        Names names = m_overrides;
        for (const qint64 mint : affected) {
            m_automaticallyNamed.erase(mint);
            m_identityNames.erase(mint);
            m_attributed.erase(mint);
            names.erase(mint);
        }
        // The names vanish from the map here, so speakerNamesDidChange records them as declined
        // for these mints.
        assignAutomatically(std::move(names));
    }
    for (const qint64 mint : excluded)
        winners.erase(mint);
    return winners;
}

// Takes automatic names off the given mints and forgets their identity names and attribution. The
// removed names become declined for those mints through assignAutomatically.
void MeetingSpeakerNaming::clearAutomaticNames(const std::set<qint64>& mints)
{
    for (const qint64 mint : mints) {
        m_identityNames.erase(mint);
        m_attributed.erase(mint);
    }
    Names names = m_overrides;
    bool any = false;
    // The erase succeeds only for mints named automatically, so a name the user typed stays in the
    // map even if its mint is passed in.
    for (const qint64 mint : mints)
        if (m_automaticallyNamed.erase(mint)) {
            names.erase(mint);
            any = true;
        }
    if (any)
        assignAutomatically(std::move(names));
    if (m_hooks.setAttributedMints)
        m_hooks.setAttributedMints(m_attributed);
    if (m_hooks.reconcile)
        m_hooks.reconcile();
}

// Claims new names for mints. The vote filters the winners against the current names, the declined
// keys and the channels, and is told which winners are relaxed. With no claim left, no hook is
// called.
void MeetingSpeakerNaming::applyAutomaticNames(const Winners& winners, const Names& channels,
                                               const std::set<qint64>& relaxed)
{
    const Names claims = MeetingSpeakerVotes::automaticClaims(winners, m_overrides, m_declined, channels, relaxed);
    if (claims.empty())
        return;
    for (const auto& [mint, name] : claims) {
        // emplace keeps an identity name that already exists. The sets are filled before the names
        // are assigned, so a namesChanged listener finds the mints already marked as automatic.
        m_identityNames.emplace(mint, name);
        m_automaticallyNamed.insert(mint);
    }
    Names names = m_overrides;
    for (const auto& [mint, name] : claims)
        names[mint] = name;
    assignAutomatically(std::move(names));
    markAttributedMints(keysOf(claims));
    if (m_hooks.reconcile)
        m_hooks.reconcile();
    logDiagnostic(QStringLiteral("Applied AX names to mints: ") + mintList(keysOf(claims)),
                  QStringLiteral("claim.ax-automatic"));
}

// Replaces an automatic name when the vote now favours another. The mint stays in
// m_automaticallyNamed, so it can be corrected again.
void MeetingSpeakerNaming::correctAutomaticNames(const Winners& winners, const Names& channels)
{
    const Names candidates =
        MeetingSpeakerVotes::correctionCandidates(winners, m_automaticallyNamed, m_overrides, m_declined);
    Names corrections;
    for (const auto& [mint, name] : candidates) {
        // The candidate is checked against names the user gave to other mints and against identity
        // names of other mints. Its own entries are left out, or its present name would stand in
        // the way.
        Names manual;
        for (const auto& [other, otherName] : m_overrides)
            if (other != mint && !m_automaticallyNamed.count(other))
                manual[other] = otherName;
        Names rosterNames;
        for (const auto& [other, otherName] : m_identityNames)
            if (other != mint)
                rosterNames[other] = otherName;
        const auto current = m_overrides.find(mint);
        if (current != m_overrides.end() &&
            MeetingSpeakerVotes::canClaim(name, mint, manual, rosterNames, m_declined, channels)) {
            // Declining the old name has to happen here: speakerNamesDidChange declines names that
            // disappear, not names that are replaced. If mint 3 goes from Ana to Ben, Ana is
            // declined for mint 3 and the names cannot flip back and forth.
            m_declined.insert(MeetingSpeakerVotes::declinedKey(mint, current->second));
            corrections[mint] = name;
        }
    }
    if (corrections.empty())
        return;
    // Identity names are written only after the loop, so each candidate was judged against the
    // names as they stood before this batch.
    Names names = m_overrides;
    for (const auto& [mint, name] : corrections) {
        m_identityNames[mint] = name;
        names[mint] = name;
    }
    assignAutomatically(std::move(names));
    if (m_hooks.reconcile)
        m_hooks.reconcile();
    logMessage("[MeetingSpeaker] corrected automatic names on mints " + mintList(keysOf(corrections)));
}

// Calls the hooks only when at least one mint is new. std::includes needs sorted ranges, which
// std::set provides.
void MeetingSpeakerNaming::markAttributedMints(const std::set<qint64>& mints)
{
    if (std::includes(m_attributed.begin(), m_attributed.end(), mints.begin(), mints.end()))
        return;
    m_attributed.insert(mints.begin(), mints.end());
    if (m_hooks.setAttributedMints)
        m_hooks.setAttributedMints(m_attributed);
    if (m_hooks.reconcile)
        m_hooks.reconcile();
}

// The flag tells speakerNamesDidChange that the rules made this change. Without it, mints that
// were just named would be struck from m_automaticallyNamed and treated as named by the user.
void MeetingSpeakerNaming::assignAutomatically(Names names)
{
    const Names previous = m_overrides;
    m_applyingAutomatic = true;
    m_overrides = std::move(names);
    speakerNamesDidChange(previous);
    m_applyingAutomatic = false;
}

// Common follow-up to a change of m_overrides. Callers must pass the map as it was before, since
// the declined names are found by comparing the two.
void MeetingSpeakerNaming::speakerNamesDidChange(const Names& previous)
{
    ++m_generation;
    if (m_hooks.namesChanged)
        m_hooks.namesChanged();
    // After a change by the user, a mint whose name was added, altered or removed stops being
    // automatic; mints with the same name before and after keep their mark.
    if (!m_applyingAutomatic) {
        for (auto it = m_automaticallyNamed.begin(); it != m_automaticallyNamed.end();) {
            const auto before = previous.find(*it);
            const auto after = m_overrides.find(*it);
            const bool same =
                (before == previous.end() && after == m_overrides.end()) ||
                (before != previous.end() && after != m_overrides.end() && before->second == after->second);
            it = same ? std::next(it) : m_automaticallyNamed.erase(it);
        }
    }
    // A name that is gone or now blank is declined for that mint. Changing Ana to Ben adds nothing
    // here, while removing Ana does.
    for (const auto& [mint, name] : previous) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            continue;
        const auto now = m_overrides.find(mint);
        if (now == m_overrides.end() || now->second.trimmed().isEmpty())
            m_declined.insert(MeetingSpeakerVotes::declinedKey(mint, trimmed));
    }
    // Sent last, and as the full map rather than the difference.
    if (m_hooks.setTrackerNames)
        m_hooks.setTrackerNames(m_overrides);
}

// Drops a message equal to the last one under the same key, so repeated passes do not fill the
// log. A different message in between lets the first one through again.
void MeetingSpeakerNaming::logDiagnostic(const QString& message, const QString& key)
{
    const auto found = m_lastDiagnostics.find(key);
    if (found != m_lastDiagnostics.end() && found->second == message)
        return;
    m_lastDiagnostics[key] = message;
    logDebug("[MeetingSpeaker][" + key + "] " + message);
}

// Translates rank labels to mints and keeps the times: with rank 2 standing for mint 17, a segment
// labelled 2 becomes one labelled 17. Labels that are not whole numbers and ranks without a mint
// are left out.
std::vector<LabeledSegment> MeetingSpeakerNaming::mintTimeline(const std::vector<LabeledSegment>& segments,
                                                               const std::map<qint64, qint64>& rankIdentities)
{
    std::vector<LabeledSegment> timeline;
    for (const LabeledSegment& segment : segments) {
        const QString& label = segment.speaker;
        qsizetype digitsFrom = (label.startsWith(QLatin1Char('+')) || label.startsWith(QLatin1Char('-'))) ? 1 : 0;
        if (label.size() <= digitsFrom)
            continue;
        // Checked by hand because toLongLong also accepts surrounding spaces, and isDigit also
        // accepts digits of other scripts.
        bool digitsOnly = true;
        for (qsizetype i = digitsFrom; i < label.size(); ++i)
            digitsOnly = digitsOnly && label.at(i).isDigit() && label.at(i).unicode() < 128;
        // Stays false for a number too large for 64 bits, so such a segment is skipped instead of
        // being read as rank 0.
        bool parsed = false;
        const qint64 rank = digitsOnly ? label.toLongLong(&parsed) : 0;
        if (!parsed)
            continue;
        const auto mint = rankIdentities.find(rank);
        if (mint == rankIdentities.end())
            continue;
        timeline.push_back({segment.start, segment.end, QString::number(mint->second)});
    }
    return timeline;
}

// Converts each range from seconds to UTC times rounded to the nearest millisecond, so 12.3456 s
// becomes 12346 ms. Mint and stream are copied to each piece; a voice for which the clock returns
// no range adds nothing.
QList<MeetingSpeakerNaming::Voice>
MeetingSpeakerNaming::wallClockVoices(const std::vector<MeetingSpeakerLabelling::TimelineVoice>& voices,
                                      const MeetingAudioClock& clock)
{
    QList<Voice> found;
    for (const auto& voice : voices)
        for (const MeetingAudioClock::WallClockRange& range : clock.wallClockRanges(voice.start, voice.end))
            found.append(
                {voice.mint, QDateTime::fromMSecsSinceEpoch(qint64(std::llround(range.start * 1000.0)), utcZone()),
                 QDateTime::fromMSecsSinceEpoch(qint64(std::llround(range.end * 1000.0)), utcZone()), voice.stream});
    return found;
}

} // namespace velm
