#include "ui/meeting/transcript/TranscriptRowLayout.h"
#include "ui/meeting/transcript/TranscriptRowPainter.h"

#include "TranscriptFixtures.h"

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <functional>

using namespace velm;
using velm::testing::block;

namespace {

std::vector<MeetingTranscriptSegment> manyBlocks(int count)
{
    std::vector<MeetingTranscriptSegment> segments;
    for (int i = 0; i < count; ++i)
        segments.push_back(block(i + 1, 5.0 * i,
                                 QStringLiteral("block %1 ").arg(i + 1) +
                                     QStringLiteral("with a few more words ").repeated(1 + i % 7)));
    return segments;
}

std::vector<const TranscriptLine*> pointers(const std::vector<TranscriptLine>& lines)
{
    std::vector<const TranscriptLine*> rows;
    for (const TranscriptLine& line : lines)
        rows.push_back(&line);
    return rows;
}

} // namespace

TEST(TranscriptRowLayout, MeasuresNearTheViewFirstAndTheRestInIdlePasses)
{
    const std::vector<MeetingTranscriptSegment> segments = manyBlocks(1000);
    const std::vector<TranscriptLine> lines = TranscriptLines::make(segments, MeetingPhase::review, 0, 0, 5000);
    const std::vector<const TranscriptLine*> rows = pointers(lines);
    constexpr int kWidth = 400;
    constexpr int kView = 400;

    TranscriptRowLayout layout;
    const int content = layout.layOut(rows, lines, 12, 80, kWidth);
    const TranscriptRowPlaces& places = layout.places();
    ASSERT_EQ(places.size(), 1000);
    EXPECT_EQ(places.tops.front(), 12);
    EXPECT_EQ(content, places.bottom + 80);
    EXPECT_EQ(places.ids[41], 42);
    EXPECT_FALSE(layout.settled()) << "a long meeting opens on guesses";

    // The rows in and next to the view take their exact heights.
    layout.measureAround(rows, 0, kView, kWidth);
    layout.layOut(rows, lines, 12, 80, kWidth);
    for (qsizetype i = 0; i < places.size() && places.tops[size_t(i)] <= kView; ++i)
        EXPECT_EQ(places.rowBottom(i) - places.tops[size_t(i)],
                  TranscriptRowPainter::height(lines[size_t(i)].text, kWidth))
            << i;

    // The rest in passes of at most 250 rows, until every row is measured.
    int passes = 0;
    TranscriptRowLayout::Refined refined;
    do {
        refined = layout.refine(rows, kWidth);
        ++passes;
    } while (refined.more && passes < 10);
    EXPECT_GE(passes, 4) << "1,000 rows at most 250 a pass";
    EXPECT_LE(passes, 5);
    EXPECT_TRUE(layout.settled());
    layout.layOut(rows, lines, 12, 80, kWidth);
    for (const qsizetype i : {qsizetype(500), qsizetype(999)})
        EXPECT_EQ(places.rowBottom(i) - places.tops[size_t(i)],
                  TranscriptRowPainter::height(lines[size_t(i)].text, kWidth))
            << i;

    // A grown block is guessed again; another width starts over.
    std::vector<TranscriptLine> grown = lines;
    grown[3].text += QStringLiteral(" and then some");
    layout.layOut(pointers(grown), grown, 12, 80, kWidth);
    EXPECT_FALSE(layout.settled());
    layout.refine(pointers(grown), kWidth);
    layout.refine(pointers(grown), kWidth);
    EXPECT_TRUE(layout.settled());
    layout.layOut(rows, lines, 12, 80, 300);
    EXPECT_FALSE(layout.settled());

    // Heights of blocks no longer shown leave with them.
    const std::vector<TranscriptLine> few(lines.begin(), lines.begin() + 10);
    layout.layOut(pointers(few), few, 12, 80, 300);
    EXPECT_EQ(places.size(), 10);
    while (layout.refine(pointers(few), 300).more) {
    }
    EXPECT_TRUE(layout.settled()) << "no guess of a dropped block is left waiting";
}

TEST(TranscriptRowLayout, RestackedRowsStandWhereAFreshLayoutPutsThem)
{
    const std::vector<MeetingTranscriptSegment> segments = manyBlocks(600);
    const std::vector<TranscriptLine> lines = TranscriptLines::make(segments, MeetingPhase::review, 0, 0, 3000);
    const std::vector<const TranscriptLine*> rows = pointers(lines);
    constexpr int kWidth = 360;
    constexpr quint64 kGeneration = 7;

    // Measures then restacks of the same rows...
    TranscriptRowLayout kept;
    kept.layOut(rows, lines, 12, 80, kWidth, kGeneration);
    kept.measureAround(rows, 2000, 400, kWidth);
    kept.layOut(rows, lines, 12, 80, kWidth, kGeneration);
    kept.refine(rows, kWidth);
    const int content = kept.layOut(rows, lines, 12, 80, kWidth, kGeneration);

    // ...stand where a layout that looks every row up again puts them.
    TranscriptRowLayout fresh;
    fresh.layOut(rows, lines, 12, 80, kWidth);
    fresh.measureAround(rows, 2000, 400, kWidth);
    fresh.refine(rows, kWidth);
    EXPECT_EQ(content, fresh.layOut(rows, lines, 12, 80, kWidth));
    EXPECT_EQ(kept.places().tops, fresh.places().tops);
    EXPECT_EQ(kept.places().ids, fresh.places().ids);
    EXPECT_EQ(kept.settled(), fresh.settled());

    // Rows of a new generation are looked up again: a grown block is guessed anew.
    std::vector<TranscriptLine> grown = lines;
    grown[0].text += QStringLiteral(" and a good deal more besides, ").repeated(8);
    const std::vector<const TranscriptLine*> grownRows = pointers(grown);
    kept.layOut(grownRows, grown, 12, 80, kWidth, kGeneration + 1);
    EXPECT_NE(kept.places().tops[1], fresh.places().tops[1]);
    kept.measureAround(grownRows, 0, 400, kWidth);
    kept.layOut(grownRows, grown, 12, 80, kWidth, kGeneration + 1);
    EXPECT_EQ(kept.places().tops[1] - kept.places().tops[0], TranscriptRowPainter::height(grown[0].text, kWidth));
}

TEST(TranscriptRowLayout, RowsPlacedAheadStandWhereALayoutOfThemPutsThem)
{
    // A long transcript's rows are placed a piece at a time while it opens;
    // the layout that takes them must show what walking the rows then shows,
    // whatever was measured before or meanwhile.
    std::vector<MeetingTranscriptSegment> segments = manyBlocks(700);
    // Wide letters, so that a guess from the average letter is off.
    for (size_t i = 0; i < segments.size(); i += 2)
        segments[i].text += QStringLiteral(" WMWMWM MWMWMW").repeated(1 + int(i % 5));
    const std::vector<TranscriptLine> lines = TranscriptLines::make(segments, MeetingPhase::review, 0, 0, 4000);
    // Blocks shown before: the same ids, every third with another text.
    std::vector<TranscriptLine> earlier = lines;
    for (size_t i = 0; i < earlier.size(); i += 3)
        earlier[i].text += QStringLiteral(" that was said differently before, at some length");
    const std::vector<const TranscriptLine*> earlierRows = pointers(earlier);
    constexpr int kWidth = 380;
    constexpr size_t kPiece = 97;

    using Step = std::function<void(TranscriptRowLayout&)>;
    const Step nothing = [](TranscriptRowLayout&) {};
    const auto shownAndMeasured = [&](int width) {
        return [&, width](TranscriptRowLayout& layout) {
            layout.layOut(earlierRows, earlier, 12, 80, width, 1);
            layout.measureAround(earlierRows, 3000, 500, width);
        };
    };
    struct Case {
        const char* name;
        Step before;    ///< what the layout showed before the rows were placed
        Step meanwhile; ///< what happened to it after the first piece
        int preparedWidth;
        int top;
    };
    const std::vector<Case> cases = {
        {"a fresh list", nothing, nothing, kWidth, 12},
        {"a fresh list, the rows lower", nothing, nothing, kWidth, 60},
        {"heights measured before at this width", shownAndMeasured(kWidth), nothing, kWidth, 12},
        {"heights measured before at another width", shownAndMeasured(300), nothing, kWidth, 12},
        {"heights measured meanwhile", shownAndMeasured(kWidth),
         [&](TranscriptRowLayout& layout) { layout.measureAround(earlierRows, 500, 500, kWidth); }, kWidth, 12},
        {"a refining pass meanwhile", shownAndMeasured(kWidth),
         [&](TranscriptRowLayout& layout) { layout.refine(earlierRows, kWidth); }, kWidth, 12},
        {"another width meanwhile", shownAndMeasured(kWidth),
         [&](TranscriptRowLayout& layout) { layout.layOut(earlierRows, earlier, 12, 80, 300, 2); }, kWidth, 12},
        {"placed for another width", nothing, nothing, 300, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TranscriptRowLayout walked;
        TranscriptRowLayout ahead;
        c.before(walked);
        c.before(ahead);
        // The rows grow while they are placed, as the lines are made.
        std::vector<const TranscriptLine*> rows;
        rows.reserve(lines.size());
        TranscriptRowLayout::PreparedRows prepared = ahead.prepareRows(lines.size(), c.preparedWidth);
        while (rows.size() < lines.size()) {
            const size_t to = std::min(lines.size(), rows.size() + kPiece);
            for (size_t i = rows.size(); i < to; ++i)
                rows.push_back(&lines[i]);
            ahead.prepareMoreRows(prepared, rows, kPiece);
            if (rows.size() == kPiece) {
                c.meanwhile(walked);
                c.meanwhile(ahead);
            }
        }
        const int content = ahead.layOut(rows, lines, c.top, 80, kWidth, 9, std::move(prepared));
        EXPECT_EQ(content, walked.layOut(rows, lines, c.top, 80, kWidth, 9));
        EXPECT_EQ(ahead.places().tops, walked.places().tops);
        EXPECT_EQ(ahead.places().ids, walked.places().ids);
        EXPECT_EQ(ahead.places().bottom, walked.places().bottom);
        EXPECT_EQ(ahead.settled(), walked.settled());
        // Which rows are still guesses: measuring goes the same way on both.
        for (TranscriptRowLayout* layout : {&walked, &ahead}) {
            layout->measureAround(rows, 4000, 500, kWidth);
            layout->layOut(rows, lines, c.top, 80, kWidth, 9);
        }
        EXPECT_EQ(ahead.places().tops, walked.places().tops);
        for (int pass = 0; pass < 2; ++pass) {
            const TranscriptRowLayout::Refined fromWalked = walked.refine(rows, kWidth);
            const TranscriptRowLayout::Refined fromAhead = ahead.refine(rows, kWidth);
            EXPECT_EQ(fromAhead.changed, fromWalked.changed) << pass;
            EXPECT_EQ(fromAhead.more, fromWalked.more) << pass;
            EXPECT_EQ(ahead.layOut(rows, lines, c.top, 80, kWidth, 9),
                      walked.layOut(rows, lines, c.top, 80, kWidth, 9));
            EXPECT_EQ(ahead.places().tops, walked.places().tops) << pass;
        }
        EXPECT_EQ(ahead.settled(), walked.settled());
    }
}

TEST(TranscriptRowLayout, APassWhoseTimeIsUpMeasuresOneRowAndAsksForMore)
{
    // Measuring the rest of a long meeting gives way to whatever waits on
    // the GUI thread: a pass out of time stops after one row, and the next
    // goes on from there.
    const std::vector<MeetingTranscriptSegment> segments = manyBlocks(12);
    const std::vector<TranscriptLine> lines = TranscriptLines::make(segments, MeetingPhase::review, 0, 0, 5000);
    const std::vector<const TranscriptLine*> rows = pointers(lines);
    constexpr int kWidth = 400;

    TranscriptRowLayout layout;
    layout.layOut(rows, lines, 12, 80, kWidth);
    ASSERT_FALSE(layout.settled());
    int passes = 0;
    TranscriptRowLayout::Refined refined;
    do {
        refined = layout.refine(rows, kWidth, QDeadlineTimer(0));
        ++passes;
    } while (refined.more && passes < 100);
    EXPECT_EQ(passes, 12) << "one row a pass";
    EXPECT_TRUE(layout.settled());
    layout.layOut(rows, lines, 12, 80, kWidth);
    for (const qsizetype i : {qsizetype(0), qsizetype(6), qsizetype(11)})
        EXPECT_EQ(layout.places().rowBottom(i) - layout.places().tops[size_t(i)],
                  TranscriptRowPainter::height(lines[size_t(i)].text, kWidth))
            << i;
}

namespace velm {

// The chip's width is kept between frames; it is still each label's own,
// and follows the application's font.
TEST(TranscriptRowPainterChip, WidthIsTheLabelsInTheCurrentFont)
{
    const QFont original = QApplication::font();
    const QRect row(10, 20, 400, 80);
    const auto expected = [](const QString& label) {
        return QFontMetrics(TranscriptRowPainter::labelFont()).horizontalAdvance(label) + 12;
    };
    for (const int pixels : {12, 20}) {
        QFont font = original;
        font.setPixelSize(pixels);
        QApplication::setFont(font);
        for (const QString& label : {QStringLiteral("Mira"), QStringLiteral("Speaker 12"), QStringLiteral("Mira"),
                                     QStringLiteral("Wiremu Tane-Hohepa")}) {
            SCOPED_TRACE(label.toStdString() + " at " + std::to_string(pixels));
            const QRect chip = TranscriptRowPainter::chipRect(row, label);
            EXPECT_EQ(chip.width(), expected(label));
            EXPECT_EQ(chip.topLeft(), QPoint(row.left() + TranscriptRowPainter::kHorizontalPadding - 6,
                                             row.top() + TranscriptRowPainter::kVerticalPadding));
        }
    }
    QApplication::setFont(original);
}

} // namespace velm
