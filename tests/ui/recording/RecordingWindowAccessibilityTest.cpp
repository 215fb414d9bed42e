// The recording window as a screen reader's user works it: every control
// named, with a role and an action that does what a click does, and none of
// it taking the keyboard focus from the field the text goes to.
#include "../kit/ManualScheduler.h"
#include "support/AccessibilityAudit.h"

#include "ui/recording/BottomBarView.h"
#include "ui/recording/ControlsOverlayView.h"
#include "ui/recording/ModeSwitchView.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewModel.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QSignalSpy>

using namespace velm;

namespace {

// Finds a direct child by its exact accessible name and does not look deeper. Gives null for a
// null parent and when no child matches, which press() then reports.
QAccessibleInterface* accessibleChild(QAccessibleInterface* parent, const QString& name)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (QAccessibleInterface* child = parent->child(i); child && child->text(QAccessible::Name) == name)
            return child;
    return nullptr;
}

// Lists the direct children in the order the interface gives them, which lets a test compare names
// and reading order in one string. A null parent gives an empty list.
QStringList childNames(QAccessibleInterface* parent)
{
    QStringList names;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        names << parent->child(i)->text(QAccessible::Name);
    return names;
}

// Triggers a control the way assistive technology does, through its press action and without a
// mouse event. The fatal assertions leave just this function, not the calling test, so callers
// still check the signal counts afterwards.
void press(QAccessibleInterface* node)
{
    ASSERT_NE(node, nullptr);
    QAccessibleActionInterface* actions = node->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
}

/// Widgets of the window that would take the keyboard focus.
QStringList focusTakers(QWidget* root)
{
    // Hidden widgets are skipped because they cannot take the focus, so the result holds for the
    // display on show and must be asked for again after each change. The root itself is not
    // examined. Entries read as class#objectName to make a failure easy to place.
    QStringList found;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (widget->isVisible() && widget->focusPolicy() != Qt::NoFocus)
            found << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
    return found;
}

// The view refers to both the scheduler and the model, so they are declared before it and outlive
// it. With the manual scheduler, delayed work runs when a test advances the clock.
struct RecordingWindowAccessibility : ::testing::Test {
    test::ManualScheduler scheduler;
    RecordingViewModel model;
    RecordingView view{model, scheduler};

    void SetUp() override
    {
        model.setKeyLabels({"Ctrl", "Alt", "Space"}, {"⏎"});
        model.setCancelKeyLabels({"Esc"});
        model.setModeLook({"Email", "mic.fill", 3, false});
        // Each row is key, name and icon; the last argument is the key of the active mode, here
        // the second row.
        model.setModeRows(
            {{"default", "Default", "mic.fill"}, {"email", "Email", "envelope"}, {"notes", "Notes", "note.text"}},
            "email");
        view.show();
        QApplication::processEvents();
    }

    // Qt owns the interface it returns, so tests must not delete it.
    QAccessibleInterface* bar() const { return QAccessible::queryAccessibleInterface(&view.bottomBar()); }
};

} // namespace

TEST_F(RecordingWindowAccessibility, EveryDisplayPassesTheAuditAndNothingTakesTheFocus)
{
    // The steps build on one another and their order matters: the model is not reset between them.
    // Recording stays on from the second step to the last, and a step first takes back what the
    // one before it set. Without that, the warning would still be pending under the cancel guard,
    // and the switcher, which wins over other displays, would hide the result.
    const struct Step {
        const char* name;
        std::function<void(RecordingViewModel&)> enter;
    } steps[] = {
        {"ready", [](RecordingViewModel&) {}},
        {"recording", [](RecordingViewModel& m) { m.setRecordingState(RecordingState::recording); }},
        {"no audio", [](RecordingViewModel& m) { m.setWarningPending(true); }},
        {"cancel guard",
         [](RecordingViewModel& m) {
             m.setWarningPending(false);
             m.setDisplayRequest(RecordingDisplayRequest::cancelRecording);
         }},
        {"mode switcher",
         [](RecordingViewModel& m) {
             m.setDisplayRequest(std::nullopt);
             m.setShowModeSwitch(true);
         }},
        {"result",
         [](RecordingViewModel& m) {
             m.setShowModeSwitch(false);
             m.setResultText(QStringLiteral("Hello there."));
             m.setRecordingState(RecordingState::complete);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.enter(model);
        // Lets the new display be laid out before the tree and the focus policies are read.
        QApplication::processEvents();
        const QStringList findings = test::auditAccessibleTree(&view);
        // The findings are joined into the message, so one run shows all that is wrong with a
        // display.
        EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
        EXPECT_TRUE(focusTakers(&view).isEmpty()) << focusTakers(&view).join(", ").toStdString();
    }
}

TEST_F(RecordingWindowAccessibility, TheBarsControlsArePushButtonsInReadingOrderThatActAsAClickWould)
{
    model.setRecordingState(RecordingState::recording);
    QApplication::processEvents();
    QAccessibleInterface* toolbar = bar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->role(), QAccessible::ToolBar);
    // One string checks the names, their number and their order together.
    EXPECT_EQ(childNames(toolbar).join(", ").toStdString(), "Mode: Email, Stop, Cancel");
    for (int i = 0; i < toolbar->childCount(); ++i) {
        EXPECT_EQ(toolbar->child(i)->role(), QAccessible::Button);
        // A focusable button could draw the keyboard away from the field that receives the text.
        EXPECT_FALSE(toolbar->child(i)->state().focusable);
        // Without a rectangle, a screen reader could not point at the button or outline it.
        EXPECT_FALSE(toolbar->child(i)->rect().isEmpty());
    }
    QAccessibleInterface* stop = accessibleChild(toolbar, "Stop");
    ASSERT_NE(stop, nullptr);
    // The binding is made of the toggle key labels from SetUp, joined with plus signs.
    EXPECT_EQ(stop->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              QStringList({"Ctrl+Alt+Space"}));

    QSignalSpy toggled(&view, &RecordingView::toggleRequested);
    QSignalSpy cancelled(&view, &RecordingView::cancelRequested);
    QSignalSpy switched(&view, &RecordingView::modeSwitchRequested);
    press(stop);
    // Looked up after Stop was pressed: the press is passed on as a signal while the model stays
    // in recording, so Cancel and the mode button are still there.
    press(accessibleChild(toolbar, "Cancel"));
    press(accessibleChild(toolbar, "Mode: Email"));
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(switched.count(), 1);

    // The no-audio warning swaps Cancel for the microphone button.
    QSignalSpy device(&view.bottomBar(), &BottomBarView::audioDeviceClicked);
    view.bottomBar().setAudioDevice(QStringLiteral("Desk mic"), QStringLiteral("mic"), false);
    model.setWarningPending(true);
    QApplication::processEvents();
    // The toolbar interface from before the change is used again, so it has to report the current
    // controls and not a list kept from the first query.
    EXPECT_TRUE(childNames(toolbar).contains("Microphone: Desk mic")) << childNames(toolbar).join(", ").toStdString();
    EXPECT_FALSE(childNames(toolbar).contains("Cancel"));
    press(accessibleChild(toolbar, "Microphone: Desk mic"));
    EXPECT_EQ(device.count(), 1);
}

TEST_F(RecordingWindowAccessibility, TheCancelGuardsButtonResumesAndTheMinimiseControlMinimises)
{
    model.setRecordingState(RecordingState::recording);
    model.setDisplayRequest(RecordingDisplayRequest::cancelRecording);
    QApplication::processEvents();
    // Under the guard the bar's cancel control stands for going on with the recording, so its
    // press must arrive as continueRequested.
    QSignalSpy resumed(&view, &RecordingView::continueRequested);
    QAccessibleInterface* toolbar = bar();
    ASSERT_EQ(toolbar->childCount() > 0, true);
    // Whatever the guard calls it, pressing it does what its click does.
    const QString guardName = view.bottomBar().controlName(BottomBarView::Control::cancel);
    // The name comes from the bar itself. If the accessible child had another name, the lookup
    // would give null and press() would fail.
    press(accessibleChild(toolbar, guardName));
    EXPECT_EQ(resumed.count(), 1) << guardName.toStdString();

    // Ends the guard before the minimise control is tried.
    model.setDisplayRequest(std::nullopt);
    QApplication::processEvents();
    // This control is a widget of its own and not a child of the toolbar, so it is found by type
    // and asked for its own interface.
    auto* minimize = view.findChild<MinimizeRecordingWindowView*>();
    ASSERT_NE(minimize, nullptr);
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(minimize);
    EXPECT_EQ(control->role(), QAccessible::Button);
    EXPECT_EQ(control->text(QAccessible::Name), "Minimize");
    EXPECT_FALSE(control->state().focusable);
    QSignalSpy minimized(&view, &RecordingView::minimizeRequested);
    press(control);
    EXPECT_EQ(minimized.count(), 1);
}

TEST_F(RecordingWindowAccessibility, TheModeSwitcherIsAGroupOfRadioButtonsWithTheActiveModeChecked)
{
    model.setShowModeSwitch(true);
    QApplication::processEvents();
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&view.modeSwitch());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(childNames(group).join(", ").toStdString(), "Default, Email, Notes");
    for (int i = 0; i < group->childCount(); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* row = group->child(i);
        EXPECT_EQ(row->role(), QAccessible::RadioButton);
        EXPECT_TRUE(row->state().checkable);
        // Index 1 is "email", the active key from SetUp; the other two must be unchecked. The cast
        // turns the one-bit field into a bool for the comparison.
        EXPECT_EQ(bool(row->state().checked), i == 1);
    }
    QSignalSpy chosen(&view, &RecordingView::modeChosen);
    press(accessibleChild(group, "Notes"));
    // The checkmark moves at once; the choice is handed over a moment later.
    EXPECT_TRUE(accessibleChild(group, "Notes")->state().checked);
    EXPECT_FALSE(accessibleChild(group, "Email")->state().checked);
    // Runs the delayed hand-over by moving the manual clock, with no real waiting.
    scheduler.advance(1);
    ASSERT_EQ(chosen.count(), 1);
    // The signal carries the mode's key "notes", not the name "Notes" that the button shows.
    EXPECT_EQ(chosen.at(0).at(0).toString(), "notes");
}
