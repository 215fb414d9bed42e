/*
 * Exercises the stack of news cards in the sidebar: where its cards sit, how the front one is
 * opened or dismissed by call, keyboard and screen reader, and how it looks when painted. Opening
 * goes through the settings controller and changes the selected tab, while dismissing first marks
 * the card and stores its id only once the manual clock has moved on. The drawing tests paint into
 * images without a visible window and measure contrast or compare pixels. Those that need real
 * keyboard focus show and activate a window first.
 */
#include "SettingsTestSupport.h"

#include "ui/settings/SidebarWhatsNewStack.h"

#include "support/ActiveWindow.h"
#include "support/EventLoop.h"
#include "support/GlyphContrast.h"
#include "ui/kit/KitFocusRing.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;

TEST(SidebarWhatsNewStack, CardsBehindPeekOutSmallerAndFainter)
{
    using P = SidebarWhatsNewStack::Placement;
    // Each place back is 0.04 smaller and sits 9 higher, so index 2 has scale 0.92 and offset -18.
    // During a dismissal index 1 takes the scale, opacity and offset of place 0 but keeps drawing
    // order 9. The leaving card drops by 10 + 76 + 36 + 8 = 130 and is drawn above the rest with
    // order 20.
    const struct {
        int index;
        bool anyDismissing;
        bool isDismissing;
        P expected;
    } cases[] = {
        {0, false, false, {1.0, 1, 1, 0, 10, true}},
        {1, false, false, {0.4, 0.96, 0.96, -9, 9, false}},
        {2, false, false, {0.15, 0.92, 0.92, -18, 8, false}},
        // While the front card leaves, the others move up one place and none reacts.
        {0, true, true, {1.0, 0.7, 0.9, 10 + 76 + 36 + 8, 20, false}},
        {1, true, false, {1.0, 1, 1, 0, 9, false}},
        {2, true, false, {0.4, 0.96, 0.96, -9, 8, false}},
    };
    for (const auto& step : cases) {
        const P got = SidebarWhatsNewStack::placement(step.index, step.anyDismissing, step.isDismissing);
        EXPECT_DOUBLE_EQ(got.contentOpacity, step.expected.contentOpacity) << step.index;
        EXPECT_DOUBLE_EQ(got.scaleX, step.expected.scaleX) << step.index;
        EXPECT_DOUBLE_EQ(got.scaleY, step.expected.scaleY) << step.index;
        EXPECT_DOUBLE_EQ(got.offsetY, step.expected.offsetY) << step.index;
        EXPECT_EQ(got.drawingOrder, step.expected.drawingOrder) << step.index;
        EXPECT_EQ(got.reactsToPointer, step.expected.reactsToPointer) << step.index;
    }
}

TEST(SidebarWhatsNewStack, ClosingTheFrontCardStoresItsIdAfterTwoTenths)
{
    test::SettingsWindowFixture window;
    SidebarWhatsNewStack stack(*window.controller);
    const QList<WhatsNewItem> before = stack.items();
    ASSERT_EQ(before.size(), WhatsNewStore::kMaxVisible);

    stack.dismissFront();
    EXPECT_EQ(stack.dismissingID(), before.first().id);
    // The clock stops at 0.19 s, just short of the limit, and then at 0.21 s, just past it, so
    // both too early and too late would fail.
    window.clock.advance(0.19);
    EXPECT_FALSE(window.whatsNew->dismissedIDs().contains(before.first().id));
    window.clock.advance(0.02);
    EXPECT_FALSE(stack.dismissingID());
    EXPECT_TRUE(window.whatsNew->dismissedIDs().contains(before.first().id));
    // The id must also reach the defaults, not only the store's memory, or the card would be back
    // with the next store built on them.
    EXPECT_EQ(window.defaults.value(WhatsNewStore::kDismissedIDsKey).toStringList(), QStringList{before.first().id});
    // The remaining cards keep their order, and no new card fills the gap.
    EXPECT_EQ(stack.items(), before.mid(1));
}

TEST(SidebarWhatsNewStack, StoredIdsThatAreNoTextOrUnknownAreIgnored)
{
    // One entry of each troublesome kind: a number, a text that matches no card, and a map. None
    // may hide a card or stop the list from being read.
    const QVariantList stored{42, QStringLiteral("no-such-card"), QVariantMap{{"a", 1}}};
    test::SettingsWindowFixture window({}, {{WhatsNewStore::kDismissedIDsKey, stored}});
    SidebarWhatsNewStack stack(*window.controller);
    EXPECT_EQ(stack.items().size(), WhatsNewStore::kMaxVisible);
}

TEST(SidebarWhatsNewStack, ACardNamingAPageOpensIt)
{
    test::SettingsWindowFixture window;
    SidebarWhatsNewStack stack(*window.controller);
    ASSERT_FALSE(stack.items().isEmpty());
    const std::optional<QString> tab = stack.items().first().actionTab;
    stack.activateFront();
    // Three outcomes are possible, depending on the first card. A known page is selected, an id no
    // page has ends at about, and a card without a page leaves the selection at home.
    if (tab)
        EXPECT_EQ(window.controller->selectedTabID(),
                  settingsViewTabFromRawValue(*tab) ? *tab : QStringLiteral("about"));
    else
        EXPECT_EQ(window.controller->selectedTabID(), "home");
    EXPECT_EQ(stack.items().size(), WhatsNewStore::kMaxVisible); // the card stays
}

TEST(SidebarWhatsNewStack, AScreenReaderOpensAndClosesTheFrontCard)
{
    test::SettingsWindowFixture window;
    SidebarWhatsNewStack stack(*window.controller);
    stack.resize(stack.sizeHint());
    stack.show();
    const QList<WhatsNewItem> before = stack.items();
    ASSERT_FALSE(before.isEmpty());
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&stack);
    ASSERT_NE(group, nullptr);
    // The stack is one widget, yet it has to offer two accessible children: the card at index 0
    // and its close mark at index 1.
    ASSERT_EQ(group->childCount(), 2);
    QAccessibleInterface* card = group->child(0);
    QAccessibleInterface* close = group->child(1);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_EQ(card->text(QAccessible::Name), before.first().title);
    EXPECT_EQ(close->text(QAccessible::Name), "Dismiss");
    // Opening leaves the card where it is; closing takes it away, as the clicks do.
    card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(stack.items(), before);
    close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The clock is not advanced, so the card is only marked as leaving at this point and its id is
    // not stored yet.
    EXPECT_EQ(stack.dismissingID(), before.first().id);
}

TEST(SidebarWhatsNewStack, TheKeyboardStopsAtTheCardThenItsCloseMarkAndPressesEach)
{
    test::SettingsWindowFixture window;
    QWidget sidebar;
    // The layout gives the widgets to the sidebar, which deletes them. They are added in the order
    // before, stack, after, and Tab is expected to follow it.
    auto* layout = new QVBoxLayout(&sidebar);
    auto* before = new QPushButton(QStringLiteral("Before"));
    auto* stack = new SidebarWhatsNewStack(*window.controller);
    auto* after = new QPushButton(QStringLiteral("After"));
    for (QWidget* widget : {static_cast<QWidget*>(before), static_cast<QWidget*>(stack), static_cast<QWidget*>(after)})
        layout->addWidget(widget);
    sidebar.show();
    // Widgets get keyboard focus only in an active window, so the focus checks below mean nothing
    // without this.
    ASSERT_TRUE(test::activateWindow(sidebar));
    const QList<WhatsNewItem> items = stack->items();
    ASSERT_FALSE(items.isEmpty());
    KitFocusRing* ring = KitFocusRing::of(stack);
    ASSERT_NE(ring, nullptr);
    // Where the ring is drawn: around the whole front card, or the small close mark.
    const auto ringWidth = [ring] { return ring->ringPath().boundingRect().width(); };
    // Asks for the focused widget at each press, as the focus moves between calls. QWidget takes
    // Tab with Shift as a step backwards.
    const auto tab = [](bool forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    };

    before->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return before->hasFocus(); }));
    tab(true);
    ASSERT_TRUE(stack->hasFocus());
    EXPECT_TRUE(ring->isShown());
    // The stack has the focus at both stops, so hasFocus cannot tell them apart; the width of the
    // ring can. Above 100 it surrounds the card, below 30 the close mark.
    EXPECT_GT(ringWidth(), 100) << "the ring is not around the card";
    tab(true);
    ASSERT_TRUE(stack->hasFocus()) << "the close mark is no Tab stop";
    EXPECT_LT(ringWidth(), 30) << "the ring is not around the close mark";
    tab(true);
    EXPECT_TRUE(after->hasFocus());
    tab(false);
    ASSERT_TRUE(stack->hasFocus());
    EXPECT_LT(ringWidth(), 30) << "Shift+Tab comes back to the close mark first";
    tab(false);
    ASSERT_TRUE(stack->hasFocus());
    EXPECT_GT(ringWidth(), 100);

    // Return on the card opens its page and keeps it; Space on the close mark closes it.
    QTest::keyClick(stack, Qt::Key_Return);
    if (const std::optional<QString> page = items.first().actionTab) {
        EXPECT_EQ(window.controller->selectedTabID(),
                  settingsViewTabFromRawValue(*page) ? *page : QStringLiteral("about"));
    }
    EXPECT_EQ(stack->items(), items);
    EXPECT_FALSE(stack->dismissingID());
    // The Return above left the focus on the card, so one Tab is enough to reach the close mark.
    tab(true);
    QTest::keyClick(stack, Qt::Key_Space);
    EXPECT_EQ(stack->dismissingID(), items.first().id);
}

// A screen reader finds each of the stack's two stops as the keyboard
// reaches it: the card, named by its title, then its close mark, "Dismiss",
// which alone reads as focused then.
TEST(SidebarWhatsNewStack, EachStopReadsAsFocusedByItsName)
{
    test::SettingsWindowFixture window;
    QWidget sidebar;
    auto* layout = new QVBoxLayout(&sidebar);
    auto* before = new QPushButton(QStringLiteral("Before"));
    auto* stack = new SidebarWhatsNewStack(*window.controller);
    layout->addWidget(before);
    layout->addWidget(stack);
    sidebar.show();
    ASSERT_TRUE(test::activateWindow(sidebar));
    const QList<WhatsNewItem> items = stack->items();
    ASSERT_FALSE(items.isEmpty());
    before->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return before->hasFocus(); }));
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(stack);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->childCount(), 2);
    // The names of the stack's stops that read as focused.
    const auto focusedStops = [group] {
        QStringList names;
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->state().focused)
                names << group->child(i)->text(QAccessible::Name);
        return names;
    };
    // The focus is still on the button before the stack, so neither stop may claim it yet.
    EXPECT_TRUE(focusedStops().isEmpty());
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(stack->hasFocus());
    EXPECT_EQ(focusedStops(), QStringList{items.first().title});
    QTest::keyClick(stack, Qt::Key_Tab);
    ASSERT_TRUE(stack->hasFocus());
    EXPECT_EQ(focusedStops(), QStringList{"Dismiss"}) << "the close mark never reads as focused";
    // A stop that reads as focused must also say that it can take the focus.
    EXPECT_TRUE(group->child(1)->state().focusable);
    // Going back must move the focused state to the card and take it off the close mark, although
    // the focus stays in the same widget.
    QTest::keyClick(stack, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedStops(), QStringList{items.first().title});
}

// A card's date and description, nine pixels high, read at 4.5:1 as drawn
// (the strongest glyph pixel against the card), and its close mark shows
// at 3:1, light and dark.
TEST(SidebarWhatsNewStack, TheDateAndTheDescriptionReadAtFourAndAHalfToOne)
{
    test::SettingsWindowFixture window;
    SidebarWhatsNewStack stack(*window.controller);
    ASSERT_FALSE(stack.items().isEmpty());
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette(dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xF6, 0xF6, 0xF6),
                         dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
        // A card on its own, made anew for each palette and at full size, so no scaling or fading
        // from the stack affects the measured contrast.
        WhatsNewCardView card(stack.items().first());
        card.setPalette(palette);
        card.resize(WhatsNewCardView::kSize);
        const QImage picture = card.grab().toImage();
        EXPECT_GE(test::glyphContrast(picture, QRect(27, 8, 60, 14)), 4.5) << "the date";
        // The height of the title depends on the font in use, so the top of the description is
        // worked out from it. A title 13.4 high counts as 13, which puts the description at 8 + 14
        // + 2 + 3 + 13 + 3 = 43.
        QFont title = card.font();
        title.setPixelSize(11);
        const int descriptionTop = 8 + 14 + 2 + 3 + int(QFontMetricsF(title).height()) + 3;
        EXPECT_GE(test::glyphContrast(picture, QRect(8, descriptionTop, card.width() - 16, 12)), 4.5)
            << "the description";
        // The close mark is an icon the user must find: 3:1.
        EXPECT_GE(test::glyphContrast(picture, WhatsNewCardView::closeMarkRect()), 3.0) << "the close mark";
    }
}

// The cards behind are drawn only where the front card's ground leaves them
// showing: the stack's picture is the one of every card drawn whole, back
// to front, at each width the sidebar passes through.
TEST(SidebarWhatsNewStack, CardsBehindLookAsIfDrawnWhole)
{
    test::SettingsWindowFixture window;
    SidebarWhatsNewStack stack(*window.controller);
    // The position in this list serves as the card's index below, so the front card has to come
    // first in it.
    const QList<WhatsNewCardView*> cards = stack.findChildren<WhatsNewCardView*>();
    ASSERT_EQ(cards.size(), WhatsNewStore::kMaxVisible);
    for (const bool dark : {false, true}) {
        QPalette palette(dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xF6, 0xF6, 0xF6),
                         dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
        stack.setPalette(palette);
        for (const int width : {169, 160, 133, 101, 77, 60}) {
            SCOPED_TRACE(std::string(dark ? "dark, " : "light, ") + std::to_string(width));
            stack.resize(width, stack.sizeHint().height());
            const QColor ground = dark ? QColor(0x26, 0x26, 0x26) : QColor(0xEE, 0xEE, 0xEE);
            // Both pictures start with the same size, format and ground colour, so any difference
            // at the end comes from how the cards were drawn.
            QImage drawn(stack.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(ground);
            // Passing DrawChildren alone leaves out the window background, which would otherwise
            // cover the ground filled in above.
            stack.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);

            QImage whole(stack.size(), QImage::Format_ARGB32_Premultiplied);
            whole.fill(ground);
            {
                QPainter painter(&whole);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                // Runs from the last card to the first, so the front card is painted last and
                // covers those behind it.
                for (int index = int(cards.size()) - 1; index >= 0; --index) {
                    const auto at = SidebarWhatsNewStack::placement(index, false, false);
                    // A stack narrower than a card squeezes it to the stack's width; a wider one
                    // leaves it at its own width.
                    const QSizeF size(std::min<qreal>(width, WhatsNewCardView::kSize.width()),
                                      SidebarWhatsNewStack::kCardHeight);
                    const QSizeF scaled(size.width() * at.scaleX, size.height() * at.scaleY);
                    // The middle of the card's bottom edge. Cards shrink towards this point, and a
                    // negative offset lifts it. At width 160, if a card is at least that wide,
                    // index 1 is 160 * 0.96 = 153.6 wide and starts at 80 - 76.8 = 3.2.
                    const QPointF anchor(width / 2.0,
                                         stack.height() - SidebarWhatsNewStack::kBottomPadding + at.offsetY);
                    painter.save();
                    painter.translate(anchor.x() - scaled.width() / 2, anchor.y() - scaled.height());
                    // The card is rendered at its full size, so the painter has to do both the
                    // squeeze to the stack's width and the shrinking by place.
                    painter.scale(scaled.width() / WhatsNewCardView::kSize.width(),
                                  scaled.height() / SidebarWhatsNewStack::kCardHeight);
                    // These are the stack's own cards, and this call changes them, so it must come
                    // after the stack has been rendered for this width.
                    cards.at(index)->setContentOpacity(at.contentOpacity);
                    cards.at(index)->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
                    painter.restore();
                }
            }
            // An exact comparison without tolerance: a single pixel of a hidden card showing
            // through, or missing at an edge, fails it.
            EXPECT_EQ(drawn, whole);
        }
    }
}
