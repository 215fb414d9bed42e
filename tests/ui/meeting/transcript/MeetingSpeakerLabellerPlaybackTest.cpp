/*
 * Runs the speaker page and the view model as a closed loop. A click on a card makes the page
 * request a sample, the model starts it and announces its new range, and that announcement feeds a
 * fresh input back to the page, which then shows the card as playing. The page itself holds no
 * player; the tests judge it by the model's range and by the counted play and pause calls. Both
 * tests start an excerpt and then take away what it belongs to, the page or the speaker.
 */
#include "../MeetingViewModelFixture.h"

#include "ui/meeting/transcript/MeetingSpeakerLabeller.h"

#include <QTest>

#include <memory>

namespace velm::test {
namespace {

/// The labeller wired to a real view model, as the meeting window wires it,
/// with the sample player's calls counted.
class MeetingSpeakerLabellerPlaybackTest : public MeetingViewModelFixture {
protected:
    // Prepares the model on first use: reviewModel() fills m_model, then the player's callbacks
    // are replaced by counters. Later calls return the same model without touching the callbacks
    // again.
    MeetingViewModel& model()
    {
        if (!m_model) {
            reviewModel().playback().applyPreparedAudio(60, {});
            m_model->playback().samplePlay = [this](double) { ++plays; };
            m_model->playback().samplePause = [this] { ++pauses; };
        }
        return *m_model;
    }
    // Takes a snapshot of the model's state as it is now, so it has to be called again after each
    // change. Blocks set by the test win over the session's own.
    SpeakerLabellerInput input()
    {
        SpeakerLabellerInput in;
        in.phase = model().phase();
        in.segments = segments ? *segments : model().session().segments;
        in.duration = model().session().duration;
        if (const auto& range = model().speakerSampleRange())
            in.sampleRange = std::make_pair(range->start, range->end);
        in.samplePlayhead = model().samplePlayhead();
        return in;
    }
    // The caller owns the page. Held as a local of the test body, it goes before the fixture's
    // model, which its stop request still has to reach.
    std::unique_ptr<MeetingSpeakerLabeller> openLabeller()
    {
        auto labeller = std::make_unique<MeetingSpeakerLabeller>();
        QObject::connect(labeller.get(), &MeetingSpeakerLabeller::toggleSampleRequested, &model(),
                         [this](double start, double end) { model().playback().playSpeakerSample(start, end); });
        QObject::connect(labeller.get(), &MeetingSpeakerLabeller::stopSampleRequested, &model(),
                         [this] { model().playback().stopSpeakerSample(); });
        MeetingSpeakerLabeller* raw = labeller.get();
        // The page is the context object, so the connection ends with it and the captured raw
        // pointer isn't used after the page is gone.
        QObject::connect(&model(), &MeetingViewModel::speakerSampleRangeChanged, raw,
                         [this, raw] { raw->setInput(input()); });
        labeller->resize(400, 500);
        labeller->show();
        labeller->setInput(input());
        return labeller;
    }
    // The connections run directly, so the whole loop from click to playing card is done when
    // mouseClick returns and needs no wait. It expects a play count of exactly 1, so it fits only
    // the first play of a test.
    void playFirstCard(MeetingSpeakerLabeller& labeller)
    {
        ASSERT_FALSE(labeller.cards().isEmpty());
        MeetingSpeakerSampleCard& card = *labeller.cards().at(0);
        QTest::mouseClick(&card, Qt::LeftButton, {}, card.playButtonRect().center());
        ASSERT_TRUE(model().speakerSampleRange().has_value());
        ASSERT_TRUE(card.isPlaying());
        ASSERT_EQ(plays, 1);
    }

    /// The meeting's blocks as the page last received them, when the test
    /// changes them.
    std::optional<std::vector<MeetingTranscriptSegment>> segments;
    int plays = 0;
    int pauses = 0;
};

TEST_F(MeetingSpeakerLabellerPlaybackTest, ClosingThePageWhileAnExcerptPlaysStopsIt)
{
    auto labeller = openLabeller();
    playFirstCard(*labeller);
    labeller.reset();
    // The range is cleared by the model, which shows that the page's stop request got through
    // while it was being closed.
    EXPECT_FALSE(model().speakerSampleRange().has_value());
    EXPECT_EQ(pauses, 1);
    // The model's ticks find nothing to deliver to.
    advance(1);
    advance(30);
    EXPECT_FALSE(model().samplePlayhead().has_value());
}

TEST_F(MeetingSpeakerLabellerPlaybackTest, ACardWhoseSpeakerLeavesStopsItsExcerpt)
{
    auto labeller = openLabeller();
    playFirstCard(*labeller);
    // Read before the rebuild, which removes this card.
    const qint64 playing = labeller->cards().at(0)->speakerIndex();
    // From here on input() uses this copy, also when the model's signal calls it; the session
    // keeps its blocks.
    segments = model().session().segments;
    std::erase_if(*segments, [&](const MeetingTranscriptSegment& s) { return s.speaker.index == playing; });
    // Passed by hand, because changing the copy makes the model announce nothing.
    labeller->setInput(input());
    for (const MeetingSpeakerSampleCard* card : labeller->cards())
        EXPECT_NE(card->speakerIndex(), playing);
    EXPECT_FALSE(model().speakerSampleRange().has_value());
    EXPECT_EQ(pauses, 1);

    // Another card's excerpt plays on through an unrelated rebuild.
    ASSERT_FALSE(labeller->cards().isEmpty());
    MeetingSpeakerSampleCard& other = *labeller->cards().at(0);
    QTest::mouseClick(&other, Qt::LeftButton, {}, other.playButtonRect().center());
    ASSERT_TRUE(other.isPlaying());
    // A card is left, so at least one block is too and front() is valid.
    segments->front().text += QStringLiteral(" again");
    // Taken after the click, so it carries the range now playing; the page sees new text and a new
    // name but the same excerpt.
    SpeakerLabellerInput renamed = input();
    renamed.speakerNames.insert(other.speakerIndex(), QStringLiteral("Ann"));
    labeller->setInput(renamed);
    EXPECT_TRUE(model().speakerSampleRange().has_value());
}

} // namespace
} // namespace velm::test
