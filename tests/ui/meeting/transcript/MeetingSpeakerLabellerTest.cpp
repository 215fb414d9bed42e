/*
 * Exercises the speaker page alone, with no model behind it. The tests play the model's part: they
 * read the page's requests from signal spies and answer by passing a new input through setInput,
 * since a request by itself doesn't change what counts as playing. Cards outlive a new input while
 * their speaker remains, which is why tests keep references to them across calls. The last two
 * tests cover the scrolling list, where layout may settle only after events are processed and
 * cards exist only once they have been in view.
 */
#include "ui/meeting/transcript/MeetingSpeakerLabeller.h"

#include "TranscriptFixtures.h"
#include "ui/text/PlainInputField.h"

#include "support/EventLoop.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::block;

namespace {

// Builds a text of a known word count, as excerpts are ranked by length: words(3) gives "w0 w1
// w2".
QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("w%1").arg(i));
    return list.join(QLatin1Char(' '));
}

// The duration matters as the end of the last block, which has no following block to end it.
SpeakerLabellerInput reviewOf(std::vector<MeetingTranscriptSegment> segments)
{
    SpeakerLabellerInput input;
    input.phase = MeetingPhase::review;
    input.duration = 100;
    input.segments = std::move(segments);
    return input;
}

} // namespace

TEST(MeetingSpeakerLabeller, CardsPerSpeakerOrEmptyText)
{
    MeetingSpeakerLabeller labeller;
    labeller.resize(400, 500);
    labeller.show();
    // Neither block earns a card: the first has a speaker but only blanks, the second has text but
    // the speaker index -1.
    labeller.setInput(reviewOf({block(1, 0, "   ", 3), block(2, 5, "no speaker", -1)}));
    EXPECT_TRUE(labeller.cards().isEmpty());
    EXPECT_TRUE(labeller.showsEmptyText());

    // The speakers appear in the order 2, 0, 5, while the cards come sorted by index as 0, 2, 5.
    labeller.setInput(reviewOf({block(1, 0, "two", 2), block(2, 5, "zero", 0), block(3, 9, "five", 5)}));
    QList<qint64> order;
    for (const MeetingSpeakerSampleCard* card : labeller.cards())
        order.append(card->speakerIndex());
    EXPECT_EQ(order, (QList<qint64>{0, 2, 5}));
    EXPECT_FALSE(labeller.showsEmptyText());
}

TEST(MeetingSpeakerLabeller, PlayingAndAnotherSample)
{
    MeetingSpeakerLabeller labeller;
    labeller.resize(400, 500);
    labeller.show();
    // Speaker 0 has excerpts of 12, 3 and 9 words, so its card goes through ids 1, 3, 2. Speaker 1
    // has a single excerpt.
    SpeakerLabellerInput input = reviewOf({block(1, 0, words(12), 0), block(2, 10, words(3), 0),
                                           block(3, 20, words(9), 0), block(4, 30, "single", 1)});
    labeller.setInput(input);
    ASSERT_EQ(labeller.cards().size(), 2);
    MeetingSpeakerSampleCard& card = *labeller.cards().at(0);
    QSignalSpy toggles(&labeller, &MeetingSpeakerLabeller::toggleSampleRequested);
    QSignalSpy stops(&labeller, &MeetingSpeakerLabeller::stopSampleRequested);

    EXPECT_TRUE(card.isPlayable());
    EXPECT_TRUE(card.offersAnotherSample());
    EXPECT_FALSE(labeller.cards().at(1)->offersAnotherSample()); // one excerpt only
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.playButtonRect().center());
    ASSERT_EQ(toggles.size(), 1);
    // The longest excerpt is block 1. It starts at 0 and runs to the start of block 2 at 10.
    EXPECT_EQ(toggles.at(0).at(0).toDouble(), 0);
    EXPECT_EQ(toggles.at(0).at(1).toDouble(), 10);

    // The model plays it: "Another sample" stops it and shows the next one.
    input.sampleRange = std::make_pair(0.0, 10.0);
    // Stands for the model's answer. Until the range comes back, the click has only produced a
    // request.
    labeller.setInput(input);
    EXPECT_TRUE(card.isPlaying());
    // The label counts from one, so speaker index 0 reads as "Speaker 1".
    EXPECT_EQ(card.playButtonLabel(), "Pause sample for Speaker 1");
    card.showAnotherSample();
    EXPECT_EQ(stops.size(), 1);
    input.sampleRange.reset(); // the model stopped it
    labeller.setInput(input);
    EXPECT_EQ(card.shownSample().segment.id, 3); // long excerpts first: 12, 9, then 3 words
    // From id 3 the first step shows id 2, the shortest, and the second wraps round to id 1.
    card.showAnotherSample();
    card.showAnotherSample();
    EXPECT_EQ(card.shownSample().segment.id, 1); // back to the first
    EXPECT_EQ(stops.size(), 1);                  // nothing played meanwhile

    // Rebuilt with fewer excerpts: the last one shows, the index is kept.
    card.showAnotherSample();
    card.showAnotherSample();
    // The two steps above left the card at index 2, showing id 2. Erasing positions 1 and 2
    // removes ids 2 and 3, so speaker 0 keeps only id 1: the index stays 2, but the excerpt shown
    // is the last one there is.
    input.segments.erase(input.segments.begin() + 1, input.segments.begin() + 3);
    labeller.setInput(input);
    // The same object, not an equal one; the reference taken at the start relies on this.
    EXPECT_EQ(labeller.cards().at(0), &card);
    EXPECT_EQ(card.sampleIndex(), 2);
    EXPECT_EQ(card.shownSample().segment.id, 1);

    // Block 4 starts at 30 and is the last, so it ends at the duration of 100.
    input.sampleRange = std::make_pair(30.0, 100.0); // the other card plays
    labeller.setInput(input);
    labeller.hide(); // leaving the page stops a playing excerpt
    // One stop came from "Another sample" and one from hiding the page.
    EXPECT_EQ(stops.size(), 2);
}

TEST(MeetingSpeakerLabeller, NothingPlaysWhileRecording)
{
    MeetingSpeakerLabeller labeller;
    labeller.resize(400, 500);
    labeller.show();
    // Two excerpts for one speaker, so that the missing offer of another sample comes from the
    // phase and not from a lack of choice.
    SpeakerLabellerInput input = reviewOf({block(1, 0, words(12), 0), block(2, 10, words(12), 0)});
    input.phase = MeetingPhase::recording;
    labeller.setInput(input);
    EXPECT_EQ(labeller.infoText(),
              "Click a name to change it throughout the transcript. Samples play once the recording ends.");
    MeetingSpeakerSampleCard& card = *labeller.cards().at(0);
    QSignalSpy toggles(&labeller, &MeetingSpeakerLabeller::toggleSampleRequested);
    EXPECT_FALSE(card.isPlayable());
    EXPECT_FALSE(card.offersAnotherSample());
    // Clicks low on the card's body first, then on the button's place; neither may ask for a
    // sample.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(card.width() / 2, card.height() - 6));
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.playButtonRect().center());
    EXPECT_TRUE(toggles.isEmpty());
}

TEST(MeetingSpeakerLabeller, RenamingFromTheCard)
{
    MeetingSpeakerLabeller labeller;
    labeller.resize(400, 500);
    labeller.show();
    labeller.setInput(reviewOf({block(1, 0, words(12), 1)}));
    MeetingSpeakerSampleCard& card = *labeller.cards().at(0);
    QSignalSpy renames(&labeller, &MeetingSpeakerLabeller::renameRequested);
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.nameRect().center());
    ASSERT_TRUE(card.namingField());
    // The field isn't cleared first, yet the result is exactly "Grace", so typing must yield the
    // whole name and not add to an old one.
    QTest::keyClicks(card.namingField(), "Grace");
    QTest::keyClick(card.namingField(), Qt::Key_Return);
    ASSERT_EQ(renames.size(), 1);
    EXPECT_EQ(renames.at(0).at(0).toLongLong(), 1);
    EXPECT_EQ(renames.at(0).at(1).toString(), "Grace");
    // No new input has been passed since, so the card takes over the name by itself without
    // waiting for an answer.
    EXPECT_EQ(card.name(), "Grace");
}

TEST(MeetingSpeakerLabeller, ScrollsOnlyWhenTheCardsOverflow)
{
    MeetingSpeakerLabeller labeller;
    labeller.resize(440, 420);
    labeller.show();
    labeller.setInput(reviewOf({block(1, 0, words(12), 0), block(2, 10, words(8), 1), block(3, 20, words(5), 2)}));
    auto* scroll = labeller.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Checked before any event is processed, so a bar that shows briefly and then goes away would
    // fail here.
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "right from the first picture";
    // The cards fit once the content is no taller than the viewport, with one pixel of tolerance.
    // The bar is checked again after that, as a late layout could still bring it up.
    auto settled = [&] {
        QCoreApplication::processEvents();
        return scroll->widget()->height() <= scroll->viewport()->height() + 1;
    };
    ASSERT_TRUE(velm::test::waitUntil(settled));
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());

    std::vector<MeetingTranscriptSegment> many;
    for (int i = 0; i < 12; ++i)
        many.push_back(block(i + 1, 5.0 * i, words(30), i));
    labeller.setInput(reviewOf(many));
    // Polls, because the bar may appear only after the taller content has been laid out.
    EXPECT_TRUE(velm::test::waitUntil([&] {
        QCoreApplication::processEvents();
        return scroll->verticalScrollBar()->isVisible();
    }));
}

TEST(MeetingSpeakerLabeller, BuildsCardsAsTheyScrollIntoView)
{
    MeetingSpeakerLabeller labeller;
    labeller.resize(440, 420);
    std::vector<MeetingTranscriptSegment> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(block(i + 1, 5.0 * i, words(30), i));
    SpeakerLabellerInput input = reviewOf(many);
    labeller.setInput(input);
    // Counts the speakers of the input, not the cards built for them.
    EXPECT_EQ(labeller.speakerCount(), 40);
    EXPECT_TRUE(labeller.cards().isEmpty()) << "a hidden page has no card in view";
    EXPECT_FALSE(labeller.showsEmptyText());

    labeller.show();
    auto* scroll = labeller.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Cards are placed in the coordinates of the scrolled content, so the visible part is the
    // viewport's size moved down by the scroll value. Scrolled to 300 with a viewport 400 high, it
    // spans 300 to 699.
    const auto inView = [&](const MeetingSpeakerSampleCard* card) {
        const QRect seen(QPoint(0, scroll->verticalScrollBar()->value()), scroll->viewport()->size());
        return card->geometry().intersects(seen);
    };
    // A copy, read straight after show() with no events processed in between: the first cards have
    // to be there by then. It also keeps the early state for comparison after the scroll.
    const QList<MeetingSpeakerSampleCard*> first = labeller.cards();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_LT(first.size(), 10);
    for (const MeetingSpeakerSampleCard* card : first)
        EXPECT_TRUE(inView(card)) << card->speakerIndex();
    EXPECT_EQ(first.front()->speakerIndex(), 0);

    // The end of the list builds the last cards; those seen before stay.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // The bar jumped to its end in one step, so the new cards belong to the bottom of the list,
    // with a gap after the first ones.
    const QList<MeetingSpeakerSampleCard*> later = labeller.cards();
    ASSERT_GT(later.size(), first.size());
    // The speakers run from 0 to 39, so this is the very last.
    EXPECT_EQ(later.back()->speakerIndex(), 39);
    EXPECT_TRUE(inView(later.back()));
    // Compares pointers: the first card was kept, not built anew, though it has left the view.
    EXPECT_EQ(later.front(), first.front());
    EXPECT_LT(later.size(), 40) << "the middle of the list was never in view";
    // The list's length is every card's, built or not: the last card ends
    // the list above its bottom margin.
    EXPECT_EQ(scroll->widget()->height() - later.back()->geometry().bottom() - 1, 20);
}
