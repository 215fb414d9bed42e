/*
 * Checks the settings top bar and the tinted, blurred band at the top edge of a settings scroll
 * view, using real widgets laid out in a small throwaway page. A page is shown and its pending
 * events are run before geometry is read, because layout is not settled until then. The tests that
 * scroll fill a SettingsScrollView with labels, move its vertical scroll bar and compare which
 * widget is hit or what is painted. Bar and band share the same strip of the page, so several
 * checks concern which of them takes a click or lets content through.
 */
#include "ui/settings/TopBar.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/ProgressiveBlurView.h"
#include "ui/kit/ThinScrollBar.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/settings/TopEdgeTint.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;

TEST(TopBar, CornerInsetKeepsTenPointsAtLeast)
{
    // The expected insets fit the radius less 14 with a floor of 10: 26 gives 12 and 30 gives 16,
    // while 12, 14 and 0 would fall below the floor and give 10.
    const struct {
        qreal radius;
        int inset;
    } cases[] = {{12, 10}, {14, 10}, {26, 12}, {30, 16}, {0, 10}};
    for (const auto& step : cases)
        EXPECT_EQ(TopBar::cornerInset(step.radius), step.inset) << step.radius;
}

TEST(TopBar, ATitleWithoutBackStartsSixteenPointsInAndTheInsetDown)
{
    QWidget page;
    page.resize(500, 300);
    // The bar is a stack object with a parent, so it must be declared after the page. It is then
    // destroyed first and leaves the page's child list; in the other order the page would delete
    // an object it did not allocate.
    TopBar bar(QStringLiteral("Home"), {}, false, &page);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.height(), TopBar::kHeight);
    // Nothing here sizes the bar, so the full 500 points must come from the bar following its
    // parent's width.
    EXPECT_EQ(bar.width(), 500);
    ASSERT_TRUE(bar.title());
    EXPECT_EQ(bar.title()->geometry().left(), 16);
    EXPECT_EQ(bar.title()->geometry().top(), 10);
    EXPECT_FALSE(bar.backButton());
}

TEST(TopBar, BackGoesByButtonCtrlBracketAndAltLeftOnlyWhenGiven)
{
    QWidget page;
    page.resize(500, 300);
    // A focusable widget outside the bar. The keys are sent to it, which shows that they work from
    // elsewhere in the window and not only with the focus on the button.
    auto* field = new QPushButton(QStringLiteral("focus"), &page);
    field->move(10, 100);
    TopBar bar(QStringLiteral("Advanced settings"), {}, true, &page);
    QSignalSpy back(&bar, &TopBar::backRequested);
    page.show();
    // Qt matches window shortcuts only in the active window, so the page is activated before the
    // keys are sent.
    page.activateWindow();
    field->setFocus();
    QCoreApplication::processEvents();

    ASSERT_TRUE(bar.backButton());
    EXPECT_FALSE(bar.backButton()->isCaptionShown());
    QTest::mouseClick(bar.backButton()->circle(), Qt::LeftButton);
    // The spy is never cleared, so the count runs on: 1 after the click, 2 after Ctrl+[ and 3
    // after Alt+Left.
    EXPECT_EQ(back.size(), 1);
    QTest::keyClick(field, Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(back.size(), 2);
    QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(back.size(), 3);
    // The title follows the button 10 points later.
    EXPECT_EQ(bar.title()->geometry().left() - bar.backButton()->geometry().right() - 1, TopBar::kBackTitleSpacing);

    // Without a back action the keys do nothing.
    QWidget other;
    auto* otherField = new QPushButton(QStringLiteral("focus"), &other);
    TopBar plain(QStringLiteral("Home"), {}, false, &other);
    QSignalSpy none(&plain, &TopBar::backRequested);
    other.show();
    other.activateWindow();
    otherField->setFocus();
    QTest::keyClick(otherField, Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(none.size(), 0);
}

TEST(TopBar, AClickUnderTheTintBandReachesTheButtonBeneath)
{
    QWidget page;
    page.resize(600, 400);
    auto* stack = new QVBoxLayout(&page);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SettingsScrollView({16, 16, 20, 550}, true, &page);
    stack->addWidget(scroll);
    auto* button = new QPushButton(QStringLiteral("Under the band"), scroll->columnWidget());
    scroll->column()->addWidget(button);
    // Eighty rows make the column much taller than the 400-point page; otherwise the scroll bar
    // would have no range and could not take the value 20.
    for (int i = 0; i < 80; ++i)
        scroll->column()->addWidget(new QLabel(QStringLiteral("Row %1").arg(i)));
    TopBar bar(QStringLiteral("Home"), {}, false, &page);
    page.show();
    QCoreApplication::processEvents();

    // Scrolled a little, the button lies under the tint band, right of the title.
    scroll->verticalScrollBar()->setValue(20);
    QCoreApplication::processEvents();
    // A point 10 in from the button's right edge and 3 below its top, in page coordinates. The two
    // asserts below make sure that it lies above the band's foot and has not been scrolled off the
    // page, since the hit test would prove nothing otherwise.
    const QPoint inPage = button->mapTo(&page, QPoint(button->width() - 10, 3));
    const int bandFoot = scroll->tintBand()->mapTo(&page, QPoint(0, scroll->tintBand()->height())).y();
    ASSERT_LT(inPage.y(), bandFoot);
    ASSERT_GT(inPage.y(), 0);
    // childAt passes over widgets that are transparent to the mouse, so getting the button back
    // means that neither the band nor the bar catches the click.
    QWidget* hit = page.childAt(inPage);
    EXPECT_EQ(hit, button);
    QSignalSpy clicked(button, &QPushButton::clicked);
    // QTest delivers the event straight to the widget it is given, so the click goes to the hit
    // widget and the point is mapped into that widget's own coordinates.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&page, inPage));
    EXPECT_EQ(clicked.size(), 1);
    // The bar's title itself still takes its clicks.
    const QPoint onTitle = bar.title()->mapTo(&page, QPoint(2, 5));
    // isAncestorOf is false for the widget itself, so the case where the hit is the bar and not
    // one of its children needs the second comparison.
    EXPECT_TRUE(bar.isAncestorOf(page.childAt(onTitle)) || page.childAt(onTitle) == &bar);
}

TEST(TopEdgeTintBand, FadesFromTheTopDownInBothSchemes)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QGradientStops stops = TopEdgeTintBand::tintStops(scheme, false);
        ASSERT_EQ(stops.size(), 4);
        EXPECT_DOUBLE_EQ(stops.first().first, 0);
        EXPECT_DOUBLE_EQ(stops.last().first, 1);
        EXPECT_EQ(stops.last().second.alpha(), 0);
        // The dark scheme has a quarter of the light one's strength: 0.25 * 0.85 = 0.2125. The
        // tolerance of 0.01 leaves room for an alpha rounded to 8 bits, where 54 / 255 is about
        // 0.2118.
        const qreal top = scheme == ColorScheme::dark ? 0.25 * 0.85 : 0.85;
        EXPECT_NEAR(stops.first().second.alphaF(), top, 0.01);
    }
}

TEST(TopEdgeTintBand, ItsBlurFollowsScrollingAndStandsWhileRowsArriveOutOfSight)
{
    QWidget page;
    page.resize(600, 400);
    auto* stack = new QVBoxLayout(&page);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SettingsScrollView({16, 16, 20, 550}, true, &page);
    stack->addWidget(scroll);
    for (int i = 0; i < 40; ++i)
        scroll->column()->addWidget(new QLabel(QStringLiteral("Row %1 with some words").arg(i)));
    page.show();
    QCoreApplication::processEvents();
    scroll->verticalScrollBar()->setValue(30);
    QCoreApplication::processEvents();
    ProgressiveBlurView* blur = scroll->tintBand()->blur();
    // The reference picture at scroll value 30; the later grabs are compared with it pixel for
    // pixel.
    const QImage scrolled = blur->grab().toImage();

    // Rows added at the foot change nothing under the band.
    for (int i = 0; i < 40; ++i)
        scroll->column()->addWidget(new QLabel(QStringLiteral("Later row %1").arg(i)));
    QCoreApplication::processEvents();
    // If the new rows had moved the scroll position, a changed picture would have another cause,
    // so this is settled before the pictures are compared.
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 30);
    EXPECT_EQ(blur->grab().toImage(), scrolled);

    // Scrolled on, the band shows the rows now beneath it.
    scroll->verticalScrollBar()->setValue(47);
    QCoreApplication::processEvents();
    EXPECT_NE(blur->grab().toImage(), scrolled);
    scroll->verticalScrollBar()->setValue(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(blur->grab().toImage(), scrolled) << "back where it was, the same blur";
}

// Scrolled, the content never shows through the bar's part of the band: a
// title over it stays clear. At rest the band keeps its light tint.
TEST(TopEdgeTintBand, ScrolledContentIsHiddenUnderTheBarsPart)
{
    QWidget page;
    page.resize(600, 400);
    auto* stack = new QVBoxLayout(&page);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SettingsScrollView({16, 16, 20, 550}, true, &page);
    stack->addWidget(scroll);
    for (int i = 0; i < 40; ++i) {
        auto* row = new QLabel(QStringLiteral("Row %1 with many words in it, wide and dark").arg(i));
        QFont font = row->font();
        font.setPixelSize(20);
        row->setFont(font);
        scroll->column()->addWidget(row);
    }
    page.show();
    QCoreApplication::processEvents();
    TopEdgeTintBand* band = scroll->tintBand();
    EXPECT_FALSE(band->scrolled());
    // The page's own thin bar, without the style's trough and arrows.
    EXPECT_NE(qobject_cast<ThinScrollBar*>(scroll->verticalScrollBar()), nullptr);

    scroll->verticalScrollBar()->setValue(60);
    QCoreApplication::processEvents();
    EXPECT_TRUE(band->scrolled());
    const QImage picture = page.grab().toImage();
    // The page row of the band's last line. The loop below stops before it, so that last line is
    // not counted.
    const int barFoot = band->mapTo(&page, QPoint(0, band->height() - 1)).y();
    ASSERT_GT(barFoot, 40) << "the whole height of the 46-point bar";
    const QColor window = page.palette().color(QPalette::Window);
    // Counts the pixels that differ from the plain window colour. The columns stop at the
    // viewport's width, which keeps a scroll bar beside it out of the count.
    int ink = 0;
    for (int y = 0; y < barFoot; ++y)
        for (int x = 0; x < scroll->viewport()->width(); ++x)
            ink += picture.pixelColor(x, y) != window;
    EXPECT_EQ(ink, 0);

    scroll->verticalScrollBar()->setValue(0);
    // No events are run after setValue, so the band has to learn of the return to the top directly
    // from the scroll bar's change.
    EXPECT_FALSE(band->scrolled());
}
