// The meetings list's live state: the card and the state republished only
// on real change, read after each change notice has landed.
#include "MeetingsListFixture.h"

#include "ui/meeting/list/MeetingsListLiveState.h"

#include <QSignalSpy>

#include <memory>

namespace velm {
namespace {

using State = MeetingsListLiveSource::State;

class MeetingsListLiveStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_source.currentState = State::recording;
        m_source.startedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 30), QTimeZone::utc());
        m_source.title = QStringLiteral("Design review");
        m_source.say(QStringLiteral("We ship on Friday."));
    }
    test::ScriptedMeetingsListSource m_source;
};

TEST_F(MeetingsListLiveStateTest, AMeetingAlreadyRecordingShowsItsCardAtOnce)
{
    MeetingsListLiveState live(m_source);
    EXPECT_EQ(live.state(), State::recording);
    ASSERT_TRUE(live.currentCard());
    EXPECT_EQ(live.currentCard()->title, QStringLiteral("Design review"));
    EXPECT_EQ(live.currentCard()->latestLine, QStringLiteral("We ship on Friday."));
    EXPECT_EQ(live.currentCard()->speaker, QStringLiteral("Speaker 1"));
    EXPECT_EQ(live.currentCard()->startedAt, m_source.startedAt);
}

TEST_F(MeetingsListLiveStateTest, ABurstOfUnchangedUpdatesRepublishesNothingAndEachRealChangeOnce)
{
    MeetingsListLiveState live(m_source);
    QSignalSpy cards(&live, &MeetingsListLiveState::currentCardChanged);
    QSignalSpy states(&live, &MeetingsListLiveState::stateChanged);
    // A hundred transcript updates that leave the card's line and speaker as they are.
    for (int i = 0; i < 100; ++i)
        m_source.announce();
    // Then one that changes it; notices are read in order, so once this one
    // is republished, the hundred before it have been read too.
    m_source.say(QStringLiteral("And then we test."), 1, QStringLiteral("Speaker 2"));
    m_source.announce();
    ASSERT_TRUE(test::waitUntil([&] { return cards.count() >= 1; }));
    EXPECT_GE(m_source.latestReads, 101);
    EXPECT_EQ(cards.count(), 1);
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(live.currentCard()->speaker, QStringLiteral("Speaker 2"));

    m_source.title = QStringLiteral("Design review, part two");
    m_source.announce();
    ASSERT_TRUE(test::waitUntil([&] { return cards.count() == 2; }));
    EXPECT_EQ(live.currentCard()->title, QStringLiteral("Design review, part two"));
}

TEST_F(MeetingsListLiveStateTest, StoppingRemovesTheCardThenIdleRepublishesTheStateAlone)
{
    MeetingsListLiveState live(m_source);
    QSignalSpy cards(&live, &MeetingsListLiveState::currentCardChanged);
    QSignalSpy states(&live, &MeetingsListLiveState::stateChanged);
    m_source.currentState = State::processing;
    m_source.announce();
    ASSERT_TRUE(test::waitUntil([&] { return states.count() == 1; }));
    EXPECT_FALSE(live.currentCard());
    EXPECT_EQ(cards.count(), 1);
    m_source.currentState = State::idle;
    m_source.announce();
    ASSERT_TRUE(test::waitUntil([&] { return states.count() == 2; }));
    EXPECT_EQ(cards.count(), 1);
    EXPECT_EQ(live.state(), State::idle);
}

TEST_F(MeetingsListLiveStateTest, TheCardFallsBackWhereTheControllerHoldsNothing)
{
    m_source.title.clear();
    m_source.startedAt = QDateTime();
    m_source.say(QStringLiteral("not yet attributed"), -1, QString());
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());
    int clockReads = 0;
    MeetingsListLiveState live(m_source, [&] { return now.addSecs(clockReads++); });
    ASSERT_TRUE(live.currentCard());
    EXPECT_EQ(live.currentCard()->title, QStringLiteral("Meeting"));
    EXPECT_EQ(live.currentCard()->startedAt, now);
    EXPECT_FALSE(live.currentCard()->speaker);
    EXPECT_EQ(live.currentCard()->speakerColor, MeetingCurrentCardModel::neutralSpeakerColor());
    // Without a start, later notices keep the first stand-in: the clock
    // moving on is no change of the card.
    QSignalSpy cards(&live, &MeetingsListLiveState::currentCardChanged);
    m_source.announce();
    m_source.title = QStringLiteral("   ");
    m_source.announce();
    ASSERT_TRUE(test::waitUntil([&] { return cards.count() >= 1; }));
    EXPECT_EQ(cards.count(), 1);
    EXPECT_EQ(live.currentCard()->startedAt, now);
    EXPECT_EQ(live.currentCard()->title, QStringLiteral("   "));
}

TEST_F(MeetingsListLiveStateTest, ANoticeStillQueuedWhenTheStateGoesDoesNothing)
{
    auto live = std::make_unique<MeetingsListLiveState>(m_source);
    const int reads = m_source.latestReads;
    m_source.announce();
    live.reset();
    // A later notice to a new reader comes after the dropped one.
    MeetingsListLiveState other(m_source);
    QSignalSpy cards(&other, &MeetingsListLiveState::currentCardChanged);
    m_source.say(QStringLiteral("Still here."));
    m_source.announce();
    ASSERT_TRUE(test::waitUntil([&] { return cards.count() == 1; }));
    // One read by the new reader's construction and one by its refresh; none by the gone one.
    EXPECT_EQ(m_source.latestReads, reads + 2);
}

} // namespace
} // namespace velm
