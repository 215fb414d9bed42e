/*
 * Checks the button group by its sizes, by grabbed pictures and by what its buttons do to their
 * window. Expected geometry is worked out from buttonHeight(), buttonSpacing() and a button width
 * of 14. buttons() follows the order of the kinds given, so the tests pick a button by its index.
 * Where a window is involved it lives on the stack and, as the parent, deletes the group.
 */
#include "ui/kit/NativeWindowButtons.h"

#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

using Kind = NativeWindowButtons::Kind;

} // namespace

TEST(NativeWindowButtons, IntrinsicSizeAndStableButtons)
{
    NativeWindowButtons none;
    EXPECT_EQ(none.sizeHint(), QSize(0, NativeWindowButtons::buttonHeight()));
    NativeWindowButtons group({Kind::close, Kind::minimize});
    const int spacing = NativeWindowButtons::buttonSpacing();
    // Two buttons have one gap between them and none at the outer edges.
    EXPECT_EQ(group.sizeHint(), QSize(14 * 2 + spacing, NativeWindowButtons::buttonHeight()));
    const QList<QAbstractButton*> before = group.buttons();
    group.setKinds({Kind::close, Kind::minimize});
    EXPECT_EQ(group.buttons(), before); // the same list keeps its buttons
    group.setKinds({Kind::close, Kind::minimize, Kind::zoom});
    group.resize(group.sizeHint());
    ASSERT_EQ(group.buttons().size(), 3);
    EXPECT_EQ(group.buttons()[2]->geometry(), QRect(2 * (14 + spacing), 0, 14, NativeWindowButtons::buttonHeight()));
}

TEST(NativeWindowButtons, HoveringAGapLightsEveryButton)
{
    QWidget window;
    auto* group = new NativeWindowButtons({Kind::close, Kind::minimize, Kind::zoom}, &window);
    group->resize(group->sizeHint());
    window.show();
    // The pointer enters the group over the gap between the first two buttons.
    const QPointF gap(14 + NativeWindowButtons::buttonSpacing() / 2.0, 5);
    // The arguments are the local, window and global positions; the group sits at the window's
    // origin, so the first two are equal.
    QEnterEvent enter(gap, gap, group->mapToGlobal(gap));
    QCoreApplication::sendEvent(group, &enter);
    EXPECT_TRUE(group->isMouseInside());
    const QImage lit = group->grab().toImage();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(group, &leave);
    EXPECT_FALSE(group->isMouseInside());
    const QImage rest = group->grab().toImage();
    // Each button draws its glyph only while the group is hovered.
    for (QAbstractButton* button : group->buttons()) {
        const QRect area = button->geometry();
        EXPECT_NE(lit.copy(area), rest.copy(area)) << "button at " << area.x();
    }
}

TEST(NativeWindowButtons, CloseAndMinimiseActOnTheWindow)
{
    QWidget window;
    auto* group = new NativeWindowButtons({Kind::minimize, Kind::close}, &window);
    group->resize(group->sizeHint());
    window.show();
    // Minimise was given first here, so index 0 minimises and index 1 closes.
    group->buttons()[0]->click();
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
    window.showNormal();
    group->buttons()[1]->click();
    EXPECT_FALSE(window.isVisible());
}
