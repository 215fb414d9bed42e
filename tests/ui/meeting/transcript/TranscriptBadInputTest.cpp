/*
 * Shows the transcript view malformed and very large transcripts and checks that it still paints a
 * picture and keeps its offsets inside the text. The first test shows one set of odd segments as a
 * review and as a live transcript, then hands the same segments straight to the word lookup. The
 * second opens blocks of 100 KB to 1 MB under a watchdog, scrolls through them and asks whether
 * the GUI thread stalled.
 */
#include "TranscriptViewFixture.h"

#include "support/EventLoop.h"
#include "support/GuiThreadWatchdog.h"
#include "ui/meeting/transcript/TranscriptWords.h"

#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <limits>

using namespace velm;
using velm::testing::block;
using velm::testing::TranscriptViewFixture;

TEST(TranscriptBadInput, EngineTranscriptsAreShownWithoutHarm)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many.append(QStringLiteral("word%1").arg(i));
    // Block 1 has 5000 words and speaker -7, unattributed like any negative number. Block 2 starts
    // at NaN and has one timing that ends before it starts (5 to 4) and one of NaN, for words its
    // text does not contain.
    std::vector<MeetingTranscriptSegment> segments{
        block(1, 0, many.join(QLatin1Char(' ')), -7),
        block(2, nan, QString::fromUtf8("שלום לכולם, נתחיל בעוד רגע"), 1, {{"x", 5, 4}, {"y", nan, nan}}),
        block(3, 3, QString::fromUtf8("emoji 👩‍👩‍👧‍👦 across 🇩🇪 cuts \u202Eoverride"), 0),
        block(4, 2, QString(), 2), // overlapping start, empty text
    };
    auto review = TranscriptViewFixture::review(segments);
    review.isPlaying = true;
    review.playhead = 3.5;
    review.searchText = QString::fromUtf8("’?!");
    for (const bool live : {false, true}) {
        TranscriptViewFixture f;
        auto input = live ? TranscriptViewFixture::live(segments) : review;
        if (live) {
            input.usesRealtimeTranscription = true;
            f.view->setInput(input);
            // The live view already holds the segments, so this growth reaches it as an update.
            // The waving hand and its skin tone are two code points in four UTF-16 units.
            input.segments[2].text += QString::fromUtf8(" 👋🏽 more");
        }
        f.view->setInput(input);
        f.view->verticalScrollBar()->setValue(f.view->verticalScrollBar()->maximum() / 2);
        const QImage image = f.view->viewport()->grab().toImage();
        EXPECT_FALSE(image.isNull());
        for (const qint64 id : f.view->rowIDs()) {
            const TranscriptRowLook look = f.view->lookOf(id);
            const QString text = f.view->rowText(id);
            for (const TranscriptTextRun& run : look.runs) {
                EXPECT_GE(run.range.start, 0);
                EXPECT_LE(run.range.end(), text.size());
            }
            EXPECT_LE(look.revealStart, text.size());
        }
    }
    for (const MeetingTranscriptSegment& segment : segments)
        for (double t : {-1.0, 0.0, 2.5, 3.5, 1e9, nan}) {
            // Times before the start, far past the end and NaN must give no word or a valid index.
            // Where a text has no word ranges only "no word" can pass, as no index is both at
            // least 0 and below 0.
            const std::optional<int> index = TranscriptWords::wordIndex(segment, segment.text, 10, t);
            if (index) {
                EXPECT_GE(*index, 0);
                EXPECT_LT(*index, TranscriptWords::wordRanges(segment.text).size());
            }
        }
}

// A block of one enormous unbroken line, or a very long meeting, opens and
// paints without the GUI thread stopping: a row lays out only the start of
// its block, and the block menu's Copy still has the whole text.
TEST(TranscriptBadInput, HugeBlocksKeepTheGuiThreadAnswering)
{
    struct Case {
        const char* name;
        std::vector<MeetingTranscriptSegment> segments;
    };
    const QString unbroken100KB(100'000, QLatin1Char('x'));
    const QString unbroken1MB(1'000'000, QLatin1Char('y'));
    std::vector<Case> cases;
    cases.push_back({"one block of 100 KB", {block(1, 0, unbroken100KB, 0)}});
    cases.push_back({"one block of 1 MB", {block(1, 0, QStringLiteral("before"), 0), block(2, 5, unbroken1MB, 1)}});
    cases.push_back({"1 MB of words in one block", {block(1, 0, QStringLiteral("word ").repeated(200'000), 0)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Started before the view exists, so building, first layout and painting count too, and
        // anew for each case, so a stall belongs to the case named in the trace.
        velm::test::GuiThreadWatchdog watchdog;
        TranscriptViewFixture f;
        f.view->setInput(TranscriptViewFixture::review(c.segments));
        const QImage image = f.view->viewport()->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // The reader scrolls through the whole block.
        QScrollBar* bar = f.view->verticalScrollBar();
        for (int step = 0; step <= 4; ++step) {
            bar->setValue(bar->maximum() * step / 4);
            f.view->viewport()->grab();
        }
        velm::test::spinFor(20);
        EXPECT_FALSE(watchdog.stalled()) << "the GUI thread did not answer for " << watchdog.worstStall().count()
                                         << " ms";
        // The largest block has to stay last in each case, since its whole text is compared here.
        const qint64 longest = c.segments.back().id;
        EXPECT_EQ(f.view->rowText(longest), c.segments.back().text);
    }
}
