// Speaker names from the call roster on scripted diarizer voices and
// scripted roster spans: the Teams rules, the sole participant, the user on
// the microphone, a two-person call, a shared microphone, and the user's
// renames that automatic naming never overrides.
#include "CaptureFixtures.h"

#include "meeting/speakers/MeetingSpeakerNaming.h"
#include "support/LogCapture.h"
#include "util/UtcZone.h"

#include <cmath>

#include <gtest/gtest.h>

namespace velm {
namespace {

using Voice = MeetingSpeakerVotes::Voice;
using Names = MeetingSpeakerVotes::Names;
using Roster = MeetingSpeakerNaming::Roster;

// Checks how roster names get onto diarizer voices, with voices and roster spans written as
// seconds after this fixed origin. pass() hands both lists to the naming object, which reads the
// current roster through a hook and reports its results through other hooks into the fixture's
// fields. State carries over from one pass to the next, so several tests build a history of names,
// renames and declined names, and reset() starts afresh.
const QDateTime kOrigin = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL, utcZone());

QDateTime at(double seconds)
{
    // Rounds instead of cutting off, because a product such as 1.001 * 1000 falls just below the
    // whole number and would lose a millisecond. The cases sit close to their limits, 1.4 s
    // against 1.5 s.
    return kOrigin.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

// The mint is the voice's number and the key of the names map; several intervals may share one
// mint. The channel text decides which rules apply to the voice.
Voice mic(qint64 mint, double start, double end)
{
    return {mint, at(start), at(end), QStringLiteral("mic")};
}

Voice sys(qint64 mint, double start, double end)
{
    return {mint, at(start), at(end), QStringLiteral("sys")};
}

MeetingSpeakerSpan span(const char* name, double start, double end)
{
    return {QString::fromUtf8(name), at(start), at(end)};
}

// Participants made here are neither muted nor speaking; a case that needs a speaking one builds
// its Roster by hand. An application is set by default because nothing is named without one.
Roster roster(std::initializer_list<const char*> names, std::optional<QString> app = QStringLiteral("meet"),
              std::optional<QString> self = std::nullopt)
{
    Roster value;
    for (const char* name : names)
        value.participants.append({QString::fromUtf8(name), false, false});
    value.appName = std::move(app);
    value.selfName = std::move(self);
    return value;
}

class MeetingSpeakerNamingTest : public ::testing::Test {
protected:
    MeetingSpeakerNaming::Hooks hooks()
    {
        MeetingSpeakerNaming::Hooks hooks;
        // Returns the roster as it is at the time of the call, so assigning current takes effect
        // without telling the naming object.
        hooks.roster = [this] { return current; };
        hooks.namesChanged = [this] { ++namesChanged; };
        hooks.attributionChanged = [this] { ++attributionChanged; };
        hooks.setRosterSize = [this](std::optional<qint64> size) { rosterSize = size; };
        hooks.setAttributedMints = [this](std::set<qint64> mints) { trackerAttributed = std::move(mints); };
        hooks.setTrackerNames = [this](Names names) { trackerNames = std::move(names); };
        hooks.reconcile = [this] { ++reconciles; };
        return hooks;
    }

    void SetUp() override
    {
        naming.reset();
        // Spans and voices that arrive while inactive name nobody, so every test starts active.
        naming.setActive(true);
    }

    // Each call gives the complete evidence: a later list replaces the earlier one instead of
    // adding to it. Earlier intervals have to be repeated if they should still count towards a
    // voice's total.
    void pass(QList<Voice> voices, QList<MeetingSpeakerSpan> spans)
    {
        naming.receiveSpans(spans);
        naming.receiveVoiceEvidence(std::move(voices), kOrigin);
    }

    Roster current;
    int namesChanged = 0;
    int attributionChanged = 0;
    int reconciles = 0;
    // Starts at a value no test expects, so that an empty size shows the hook was really called.
    std::optional<qint64> rosterSize = 99;
    std::set<qint64> trackerAttributed;
    Names trackerNames;
    // Declared last: the hooks write to the fields above, which must exist before the naming
    // object is built and until it is destroyed.
    MeetingSpeakerNaming naming{hooks()};
};

TEST_F(MeetingSpeakerNamingTest, NothingIsNamedWithoutACallApplication)
{
    current = Roster{};
    pass({sys(1, 0, 20), mic(2, 0, 20)}, {});
    EXPECT_TRUE(naming.overrides().empty());
    EXPECT_EQ(rosterSize, std::nullopt);
    // No diarizer: no voices, nothing to name, whatever the roster says.
    naming.reset();
    current = roster({"Ana"});
    pass({}, {span("Ana", 0, 10)});
    EXPECT_TRUE(naming.overrides().empty());
    // The roster size is passed on even when there is no voice to name.
    EXPECT_EQ(rosterSize, 1);
}

// One row of the table: a roster, the evidence for a single pass, and the full names map expected
// afterwards. An empty map means that nobody may be named.
struct RuleCase {
    const char* name;
    Roster roster;
    QList<Voice> voices;
    QList<MeetingSpeakerSpan> spans;
    Names expected;
};

TEST_F(MeetingSpeakerNamingTest, RosterRules)
{
    // Several rows differ in one detail to pin a limit. The Teams voice runs from 8.5 to 10.5 and
    // its span from 10 to 12: moved 1.5 s earlier, the span covers all 2 s of the voice, while
    // unmoved it covers only 0.5 s, below the 1.5 s needed. In the last row Ana's span covers 5 s
    // of both voices, and the lower mint, 2, gets the name.
    const std::vector<RuleCase> cases{
        {"a base winner needs 1.5 s", roster({"Ana", "Ben", "Cleo"}), {sys(1, 0, 1.4)}, {span("Ana", 0, 5)}, {}},
        {"a base winner of 1.5 s and full share",
         roster({"Ana", "Ben", "Cleo"}),
         {sys(1, 0, 1.5)},
         {span("Ana", 0, 5)},
         {{1, "Ana"}}},
        {"teams spans come 1.5 s late",
         roster({"Ana", "Ben", "Cleo"}, QStringLiteral("teams")),
         {sys(1, 8.5, 10.5)},
         {span("Ana", 10, 12)},
         {{1, "Ana"}}},
        {"without the teams shift the same voice has too little",
         roster({"Ana", "Ben", "Cleo"}),
         {sys(1, 8.5, 10.5)},
         {span("Ana", 10, 12)},
         {}},
        {"teams: the microphone is only ever the user",
         roster({"Ana", "Ben", "Cleo"}, QStringLiteral("teams"), "Ben"),
         {mic(1, 0, 5), sys(2, 10, 15)},
         {span("Ana", 0, 5), span("Ben", 10, 15)},
         {{1, "Ben"}}},
        {"the sole participant names the microphone at 1 s", roster({"Ana"}), {mic(3, 0, 1.2)}, {}, {{3, "Ana"}}},
        {"a speaking sole participant is voted by spans only",
         {{{"Ana", false, true}}, QStringLiteral("meet"), {}},
         {mic(3, 0, 1.2)},
         {},
         {}},
        {"the user's own name names the microphone voices",
         roster({"Ana", "Ben"}, QStringLiteral("zoom"), "Ben"),
         {mic(3, 0, 3), mic(4, 10, 15)},
         {},
         {{3, "Ben"}, {4, "Ben"}}},
        {"two long microphone voices: only the first heard takes part",
         roster({"Ana", "Ben"}, QStringLiteral("zoom"), "Ben"),
         {mic(4, 1, 8), mic(3, 10, 19)},
         {},
         {{4, "Ben"}}},
        {"the user's name heard on the system side is no microphone name (the two-person rule names it)",
         roster({"Ana", "Ben"}, QStringLiteral("zoom"), "Ben"),
         {mic(3, 0, 3), sys(5, 10, 14)},
         {span("Ben", 10, 14)},
         {{3, "Ana"}, {5, "Ben"}}},
        {"the user's name heard on the system side, three people",
         roster({"Ana", "Ben", "Cleo"}, QStringLiteral("zoom"), "Ben"),
         {mic(3, 0, 3), sys(5, 10, 14)},
         {span("Ben", 10, 14)},
         {{5, "Ben"}}},
        {"two-person call: the system voice is Ana, so the microphone is Ben",
         roster({"Ana", "Ben"}),
         {sys(1, 0, 5), mic(2, 6, 8)},
         {span("Ana", 0, 5)},
         {{1, "Ana"}, {2, "Ben"}}},
        {"two-person call: the other name heard on the system side names nobody",
         roster({"Ana", "Ben"}),
         {sys(1, 0, 5), sys(7, 10, 15), mic(2, 20, 22)},
         {span("Ana", 0, 5), span("Ben", 10, 14.5)},
         {{1, "Ana"}, {7, "Ben"}}},
        {"one name on two voices of different channels: the lower mint",
         roster({"Ana", "Ben", "Cleo"}),
         {mic(2, 0, 5), sys(5, 10, 15)},
         {span("Ana", 0, 15)},
         {{2, "Ana"}}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, names and declined names of one row would affect the next.
        naming.reset();
        current = c.roster;
        pass(c.voices, c.spans);
        EXPECT_EQ(naming.overrides(), c.expected);
        // Only the hook writes trackerNames, so a row that expects no names after one that had
        // some also shows that the tracker was told to clear them.
        EXPECT_EQ(trackerNames, c.expected);
    }
}

TEST_F(MeetingSpeakerNamingTest, TeamsClearsAMicrophoneNameThatIsNotTheUser)
{
    current = roster({"Ana"}, QStringLiteral("zoom"));
    // No span is needed: Ana is the sole participant, and 5 s is well above what that rule asks
    // for.
    pass({mic(1, 0, 5)}, {});
    ASSERT_EQ(naming.overrides(), (Names{{1, "Ana"}}));
    EXPECT_EQ(trackerAttributed, std::set<qint64>{1});
    // There is no reset here, so the pass meets the name Ana already on the microphone voice and
    // has to take it away before Ben can have it.
    current = roster({"Ana", "Ben"}, QStringLiteral("teams"), "Ben");
    pass({mic(1, 0, 5)}, {});
    EXPECT_EQ(naming.overrides(), (Names{{1, "Ben"}}));
    // Declined names are kept as mint and name joined by a bar, so Ana is barred for voice 1 only.
    EXPECT_TRUE(naming.declinedAutoNames().contains(QStringLiteral("1|Ana")));
}

TEST_F(MeetingSpeakerNamingTest, SharedMicrophoneNamesNobodyOnIt)
{
    current = roster({"Ana"});
    pass({mic(1, 0, 5)}, {});
    ASSERT_EQ(naming.overrides(), (Names{{1, "Ana"}}));
    // Two voices of 30 s are not enough; three are.
    pass({mic(1, 0, 31), mic(2, 40, 71)}, {});
    EXPECT_EQ(naming.sharedMicSelfMint(), std::nullopt);
    // The third voice of 31 s makes the microphone shared. Voice 1 loses Ana, while the system
    // voice is still named in the same pass, from a span whose name is not even in the roster.
    pass({mic(1, 0, 31), mic(2, 40, 71), mic(3, 80, 111), sys(9, 120, 125)}, {span("Cleo", 120, 125)});
    EXPECT_EQ(naming.sharedMicSelfMint(), 1);
    EXPECT_EQ(naming.overrides(), (Names{{9, "Cleo"}}));
    EXPECT_TRUE(naming.declinedAutoNames().contains(QStringLiteral("1|Ana")));
    // It stays for the meeting, and the microphone voices stay unnamed.
    current = roster({"Ana", "Ben"}, QStringLiteral("zoom"), "Ana");
    // Short microphone voices and a known user name would normally lead to names, but the shared
    // state outlasts the evidence that caused it. Cleo also stays, although voice 9 is missing
    // from this list.
    pass({mic(1, 0, 2), mic(4, 200, 202)}, {});
    EXPECT_EQ(naming.sharedMicSelfMint(), 1);
    EXPECT_EQ(naming.overrides(), (Names{{9, "Cleo"}}));
}

TEST_F(MeetingSpeakerNamingTest, TheUsersNamesWin)
{
    current = roster({"Ana", "Ben", "Cleo"});
    pass({sys(1, 0, 5)}, {span("Ana", 0, 5)});
    ASSERT_EQ(naming.overrides(), (Names{{1, "Ana"}}));
    // A rename makes the voice the user's: no later vote corrects it.
    naming.renameSpeaker(1, QStringLiteral(" Ana Lima "));
    // Ben covers 20 of the voice's 25 s, which would be a strong case for correcting an automatic
    // name.
    pass({sys(1, 0, 5), sys(1, 10, 30)}, {span("Ana", 0, 5), span("Ben", 10, 30)});
    EXPECT_EQ(naming.overrides(), (Names{{1, "Ana Lima"}}));
    EXPECT_TRUE(naming.automaticallyNamedMints().empty());
    // A removed name never comes back for that voice; another roster name can.
    naming.renameSpeaker(1, QString());
    EXPECT_TRUE(naming.declinedAutoNames().contains(QStringLiteral("1|Ana Lima")));
    pass({sys(1, 0, 5), sys(1, 10, 30), sys(1, 40, 42)}, {span("Ana Lima", 40, 42)});
    EXPECT_EQ(naming.overrides(), Names{});
    // Cleo's span is long, but only the overlap with the voice counts: 2 s of 5 + 20 + 2 + 2 = 29
    // s. The next pass leaves just the interval from 50 to 90, which she covers fully.
    pass({sys(1, 0, 5), sys(1, 10, 30), sys(1, 40, 42), sys(1, 50, 52)},
         {span("Ana Lima", 40, 42), span("Cleo", 50, 90)});
    EXPECT_EQ(naming.overrides(), Names{}); // the share of Cleo is too small yet
    pass({sys(1, 50, 90)}, {span("Cleo", 50, 90)});
    EXPECT_EQ(naming.overrides(), (Names{{1, "Cleo"}}));
    // A name the user gives blocks it for other voices of the channel.
    naming.renameSpeaker(2, QStringLiteral("Ben"));
    // Ben covers all 10 s of voice 3, yet the voice stays unnamed because the name is taken.
    pass({sys(1, 50, 90), sys(3, 100, 110)}, {span("Cleo", 50, 90), span("Ben", 100, 110)});
    EXPECT_EQ(naming.overrides(), (Names{{1, "Cleo"}, {2, "Ben"}}));
}

TEST_F(MeetingSpeakerNamingTest, CorrectionsNeedAStrongVote)
{
    current = roster({"Ana", "Ben", "Cleo"});
    pass({sys(1, 0, 2)}, {span("Ana", 0, 2)});
    ASSERT_EQ(naming.overrides(), (Names{{1, "Ana"}}));
    // Ben overlaps 3.9 s of 2 + 17.9 = 19.9 s. In the next pass he covers all 20 s, and the name
    // changes.
    pass({sys(1, 0, 2), sys(1, 10, 27.9)}, {span("Ana", 0, 2), span("Ben", 10, 13.9)});
    EXPECT_EQ(naming.overrides(), (Names{{1, "Ana"}})); // 3.9 s of Ben is no correction
    pass({sys(1, 10, 30)}, {span("Ana", 0, 2), span("Ben", 10, 30)});
    EXPECT_EQ(naming.overrides(), (Names{{1, "Ben"}}));
    EXPECT_TRUE(naming.declinedAutoNames().contains(QStringLiteral("1|Ana")));
    // A corrected name still counts as automatic, unlike one the user has given.
    EXPECT_EQ(naming.automaticallyNamedMints(), std::set<qint64>{1});
}

TEST_F(MeetingSpeakerNamingTest, SpansOutsideAMeetingAndRepeatedListsChangeNothing)
{
    current = roster({"Ana", "Ben", "Cleo"});
    naming.setActive(false);
    naming.receiveSpans({span("Ana", 0, 5)});
    naming.receiveVoiceEvidence({sys(1, 0, 5)}, kOrigin);
    EXPECT_TRUE(naming.overrides().empty());
    naming.setActive(true);
    // Taken after activation, so that only the two span lists below are counted. The second equals
    // the first and must not report a change.
    const int before = attributionChanged;
    naming.receiveSpans({span("Ana", 0, 5)});
    naming.receiveSpans({span("Ana", 0, 5)});
    EXPECT_EQ(attributionChanged, before + 1);
    // The voices are not sent again: those received while inactive were kept and are used once the
    // spans arrive.
    EXPECT_EQ(naming.overrides(), (Names{{1, "Ana"}}));
}

TEST_F(MeetingSpeakerNamingTest, ClaimsAreLoggedOnceAsDiagnostics)
{
    test::LogCapture log;
    current = roster({"Ana", "Ben", "Cleo"});
    pass({sys(2, 0, 5), sys(5, 10, 15)}, {span("Ana", 0, 5), span("Ben", 10, 15)});
    EXPECT_EQ(log->count(QStringLiteral("[MeetingSpeaker][claim.ax-automatic] Applied AX names to mints: [2, 5]")), 1);
    // reset() forgets the names but not which claims were logged, so the same claim in the next
    // pass adds no second line.
    naming.reset();
    pass({sys(2, 0, 5), sys(5, 10, 15)}, {span("Ana", 0, 5), span("Ben", 10, 15)});
    EXPECT_EQ(log->count(QStringLiteral("Applied AX names to mints: [2, 5]")), 1);
}

TEST(MeetingSpeakerNaming, MintTimeline)
{
    // Only labels that parse as a number with a mint in the map survive. "0" becomes 12 and "+1"
    // parses as 1 and becomes 40; plain text, the unmapped 7, the empty label and a number too
    // large for 64 bits are dropped.
    const std::vector<LabeledSegment> segments{{0, 1, QStringLiteral("0")},
                                               {1, 2, QStringLiteral("Identifying speakers")},
                                               {2, 3, QStringLiteral("+1")},
                                               {3, 4, QStringLiteral("7")},
                                               {4, 5, QString()},
                                               {5, 6, QStringLiteral("99999999999999999999")}};
    const auto timeline = MeetingSpeakerNaming::mintTimeline(segments, {{0, 12}, {1, 40}});
    ASSERT_EQ(timeline.size(), 2u);
    EXPECT_EQ(timeline[0].speaker, QStringLiteral("12"));
    EXPECT_EQ(timeline[1].speaker, QStringLiteral("40"));
    // The second entry keeps its own start of 2, so the dropped segment before it is not merged
    // into it.
    EXPECT_EQ(timeline[1].start, 2.0f);
}

} // namespace
} // namespace velm
