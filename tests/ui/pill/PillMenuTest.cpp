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
    static qreal textGap(const QPalette& colours)
    {
        return std::abs(colours.color(QPalette::Text).lightnessF() - colours.color(QPalette::Base).lightnessF());
    }
};

} // namespace

TEST_F(PillMenuFixture, TheMenuTextStaysReadableOnEveryPalette)
{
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
        menu->setPalette(each.given);
        EXPECT_GE(textGap(menu->palette()), 0.4);
        EXPECT_EQ(menu->palette().color(QPalette::Base), each.expectedBase);
        EXPECT_EQ(menu->accessibleName(), QStringLiteral("Recorder menu"));
        EXPECT_EQ(menu->actions().size(), 4);
    }
}
