#include "TranscriptViewFixture.h"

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
            const std::optional<int> index = TranscriptWords::wordIndex(segment, segment.text, 10, t);
            if (index) {
                EXPECT_GE(*index, 0);
                EXPECT_LT(*index, TranscriptWords::wordRanges(segment.text).size());
            }
        }
}
