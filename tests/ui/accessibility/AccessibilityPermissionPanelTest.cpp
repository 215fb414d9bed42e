/*
 * Checks the accessibility permission panel on its own and then under its controller, with
 * scripted status objects in place of the desktop's. The panel test sets states directly and
 * inspects pixels, texts and buttons. In the controller tests, AccessibilityHealth reads the
 * scripted objects, the controller asks it for the live status, and a click on the panel's button
 * writes back to the same scripted status. The controller must be presented before its panel is
 * used.
 */
#include "ui/accessibility/AccessibilityPermissionController.h"

#include "accessibility/AccessibilityHealthMonitor.h"
#include "platform/fake/ScriptedAccessibilityStatus.h"
#include "support/EventLoop.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Leaves out DrawWindowBackground, so the widget's own background is not filled in. Whatever
// nothing paints keeps alpha 0, which is what gives the opacity check in the first test its
// meaning.
QImage render(QWidget& widget)
{
    widget.adjustSize();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Searches all descendants for an exact text match. It returns null when there is none, and
// callers use that to test for absence. The button stays owned by the widget.
QPushButton* buttonWithText(QWidget& widget, const QString& text)
{
    for (QPushButton* button : widget.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

TEST(AccessibilityPermissionPanel, RendersEveryStateLightAndDark)
{
    using State = AccessibilityPermissionPanel::State;
    QSet<QString> explanations;
    for (const State state :
         {State::serviceMissing, State::turnedOff, State::cannotPostEvents, State::notAnswering, State::granted}) {
        for (const bool dark : {false, true}) {
            AccessibilityPermissionPanel panel;
            QPalette palette = panel.palette();
            palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
            palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
            panel.setPalette(palette);
            panel.setState(state);
            const QImage image = render(panel);
            ASSERT_FALSE(image.isNull());
            EXPECT_GE(image.width(), 300);
            // The card in the middle is painted (white, or the dark grey).
            const QColor centre = image.pixelColor(14, image.height() / 2);
            EXPECT_EQ(centre.alpha(), 255) << int(state);
        }
        AccessibilityPermissionPanel panel;
        panel.setState(state);
        explanations.insert(panel.explanationText());
        // Both sides are compared as booleans, so the button must be present when accessibility is
        // turned off and absent in the other four states.
        EXPECT_EQ(buttonWithText(panel, "Turn On Accessibility") != nullptr, state == State::turnedOff);
    }
    // The set drops equal strings, so a size of 5 proves that no two states share an explanation;
    // one shared text would give 4.
    EXPECT_EQ(explanations.size(), 5);
}

TEST(AccessibilityPermissionController, ActionTurnsAccessibilityOnAndTheMonitorSeesIt)
{
    ScriptedAccessibilityStatus status;
    ScriptedEventPostingAccess events;
    AccessibilityHealth health(status, events);
    int prompts = 0;
    // The monitor and the controller below read the same health object, so what the panel's button
    // changes is visible to both.
    AccessibilityHealthMonitor monitor({[&] { return health.launchStatus(); }, [&] { return health.liveStatus(); },
                                        [] { return false; }, [&] { ++prompts; }, std::chrono::milliseconds(0)});
    EXPECT_TRUE(monitor.checkAfterPaste());
    EXPECT_EQ(prompts, 1);

    AccessibilityPermissionController controller([&] { return health.liveStatus(); }, status);
    bool dismissed = false;
    QObject::connect(&controller, &AccessibilityPermissionController::dismissed, [&] { dismissed = true; });
    controller.present();
    ASSERT_TRUE(controller.panel());
    EXPECT_EQ(controller.panel()->state(), AccessibilityPermissionPanel::State::turnedOff);

    QPushButton* action = buttonWithText(*controller.panel(), "Turn On Accessibility");
    ASSERT_TRUE(action);
    action->click();
    // No event loop runs between the click and these checks: enabling and the switch to the
    // granted state must happen within the click itself.
    EXPECT_EQ(status.enableCalls, 1);
    EXPECT_EQ(status.enabled, true);
    EXPECT_EQ(controller.panel()->state(), AccessibilityPermissionPanel::State::granted);
    EXPECT_FALSE(monitor.checkAfterPaste());

    // The confirmation stays up for a moment, then the panel closes.
    EXPECT_TRUE(controller.isPresented());
    EXPECT_TRUE(test::waitUntil([&] { return dismissed; }, 5000));
    EXPECT_FALSE(controller.isPresented());
}

TEST(AccessibilityPermissionController, ShowsWhatIsMissing)
{
    struct Case {
        std::optional<bool> enabled;
        bool mayPost;
        AccessibilityPermissionPanel::State expected;
    };
    // Posting is allowed in both cases, so the expected state depends on the service alone: no
    // value means it is missing, false means it is turned off.
    const Case cases[] = {
        {std::nullopt, true, AccessibilityPermissionPanel::State::serviceMissing},
        {false, true, AccessibilityPermissionPanel::State::turnedOff},
    };
    for (const Case& c : cases) {
        ScriptedAccessibilityStatus status;
        status.enabled = c.enabled;
        ScriptedEventPostingAccess events;
        events.allowed = c.mayPost;
        AccessibilityHealth health(status, events);
        AccessibilityPermissionController controller([&] { return health.liveStatus(); }, status);
        controller.present();
        ASSERT_TRUE(controller.panel());
        EXPECT_EQ(controller.panel()->state(), c.expected);
        // Checking again without a fix keeps the panel and its state.
        QPushButton* check = buttonWithText(*controller.panel(), "Check Again");
        if (check)
            check->click();
        EXPECT_EQ(controller.panel()->state(), c.expected);
        controller.dismiss();
        EXPECT_FALSE(controller.isPresented());
    }
}
