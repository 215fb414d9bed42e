// The controls laid over the top of the recording window: when the minimise
// control and the clipboard chip show, the chip's delayed name, and that the
// layer takes clicks only on the controls it shows.
#include "../kit/ManualScheduler.h"
#include "ui/recording/ControlsOverlayRules.h"
#include "ui/recording/ControlsOverlayView.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace velm;

TEST(ControlsOverlayRulesTest, MinimizeShowsOnHoverOrWithAFinishedResult)
{
    // Hovering is enough in the states listed. Without it the control needs both a non-empty
    // result and a state of printing or complete, so text left over while recording or processing
    // does not show it.
    struct Case {
        bool hovered;
        bool resultEmpty;
        RecordingState state;
        bool shown;
    } const cases[] = {
        {false, true, RecordingState::recording, false},  {true, true, RecordingState::recording, true},
        {false, false, RecordingState::recording, false}, {false, false, RecordingState::processing, false},
        {false, false, RecordingState::printing, true},   {false, false, RecordingState::complete, true},
        {false, true, RecordingState::complete, false},   {false, true, RecordingState::printing, false},
        {true, true, RecordingState::ready, true},        {false, false, RecordingState::ready, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlsOverlayRules::minimizeShown(c.hovered, c.resultEmpty, c.state), c.shown)
            << c.hovered << c.resultEmpty << int(c.state);
}

TEST(ControlsOverlayRulesTest, ChipShowsOnlyWhileALanguageModelModeGetsCapturedText)
{
    // A language-model mode without streamed output taking the selection,
    // with a selected text: the chip shows. Each case changes one thing.
    ClipboardChipInputs shows;
    // Only these three are set; the other inputs keep their defaults, which must allow the chip or
    // the first check fails.
    shows.usesLanguageModel = true;
    shows.contextFromSelection = true;
    shows.selectionTextCaptured = true;
    EXPECT_TRUE(ControlsOverlayRules::clipboardChipShown(shows));

    struct Case {
        const char* what;
        void (*change)(ClipboardChipInputs&);
        bool shown;
    } const cases[] = {
        {"result text on screen", [](ClipboardChipInputs& in) { in.clipboardEnabled = false; }, false},
        {"voice-only mode", [](ClipboardChipInputs& in) { in.usesLanguageModel = false; }, false},
        {"streamed output", [](ClipboardChipInputs& in) { in.realtimeOutput = true; }, false},
        {"mode takes no context", [](ClipboardChipInputs& in) { in.contextFromSelection = false; }, false},
        {"nothing captured", [](ClipboardChipInputs& in) { in.selectionTextCaptured = false; }, false},
        {"clipboard instead of selection",
         [](ClipboardChipInputs& in) {
             // Swaps both halves, the source the mode takes and the text that was captured, so the
             // clipboard has to work by itself.
             in.contextFromSelection = false;
             in.contextFromClipboard = true;
             in.selectionTextCaptured = false;
             in.clipboardTextCaptured = true;
         },
         true},
        {"clipboard text with a selection mode",
         [](ClipboardChipInputs& in) {
             // The mode still asks for the selection, yet captured clipboard text alone is enough
             // for the chip.
             in.selectionTextCaptured = false;
             in.clipboardTextCaptured = true;
         },
         true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so one change never carries over into the next.
        ClipboardChipInputs in = shows;
        c.change(in);
        EXPECT_EQ(ControlsOverlayRules::clipboardChipShown(in), c.shown) << c.what;
    }
}

TEST(ControlsOverlayRulesTest, OverlayRidesOnEveryDisplayButTheSwitcherAndTheAgentReply)
{
    using S = RecordingViewState;
    // The two answers are independent. The print display carries the overlay but turns the chip
    // off, while the switcher and the pending agent reply carry no overlay although the clipboard
    // flag stays on.
    struct Case {
        S display;
        bool attached;
        bool clipboardEnabled;
    } const cases[] = {
        {S::modeSwitch, false, true},
        {S::wave, true, true},
        {S::print, true, false},
        {S::cancel, true, true},
        {S::ready, true, true},
        {S::realtime, true, true},
        {S::agentPendingSend, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ControlsOverlayRules::attachedIn(c.display), c.attached) << int(c.display);
        EXPECT_EQ(ControlsOverlayRules::clipboardEnabledIn(c.display), c.clipboardEnabled) << int(c.display);
    }
}

namespace {

// The view holds on to the model and the scheduler, so it is declared after them: members are
// built in order and destroyed in reverse, and the view goes first.
struct ControlsOverlayViewTest : ::testing::Test {
    test::ManualScheduler scheduler;
    RecordingViewModel model;
    RecordingView view{model, scheduler};

    void SetUp() override
    {
        // Away from the pointer, which would otherwise count as over the window.
        view.move(600, 600);
        view.show();
        QApplication::processEvents();
        // Comes after the pending events have run, so an enter event caused by showing the window
        // cannot overrule it.
        view.setPointerInside(false);
    }
    ControlsOverlayView& overlay() const { return view.controlsOverlay(); }
    /// A mode that gives the selected text to its language model.
    void selectionModeWithText() { model.setCapturedContext({true, false, true, false, true}); }
};

} // namespace

TEST_F(ControlsOverlayViewTest, MinimizeAppearsWhenThePointerComesOverTheWindowWhileRecording)
{
    model.setRecordingState(RecordingState::recording);
    // Two things are checked: the overlay's own decision, and on the next line whether the widget
    // is really hidden.
    EXPECT_FALSE(overlay().minimizeShown());
    EXPECT_FALSE(overlay().minimizeControl().isVisible());
    view.setPointerInside(true);
    EXPECT_TRUE(overlay().minimizeControl().isVisible());
    view.setPointerInside(false);
    EXPECT_FALSE(overlay().minimizeControl().isVisible());
}

TEST_F(ControlsOverlayViewTest, AFinishedResultKeepsMinimizeWithoutHoverButAnEmptyOneDoesNot)
{
    model.setRecordingState(RecordingState::complete);
    EXPECT_FALSE(overlay().minimizeShown());
    model.setResultText(QStringLiteral("Hello there."));
    // The state was already complete; the arrival of text is what moves the display to print. The
    // pointer is still outside from SetUp, so the control shows because of the result alone.
    EXPECT_EQ(view.display(), RecordingViewState::print);
    EXPECT_TRUE(overlay().minimizeShown());
    // The next dictation starts: the result is no longer finished.
    model.setRecordingState(RecordingState::recording);
    // The result text has not been cleared. The change of state is enough to hide the control.
    EXPECT_FALSE(overlay().minimizeShown());
}

TEST_F(ControlsOverlayViewTest, ChipFollowsTheCapturedTextAndHidesUnderTheResultAndTheSwitcher)
{
    model.setRecordingState(RecordingState::recording);
    EXPECT_FALSE(overlay().chipShown());
    // Recording alone shows no chip; it appears when the captured context arrives, without any
    // change of state.
    selectionModeWithText();
    EXPECT_TRUE(overlay().chipShown());
    EXPECT_TRUE(overlay().chip().isVisible());

    // The switcher hides the chip only for as long as it is up. The context is not captured again,
    // so the model must keep it meanwhile.
    model.setShowModeSwitch(true);
    EXPECT_EQ(view.display(), RecordingViewState::modeSwitch);
    EXPECT_FALSE(overlay().chipShown());
    model.setShowModeSwitch(false);
    EXPECT_TRUE(overlay().chipShown());

    model.setResultText(QStringLiteral("Done."));
    model.setRecordingState(RecordingState::printing);
    EXPECT_EQ(view.display(), RecordingViewState::print);
    EXPECT_FALSE(overlay().chipShown());

    model.setRecordingState(RecordingState::recording);
    // The realtime display by itself would allow the chip, as the display table above shows. It is
    // the streamed output that rules it out.
    model.setRealtimeOutput(true);
    EXPECT_EQ(view.display(), RecordingViewState::realtime);
    EXPECT_FALSE(overlay().chipShown());
}

TEST_F(ControlsOverlayViewTest, TheChipNamesItselfAfterAMomentAndForgetsAtOnce)
{
    model.setRecordingState(RecordingState::recording);
    selectionModeWithText();
    ClipboardTextIndicatorView& chip = overlay().chip();
    EXPECT_EQ(chip.toolTip(), "Selected text included in context");
    // Remembered at rest, so the end of the hover can be checked for an exact return to this
    // width.
    const int restWidth = chip.width();

    chip.setHovered(true);
    // The scheduler counts in seconds. Nothing shows after 0.1 and the name is there after 0.2, so
    // the delay lies between the two.
    scheduler.advance(0.1);
    EXPECT_TRUE(chip.labelText().isEmpty());
    scheduler.advance(0.1);
    EXPECT_EQ(chip.labelText(), "Clipboard text found");
    // Jumps to the end of the widening; without it the progress and the width would be read in
    // mid-animation.
    chip.settle();
    EXPECT_EQ(chip.labelProgress(), 1);
    EXPECT_GT(chip.width(), restWidth);

    chip.setHovered(false);
    // There is no settle() here on purpose: text, progress and width must be back at once, not
    // after a closing animation.
    EXPECT_TRUE(chip.labelText().isEmpty());
    EXPECT_EQ(chip.labelProgress(), 0);
    EXPECT_EQ(chip.width(), restWidth);

    // A hover too short for the name leaves none behind.
    chip.setHovered(true);
    scheduler.advance(0.1);
    chip.setHovered(false);
    // Far longer than the delay, so a timer that was left running when the pointer went away would
    // have set the name by now.
    scheduler.advance(1);
    EXPECT_TRUE(chip.labelText().isEmpty());
}

TEST_F(ControlsOverlayViewTest, OnlyTheShownControlsTakeClicksAndMinimizeAsksForTheRecorderPill)
{
    model.setRecordingState(RecordingState::recording);
    const QPoint middleOfTop(view.width() / 2, 20);
    // Both centres are read while the controls are hidden and used again once they show, so the
    // layout must give hidden controls their places too.
    const QPoint minimizeCentre = overlay().minimizeControl().geometry().center();
    const QPoint chipCentre = overlay().chip().geometry().center();
    // Nothing shown: the layer takes no clicks at all.
    EXPECT_NE(view.childAt(minimizeCentre), &overlay().minimizeControl());
    EXPECT_NE(view.childAt(middleOfTop), &overlay());

    view.setPointerInside(true);
    selectionModeWithText();
    // childAt() passes over hidden widgets, so the same point now finds the control that it missed
    // before.
    EXPECT_EQ(view.childAt(minimizeCentre), &overlay().minimizeControl());
    EXPECT_EQ(view.childAt(chipCentre), &overlay().chip());
    // Even with both controls up, the space between them must let clicks through to what lies
    // below the layer.
    EXPECT_NE(view.childAt(middleOfTop), &overlay());

    QSignalSpy minimized(&view, &RecordingView::minimizeRequested);
    QTest::mouseClick(&overlay().minimizeControl(), Qt::LeftButton);
    EXPECT_EQ(minimized.count(), 1);
}

TEST_F(ControlsOverlayViewTest, MinimizeBrightensUnderThePointer)
{
    MinimizeRecordingWindowView& control = overlay().minimizeControl();
    EXPECT_DOUBLE_EQ(control.symbolOpacity(), 0.25);
    control.setHovered(true);
    // The brightness is animated, so each change is brought to its end before the exact value is
    // compared.
    control.settle();
    EXPECT_DOUBLE_EQ(control.symbolOpacity(), 0.5);
    control.setHovered(false);
    control.settle();
    EXPECT_DOUBLE_EQ(control.symbolOpacity(), 0.25);
}
