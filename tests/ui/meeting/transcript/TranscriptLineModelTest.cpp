/*
 * Drives the transcript line model without a window. The tests build segments, wrap them in a view
 * input and pass it to setInput, whose returned update says what changed; the result is then read
 * back through the visible lines, the matches, the speaker names and the accessible rows. Each
 * setInput is judged against the input before it, so the order of calls matters, and the search
 * and rename loops put the plain transcript back before their next case. The test of very long
 * segments also takes the model's lines on to the row painter and row layout, to check that those
 * handle only the start of a text.
 */
#include "ui/meeting/transcript/TranscriptLineModel.h"
#include "ui/meeting/transcript/TranscriptRowLayout.h"
#include "ui/meeting/transcript/TranscriptRowPainter.h"

#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

#include <set>

using namespace velm;
using velm::testing::block;

namespace {

// Everything counts as revealed unless a test lowers the count afterwards, and only the recording
// phase is live.
TranscriptViewInput inputOf(MeetingPhase phase, std::vector<MeetingTranscriptSegment> segments, bool realtime = false)
{
    TranscriptViewInput input;
    input.phase = phase;
    input.isLive = phase == MeetingPhase::recording;
    input.usesRealtimeTranscription = realtime;
    // This count and the duration are read before the segments are moved into the input below;
    // after the move the vector's contents can no longer be relied on.
    input.revealedSegments = int(segments.size());
    // Gives the last block five seconds: blocks starting at 0, 5, 10 and 15 make a meeting of 20.
    input.duration = segments.empty() ? 0 : segments.back().start + 5;
    input.segments = std::move(segments);
    return input;
}

// A line's text holds only the words revealed so far, so a partly revealed "one two three four"
// can read "one two" here.
QStringList textsOf(const TranscriptLineModel& model)
{
    QStringList texts;
    for (const TranscriptLine* line : model.visibleLines())
        texts.append(line->text);
    return texts;
}

// Lets the ids of entering blocks be compared without depending on the order in which the model
// reports them.
QList<qint64> sorted(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

TEST(TranscriptLineModel, RebuildsAfterEachNewTranscript)
{
    const std::vector<MeetingTranscriptSegment> two{block(1, 0, "first block"), block(2, 5, "second block", 1)};
    // Works on its own copy, so the cases stay independent. A start of 2 puts the third block
    // before the second one's start at 5 although it still comes last in the list.
    const auto withThird = [&](const QString& text, double start = 10) {
        auto segments = two;
        segments.push_back(block(3, start, text));
        return segments;
    };
    auto grownLast = two;
    grownLast[1].text += QStringLiteral(" and more");
    // Changes the first block and adds a third at once. Its cases expect an animated update with
    // no entering block: when earlier text is rewritten, the new block is not announced on its
    // own.
    auto rewritten = withThird("third block");
    rewritten[0].text = QStringLiteral("first block said again");
    auto shortened = two;
    shortened[1].text = QStringLiteral("second");

    // A block enters only in a live transcript and only if it does not start before the block that
    // was last. An update is animated only when an earlier block's text changed, in review as well
    // as live; a last block that grows, or a realtime draft that shrinks, is not. A new block is
    // reported as entering even while none of its words are revealed and it has no visible line
    // yet.
    const struct {
        const char* name;
        MeetingPhase phase;
        bool realtime;
        std::vector<MeetingTranscriptSegment> next;
        int revealed; ///< Of the next transcript; -1: all of it.
        int words;
        QStringList texts;
        QList<qint64> entering;
        bool animated;
    } cases[] = {
        {"review append",
         MeetingPhase::review,
         false,
         withThird("third block"),
         -1,
         0,
         {"first block", "second block", "third block"},
         {},
         false},
        {"live append after the end enters",
         MeetingPhase::recording,
         false,
         withThird("third block"),
         -1,
         0,
         {"first block", "second block", "third block"},
         {3},
         false},
        {"live append before the end's start",
         MeetingPhase::recording,
         false,
         withThird("third block", 2),
         -1,
         0,
         {"first block", "second block", "third block"},
         {},
         false},
        {"live block grows",
         MeetingPhase::recording,
         false,
         grownLast,
         -1,
         0,
         {"first block", "second block and more"},
         {},
         false},
        {"live append, partly revealed",
         MeetingPhase::recording,
         false,
         withThird("one two three four"),
         2,
         2,
         {"first block", "second block", "one two"},
         {3},
         false},
        {"live append, not yet revealed",
         MeetingPhase::recording,
         false,
         withThird("one two"),
         2,
         0,
         {"first block", "second block"},
         {3},
         false},
        {"realtime draft shrinks freely",
         MeetingPhase::recording,
         true,
         shortened,
         -1,
         0,
         {"first block", "second"},
         {},
         false},
        {"earlier block rewritten",
         MeetingPhase::recording,
         false,
         rewritten,
         -1,
         0,
         {"first block said again", "second block", "third block"},
         {},
         true},
        {"review rewrite",
         MeetingPhase::review,
         false,
         rewritten,
         -1,
         0,
         {"first block said again", "second block", "third block"},
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TranscriptLineModel model;
        // Gives every case the same starting point. The first transcript a model receives counts
        // as a change but is never animated, whatever the phase.
        const TranscriptLineModel::Update first = model.setInput(inputOf(c.phase, two, c.realtime), false);
        EXPECT_TRUE(first.step.present);
        EXPECT_FALSE(first.step.animated);
        EXPECT_EQ(textsOf(model), (QStringList{"first block", "second block"}));

        TranscriptViewInput next = inputOf(c.phase, c.next, c.realtime);
        // A count of 2 with 2 words shows the first two blocks whole and two words of the third;
        // with 0 words the third has no line at all. At -1 the input keeps everything revealed.
        if (c.revealed >= 0) {
            next.revealedSegments = c.revealed;
            next.currentWords = c.words;
        }
        const TranscriptLineModel::Update update = model.setInput(next, false);
        EXPECT_TRUE(update.step.present);
        EXPECT_EQ(textsOf(model), c.texts);
        EXPECT_EQ(sorted(update.entering), c.entering);
        EXPECT_EQ(update.step.animated, c.animated);
        EXPECT_EQ(update.step.captureSeconds, c.animated ? TranscriptUpdatePlanner::kReflowSeconds : 0);
        // The lines point into the transcript shown now.
        for (const TranscriptLine& line : model.lines())
            EXPECT_EQ(line.segment->text.left(line.text.size()), line.text) << line.segment->id;

        // The same transcript again changes nothing.
        const TranscriptLineModel::Update again = model.setInput(next, false);
        // A repeated input must report no step and no entering block, or a view that sets its
        // input again would start the same entrance twice.
        EXPECT_FALSE(again.step.present);
        EXPECT_EQ(textsOf(model), c.texts);
        EXPECT_TRUE(again.entering.isEmpty());
    }
}

TEST(TranscriptLineModel, RenamesLongerAndShorterFollowTheMeetingsName)
{
    // Blocks 1 and 3 share speaker 0, so a rename can be checked both where it was typed and at
    // another block of the same speaker. None of the names used below occurs in these texts, which
    // means a search hit on a name can come only from the speaker.
    std::vector<MeetingTranscriptSegment> segments{block(1, 0, "hello there"), block(2, 5, "general remarks", 1),
                                                   block(3, 10, "and so on")};
    TranscriptLineModel model;
    model.setInput(inputOf(MeetingPhase::review, segments), false);
    ASSERT_EQ(model.speakerLabel(segments[0].speaker), "Speaker 1");

    const double now = 100;
    const struct {
        const char* name;
        QString typed;
        QString meetingName; ///< What the meeting republishes (empty: nothing arrives).
    } cases[] = {
        // The meeting's name wins once it arrives, whatever was typed.
        {"longer", QStringLiteral("Alexandra"), QStringLiteral("Alexandra Konstantinopoulou-Whitfield")},
        {"shorter", QStringLiteral("Edwardo"), QStringLiteral("Ed")},
        {"surrounded by blanks", QStringLiteral("  Bo  "), QStringLiteral("Bo")},
        {"never arrives", QStringLiteral("Pending Name"), QString()},
    };
    // Carries the meeting's current name from case to case: after "longer" it is the long name,
    // which the "shorter" case then expects on block 3 and no longer finds afterwards. The case in
    // which nothing arrives leaves the loop body early and comes last.
    QString before = model.speakerLabel(segments[0].speaker);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model's naming calls take the id of a block, not the index of a speaker.
        ASSERT_TRUE(model.canRename(1));
        model.beginNaming(1, false);
        const TranscriptSpeakerNaming::Outcome outcome = model.finishNaming(1, true, c.typed, now);
        ASSERT_TRUE(outcome.rename);
        // Trimming is enough to predict the cleaned name because the typed names hold no line
        // breaks or control characters.
        const QString cleaned = c.typed.trimmed();
        EXPECT_EQ(*outcome.rename, cleaned);
        // The chip shows the new name at once, the other rows their label.
        EXPECT_EQ(model.shownSpeakerName(1, now), cleaned);
        EXPECT_EQ(model.shownSpeakerName(3, now), before);

        if (c.meetingName.isEmpty()) {
            // Dropped after 3 s when the meeting never takes it.
            EXPECT_EQ(model.shownSpeakerName(1, now + TranscriptSpeakerNaming::kPendingSeconds), before);
            continue;
        }
        for (MeetingTranscriptSegment& segment : segments)
            if (segment.speaker.index == 0)
                segment.speaker.name = c.meetingName;
        const TranscriptLineModel::Update update = model.setInput(inputOf(MeetingPhase::review, segments), false);
        EXPECT_TRUE(update.step.present);
        EXPECT_FALSE(update.step.animated) << "a name changed, none appeared: no rewrite";
        // Asked at the very time the name was typed, while it would still be held, so the
        // meeting's name can show only because its arrival released the typed one. With "Edwardo"
        // typed and "Ed" published, both blocks read "Ed".
        EXPECT_EQ(model.shownSpeakerName(1, now), c.meetingName);
        EXPECT_EQ(model.shownSpeakerName(3, now), c.meetingName);
        EXPECT_EQ(model.accessibleRows(now).front().speaker, c.meetingName);
        EXPECT_EQ(model.reassignChoices().front().name, c.meetingName);

        // The search finds the blocks by the new name, not by the old one.
        TranscriptViewInput searching = inputOf(MeetingPhase::review, segments);
        searching.searchText = c.meetingName;
        model.setInput(searching, false);
        EXPECT_EQ(model.matchingIDs(), (QSet<qint64>{1, 3}));
        searching.searchText = before;
        model.setInput(searching, false);
        EXPECT_FALSE(model.matchingIDs().contains(1));
        // Takes the query away again, so the next case starts from an unfiltered transcript.
        model.setInput(inputOf(MeetingPhase::review, segments), false);
        before = c.meetingName;
    }
    // A block without a speaker has no name to change.
    segments.push_back(block(4, 15, "nobody", -1));
    model.setInput(inputOf(MeetingPhase::review, segments), false);
    // The two permissions are separate: without a speaker there is nothing to rename, but the
    // block can still be given a new one.
    EXPECT_FALSE(model.canRename(4));
    EXPECT_TRUE(model.canNameNewSpeaker(4));
}

TEST(TranscriptLineModel, SearchMatchesAcrossLines)
{
    // Only block 3 carries word timings, one word a second from 10, while the others leave the
    // model to estimate. Block 4 holds the searched word twice, once joined to the next word by a
    // dash.
    std::vector<MeetingTranscriptSegment> segments{
        block(1, 0, "the budget is due"),
        block(2, 5, "nothing to see", 1),
        block(3, 10, "a second budget review", 0, velm::testing::evenTimings("a second budget review", 10, 1)),
        block(4, 15, "Budget—again, and budget once more", 1),
    };
    TranscriptLineModel model;
    model.setInput(inputOf(MeetingPhase::review, segments), false);

    // All words of a query must be found in the same block, whatever their case and the blanks
    // around them; the speaker's name counts as part of the block, so "speaker 2" finds blocks 2
    // and 4. A query of punctuation alone shows no block rather than all of them. A search with
    // hits reports its count twice, 3 and 3 for three blocks, and one without hits reports a
    // single 0.
    const struct {
        const char* query;
        QList<qint64> visible;
        QList<int> counts; ///< Reported when the query is typed.
    } cases[] = {
        {"budget", {1, 3, 4}, {3, 3}},                              // blocks, not occurrences: block 4 counts once
        {"  BUDGET again ", {4}, {1, 1}}, {"due nothing", {}, {0}}, // words of two blocks are no match
        {"speaker 2", {2, 4}, {2, 2}},    {"?!", {}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        TranscriptViewInput input = inputOf(MeetingPhase::review, segments);
        input.searchOpen = true;
        input.searchText = QString::fromUtf8(c.query);
        const TranscriptLineModel::Update update = model.setInput(input, false);
        EXPECT_TRUE(update.queryChanged);
        EXPECT_TRUE(update.searchDisplayTouched);
        EXPECT_FALSE(update.searchCleared);
        EXPECT_EQ(update.resultCounts, c.counts);
        QList<qint64> visible;
        for (const TranscriptLine* line : model.visibleLines())
            visible.append(line->segment->id);
        EXPECT_EQ(visible, c.visible);
        EXPECT_EQ(model.lines().size(), segments.size()) << "the filter leaves the lines whole";

        // A grown transcript is filtered by the same query; its new block
        // matches nothing, so no count is reported again.
        input.segments.push_back(block(5, 20, "nothing more"));
        const TranscriptLineModel::Update grown = model.setInput(input, false);
        EXPECT_TRUE(grown.step.present);
        EXPECT_FALSE(grown.queryChanged);
        EXPECT_TRUE(grown.resultCounts.isEmpty());
        EXPECT_EQ(model.lines().size(), segments.size() + 1);
        EXPECT_EQ(model.visibleLines().size(), size_t(c.visible.size()));

        // Built from the original segments, so it removes the query and the fifth block together.
        // The next case then types its query into a model without one, as its check for a changed
        // query needs.
        const TranscriptLineModel::Update cleared = model.setInput(inputOf(MeetingPhase::review, segments), false);
        EXPECT_TRUE(cleared.searchCleared);
        EXPECT_EQ(model.visibleLines().size(), segments.size());
    }

    // A click on a matching block seeks to its first matching word.
    TranscriptViewInput input = inputOf(MeetingPhase::review, segments);
    input.searchText = QStringLiteral("budget");
    model.setInput(input, false);
    const TranscriptLineModel::Activation onTimed = model.activation(*model.visibleLine(3));
    EXPECT_EQ(onTimed.kind, TranscriptLineModel::Activation::Kind::seek);
    EXPECT_EQ(onTimed.seconds, 12); // the third timed word
    // Without timings a block's time is shared evenly among its words. Block 1 runs from 0 to the
    // next block's start at 5 and has four words, so each gets 1.25 seconds and "budget", at index
    // 1, begins at 1.25.
    const TranscriptLineModel::Activation onUntimed = model.activation(*model.visibleLine(1));
    EXPECT_EQ(onUntimed.kind, TranscriptLineModel::Activation::Kind::seek);
    EXPECT_DOUBLE_EQ(onUntimed.seconds, 1 * (5.0 / 4)); // the second word's share of the block's five seconds

    // Clearing the query shows every block again and reports no results.
    input.searchText.clear();
    const TranscriptLineModel::Update cleared = model.setInput(input, false);
    EXPECT_TRUE(cleared.searchCleared);
    EXPECT_EQ(cleared.resultCounts, (QList<int>{0, 0}));
    EXPECT_EQ(model.visibleLines().size(), segments.size());
    // The same block that was a seek target during the search is simply played once there is no
    // query.
    EXPECT_EQ(model.activation(*model.visibleLine(3)).kind, TranscriptLineModel::Activation::Kind::play);
}

TEST(TranscriptLineModel, VeryLongSegmentsStayBounded)
{
    const QString unbroken(1'000'000, QLatin1Char('x'));
    // 833'333 repeats of six characters and the final word make 5'000'004 characters. The needle
    // stands at the very end, so a search that read only the part a row shows would miss it.
    const QString words = QStringLiteral("words ").repeated(5'000'000 / 6) + QStringLiteral("needle");
    // The live case reveals three words, "words words words", which is 3 × 5 letters and 2 blanks:
    // 17 characters.
    const struct {
        const char* name;
        QString text;
        int currentWords; ///< Revealed live; 0: shown whole in review.
        QString query;
        qsizetype shownSize;
        bool tools; ///< Enough words for the tools bar.
    } cases[] = {
        {"unbroken, review", unbroken, 0, QStringLiteral("xxx"), unbroken.size(), false},
        {"words, review", words, 0, QStringLiteral("needle"), words.size(), true},
        {"words, live, first words revealed", words, 3, QStringLiteral("words"), 17, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MeetingTranscriptSegment> segments{block(1, 0, "short"), block(2, 5, c.text)};
        TranscriptViewInput input = inputOf(c.currentWords ? MeetingPhase::recording : MeetingPhase::review, segments);
        if (c.currentWords) {
            // The short block is revealed whole; the word count then applies to the long one after
            // it.
            input.revealedSegments = 1;
            input.currentWords = c.currentWords;
        }
        input.searchText = c.query;
        TranscriptLineModel model;
        model.setInput(input, false);
        ASSERT_EQ(model.lines().size(), 2u);
        // The line keeps the whole text for the search and Copy...
        EXPECT_EQ(model.lines()[1].text.size(), c.shownSize);
        EXPECT_EQ(model.matchingIDs(), QSet<qint64>{2});
        EXPECT_EQ(model.showsTools(), c.tools);
        // ...and the row lays out and guesses only its first characters.
        const QString shown = TranscriptRowPainter::shownText(model.lines()[1].text);
        EXPECT_LE(shown.size(), TranscriptRowPainter::kShownCharacters + 1);
        TranscriptRowLayout layout;
        TranscriptLine bounded = model.lines()[1];
        const int guessed = layout.rowHeight(bounded, 400);
        // The cut leaves one character more than a row shows, so the text is still over the limit.
        // Equal heights then mean that the rest of the long text had no influence.
        bounded.text = bounded.text.left(TranscriptRowPainter::kShownCharacters + 1);
        // A fresh layout, so nothing kept from the first measurement can answer for the second.
        TranscriptRowLayout reference;
        // A text within the limit is not changed by the cut, so comparing its heights would prove
        // nothing.
        if (c.shownSize > TranscriptRowPainter::kShownCharacters + 1) {
            EXPECT_EQ(guessed, reference.rowHeight(bounded, 400));
        }
    }
}

TEST(TranscriptLineModel, FindsEachShownRowWhateverOrderItsIdsCome)
{
    struct Case {
        const char* name;
        std::vector<qint64> ids;
        QString query;
    };
    // Rising ids would allow a binary search, while shuffled ones would make it miss rows. In 1,
    // 2, 5, 9, 4 only the last step falls, so a check of the order that stopped early would
    // wrongly take the list as rising.
    const std::vector<Case> cases{
        {"rising", {1, 2, 5, 9, 40}, {}},   {"rising, filtered", {1, 2, 5, 9, 40}, QStringLiteral("even")},
        {"shuffled", {7, 3, 12, 1, 9}, {}}, {"shuffled, filtered", {7, 3, 12, 1, 9}, QStringLiteral("even")},
        {"repeated id", {4, 4, 8}, {}},     {"only the last falls back", {1, 2, 5, 9, 4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MeetingTranscriptSegment> segments;
        // "even" and "odd" follow the place in the list, not the id: filtering 7, 3, 12, 1, 9 by
        // "even" keeps 7, 12 and 9. Start times rise with the place even where the ids do not.
        for (size_t i = 0; i < c.ids.size(); ++i)
            segments.push_back(
                block(c.ids[i], 5.0 * double(i),
                      QStringLiteral("%1 row %2").arg(i % 2 ? QStringLiteral("odd") : QStringLiteral("even")).arg(i)));
        TranscriptViewInput input = inputOf(MeetingPhase::review, segments);
        input.searchText = c.query;
        TranscriptLineModel model;
        model.setInput(input, true);
        std::set<qint64> seen;
        for (const TranscriptLine* line : model.visibleLines()) {
            // A later row with an id already seen is skipped, because the lookup returns the first
            // row that has it.
            if (!seen.insert(line->segment->id).second)
                continue;
            EXPECT_EQ(model.visibleLine(line->segment->id), line) << line->segment->id;
        }
        for (const MeetingTranscriptSegment& segment : segments) {
            // An id that the filter hides must give null, although its line is still among the
            // model's lines.
            if (!seen.count(segment.id)) {
                EXPECT_EQ(model.visibleLine(segment.id), nullptr) << "filtered out: " << segment.id;
            }
        }
        EXPECT_EQ(model.visibleLine(1000), nullptr);
        // True only for the case 4, 4, 8. It reads the second id, so every case has to list at
        // least two.
        if (c.ids.front() == c.ids[1]) {
            EXPECT_EQ(model.visibleLine(c.ids.front()), model.visibleLines().front()) << "the first of a repeated id";
        }
    }
}

TEST(TranscriptLineModel, AccessibleRowsNameEverySpeakerOfAManySpeakerMeeting)
{
    // Speakers whose numbers share the label slots, one of them named
    // differently in two rows (a rename half taken), one renamed in the
    // window, unattributed rows between: each row reads its own speaker.
    const std::vector<qint64> speakers{0, 64, 128, 0, 64, -1, 3, 3 + 64 * 1000, 0, 200'000};
    // Modulo 64 the numbers 0, 64, 128 and 200'000 all give 0, and 3 and 64'003 both give 3. A
    // label looked up by that remainder alone would hand one speaker's name to another.
    std::vector<MeetingTranscriptSegment> segments;
    for (size_t i = 0; i < speakers.size(); ++i) {
        segments.push_back(block(qint64(i + 1), 5.0 * double(i), QStringLiteral("row %1").arg(i), speakers[i]));
        if (speakers[i] >= 0)
            segments.back().speaker.name = QStringLiteral("Person %1").arg(speakers[i]);
    }
    // Row 3 belongs to speaker 0, as do rows 0 and 8, which keep "Person 0". A label remembered by
    // speaker number alone would therefore be wrong on one side or the other.
    segments[3].speaker.name = QStringLiteral("Person zero, renamed");
    TranscriptViewInput input = inputOf(MeetingPhase::review, segments);
    // A name given in the input wins over the one in the segment, which for row 2 is "Person 128".
    input.speakerNames.insert(128, QStringLiteral("Named here"));
    TranscriptLineModel model;
    model.setInput(input, true);
    const std::vector<TranscriptAccessibleRows::Row> rows = model.accessibleRows(0);
    ASSERT_EQ(rows.size(), segments.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].id, segments[i].id);
        EXPECT_EQ(rows[i].text, segments[i].text);
        EXPECT_EQ(rows[i].speaker, model.speakerLabel(segments[i].speaker));
    }
    // The loop compares the rows only with the model's own labels, so a mistake shared by both
    // would pass there. These fixed names would catch it.
    EXPECT_EQ(rows[2].speaker, QStringLiteral("Named here"));
    EXPECT_EQ(rows[3].speaker, QStringLiteral("Person zero, renamed"));
    EXPECT_EQ(rows[8].speaker, QStringLiteral("Person 0"));
    EXPECT_EQ(rows[7].speaker, QStringLiteral("Person 64003"));
}
