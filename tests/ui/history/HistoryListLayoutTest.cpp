/*
 * Checks that the history list keeps its rows stacked while one of them opens, closes or scrolls
 * out of range, and that a dimmed row repaints when its recording changes. Each test loads
 * recordings first, then builds a shown list from the fixture's members. Layout settles through
 * the event loop, so positions are polled before they are relied on.
 */
#include "ui/history/ScrollableContent.h"

#include "HistoryTestFixture.h"
#include "input/PasteClipboard.h"
#include "ui/history/HistoryListViewItem.h"
#include "ui/history/RecordingDisplayMode.h"
#include "ui/history/SearchHighlightedLabel.h"
#include "ui/kit/ManualScheduler.h"

#include <QImage>
#include <QScrollBar>

#include <algorithm>

namespace velm {
namespace {

class IgnoringClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString&, bool) override { return true; }
    bool isOwnChange() const override { return true; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
};

class HistoryListLayoutTest : public test::HistoryFixture {
protected:
    std::unique_ptr<ScrollableContent> makeList()
    {
        auto list = std::make_unique<ScrollableContent>(ScrollableContent::Dependencies{m_history, m_playback,
                                                                                        m_clipboard, m_clock});
        list->resize(600, 700);
        list->show();
        return list;
    }

    /// Built rows in list order touch each other, or leave a day heading's
    /// room between them: none overlaps or stands off after a height change.
    static bool rowsStack(const ScrollableContent& list)
    {
        // Sorted by position because the gap check needs neighbours, whatever order the container
        // gives.
        QList<HistoryListViewItem*> rows = list.builtRows().values();
        std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        for (qsizetype i = 1; i < rows.size(); ++i) {
            // A row at 100 that is 60 high ends at 160: a next row at 160 gives 0, one at 196
            // gives 36, and one at 150 gives -10, an overlap.
            const int gap = rows[i]->y() - (rows[i - 1]->y() + rows[i - 1]->height());
            if (gap != 0 && gap != 36)
                return false;
        }
        // Fewer than two rows proves nothing, so a wait on this keeps going until rows are built.
        return rows.size() > 1;
    }

    IgnoringClipboard m_clipboard;
    test::ManualScheduler m_clock;
};

TEST_F(HistoryListLayoutTest, RowsBelowAnOpenedRowMoveByItsChangeAndBack)
{
    QString longText;
    for (int i = 0; i < 80; ++i)
        longText += QStringLiteral("sentence%1 ").arg(i);
    // Counting down from 29, index 27 comes third, which is rows[2], the row opened below.
    for (int i = 0; i < 30; ++i)
        add(i, i == 27 ? longText : QStringLiteral("dictation number %1").arg(i));
    test::finish(m_history.search(QString(), true));
    const QList<Recording> rows = m_history.allGroupedRecordings();
    auto list = makeList();
    ASSERT_TRUE(test::waitUntil([&] { return rowsStack(*list); }));
    HistoryListViewItem* opened = list->rowFor(rows[2].id);
    HistoryListViewItem* below = list->rowFor(rows[3].id);
    ASSERT_TRUE(opened && below);
    // Taken while all rows are closed; every later position is compared with these three values.
    const int closedHeight = opened->height();
    const int belowTop = below->y();
    const int listHeight = list->widget()->height();

    list->handleTapCollapsed(rows[2]);
    // If the row grows from 60 to 260, the one below must move down by exactly 200.
    ASSERT_TRUE(test::waitUntil([&] {
        return opened->detail() && opened->height() > closedHeight && rowsStack(*list) &&
               below->y() == belowTop + opened->height() - closedHeight;
    }));

    list->handleTapContent(rows[2]);
    ASSERT_TRUE(test::waitUntil([&] {
        return !opened->detail() && opened->height() == closedHeight && rowsStack(*list) && below->y() == belowTop;
    }));

    // Scrolled far away while open (which closes it) and back, the rows
    // stack at their closed places.
    list->handleTapCollapsed(rows[2]);
    // Any downward movement is enough here, so the scroll may begin before the row has fully
    // opened.
    ASSERT_TRUE(test::waitUntil([&] { return opened->detail() && below->y() > belowTop && rowsStack(*list); }));
    list->scrollToRecording(rows.last().id);
    // The content height must return to its closed value even though the row is no longer built.
    // From here on rows are looked up again by id, since the earlier pointers may belong to
    // removed widgets.
    ASSERT_TRUE(test::waitUntil([&] {
        return !list->builtRows().contains(rows[2].id) && rowsStack(*list) && list->widget()->height() == listHeight;
    }));
    list->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(test::waitUntil([&] { return list->rowFor(rows[3].id) && rowsStack(*list); }));
    EXPECT_EQ(list->rowFor(rows[3].id)->y(), belowTop);
}

TEST_F(HistoryListLayoutTest, ADimmedRowShowsItsNewTextWhenItsRecordingIsReadAgain)
{
    const QList<Recording> rows = loadRows(6);
    auto list = makeList();
    ASSERT_TRUE(test::waitUntil([&] { return rowsStack(*list); }));
    list->handleTapCollapsed(rows[0]);
    HistoryListViewItem* dimmed = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        dimmed = list->rowFor(rows[1].id);
        return dimmed && dimmed->isDimmed();
    }));
    const QImage before = dimmed->grab().toImage();
    // Two grabs with no change between them must match; otherwise the difference checked at the
    // end could come from something other than the new text.
    EXPECT_EQ(dimmed->grab().toImage(), before);

    Recording changed = dimmed->recording();
    // The metadata is held by shared pointer, so a copy is edited and the recording the row
    // already holds stays unchanged.
    auto metadata = std::make_shared<RecordingMetadata>(*changed.metadata);
    metadata->result = metadata->rawResult = QStringLiteral("an entirely different transcript");
    changed.metadata = metadata;
    dimmed->setRecording(changed);
    ASSERT_EQ(dimmed->preview()->text(), QStringLiteral("an entirely different transcript"));
    // The label's text alone does not show what is drawn while dimmed, so the pixels are compared
    // too.
    EXPECT_NE(dimmed->grab().toImage(), before);
}

} // namespace
} // namespace velm
