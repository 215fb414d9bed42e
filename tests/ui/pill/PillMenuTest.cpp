/*
 * Checks two visible results of the pill's view: its context menu keeps readable text under
 * differing palettes, and the region its window is cut to holds only well covered pixels. The
 * fixture declares the model and view after the state, meeting, bus and clock they are built from,
 * and that order has to stay. The menu test reads back the palette the menu ends up with, while
 * the region test renders the view to an image and inspects its alpha.
 */
#include "PillFakes.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/pill/PillView.h"
#include "ui/pill/PillViewModel.h"
#include "ui/pill/RecorderPillState.h"

#include <QMenu>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace velm;
using velm::test::FakeMeeting;
using velm::test::ManualScheduler;

namespace {

struct PillMenuFixture : ::testing::Test {
    RecorderPillState state;
    FakeMeeting meeting;
    NotificationCenter bus;
    ManualScheduler time;
    PillViewModel model{{state, meeting, bus, time}};
    PillView view{model, bus};

    static QPalette palette(QColor window, QColor windowText, QColor base, QColor text)
    {
        QPalette colours;
        colours.setColor(QPalette::Window, window);
        colours.setColor(QPalette::WindowText, windowText);
        colours.setColor(QPalette::Base, base);
        colours.setColor(QPalette::Text, text);
        return colours;
    }
    // Difference in lightness, from 0 to 1, without its sign, so dark on light and light on dark
    // count the same.
    static qreal textGap(const QPalette& colours)
    {
        return std::abs(colours.color(QPalette::Text).lightnessF() - colours.color(QPalette::Base).lightnessF());
    }
};

} // namespace

TEST_F(PillMenuFixture, TheMenuTextStaysReadableOnEveryPalette)
{
    // The expected base differs from the given one in the partial case alone: there the white base
    // has to give way to the dark window colour.
    struct Case {
        const char* name;
        QPalette given;
        QColor expectedBase;
    };
    const QColor darkWindow(0x26, 0x26, 0x28);
    const QColor lightWindow(0xEC, 0xEC, 0xEC);
    const std::vector<Case> cases{
        // Only the window pair darkened: the white menu would carry white text.
        {"partial dark", palette(darkWindow, Qt::white, Qt::white, Qt::white), darkWindow},
        {"coherent dark", palette(darkWindow, Qt::white, QColor(0x1E, 0x1E, 0x1E), Qt::white),
         QColor(0x1E, 0x1E, 0x1E)},
        {"coherent light", palette(lightWindow, Qt::black, Qt::white, Qt::black), Qt::white},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::unique_ptr<QMenu> menu(view.buildContextMenu(nullptr));
        // Set after the menu is built, so the menu has to correct a palette that arrives later,
        // not just the one it started with.
        menu->setPalette(each.given);
        // In the partial case the given white on white has a gap of 0. On the dark window colour,
        // lightness about 0.15, white text reaches about 0.85.
        EXPECT_GE(textGap(menu->palette()), 0.4);
        EXPECT_EQ(menu->palette().color(QPalette::Base), each.expectedBase);
        EXPECT_EQ(menu->accessibleName(), QStringLiteral("Recorder menu"));
        EXPECT_EQ(menu->actions().size(), 4);
    }
}

// Without a compositor the window is cut to the pill's region and what the
// pill leaves unpainted inside it shows dark: the region holds only pixels
// the idle capsule covers, also where its ends fall on half pixels.
TEST_F(PillMenuFixture, TheCutHoldsOnlyWhatTheCapsulePaints)
{
    // One even and one odd width: centring a shape 45 wide puts its left edge at 77.5 in the first
    // and at 78 in the second.
    for (const int width : {200, 201}) {
        SCOPED_TRACE(width);
        view.resize(width, 80);
        view.settleMotion();
        const QRegion region = view.visibleRegion();
        // An empty region would let the loops below pass without looking at a single pixel.
        ASSERT_FALSE(region.isEmpty());
        QImage picture(view.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; after this fill, alpha 0 means nothing was painted
        // there.
        picture.fill(Qt::transparent);
        view.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        int faint = 0;
        int faintest = 255;
        for (const QRect& rect : region) {
            // QRect's bottom and right are the last row and column inside it, hence the inclusive
            // comparisons.
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    const int alpha = qAlpha(picture.pixel(x, y));
                    faintest = std::min(faintest, alpha);
                    faint += alpha < 128;
                }
            }
        }
        EXPECT_EQ(faint, 0) << "faintest " << faintest << ", capsule " << view.capsuleRect().left() << "-"
                            << view.capsuleRect().right();
    }
}
