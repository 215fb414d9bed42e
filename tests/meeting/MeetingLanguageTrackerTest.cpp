// The meeting language tracker: evidence weights, hints, ruled-out
// languages, speaker lookup, revisions and merged spans.
#include "meeting/MeetingLanguageTracker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velm {
namespace {

// Stores natural logs, as LanguageEvidence carries them, and takes the chosen language's
// probability back out of the map. A chosen code missing from the list falls back to -100, whose
// exponential is practically zero: evidence("unklang", {{"de", 0.99f}}) describes a chunk with no
// confidence in its own choice.
LanguageEvidence evidence(const QString& chosen, std::initializer_list<std::pair<QString, float>> probabilities)
{
    LanguageEvidence e;
    e.chosen = chosen;
    for (const auto& [code, p] : probabilities)
        e.logProbs.insert(code, std::log(p));
    e.chosenProbability = std::exp(e.logProbs.value(chosen, -100.0f));
    return e;
}

// Chunks are keyed by their start in samples at 16 kHz, so id(10) is 160000. Tests reach the same
// chunk again by passing the same start second.
qint64 id(float seconds)
{
    return qint64(double(seconds) * 16000.0);
}

TEST(MeetingLanguageTrackerTest, DefaultCandidatesAreTheFoldedConformerCodes)
{
    EXPECT_EQ(MeetingLanguageTracker::defaultCandidates(),
              (QStringList{"ar", "de", "el", "en", "es", "fr", "it", "ja", "ko", "nl", "pl", "pt", "vi", "zh"}));
}

TEST(MeetingLanguageTrackerTest, EvidenceWeightsRiseFromOneToThreeSeconds)
{
    struct Case {
        float duration;
        float seconds;
    };
    // A fresh tracker per case keeps the sums apart. A 2 s chunk counts at half weight and gives 1
    // s of evidence, while 1 s or less gives none and 3 s or more counts in full.
    for (const Case c : {Case{0.8f, 0}, Case{1.0f, 0}, Case{2.0f, 1.0f}, Case{3.0f, 3.0f}, Case{5.0f, 5.0f}}) {
        MeetingLanguageTracker tracker;
        tracker.record(0, 0, c.duration, evidence("en", {{"en", 0.9f}}));
        EXPECT_FLOAT_EQ(tracker.meetingDistribution().seconds, c.seconds) << c.duration;
    }
}

TEST(MeetingLanguageTrackerTest, HintFallsBackFromSpeakerToMeetingToNothing)
{
    MeetingLanguageTracker tracker;
    // Speaker A: 5 evidence seconds; the meeting: 8.
    tracker.record(id(0), 0, 5, evidence("en", {{"en", 0.8f}, {"de", 0.01f}}));
    tracker.record(id(10), 10, 13, evidence("en", {{"en", 0.8f}, {"de", 0.01f}}));
    const std::vector<LabeledSegment> timeline{{0, 5, "A"}, {10, 13, "B"}};
    // Speaker B's last turn ended at 13, too long before 20 to name a speaker, so the hint comes
    // from the meeting's 8 evidence seconds. A 1.5 s chunk gets the log probabilities in full.
    const auto hint = tracker.languageHint(timeline, 20, 21.5f); // 1.5 s chunk, no speaker there
    EXPECT_NEAR(hint.logPrior["en"], std::log(0.8f), 1e-5);
    EXPECT_NEAR(hint.logPrior["de"], std::log(0.05f), 1e-5) << "0.01 counts as 0.05";
    // The same evidence weighs half as much for a 4 s chunk, which has more audio of its own to
    // judge by.
    const auto longer = tracker.languageHint(timeline, 20, 24);
    EXPECT_NEAR(longer.logPrior["en"], 0.5f * std::log(0.8f), 1e-5);

    MeetingLanguageTracker thin;
    thin.record(id(0), 0, 5, evidence("en", {{"en", 0.8f}}));
    // Five evidence seconds in the whole meeting are too few for a hint, so the prior stays at
    // zero for the candidates.
    const auto none = thin.languageHint(timeline, 20, 22);
    for (const QString& code : thin.candidates())
        EXPECT_EQ(none.logPrior[code], 0.0f) << code.toStdString();
}

TEST(MeetingLanguageTrackerTest, RulesOutUnlikelyLanguagesAfterThirtySeconds)
{
    MeetingLanguageTracker tracker;
    // Six chunks of 5 s add up to exactly 30 evidence seconds. German at 0.06 stays possible and
    // French at 0.03 does not; Japanese goes too, although no chunk ever mentioned it.
    for (int i = 0; i < 6; ++i)
        tracker.record(id(float(i * 5)), float(i * 5), float(i * 5 + 5),
                       evidence("en", {{"en", 0.9f}, {"de", 0.06f}, {"fr", 0.03f}}));
    const QSet<QString> ruled = tracker.ruledOutLanguages();
    EXPECT_FALSE(ruled.contains("en"));
    EXPECT_FALSE(ruled.contains("de"));
    EXPECT_TRUE(ruled.contains("fr"));
    EXPECT_TRUE(ruled.contains("ja"));
    const auto hint = tracker.languageHint({}, 40, 45);
    // The steps combine in this order: 0.03 is raised to the 0.05 floor, its log is halved for a 5
    // s chunk, and 3 is taken off for being ruled out, about -4.5 in all.
    EXPECT_NEAR(hint.logPrior["fr"], 0.5f * std::log(0.05f) - 3.0f, 1e-4);
}

TEST(MeetingLanguageTrackerTest, SpeakerAtTakesTheLargestOverlapOrARecentTurn)
{
    const std::vector<LabeledSegment> timeline{{0, 4, "A"}, {3, 10, "B"}};
    EXPECT_EQ(MeetingLanguageTracker::speakerAt(timeline, 2, 5), "A"); // 2 vs 2: the earlier wins
    EXPECT_EQ(MeetingLanguageTracker::speakerAt(timeline, 4, 9), "B");
    // With no overlap, B's turn ending at 10 still counts 1.2 s later but not 1.6 s later.
    EXPECT_EQ(MeetingLanguageTracker::speakerAt(timeline, 11.2f, 12), "B");
    EXPECT_EQ(MeetingLanguageTracker::speakerAt(timeline, 11.6f, 12), std::nullopt);
}

class RevisionFixture : public ::testing::Test {
protected:
    /// Speaker A speaks English, B German, each in three 3 s chunks (9
    /// evidence seconds each).
    void SetUp() override
    {
        // The turns alternate in steps of 6 s: A speaks 0 to 3, B 3 to 6, A 6 to 9, up to 18. The
        // tests add their own chunk at 40, clear of these turns.
        for (int i = 0; i < 3; ++i) {
            const float a = float(i * 6);
            tracker.record(id(a), a, a + 3, evidence("en", {{"en", 0.9f}, {"de", 0.1f}}));
            tracker.record(id(a + 3), a + 3, a + 6, evidence("de", {{"de", 0.9f}, {"en", 0.1f}}));
            timeline.push_back({a, a + 3, "A"});
            timeline.push_back({a + 3, a + 6, "B"});
        }
    }
    MeetingLanguageTracker tracker;
    std::vector<LabeledSegment> timeline;
};

TEST_F(RevisionFixture, ForcesAnUnsureChunkToItsSpeakersLanguage)
{
    timeline.push_back({40, 45, "A"});
    tracker.record(id(40), 40, 45, evidence("de", {{"de", 0.95f}, {"en", 0.05f}}));
    EXPECT_TRUE(tracker.revisions(timeline, {}, 100, 30).empty()) << "95 % sure of its own choice";
    // The id is the same as before, so this evidence must replace the earlier one: 0.6 decides
    // now, and A's English wins over the chunk's German.
    tracker.record(id(40), 40, 45, evidence("de", {{"de", 0.6f}, {"en", 0.4f}}));
    EXPECT_EQ(tracker.revisions(timeline, {}, 100, 30),
              (std::vector<MeetingLanguageTracker::Revision>{MeetingLanguageTracker::Revision::force(id(40), "en")}));
    tracker.record(id(40), 40, 42.5f, evidence("de", {{"de", 0.99f}}));
    EXPECT_EQ(tracker.revisions(timeline, {}, 100, 30).size(), 1u) << "a short chunk is forced whatever its confidence";
    tracker.record(id(40), 40, 45, evidence("unklang", {{"de", 0.99f}}));
    EXPECT_TRUE(tracker.chunks().at(id(40)).spans.empty()) << "an unknown language gives no span";
    EXPECT_EQ(tracker.revisions(timeline, {}, 100, 30).size(), 1u);
    tracker.markRevised(id(40), {{40, 45, "en"}});
    EXPECT_TRUE(tracker.revisions(timeline, {}, 100, 30).empty()) << "a revised chunk is never looked at again";
}

TEST_F(RevisionFixture, SplitsAChunkAtAChangeOfSpeakers)
{
    timeline.push_back({40, 41.6f, "A"});
    timeline.push_back({42, 45, "B"});
    // B overlaps this chunk for 3 s and A for 1.6 s, so without a split the whole chunk would
    // count as B's.
    tracker.record(id(40), 40, 45, evidence("en", {{"en", 0.7f}, {"de", 0.3f}}));
    MeetingLanguageTracker::ChunkWords words;
    words[id(40)] = {
        {"hello", 40.0f, 40.6f}, {"there", 40.6f, 1.4f + 40.0f}, {"guten", 42.0f, 42.8f}, {"tag", 42.8f, 44.1f}};
    const auto revisions = tracker.revisions(timeline, words, 100, 30);
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0].kind, MeetingLanguageTracker::Revision::Kind::split);
    ASSERT_EQ(revisions[0].pieces.size(), 2u);
    // The cut lies midway between the two runs of words: "there" ends at 41.4 and "guten" starts
    // at 42.0, giving 41.7.
    EXPECT_FLOAT_EQ(revisions[0].pieces[0].end, 41.7f);
    EXPECT_EQ(revisions[0].pieces[0].language, "en");
    EXPECT_EQ(revisions[0].pieces[1].language, "de");

    words[id(40)][1].end = 40.9f; // the first run lasts 0.9 s: no split, the force check runs
    const auto forced = tracker.revisions(timeline, words, 100, 30);
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0], MeetingLanguageTracker::Revision::force(id(40), "de"));
}

TEST(MeetingLanguageSpansTest, MergesOnlyCloseSpansOfOneLanguage)
{
    // The spans arrive out of order and are sorted before merging. A gap of 0.8 s is closed, one
    // of 1.5 s is kept, and a change of language separates even spans that touch.
    EXPECT_EQ(mergedLanguageSpans({{10.8f, 20, "en"}, {0, 10, "en"}}), (std::vector<LanguageSpan>{{0, 20, "en"}}));
    EXPECT_EQ(mergedLanguageSpans({{0, 10, "en"}, {11.5f, 20, "en"}}).size(), 2u);
    EXPECT_EQ(mergedLanguageSpans({{0, 10, "en"}, {10, 20, "de"}}).size(), 2u);
}

} // namespace
} // namespace velm
