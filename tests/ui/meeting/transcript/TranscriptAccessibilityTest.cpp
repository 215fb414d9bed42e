/*
 * Reads the transcript list through Qt's accessibility interfaces, in process and without a screen
 * reader. The tests set an input on the view, fetch its interface with listOf and compare roles,
 * names, selection and geometry of the children with what the view itself reports. Actions are run
 * through the interface too, and a signal spy tells whether the view took them as a click. Buttons
 * lie deeper in the tree and are found by name with namedButton.
 */
#include "TranscriptViewFixture.h"

#include "ui/meeting/transcript/TranscriptToolsView.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::block;
using velm::testing::TranscriptViewFixture;

namespace {

// Qt keeps the interface it returns and deletes it itself, so the tests must not.
QAccessibleInterface* listOf(TranscriptView& view)
{
    return QAccessible::queryAccessibleInterface(&view);
}

/// The first button named `name` under `node`.
QAccessibleInterface* namedButton(QAccessibleInterface* node, const QString& name, int depth = 6)
{
    // The depth bounds the recursion: starting at 6, seven levels below the first node are
    // searched.
    if (!node || depth < 0)
        return nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child)
            continue;
        // A child is compared before its own children are, so the first match is the first in tree
        // order.
        if (child->role() == QAccessible::Button && child->text(QAccessible::Name) == name)
            return child;
        if (QAccessibleInterface* found = namedButton(child, name, depth - 1))
            return found;
    }
    return nullptr;
}

} // namespace

TEST(TranscriptAccessibility, RowsAreListItemsNamedBySpeakerAndText)
{
    TranscriptViewFixture f;
    auto input = TranscriptViewFixture::review({block(1, 0, QStringLiteral("alpha beta"), 1),
                                                block(2, 10, QStringLiteral("gamma delta"), -1),
                                                block(3, 20, QStringLiteral("the end"), 0)});
    input.speakerNames.insert(1, QStringLiteral("Ada"));
    // The blocks start at 0, 10 and 20, so 12 lies in the second one, the row at index 1.
    input.playhead = 12;
    input.isPlaying = true;
    f.view->setInput(input);

    QAccessibleInterface* list = listOf(*f.view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Transcript"));
    ASSERT_GE(list->childCount(), 3);

    // An unattributed block has no speaker to name.
    const QStringList expected = {QStringLiteral("Ada: alpha beta"), QStringLiteral("gamma delta"),
                                  QStringLiteral("Speaker 1: the end")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* item = list->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), expected.at(i));
        EXPECT_EQ(list->indexOfChild(item), i);
        EXPECT_EQ(item->parent(), list);
        // The block under the playhead is the selected one.
        EXPECT_EQ(item->state().selected, i == 1);
        // rowRect counts from the viewport's corner while accessible rectangles are in screen
        // coordinates, so the corner is mapped before they are compared.
        const QRect rect = f.view->rowRect(f.view->rowIDs().at(i));
        EXPECT_EQ(item->rect().topLeft(), f.view->viewport()->mapToGlobal(rect.topLeft()));
        // The way back: the screen point in the middle of an item must lead to that same item, as
        // a reader that follows the mouse needs it.
        EXPECT_EQ(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
    }

    // A rename shows at once under the new name.
    input.speakerNames.insert(1, QStringLiteral("Grace"));
    // The list's interface is not fetched again, so it must read the names from the view's current
    // input.
    f.view->setInput(input);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Grace: alpha beta"));
}

TEST(TranscriptAccessibility, PressingAnItemActsAsAClickInReviewOnly)
{
    TranscriptViewFixture f;
    const std::vector<MeetingTranscriptSegment> blocks = TranscriptViewFixture::blocks(3);
    f.view->setInput(TranscriptViewFixture::review(blocks));
    QSignalSpy plays(f.view.get(), &TranscriptView::playSegmentRequested);

    QAccessibleInterface* item = listOf(*f.view)->child(2);
    ASSERT_NE(item, nullptr);
    // Checked before use, as an interface without actions returns null here.
    QAccessibleActionInterface* actions = item->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(plays.size(), 1);
    // The signal carries the block's id, not its row.
    EXPECT_EQ(plays.at(0).at(0).toLongLong(), blocks[2].id);

    // The same blocks, now live: the item still has an action interface, but it lists no action.
    f.view->setInput(TranscriptViewFixture::live(blocks));
    item = listOf(*f.view)->child(2);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->actionInterface()->actionNames().isEmpty());
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Still the one signal from the review: pressing by name does nothing even if a client skips
    // the list of actions.
    EXPECT_EQ(plays.size(), 1);
}

TEST(TranscriptAccessibility, ToolsAndScrollButtonAreNamedControls)
{
    // Forty blocks are far more than 200 pixels can hold, so there is something to scroll and the
    // scroll button is offered.
    TranscriptViewFixture f({420, 200});
    f.view->setInput(TranscriptViewFixture::review(TranscriptViewFixture::blocks(40)));
    QAccessibleInterface* list = listOf(*f.view);
    ASSERT_NE(list, nullptr);
    for (const QString& name : {QStringLiteral("Assign speakers"), QStringLiteral("Scroll to the end")}) {
        SCOPED_TRACE(name.toStdString());
        QAccessibleInterface* control = namedButton(list, name);
        ASSERT_NE(control, nullptr);
        // A name alone is not enough for a control: a reader must also be able to press it.
        EXPECT_FALSE(control->actionInterface()->actionNames().isEmpty());
    }
    // The rows' items stay listed with the list's own widgets after them.
    EXPECT_EQ(list->child(0)->role(), QAccessible::ListItem);
    // More children than rows means that the tools and the button are counted as well as the
    // items.
    EXPECT_GT(list->childCount(), int(f.view->rowIDs().size()));
}
