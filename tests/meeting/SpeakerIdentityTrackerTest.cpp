// Stable meeting speakers from the diarizers' raw ids: promotion, visibility,
// ranks, confidence evidence and names, on scripted diarizer results.
#include "meeting/SpeakerIdentityTracker.h"
#include "meeting/SpeakerTranscriptRecords.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velm {
namespace {

const QString kPlaceholder = kIdentifyingSpeakersLabel;

QStringList labels(const SpeakerIdentityTracker::Reconciled& result)
{
    QStringList list;
    for (const auto& segment : result.segments)
        list << segment.speaker;
    return list;
}

TEST(SpeakerIdentityTrackerTest, EmptyInputChangesOnlyTheVisibleRanks)
{
    SpeakerIdentityTracker tracker;
    tracker.reconcile({{0, 5, "0"}}, {}, false, true);
    ASSERT_FALSE(tracker.visibleRankByRegistryKey.empty());
    const auto before = tracker;
    const auto result = tracker.reconcile({}, {}, false, true);
    EXPECT_TRUE(result.segments.empty());
    EXPECT_TRUE(result.mintByRank.empty());
    EXPECT_TRUE(tracker.visibleRankByRegistryKey.empty());
    EXPECT_EQ(tracker.mergedSpeakerNumbers, before.mergedSpeakerNumbers);
    EXPECT_EQ(tracker.promotedMints, before.promotedMints);
    EXPECT_EQ(tracker.liveRankByMint, before.liveRankByMint);
}

TEST(SpeakerIdentityTrackerTest, PromotionNeedsTwoAndAHalfSecondsAfterTheFirstSpeaker)
{
    SpeakerIdentityTracker tracker;
    auto result = tracker.reconcile({{0, 0.5f, "3"}}, {}, false, true);
    EXPECT_EQ(labels(result), QStringList{"0"}); // the first speaker shows at once
    EXPECT_EQ(result.mintByRank, (std::map<qint64, qint64>{{0, 0}}));

    result = tracker.reconcile({{0, 3, "3"}, {3, 5.4f, "5"}}, {}, false, true);
    EXPECT_EQ(labels(result), (QStringList{"0", kPlaceholder}));
    result = tracker.reconcile({{0, 3, "3"}, {3, 5.5f, "5"}}, {}, false, true);
    EXPECT_EQ(labels(result), (QStringList{"0", "1"}));
    EXPECT_EQ(tracker.visibleRankByRegistryKey, (std::map<QString, qint64>{{"sys:3", 0}, {"sys:5", 1}}));

    // Overlapping segments of one speaker count once: 2.4 s, not 2.9 s.
    SpeakerIdentityTracker overlap;
    result = overlap.reconcile({{0, 5, "0"}, {5, 6.5f, "1"}, {5.5f, 7.4f, "1"}}, {}, false, true);
    EXPECT_EQ(labels(result), (QStringList{"0", kPlaceholder, kPlaceholder}));
}

TEST(SpeakerIdentityTrackerTest, RosterLimitsFurtherSpeakers)
{
    struct Case {
        const char* name;
        float thirdSeconds;
        bool onTheMicrophone;
        bool expectedShown;
    };
    for (const Case& c : {Case{"five seconds", 5, false, false}, Case{"twenty seconds", 20, false, true},
                          Case{"first on the microphone", 1, true, true}}) {
        SpeakerIdentityTracker tracker;
        tracker.rosterSize = 2;
        std::vector<LabeledSegment> system{{0, 5, "0"}, {5, 10, "1"}};
        std::vector<LabeledSegment> microphone;
        (c.onTheMicrophone ? microphone : system).push_back({10, 10 + c.thirdSeconds, "2"});
        const auto result = tracker.reconcile(system, microphone, false, true);
        EXPECT_EQ(result.mintByRank.size(), c.expectedShown ? 3u : 2u) << c.name;
    }
}

TEST(SpeakerIdentityTrackerTest, NamesRosterAndConfidenceEvidence)
{
    // A named speaker shows whatever its time.
    SpeakerIdentityTracker named;
    named.reconcile({{0, 5, "0"}, {5, 5.2f, "1"}}, {}, false, true);
    named.setNameOverrides({{1, "  Ada "}});
    EXPECT_EQ(labels(named.reconcile({{0, 5, "0"}, {5, 5.2f, "1"}}, {}, false, true)), (QStringList{"0", "1"}));
    SpeakerIdentityTracker blank;
    blank.reconcile({{0, 5, "0"}, {5, 5.2f, "1"}}, {}, false, true);
    blank.setNameOverrides({{1, "   "}});
    EXPECT_EQ(labels(blank.reconcile({{0, 5, "0"}, {5, 5.2f, "1"}}, {}, false, true)),
              (QStringList{"0", kPlaceholder}));

    // A roster name vouches only while the diarizer has no evidence of its own.
    const std::vector<LabeledSegment> system{{0, 5, "0"}, {5, 5.2f, "1"}};
    SpeakerIdentityTracker roster;
    roster.axAttributedMints = {1};
    roster.reconcile(system, {}, false, true);
    EXPECT_TRUE(roster.promotedMints.contains(1));
    SpeakerIdentityTracker doubted;
    doubted.axAttributedMints = {1};
    doubted.nativeSpeakerConfidence["sys:1"] = NemotronSpeakerConfidence::Evidence{};
    doubted.reconcile(system, {}, false, true);
    EXPECT_FALSE(doubted.promotedMints.contains(1));

    // Evidence whose window lies inside the speaker's own segment promotes it
    // for good; a window elsewhere, or on the other channel, does not.
    struct Case {
        const char* name;
        QString key;
        std::pair<float, float> window;
        bool promoted;
    };
    for (const Case& c : {Case{"inside", "sys:1", {5.0f, 5.2f}, true}, Case{"outside", "sys:1", {4.0f, 4.4f}, false},
                          Case{"other channel", "mic:1", {5.0f, 5.2f}, false}}) {
        SpeakerIdentityTracker tracker;
        NemotronSpeakerConfidence::Evidence evidence;
        evidence.qualifyingWindows = {c.window};
        tracker.nativeSpeakerConfidence[c.key] = evidence;
        const auto result = tracker.reconcile(system, {}, false, true);
        EXPECT_EQ(tracker.confidencePromotedMints.contains(1), c.promoted) << c.name;
        EXPECT_EQ(result.mintByRank.size(), c.promoted ? 2u : 1u) << c.name;
    }
    SpeakerIdentityTracker confirmed;
    NemotronSpeakerConfidence::Evidence evidence;
    evidence.qualifyingWindows = {{5.0f, 5.2f}};
    confirmed.nativeSpeakerConfidence["sys:1"] = evidence;
    confirmed.reconcile(system, {}, false, true);
    confirmed.nativeSpeakerConfidence.clear();
    EXPECT_EQ(confirmed.reconcile(system, {}, false, true).mintByRank.size(), 2u); // never shrinks
}

TEST(SpeakerIdentityTrackerTest, LiveRanksStayFinalRanksRenumber)
{
    SpeakerIdentityTracker tracker;
    tracker.reconcile({{0, 1, "a"}, {1, 2, "b"}}, {}, false, true);
    // "c" talks long enough: "a" (1 s) is no longer the only one and hides.
    auto result = tracker.reconcile({{0, 1, "a"}, {1, 2, "b"}, {2, 6, "c"}}, {}, false, true);
    EXPECT_EQ(labels(result), (QStringList{kPlaceholder, kPlaceholder, "1"}));
    // "b" (a lower mint) shows later and takes the next live rank, not 1.
    result = tracker.reconcile({{0, 1, "a"}, {1, 4, "b"}, {4, 8, "c"}}, {}, false, true);
    EXPECT_EQ(labels(result), (QStringList{kPlaceholder, "2", "1"}));
    EXPECT_EQ(result.mintByRank, (std::map<qint64, qint64>{{1, 2}, {2, 1}}));

    // Final: ranks 0..n−1 in mint order; the hidden speaker's speech goes to
    // the nearest shown speaker of its channel, with none there it stays unknown.
    result = tracker.reconcile({{0, 1, "a"}, {1, 4, "b"}, {4, 8, "c"}}, {}, true, true);
    EXPECT_EQ(labels(result), (QStringList{"0", "0", "1"}));
    EXPECT_EQ(result.mintByRank, (std::map<qint64, qint64>{{0, 1}, {1, 2}}));
    EXPECT_EQ(tracker.visibleRankByRegistryKey, (std::map<QString, qint64>{{"sys:b", 0}, {"sys:c", 1}}));

    SpeakerIdentityTracker noDiarizers;
    noDiarizers.reconcile({{0, 5, "x"}, {5, 10, "y"}}, {}, false, false); // final mode: no streaming diarizers
    EXPECT_TRUE(noDiarizers.liveRankByMint.empty());
}

TEST(SpeakerIdentityTrackerTest, BothChannelsAndBadTimes)
{
    SpeakerIdentityTracker tracker;
    const std::vector<LabeledSegment> system{{0, 4, "0"}, {8, 12, "1"}};
    const std::vector<LabeledSegment> microphone{{2, 6, "0"}, {8, 8.5f, "1"}, {std::nanf(""), 3, "2"}};
    auto result = tracker.reconcile(system, microphone, false, true);
    // Sorted by start, system first on ties; the NaN segment last.
    ASSERT_EQ(result.segments.size(), 5u);
    EXPECT_EQ(result.segments[0].start, 0.0f);
    EXPECT_EQ(result.segments[2].start, 8.0f);
    EXPECT_EQ(result.segments[2].speaker, "2");
    EXPECT_TRUE(std::isnan(result.segments[4].start));
    EXPECT_EQ(tracker.mergedSpeakerNumbers.size(), 5u);
    EXPECT_EQ(tracker.mergedSpeakerNumbers.at("sys:0"), 0);
    EXPECT_EQ(tracker.mergedSpeakerNumbers.at("mic:0"), 1);
    // Each channel's first speaker shows; "mic:1" (0.5 s) stays unknown live
    // and goes to the microphone's shown speaker at the end.
    EXPECT_EQ(labels(result), (QStringList{"0", "1", "2", kPlaceholder, kPlaceholder}));
    result = tracker.reconcile(system, microphone, true, true);
    EXPECT_EQ(labels(result), (QStringList{"0", "1", "2", "1", "1"}));
}

TEST(SpeakerIdentityTrackerTest, NamesPinTheirSpeakersOnlyWhenUnique)
{
    SpeakerIdentityTracker tracker;
    tracker.reconcile({{0, 1, "a"}, {1, 2, "b"}}, {}, false, true);
    tracker.setNameOverrides({{0, "Ada"}, {1, " ada "}});
    EXPECT_TRUE(tracker.pinnedRegistryKeys.empty());
    tracker.setNameOverrides({{0, "Ada"}, {1, "Bob"}});
    EXPECT_EQ(tracker.pinnedRegistryKeys, (std::set<QString>{"sys:a", "sys:b"}));
    tracker.setNameOverrides({{0, "Ada"}, {7, "Cy"}});
    EXPECT_EQ(tracker.pinnedRegistryKeys, std::set<QString>{"sys:a"});
}

} // namespace
} // namespace velm
