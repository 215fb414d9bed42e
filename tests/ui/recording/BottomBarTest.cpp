/*
 * Checks the bottom bar in two layers. The rule tests pass a plain input structure to
 * decideBottomBar() and compare the decision that comes back, with no widget involved. The view
 * tests give the same kind of inputs to a real BottomBarView through setInputs(), then look at
 * what it laid out, click the middle of a control and count signals, or render it and examine
 * pixels. Fades run on real time, so those tests either wait for the progress value or call
 * settle() to jump to the end.
 */
#include "ui/recording/BottomBarRules.h"
#include "ui/recording/BottomBarView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

using namespace velm;

namespace {

using S = RecordingState;
using Request = RecordingDisplayRequest;
using Trailing = BottomBarTrailing;
using Title = BottomBarCancelTitle;

// Baseline for the tests, which then change single fields. Three modes keep the mode button in
// play; with one or none the leading side falls back to the application icon.
BottomBarInputs inputs(S state, std::optional<Request> request = {}, bool realtime = false)
{
    BottomBarInputs in;
    in.engineState = state;
    in.displayRequest = request;
    in.realtimeOutput = realtime;
    in.modeCount = 3;
    return in;
}

} // namespace

// The situations are ranked: a pending warning beats the open mode switcher, which beats an agent
// reply, which beats the plain recording controls. The first two offer no stop or send and title
// the cancel button "back".
TEST(BottomBarRulesTest, TrailingSideFollowsTheSituationTable)
{
    struct Case {
        const char* name;
        BottomBarInputs in;
        Trailing trailing;
        // The two sides differ while initializing: the agent controls already offer stop, the
        // recording controls only once recording has begun.
        bool stop;
        // Send belongs to the agent side alone, and only when it is not capturing, so stop and
        // send are never expected together.
        bool send;
        // Cancel applies while initializing or recording and close in the other states; a
        // cancelRecording request turns it into continueRecording.
        Title title;
    };
    auto warning = inputs(S::recording);
    warning.warningPending = true;
    // Set as well, so that the row proves the warning outranks the switcher rather than merely
    // appearing without it.
    warning.showModeSwitch = true;
    auto switcherOverAgent = inputs(S::complete, Request::agentPendingSend);
    switcherOverAgent.showModeSwitch = true;
    const Case cases[] = {
        {"warning wins", warning, Trailing::audioDevice, false, false, Title::back},
        {"switcher over agent", switcherOverAgent, Trailing::modeSwitchHints, false, false, Title::back},
        {"agent capturing", inputs(S::recording, Request::agentPendingSend), Trailing::agentControls, true, false,
         Title::cancel},
        {"agent initializing", inputs(S::initializing, Request::agentPendingSend), Trailing::agentControls, true, false,
         Title::cancel},
        {"agent not capturing", inputs(S::complete, Request::agentPendingSend), Trailing::agentControls, false, true,
         Title::close},
        {"recording", inputs(S::recording), Trailing::recordingControls, true, false, Title::cancel},
        {"recording guarded", inputs(S::recording, Request::cancelRecording), Trailing::recordingControls, true, false,
         Title::continueRecording},
        {"initializing", inputs(S::initializing), Trailing::recordingControls, false, false, Title::cancel},
        {"ready", inputs(S::ready), Trailing::recordingControls, false, false, Title::close},
        {"processing", inputs(S::processing), Trailing::recordingControls, false, false, Title::close},
        {"printing", inputs(S::printing), Trailing::recordingControls, false, false, Title::close},
        {"complete", inputs(S::complete), Trailing::recordingControls, false, false, Title::close},
    };
    for (const Case& c : cases) {
        const BottomBarDecision d = decideBottomBar(c.in);
        EXPECT_EQ(d.trailing, c.trailing) << c.name;
        EXPECT_EQ(d.stopShown, c.stop) << c.name;
        EXPECT_EQ(d.sendShown, c.send) << c.name;
        EXPECT_EQ(d.cancelTitle, c.title) << c.name;
    }
}

// Processing and printing count as busy: the controls dim, the mode button is disabled and
// progress shows. Realtime output lifts all three while processing. Initializing only dims, and an
// agent reply request lifts even that.
TEST(BottomBarRulesTest, DimmingModeButtonAndProgress)
{
    struct Case {
        const char* name;
        BottomBarInputs in;
        bool dimmed;
        bool modeEnabled;
        bool progress;
    } const cases[] = {
        {"busy realtime", inputs(S::processing, {}, true), false, true, false},
        {"busy not realtime", inputs(S::processing), true, false, true},
        {"printing", inputs(S::printing), true, false, true},
        {"initializing", inputs(S::initializing), true, true, false},
        {"initializing with agent reply", inputs(S::initializing, Request::agentPendingSend), false, true, false},
        {"recording", inputs(S::recording), false, true, false},
        {"complete", inputs(S::complete), false, true, false},
    };
    for (const Case& c : cases) {
        const BottomBarDecision d = decideBottomBar(c.in);
        EXPECT_EQ(d.controlsDimmed, c.dimmed) << c.name;
        EXPECT_EQ(d.modeButtonEnabled, c.modeEnabled) << c.name;
        EXPECT_EQ(d.progressShown, c.progress) << c.name;
    }
}

// The application icon leads when there is nothing to switch between, with one mode or none, and
// also while the switcher is open. A pending warning replaces it.
TEST(BottomBarRulesTest, LeadingSideAndModeGlyph)
{
    auto single = inputs(S::recording);
    single.modeCount = 1;
    EXPECT_EQ(decideBottomBar(single).leading, BottomBarLeading::appIcon);
    auto none = inputs(S::recording);
    none.modeCount = 0;
    EXPECT_EQ(decideBottomBar(none).leading, BottomBarLeading::appIcon);
    auto switcher = inputs(S::recording);
    switcher.showModeSwitch = true;
    EXPECT_EQ(decideBottomBar(switcher).leading, BottomBarLeading::appIcon);
    // Copied from the switcher case, so both flags are set and the warning has to win.
    auto warning = switcher;
    warning.warningPending = true;
    EXPECT_EQ(decideBottomBar(warning).leading, BottomBarLeading::warning);

    auto velm = inputs(S::recording);
    velm.velmModeType = true;
    EXPECT_EQ(decideBottomBar(velm).modeGlyph, BottomBarModeGlyph::modeSymbol) << "no icon: the symbol stands in";
    velm.hasActiveAppIcon = true;
    EXPECT_EQ(decideBottomBar(velm).modeGlyph, BottomBarModeGlyph::frontmostAppIcon);
    // The icon is still available here, which shows that both conditions are needed for the
    // frontmost application's icon.
    velm.velmModeType = false;
    EXPECT_EQ(decideBottomBar(velm).modeGlyph, BottomBarModeGlyph::modeSymbol);
}

// A reply can be sent when the draft holds something besides whitespace or the current question
// already has an answer. A next question exists while index + 1 is below the count: with three
// questions, at 0 and 1 but not at 2.
TEST(BottomBarRulesTest, AgentReplySendAndNext)
{
    auto in = inputs(S::complete, Request::agentPendingSend);
    in.agentDraft = QStringLiteral("  \n\t \n");
    EXPECT_FALSE(decideBottomBar(in).canSendReply) << "a blank draft counts as empty";
    in.agentDraft = QStringLiteral(" yes ");
    EXPECT_TRUE(decideBottomBar(in).canSendReply);
    // Emptied so that only the stored answer can allow sending.
    in.agentDraft.clear();
    in.currentQuestionAnswered = true;
    EXPECT_TRUE(decideBottomBar(in).canSendReply);

    in.questionCount = 3;
    for (int index : {0, 1, 2}) {
        in.questionIndex = index;
        EXPECT_EQ(decideBottomBar(in).hasNextQuestion, index < 2) << index;
    }
    in.questionCount = 1;
    in.questionIndex = 0;
    EXPECT_FALSE(decideBottomBar(in).hasNextQuestion);
}

// Two caps take 36 + 4 + 30 = 70, three 70 + 4 + 42 = 116 and four 116 + 4 + 42 = 162. An exact
// fit counts, so 162 shows four and 161 only three; below 36 not even the first fits and the run
// is empty.
TEST(BottomBarRulesTest, ToggleCapsAreTheLongestFittingPrefixOfAtMostFour)
{
    const QStringList five{"Ctrl", "Alt", "Shift", "Super", "K"};
    // Ctrl 36, Alt 30, Shift 42, Super 42, spaced 4.
    EXPECT_EQ(keyCapRunWidth({}), 0);
    EXPECT_EQ(keyCapRunWidth({"Esc"}), 30);
    EXPECT_EQ(keyCapRunWidth({"Ctrl", "Alt"}), 70);
    EXPECT_EQ(fittingToggleLabels(five, 10000), five.first(4)) << "labels beyond the fourth are never shown";
    EXPECT_EQ(fittingToggleLabels(five, 162), five.first(4));
    EXPECT_EQ(fittingToggleLabels(five, 161), five.first(3));
    EXPECT_EQ(fittingToggleLabels(five, 70), five.first(2));
    EXPECT_EQ(fittingToggleLabels(five, 36), five.first(1));
    EXPECT_TRUE(fittingToggleLabels(five, 35).isEmpty());
    EXPECT_TRUE(fittingToggleLabels({}, 500).isEmpty());
}

namespace {

// Each test gets a new bar that is already shown, with pending events processed, so that its
// geometry is settled before anything is measured or clicked.
struct BottomBarViewTest : ::testing::Test {
    BottomBarView bar;

    void SetUp() override
    {
        // Five toggle labels, one more than may be shown, and a single cap for dismissing, whose
        // width the armed test relies on.
        bar.setKeyLabels({"Ctrl", "Alt", "Shift", "Super", "K"}, {"Esc"});
        bar.setMode(QStringLiteral("Email <b>&amp;</b>"), QStringLiteral("mic.fill"));
        bar.resize(417, BottomBarView::kHeight);
        bar.show();
        QApplication::processEvents();
    }

    // Clicks the middle of the control as laid out at that moment, so the inputs must be set
    // first. The assertion leaves only this helper: a control without a rectangle fails the test,
    // but the caller's remaining lines still run.
    void click(BottomBarView::Control control)
    {
        const QRectF rect = bar.controlRect(control);
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(&bar, Qt::LeftButton, {}, rect.center().toPoint());
    }
};

} // namespace

TEST_F(BottomBarViewTest, NarrowingDropsToggleCapsFromTheEndWhileCancelKeepsItsCaps)
{
    bar.setInputs(inputs(S::recording));
    // Starts above the maximum of four so that the first width always passes the comparison; after
    // that the count may only stay or fall.
    qsizetype previous = 5;
    for (int width : {700, 417, 360, 330, 300, 280, 200}) {
        bar.resize(width, BottomBarView::kHeight);
        const QStringList shown = bar.shownToggleLabels();
        EXPECT_LE(shown.size(), 4) << width;
        EXPECT_LE(shown.size(), previous) << width;
        EXPECT_EQ(shown, QStringList({"Ctrl", "Alt", "Shift", "Super"}).first(shown.size())) << width;
        previous = shown.size();
        const QRectF cancel = bar.controlRect(BottomBarView::Control::cancel);
        // The cancel control stays 12 from the right edge at each width, so it is the toggle caps
        // that give way and not this control.
        EXPECT_NEAR(cancel.right(), width - 12, 0.01) << width;
    }
    // Widening brings all four caps back, so the layout must depend on the current width and not
    // on what an earlier, narrower one dropped.
    bar.resize(700, BottomBarView::kHeight);
    EXPECT_EQ(bar.shownToggleLabels().size(), 4);
    bar.resize(200, BottomBarView::kHeight);
    EXPECT_LT(bar.shownToggleLabels().size(), 4);
}

// One and the same control sends two different signals, depending on the inputs at the time of the
// click. The spies are never reset, so the later counts include the first click.
TEST_F(BottomBarViewTest, CancelGuardResumesInsteadOfCancelling)
{
    QSignalSpy cancelled(&bar, &BottomBarView::cancelClicked);
    QSignalSpy resumed(&bar, &BottomBarView::continueClicked);
    bar.setInputs(inputs(S::recording, Request::cancelRecording));
    EXPECT_TRUE(bar.shownTexts().contains("Continue"));
    click(BottomBarView::Control::cancel);
    EXPECT_EQ(resumed.count(), 1);
    EXPECT_EQ(cancelled.count(), 0);

    bar.setInputs(inputs(S::recording));
    click(BottomBarView::Control::cancel);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(resumed.count(), 1);
}

TEST_F(BottomBarViewTest, SendWithNothingToSendPostsNothing)
{
    QSignalSpy sent(&bar, &BottomBarView::sendClicked);
    auto in = inputs(S::complete, Request::agentPendingSend);
    bar.setInputs(in);
    // The helper requires a rectangle, so send is laid out even with an empty draft; only its
    // signal is held back.
    click(BottomBarView::Control::send);
    EXPECT_EQ(sent.count(), 0);
    in.agentDraft = QStringLiteral("ship it");
    bar.setInputs(in);
    click(BottomBarView::Control::send);
    EXPECT_EQ(sent.count(), 1);
}

TEST_F(BottomBarViewTest, ModeButtonOpensTheSwitcherOnlyWhenItMay)
{
    QSignalSpy opened(&bar, &BottomBarView::modeClicked);
    bar.setInputs(inputs(S::processing));
    // Clicked directly, since the helper would demand a rectangle and this check is only about no
    // signal arriving from a disabled button.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.controlRect(BottomBarView::Control::mode).center().toPoint());
    EXPECT_EQ(opened.count(), 0) << "busy outside realtime: disabled";

    bar.setInputs(inputs(S::processing, {}, true));
    click(BottomBarView::Control::mode);
    EXPECT_EQ(opened.count(), 1);

    auto single = inputs(S::recording);
    single.modeCount = 1;
    bar.setInputs(single);
    EXPECT_TRUE(bar.controlRect(BottomBarView::Control::mode).isEmpty()) << "one mode: nothing to click";
}

TEST_F(BottomBarViewTest, MarkupInTheModeNameIsShownAsText)
{
    bar.setInputs(inputs(S::recording));
    // Read as markup, the name would lose its tags and the entity would collapse to a plain
    // ampersand.
    EXPECT_TRUE(bar.shownTexts().contains(QStringLiteral("Email <b>&amp;</b>")));
}

TEST_F(BottomBarViewTest, ArmedCancelShowsTheDismissCapsTwice)
{
    auto in = inputs(S::complete, Request::agentPendingSend);
    bar.setInputs(in);
    const qreal single = bar.controlRect(BottomBarView::Control::dismiss).width();
    bar.setCancelArmed(true);
    // The second run adds a gap of 4 and another Esc cap of 30. Its full width is reserved as soon
    // as the bar is armed, although the caps have only begun to fade in.
    EXPECT_NEAR(bar.controlRect(BottomBarView::Control::dismiss).width(), single + 4 + 30, 0.01);
}

// Width and opacity follow different rules. The room for the second run appears at once on arming,
// but on disarming it is given up only when the fade has reached 0, so the caps do not lose their
// place while still visible.
TEST_F(BottomBarViewTest, TheArmedRunComesInAndKeepsItsPlaceUntilFadedOut)
{
    bar.setInputs(inputs(S::complete, Request::agentPendingSend));
    const qreal single = bar.controlRect(BottomBarView::Control::dismiss).width();
    bar.setCancelArmed(true);
    EXPECT_LT(bar.armedCapsProgress(), 1) << "it fades in";
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.armedCapsProgress() == 1; }, 5000));

    bar.setCancelArmed(false);
    EXPECT_GT(bar.controlRect(BottomBarView::Control::dismiss).width(), single) << "still fading out in place";
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.armedCapsProgress() == 0; }, 5000));
    EXPECT_NEAR(bar.controlRect(BottomBarView::Control::dismiss).width(), single, 0.01);

    // Arming twice in a row starts nothing new; settling ends a running fade.
    bar.setCancelArmed(true);
    bar.setCancelArmed(true);
    // Jumps to the end of the fade, so the next check needs no waiting.
    bar.settle();
    EXPECT_EQ(bar.armedCapsProgress(), 1);
}

// A progress of 1 means no fade is running, which is also the state after the first inputs. Both
// the arrival and the departure of the warning start again below 1.
TEST_F(BottomBarViewTest, TheWarningCrossFadesTheBarBothWays)
{
    bar.setInputs(inputs(S::recording));
    EXPECT_EQ(bar.warningFadeProgress(), 1);
    auto warning = inputs(S::recording);
    warning.warningPending = true;
    bar.setInputs(warning);
    EXPECT_LT(bar.warningFadeProgress(), 1);
    // The new arrangement answers clicks at once; only its look fades in.
    EXPECT_TRUE(bar.shownTexts().contains(QStringLiteral("No Audio Detected")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.warningFadeProgress() == 1; }, 5000));

    auto stillWarning = warning;
    // The engine state changes while the warning stays pending, so the contents may change but no
    // new fade may start.
    stillWarning.engineState = S::processing;
    bar.setInputs(stillWarning);
    EXPECT_EQ(bar.warningFadeProgress(), 1) << "only the warning's coming and going fades";
    bar.setInputs(inputs(S::recording));
    EXPECT_LT(bar.warningFadeProgress(), 1);
    bar.settle();
    EXPECT_EQ(bar.warningFadeProgress(), 1);
    EXPECT_FALSE(bar.grab().isNull());
}

TEST_F(BottomBarViewTest, OneModeStillShowsAGlyphWithoutAnApplicationIcon)
{
    // The running application has no window icon: the leading glyph must not vanish.
    const QIcon saved = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon());
    for (const bool dark : {false, true}) {
        QPalette palette = bar.palette();
        palette.setColor(QPalette::Window, dark ? Qt::black : Qt::white);
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        bar.setPalette(palette);
        auto single = inputs(S::recording);
        single.modeCount = 1;
        bar.setInputs(single);
        QImage image(bar.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        bar.render(&image);
        // Against the bar's own background between the glyph and the controls.
        const QRgb background = image.pixel(60, image.height() / 2);
        // Counts the pixels that differ from the background in columns 6 to 39, leaving out four
        // rows at the top and bottom. More than ten are required, so a stray pixel does not pass
        // for a glyph.
        int inked = 0;
        for (int y = 4; y < image.height() - 4; ++y)
            for (int x = 6; x < 40; ++x)
                inked += image.pixel(x, y) != background;
        EXPECT_GT(inked, 10) << "dark " << dark;
    }
    QApplication::setWindowIcon(saved);
}

// The button needs both a pending warning and a known device, and goes away when either is
// missing. Its click signal carries the button's own rectangle, so a receiver learns where it
// sits.
TEST_F(BottomBarViewTest, DeviceButtonBesideTheWarningReportsItsPlace)
{
    auto warning = inputs(S::recording);
    warning.warningPending = true;
    bar.setInputs(warning);
    EXPECT_TRUE(bar.controlRect(BottomBarView::Control::audioDevice).isEmpty()) << "no device known: no button";

    bar.setAudioDevice(QStringLiteral("USB <b>Headset</b>"), QStringLiteral("mic.fill"), false);
    const QRectF button = bar.controlRect(BottomBarView::Control::audioDevice);
    ASSERT_FALSE(button.isEmpty());
    EXPECT_LE(button.right(), bar.width());
    EXPECT_TRUE(bar.shownTexts().contains(QStringLiteral("USB <b>Headset</b>")));
    QSignalSpy clicks(&bar, &BottomBarView::audioDeviceClicked);
    click(BottomBarView::Control::audioDevice);
    // Stops the test here if no signal came, because reading the first entry of an empty spy is
    // invalid.
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.first().first().toRectF(), button);

    bar.setInputs(inputs(S::recording));
    EXPECT_TRUE(bar.controlRect(BottomBarView::Control::audioDevice).isEmpty()) << "gone with the warning";
}

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear and then weighted. The
// weights add up to 1, so black gives 0 and white gives 1.
double luminance(QColor colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The lighter colour always goes on top, so the argument order does not matter. Equal colours give
// 1, and black against white gives 1.05 / 0.05 = 21.
double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The labels read at 4.5:1 at rest on what the recording window paints under
// them: the window's plate (darkened once more by the view in the dark
// appearance), then the bar's own tint.
TEST_F(BottomBarViewTest, LabelsReadAtFourAndAHalfToOneOnTheWindowsGlass)
{
    struct Case {
        const char* name;
        QColor window;
        QColor glass; // what the window and the view paint under the bar
    };
    for (const Case& c : {Case{"light", QColor(0xEC, 0xEC, 0xEC), QColor(0xEC, 0xEC, 0xEC)},
                          Case{"dark", QColor(0x1E, 0x1E, 0x1E), QColor(0x15, 0x15, 0x15)}}) {
        SCOPED_TRACE(c.name);
        QPalette palette = bar.palette();
        palette.setColor(QPalette::Window, c.window);
        bar.setPalette(palette);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        bar.setFont(font);
        bar.setInputs(inputs(S::recording));
        QImage shot(bar.size(), QImage::Format_RGB32);
        shot.fill(c.glass);
        // Draws without the widget's window background, so the glass colour filled in above stays
        // as the backdrop under the bar's tint.
        bar.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        // Sampled after rendering, near the top edge in the middle, so the reference already
        // includes the tint and is not the bare glass colour.
        const QColor under = shot.pixelColor(bar.width() / 2, 1);
        struct Label {
            BottomBarView::Control control;
            QString text;
        };
        for (const Label& label : {Label{BottomBarView::Control::mode, {}},
                                   Label{BottomBarView::Control::stop, QStringLiteral("Stop")},
                                   Label{BottomBarView::Control::cancel, QStringLiteral("Cancel")}}) {
            QRectF area = bar.controlRect(label.control);
            ASSERT_FALSE(area.isEmpty()) << int(label.control);
            // Only the label's own letters, not the key caps after it.
            if (!label.text.isEmpty()) {
                QFont measured = bar.font();
                measured.setPixelSize(13);
                // Without a text, as for the mode button, the whole control is searched.
                area.setWidth(QFontMetricsF(measured).horizontalAdvance(label.text));
            }
            // Starts at 1, the lowest contrast there is. The best pixel counts because smoothed
            // letter edges blend into the background, and only the core of a stroke shows the
            // label's real colour.
            double best = 1;
            // Rounding outwards could reach past the picture, so the area is cut to it before
            // pixels are read.
            const QRect pixels = area.toAlignedRect() & shot.rect();
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    best = std::max(best, contrast(shot.pixelColor(x, y), under));
            EXPECT_GE(best, 4.5) << "control " << int(label.control) << " reads at " << best << ":1";
        }
    }
}
