// The speaker timeline, the voice-to-name vote and the automatic naming
// rules, as tables of their edge cases.
#include "CaptureFixtures.h"

#include "meeting/speakers/MeetingSpeakerTimeline.h"
#include "meeting/speakers/MeetingSpeakerVotes.h"
#include "util/UtcZone.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace velm {
namespace {

using namespace MeetingSpeakerVotes;

// A fixed UTC instant instead of the current time, so expected spans compare equal on every run
// and in every time zone.
const QDateTime kVotesOrigin = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL, utcZone());

// Turns seconds on the tables' scale into an instant. The product is rounded and not cut off, so a
// value that lands just under a whole millisecond in binary does not lose one: 0.39 becomes 390
// ms.
QDateTime votesAt(double seconds)
{
    return kVotesOrigin.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

MeetingSpeakerSpan votesSpan(const char* name, double start, double end)
{
    return {QString::fromUtf8(name), votesAt(start), votesAt(end)};
}

// The stream is optional, and most vote cases leave it out. Only the shared microphone test
// depends on it.
Voice voice(qint64 mint, double start, double end, std::optional<QString> stream = std::nullopt)
{
    return {mint, votesAt(start), votesAt(end), std::move(stream)};
}

// Every listed name gets a true last flag, the one that marks a participant as speaking. One name
// is a clear speaker, two names are an ambiguous poll.
QList<MeetingParticipant> speaking(std::initializer_list<const char*> names)
{
    QList<MeetingParticipant> roster;
    for (const char* name : names)
        roster.append({QString::fromUtf8(name), false, true});
    return roster;
}

// Ana is still in the roster but her speaking flag is off. A poll with this roster therefore ends
// a span because of the flag, not because she left.
const QList<MeetingParticipant> kNobody{{QStringLiteral("Ana"), false, false}};

struct Observation {
    double at;
    QList<MeetingParticipant> roster;
    // Passed on as the last argument of record(). Cases leave it out unless they test an untrusted
    // poll.
    bool reliable = true;
};

// The two expected lists differ whenever a span is still running: spans holds the closed ones,
// includingOpen adds the running one once it is long enough to show.
struct TimelineCase {
    const char* name;
    std::vector<Observation> observations;
    QList<MeetingSpeakerSpan> spans;
    QList<MeetingSpeakerSpan> includingOpen;
};

TEST(MeetingSpeakerTimeline, SpansFromRosterPolls)
{
    // A span ends at the last poll that confirmed its speaker, not at the poll that noticed the
    // change. Polls at 0.0, 0.4 and a silent one at 0.8 give a span from 0.0 to 0.4. That length
    // is just kept, while 0.3 s and 0.39 s are not. A gap up to and including 1.5 s bridges two
    // polls of one speaker, so 1.0 to 2.5 goes on and 1.0 to 2.6 starts anew.
    const std::vector<TimelineCase> cases{
        {"a 0.3 s span is never reported",
         {{0.0, speaking({"Ana"})}, {0.3, speaking({"Ana"})}, {0.6, kNobody}},
         {},
         {}},
        {"a 0.4 s span is kept",
         {{0.0, speaking({"Ana"})}, {0.4, speaking({"Ana"})}, {0.8, kNobody}},
         {votesSpan("Ana", 0.0, 0.4)},
         {votesSpan("Ana", 0.0, 0.4)}},
        {"two flagged speakers end the open span",
         {{0.0, speaking({"Ana"})}, {1.0, speaking({"Ana"})}, {1.5, speaking({"Ana", "Ben"})}},
         {votesSpan("Ana", 0.0, 1.0)},
         {votesSpan("Ana", 0.0, 1.0)}},
        {"a gap of exactly 1.5 s goes on",
         {{0.0, speaking({"Ana"})}, {1.0, speaking({"Ana"})}, {2.5, speaking({"Ana"})}},
         {},
         {votesSpan("Ana", 0.0, 2.5)}},
        {"a longer gap starts a new span",
         {{0.0, speaking({"Ana"})}, {1.0, speaking({"Ana"})}, {2.6, speaking({"Ana"})}, {3.2, speaking({"Ana"})}},
         {votesSpan("Ana", 0.0, 1.0)},
         {votesSpan("Ana", 0.0, 1.0), votesSpan("Ana", 2.6, 3.2)}},
        {"a change of speaker",
         {{0.0, speaking({"Ana"})}, {1.0, speaking({"Ana"})}, {1.5, speaking({"Ben"})}, {2.0, speaking({"Ben"})}},
         {votesSpan("Ana", 0.0, 1.0)},
         {votesSpan("Ana", 0.0, 1.0), votesSpan("Ben", 1.5, 2.0)}},
        {"an untrusted poll within the gap changes nothing",
         {{0.0, speaking({"Ana"})}, {1.0, speaking({"Ana"})}, {1.5, speaking({"Ben"}), false}},
         {},
         {votesSpan("Ana", 0.0, 1.0)}},
        {"an untrusted poll after the gap ends the span",
         {{0.0, speaking({"Ana"})}, {1.0, speaking({"Ana"})}, {3.0, speaking({"Ana"}), false}},
         {votesSpan("Ana", 0.0, 1.0)},
         {votesSpan("Ana", 0.0, 1.0)}},
        {"an open span of 0.39 s is not yet shown", {{0.0, speaking({"Ana"})}, {0.39, speaking({"Ana"})}}, {}, {}},
    };
    for (const TimelineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own timeline, because record() builds on the polls before it.
        MeetingSpeakerTimeline timeline;
        for (const Observation& observation : c.observations)
            timeline.record(observation.roster, votesAt(observation.at), observation.reliable);
        EXPECT_EQ(timeline.spans(), c.spans);
        EXPECT_EQ(timeline.spansIncludingOpen(), c.includingOpen);
    }
}

TEST(MeetingSpeakerTimeline, KeepsTheNewest2000Spans)
{
    MeetingSpeakerTimeline timeline;
    // The loop makes 2001 spans, one more than is kept. The names alternate so that the half
    // second between two spans, which is under the allowed gap, cannot join them, and each lasts
    // 0.5 s so that none is dropped as too short.
    for (int i = 0; i <= 2000; ++i) {
        timeline.record(speaking({i % 2 ? "Ana" : "Ben"}), votesAt(i), true);
        timeline.record(speaking({i % 2 ? "Ana" : "Ben"}), votesAt(i + 0.5), true);
    }
    // Ben's last span is still open after the loop. Without this silent poll it would be missing
    // from spans().
    timeline.record(kNobody, votesAt(2001), true);
    ASSERT_EQ(timeline.spans().size(), 2000);
    // Ben's span at second 0 is the one pushed out, so the list now starts with Ana at second 1.
    EXPECT_EQ(timeline.spans().first(), votesSpan("Ana", 1, 1.5));
    EXPECT_EQ(timeline.spans().last(), votesSpan("Ben", 2000, 2000.5));
    // An empty trusted roster with nothing open only moves the last observation.
    MeetingSpeakerTimeline empty;
    empty.record(kNobody, votesAt(3), true);
    EXPECT_TRUE(empty.spans().isEmpty());
    EXPECT_EQ(empty.lastObservation(), votesAt(3));
}

// An entry in expected reads mint, then name, seconds and share. An empty map means that no voice
// got a name.
struct VoteCase {
    const char* name;
    QList<Voice> voices;
    QList<MeetingSpeakerSpan> spans;
    Winners expected;
};

TEST(MeetingSpeakerVotes, Winners)
{
    // The share is taken from the time that spans cover, not from the length of the voice. In the
    // case of two Ana spans, a voice of 10 s meets 4 + 4 = 8 s of Ana and nobody else, so the
    // share is 1 and not 0.8. Overlapping stretches are merged first: 0 to 10 and 5 to 12 count as
    // 12 s, not 17.
    const std::vector<VoteCase> cases{
        {"inside one span", {voice(4, 0, 10)}, {votesSpan("Ana", 0, 20)}, {{4, {"Ana", 10, 1}}}},
        {"share 0.7 loses", {voice(4, 0, 10)}, {votesSpan("Ana", 0, 7), votesSpan("Ben", 7, 10)}, {}},
        {"share 0.75 wins",
         {voice(4, 0, 10)},
         {votesSpan("Ana", 0, 7.5), votesSpan("Ben", 7.5, 10)},
         {{4, {"Ana", 7.5, 0.75}}}},
        {"under one second loses", {voice(4, 0, 0.9)}, {votesSpan("Ana", 0, 20)}, {}},
        {"overlapping stretches count once",
         {voice(4, 0, 10), voice(4, 5, 12)},
         {votesSpan("Ana", 0, 20)},
         {{4, {"Ana", 12, 1}}}},
        {"touching stretches merge", {voice(4, 0, 5), voice(4, 5, 8)}, {votesSpan("Ana", 0, 20)}, {{4, {"Ana", 8, 1}}}},
        {"a stretch without length is ignored", {voice(4, 3, 3)}, {votesSpan("Ana", 0, 20)}, {}},
        {"spans of one name add up",
         {voice(4, 0, 10)},
         {votesSpan("Ana", 0, 4), votesSpan("Ana", 6, 10)},
         {{4, {"Ana", 8, 1}}}},
        {"a tie never wins", {voice(4, 0, 10)}, {votesSpan("Ana", 0, 10), votesSpan("Ben", 0, 10)}, {}},
        {"a span ending before its start adds nothing", {voice(4, 0, 10)}, {votesSpan("Ana", 5, 2)}, {}},
        {"two voices may win one name",
         {voice(1, 0, 5), voice(2, 6, 9)},
         {votesSpan("Ana", 0, 10)},
         {{1, {"Ana", 5, 1}}, {2, {"Ana", 3, 1}}}},
    };
    for (const VoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(winners(c.voices, c.spans), c.expected);
    }
}

TEST(MeetingSpeakerVotes, SpeechSecondsAndSharedMicrophone)
{
    // The stretches of voice 1 merge into 0 to 15, where a plain sum would give 18. Voice 2 has no
    // length and gets no entry at all, not an entry of zero.
    EXPECT_EQ(speechSeconds({voice(1, 0, 10), voice(1, 2, 3), voice(1, 8, 15), voice(2, 4, 4)}),
              (std::map<qint64, double>{{1, 15.0}}));
    const QString mic = QStringLiteral("mic");
    // On the microphone, voice 7 speaks for 40 s, voice 5 for 35 s, voice 9 for 31 s and voice 3
    // for 29.9 s, which is too little to count. The voices on another stream or on none are long
    // but must not count either.
    const QList<Voice> three{voice(7, 100, 140, mic),
                             voice(5, 10, 45, mic),
                             voice(9, 50, 81, mic),
                             voice(3, 0, 29.9, mic),
                             voice(2, 0, 100, QStringLiteral("sys")),
                             voice(1, 0, 100)};
    // The result follows the time of first speech: 5 starts at 10, 9 at 50 and 7 at 100. The
    // earliest one is taken as self, although voice 7 speaks longest.
    EXPECT_EQ(sharedMicrophoneSelfMint(three, std::nullopt), (SharedMicrophone{5, {5, 9, 7}}));
    // Dropping the first entry removes voice 7 and leaves two voices that count, which is too few
    // unless the caller already names a self mint.
    EXPECT_EQ(sharedMicrophoneSelfMint(three.mid(1), std::nullopt), std::nullopt);
    EXPECT_EQ(sharedMicrophoneSelfMint(three.mid(1), qint64(7)), (SharedMicrophone{7, {5, 9}}));
}

// Cases fill these fields by position, so their order is part of the tables. The overrides are the
// names mints hold now, channels gives the stream of a mint, and relaxed lists the mints that may
// pass with fewer seconds.
struct ClaimCase {
    const char* name;
    Winners winners;
    Names overrides;
    QSet<QString> declined;
    Names channels;
    std::set<qint64> relaxed;
    Names expected;
};

TEST(MeetingSpeakerNamingRules, AutomaticClaims)
{
    // Both values slip past a simple minimum check: infinity exceeds every bar, and a comparison
    // with NaN is false, so a test for "too short" would not catch it.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Names are trimmed and compared without regard to case, so "ana " collides with a held "Ana".
    // Two mints may share a name only when both are known to be on one stream; otherwise the lower
    // mint gets it, as 2 does before 5. A declined key is the mint, a bar and the name: "3|Ana"
    // stops mint 3 and leaves mint 4 free to claim Ana.
    const std::vector<ClaimCase> cases{
        {"share below 0.8", {{1, {"Ana", 5, 0.79}}}, {}, {}, {}, {}, {}},
        {"share above 1", {{1, {"Ana", 5, 1.01}}}, {}, {}, {}, {}, {}},
        {"infinite seconds", {{1, {"Ana", inf, 1}}}, {}, {}, {}, {}, {}},
        {"undefined seconds", {{1, {"Ana", nan, 1}}}, {}, {}, {}, {}, {}},
        {"1.2 s needs the lower bar", {{1, {"Ana", 1.2, 1}}}, {}, {}, {}, {}, {}},
        {"1.2 s with the lower bar", {{1, {" Ana\n", 1.2, 1}}}, {}, {}, {}, {1}, {{1, "Ana"}}},
        {"a blank current name counts as unnamed", {{1, {"Ana", 2, 1}}}, {{1, "  "}}, {}, {}, {}, {{1, "Ana"}}},
        {"a named mint is never claimed", {{1, {"Ana", 9, 1}}}, {{1, "Zed"}}, {}, {}, {}, {}},
        {"different streams: the lower mint only",
         {{2, {"Ana", 2, 1}}, {5, {"Ana", 2, 1}}},
         {},
         {},
         {{2, "mic"}, {5, "sys"}},
         {},
         {{2, "Ana"}}},
        {"the same stream may share a name",
         {{2, {"Ana", 2, 1}}, {5, {"Ana", 2, 1}}},
         {},
         {},
         {{2, "sys"}, {5, "sys"}},
         {},
         {{2, "Ana"}, {5, "Ana"}}},
        {"a name already held by a mint of no known stream",
         {{1, {"ana ", 2, 1}}},
         {{3, "Ana"}},
         {},
         {{1, "sys"}},
         {},
         {}},
        {"a declined pair blocks that mint only",
         {{3, {"Ana", 2, 1}}, {4, {"Ana", 2, 1}}},
         {},
         {QStringLiteral("3|Ana")},
         {{3, "sys"}, {4, "sys"}},
         {},
         {{4, "Ana"}}},
    };
    for (const ClaimCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(automaticClaims(c.winners, c.overrides, c.declined, c.channels, c.relaxed), c.expected);
    }
}

TEST(MeetingSpeakerNamingRules, CorrectionCandidates)
{
    // Only names that were given automatically may be corrected. Mint 4 has a strong vote for Zed
    // but is not in this set, so it stays Dan.
    const std::set<qint64> automatic{1, 2, 3};
    const Names current{{1, "Ana"}, {2, "Ben"}, {3, "Cleo"}, {4, "Dan"}};
    // Mint 1 fails with 3.9 s, while mint 3 passes with exactly 4 s and a share of 0.8. The vote
    // of mint 2 is its present name apart from case and spaces, so there is nothing to correct.
    const Winners votes{
        {1, {"Zed", 3.9, 1}}, {2, {" ben ", 9, 1}}, {3, {"Omar\n", 4, 0.8}}, {4, {"Zed", 9, 1}}, {5, {"Eve", 9, 1}}};
    EXPECT_EQ(correctionCandidates(votes, automatic, current, {}), (Names{{3, "Omar"}}));
    // The declined key holds the name as the vote spells it, newline included, although the
    // candidate itself comes out trimmed.
    EXPECT_EQ(correctionCandidates(votes, automatic, current, {QStringLiteral("3|Omar\n")}), Names{});
}

} // namespace
} // namespace velm
