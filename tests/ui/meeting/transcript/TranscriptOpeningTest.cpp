#include "TranscriptViewFixture.h"

#include "support/EventLoop.h"

#include "ui/meeting/transcript/TranscriptLinesInPieces.h"

#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::block;
using velm::testing::TranscriptViewFixture;

namespace {

// Long enough to open in pieces; the first and last blocks wrap.
std::vector<MeetingTranscriptSegment> longMeeting(qint64 firstID, const QString& word)
{
    const size_t count = TranscriptLinesInPieces::kFromBlocks + 2 * TranscriptLinesInPieces::kPieceBlocks / 3;
    std::vector<MeetingTranscriptSegment> segments;
    segments.reserve(count);
    for (size_t i = 0; i < count; ++i)
        segments.push_back(block(firstID + qint64(i), 2.0 * double(i),
                                 i % 7 == 0 ? QStringLiteral("%1 %2 says enough words to wrap onto a second line of "
                                                             "the narrow list")
                                                  .arg(word)
                                                  .arg(i)
                                            : QStringLiteral("%1 %2").arg(word).arg(i),
                                 qint64(i % 3)));
    return segments;
}

} // namespace

TEST(TranscriptOpening, ALongTranscriptOpensInPiecesWithTheRowsItWouldShowAtOnce)
{
    const std::vector<MeetingTranscriptSegment> segments = longMeeting(1, QStringLiteral("block"));
    TranscriptViewFixture f;
    f.view->setReduceMotion(true);
    f.view->setInput(TranscriptViewFixture::review(segments));
    // The GUI thread goes back to its events before the rows are all made;
    // the list shows what it showed until then.
    EXPECT_TRUE(f.view->isOpening());
    EXPECT_TRUE(f.view->rowIDs().isEmpty());
    f.view->setPlayhead(3);
    ASSERT_TRUE(test::waitUntil([&] { return !f.view->isOpening(); }, 60000));

    const QList<qint64> ids = f.view->rowIDs();
    ASSERT_EQ(ids.size(), qsizetype(segments.size()));
    for (size_t i = 0; i < segments.size(); ++i)
        if (ids[qsizetype(i)] != segments[i].id)
            FAIL() << "row " << i << " shows block " << ids[qsizetype(i)];
    EXPECT_EQ(f.view->input().playhead, 3) << "the playhead set while it opened";

    // The first screen as a short transcript of the same first blocks shows it.
    TranscriptViewFixture reference;
    reference.view->setReduceMotion(true);
    reference.view->setPalette(f.view->palette());
    reference.view->setInput(TranscriptViewFixture::review({segments.begin(), segments.begin() + 40}));
    ASSERT_FALSE(reference.view->isOpening());
    // Both lists overflow: each shows its scroll bar once its events ran.
    ASSERT_TRUE(test::waitUntil([&] { return reference.view->viewport()->width() == f.view->viewport()->width(); }));
    for (qint64 id = 1; id <= 12; ++id) {
        EXPECT_EQ(f.view->rowRect(id), reference.view->rowRect(id)) << id;
        EXPECT_EQ(f.view->rowText(id), segments[size_t(id - 1)].text) << id;
    }
    EXPECT_TRUE(f.view->isRowVisible(1));

    // The end: the last block sits wholly in the view.
    QScrollBar& bar = *f.view->verticalScrollBar();
    bar.setValue(bar.maximum());
    const qint64 last = segments.back().id;
    const QRect lastRow = f.view->rowRect(last);
    EXPECT_TRUE(f.view->isRowVisible(last));
    EXPECT_LE(lastRow.bottom(), f.view->viewport()->height());
    EXPECT_GE(lastRow.top(), 0);
    EXPECT_EQ(f.view->rowText(last), segments.back().text);
}

TEST(TranscriptOpening, TheNewestInputWinsOverOneStillOpening)
{
    TranscriptViewFixture f;
    f.view->setReduceMotion(true);
    f.view->setInput(TranscriptViewFixture::review(longMeeting(1, QStringLiteral("first"))));
    ASSERT_TRUE(f.view->isOpening());
    // A short one goes straight on and the long one is dropped.
    f.view->setInput(TranscriptViewFixture::review(TranscriptViewFixture::blocks(5, 900)));
    EXPECT_FALSE(f.view->isOpening());
    EXPECT_EQ(f.view->rowIDs(), (QList<qint64>{900, 901, 902, 903, 904}));
    for (int turn = 0; turn < 40; ++turn)
        QApplication::processEvents();
    EXPECT_EQ(f.view->rowIDs(), (QList<qint64>{900, 901, 902, 903, 904}));

    // A long one over another long one still opening: the later one shows.
    f.view->setInput(TranscriptViewFixture::review(longMeeting(1, QStringLiteral("first"))));
    const std::vector<MeetingTranscriptSegment> second = longMeeting(5'000'000, QStringLiteral("second"));
    f.view->setInput(TranscriptViewFixture::review(second));
    ASSERT_TRUE(test::waitUntil([&] { return !f.view->isOpening(); }, 60000));
    const QList<qint64> ids = f.view->rowIDs();
    ASSERT_EQ(ids.size(), qsizetype(second.size()));
    EXPECT_EQ(ids.front(), second.front().id);
    EXPECT_EQ(f.view->rowText(second.front().id), second.front().text);
}
