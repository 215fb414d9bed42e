/*
 * Tests the recording view as a whole: a real RecordingView is shown over a real
 * RecordingViewModel, the model is changed, and the visible rows, sizes, signals and pixels are
 * read back. Control runs from the model to the view for display, and from clicks on the bar out
 * through the view's signals. The view also writes back to the model, in the flag that says
 * whether the waveform is visible. Where a test depends on layout, it runs the event loop before
 * measuring.
 */
#include "ui/recording/RecordingView.h"
#include "ui/recording/BottomBarView.h"
#include "ui/recording/RecordingHintRow.h"
#include "ui/recording/RecordingResultText.h"
#include "ui/recording/RecordingViewModel.h"
#include "ui/recording/RecordingWindowKeyView.h"
#include "ui/recording/WaveformView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace velm;

namespace {

// The view is built on the model and refers to it, so the model must be declared first: it is then
// constructed before the view and destroyed after it.
struct RecordingViewTest : ::testing::Test {
    RecordingViewModel model;
    RecordingView view{model};

    void SetUp() override
    {
        model.setKeyLabels({"Ctrl", "Alt", "Space"}, {"⏎"});
        view.show();
        QApplication::processEvents();
    }

    // Searches the row's children at the time of the call. Call it again after a display change,
    // since the caps may have been replaced and old pointers may dangle.
    QList<RecordingWindowKeyView*> caps() const { return view.hintRow().findChildren<RecordingWindowKeyView*>(); }
};

} // namespace

TEST(RecordingWindowKeyViewTest, CapWidthsFollowTheLabelsDisplayWidth)
{
    // The widths fit 12 plus 6 per display column, with at least one column. "Esc" has 3 columns
    // and gives 30, "Ctrl" has 4 and gives 36. East Asian wide characters take two columns, so
    // "日本" also gives 36 and "한" gives 24. The empty label counts as one column and gives 18.
    struct Case {
        QString label;
        qreal width;
    } const cases[] = {
        {"", 18}, {"K", 18}, {"⏎", 18}, {"Esc", 30}, {"Ctrl", 36}, {"日本", 36}, {"한", 24},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordingWindowKeyView::capWidth(c.label), c.width) << c.label.toStdString();
        EXPECT_EQ(RecordingWindowKeyView(c.label).sizeHint().width(), int(c.width));
    }
}

TEST_F(RecordingViewTest, EachEngineStateShowsItsDisplayAndHeightFollows)
{
    EXPECT_EQ(view.display(), RecordingViewState::ready);
    EXPECT_TRUE(view.hintRow().isVisible());
    EXPECT_EQ(view.hintRow().text(), "Start recording");
    // One cap for each of the three toggle keys set in SetUp.
    EXPECT_EQ(caps().size(), 3);
    EXPECT_EQ(view.sizeHint().height(), RecordingHintRow::kHeight + RecordingView::kBarAreaHeight);

    model.setRecordingState(RecordingState::recording);
    EXPECT_EQ(view.display(), RecordingViewState::wave);
    EXPECT_FALSE(view.hintRow().isVisible());
    EXPECT_TRUE(view.waveform().isVisible());
    EXPECT_TRUE(model.waveformVisible()); // the recorder may publish levels now

    model.setDisplayRequest(RecordingDisplayRequest::cancelRecording);
    EXPECT_EQ(view.display(), RecordingViewState::cancel);
    EXPECT_EQ(view.hintRow().text(), "Discard recording?");
    // findChildren also returns hidden widgets, and no events have run since the switch. The row
    // must therefore have dropped its three earlier caps at once; hiding them or leaving them to
    // deleteLater would make this count wrong. The assertion is fatal because the next line
    // indexes the list.
    ASSERT_EQ(caps().size(), 1);
    EXPECT_EQ(caps()[0]->label(), "⏎");
    // The engine is still recording, but the guard covers the waveform, so the flag follows the
    // display and not the recording state.
    EXPECT_FALSE(model.waveformVisible());

    model.setDisplayRequest(std::nullopt);
    model.setResultText("Hello there.");
    model.setRecordingState(RecordingState::complete);
    // Lets the layout settle before the text's height is measured below.
    QApplication::processEvents();
    EXPECT_EQ(view.display(), RecordingViewState::print);
    EXPECT_TRUE(view.resultText().isVisible());
    EXPECT_EQ(view.resultText().text(), "Hello there.");
    EXPECT_GE(view.resultText().height(), view.resultText().textHeight() + 20);
    EXPECT_FALSE(model.waveformVisible());
    EXPECT_EQ(view.width(), RecordingView::kWidth);
}

TEST_F(RecordingViewTest, AWiderViewTakesItsRowsAndBarAlongAndNeverNarrowsBelowItsWidth)
{
    // Goes from wide to narrow and back to the default on one view, so a width left over from an
    // earlier round would show. A request below kWidth is raised to kWidth.
    for (const int width : {560, 449, 300, RecordingView::kWidth}) {
        SCOPED_TRACE(width);
        view.setViewWidth(width);
        QApplication::processEvents();
        const int shown = std::max(width, RecordingView::kWidth);
        EXPECT_EQ(view.width(), shown);
        // QRect::right() is left + width - 1, so one is added to get the true edge.
        EXPECT_EQ(view.bottomBar().geometry().right() + 1, shown - RecordingView::kBarInset)
            << "the bar does not reach the view's right inset";
        EXPECT_EQ(view.hintRow().width(), shown - 2);
    }
}

TEST_F(RecordingViewTest, BottomBarFollowsTheModelAndForwardsItsClicks)
{
    model.setCancelKeyLabels({"Esc"});
    model.setModeLook({"Email", "mic.fill", 3, false});
    model.setRecordingState(RecordingState::recording);
    BottomBarView& bar = view.bottomBar();
    // The inset is taken off on both sides.
    EXPECT_EQ(bar.width(), RecordingView::kWidth - 2 * RecordingView::kBarInset);
    EXPECT_EQ(bar.shownToggleLabels(), QStringList({"Ctrl", "Alt", "Space"}));
    EXPECT_TRUE(bar.shownTexts().contains("Email"));
    EXPECT_TRUE(bar.shownTexts().contains("Cancel"));

    // The spies listen to the view and the clicks go to the bar, so a count of one proves that the
    // view passes the signal on, and does so once.
    QSignalSpy toggled(&view, &RecordingView::toggleRequested);
    QSignalSpy cancelled(&view, &RecordingView::cancelRequested);
    QSignalSpy switched(&view, &RecordingView::modeSwitchRequested);
    // The click is sent to the bar itself at the centre of the control's rectangle, which the bar
    // gives in its own coordinates.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.controlRect(BottomBarView::Control::stop).center().toPoint());
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.controlRect(BottomBarView::Control::cancel).center().toPoint());
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.controlRect(BottomBarView::Control::mode).center().toPoint());
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(switched.count(), 1);

    model.setWarningPending(true);
    EXPECT_TRUE(bar.shownTexts().contains("No Audio Detected"));
    // An empty rectangle is how the bar reports a control that is not on show; the warning takes
    // the place of Cancel.
    EXPECT_TRUE(bar.controlRect(BottomBarView::Control::cancel).isEmpty());
}

TEST_F(RecordingViewTest, HidingTheWindowStopsTheLevelsAndMinimisedKeepsTheFlag)
{
    model.setRecordingState(RecordingState::recording);
    ASSERT_TRUE(model.waveformVisible());
    view.hide();
    // The state is still recording here: a hidden view alone must clear the flag, and showing it
    // again must set it without a new state change.
    EXPECT_FALSE(model.waveformVisible());
    view.show();
    EXPECT_TRUE(model.waveformVisible());
    // Minimised, the recorder pill owns the flag: display changes leave it.
    model.setMinimized(true);
    // In the normal window this state clears the flag, as the display test above expects.
    model.setRecordingState(RecordingState::complete);
    EXPECT_TRUE(model.waveformVisible());
}

TEST_F(RecordingViewTest, ResultTextIsShownLiterallyAndCappedAt600Points)
{
    // Holds tags and an ampersand, so a label that guessed rich text would swallow part of it.
    const QString markup = "<b>bold</b> & <script>x</script>";
    model.setResultText(markup);
    model.setRecordingState(RecordingState::complete);
    QApplication::processEvents();
    const auto labels = view.resultText().findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.resultText().text(), markup);
    // First proves that a short text stays under the cap, so that reaching the cap further down
    // means the height really follows the text.
    const int shortHeight = view.resultText().height();
    EXPECT_LT(shortHeight, RecordingResultText::kMaxHeight);

    QStringList words;
    for (int i = 0; i < 3000; ++i)
        words << "word";
    model.setResultText(words.join(' '));
    QApplication::processEvents();
    EXPECT_EQ(view.resultText().height(), RecordingResultText::kMaxHeight);
    // The full text is taller than the box, so the height was cut by the cap and did not just
    // happen to match it.
    EXPECT_GT(view.resultText().textHeight(), RecordingResultText::kMaxHeight);
    // The text's scroll bar stays inside the window's rounded corner: the
    // top right outside it is as clear as the top left.
    ASSERT_TRUE(view.resultText().verticalScrollBar()->isVisible());
    const QImage shot = view.grab().toImage();
    // The points mirror each other across the middle. In a shot 100 pixels wide, x = 1 mirrors to
    // 98, which is width - 2, and x = 3 mirrors to 96, which is width - 4.
    EXPECT_EQ(shot.pixel(shot.width() - 2, 1), shot.pixel(1, 1));
    EXPECT_EQ(shot.pixel(shot.width() - 4, 3), shot.pixel(3, 3));
}

TEST_F(RecordingViewTest, WaveformFollowsLevelsWhileRecordingAndKeepsThemWhenDone)
{
    WaveformView& wave = view.waveform();
    model.setRecordingState(RecordingState::recording);
    model.setLevels(std::vector<int>(100, 10));
    wave.refresh();
    wave.settle();
    // 100 levels give 98 bars. The check is fatal because bar 49, the middle one, is read next.
    ASSERT_EQ(wave.bars().size(), 98u);
    // A level of 10 times three gives 30.
    EXPECT_NEAR(wave.bars()[49].rect.height(), 30, 0.5); // three times the level, full height mid-envelope
    const auto recorded = wave.bars();

    model.setRecordingState(RecordingState::complete);
    wave.refresh();
    // A refresh after the recording has ended must not reshape the bars, so the whole list is
    // compared, not just one height.
    EXPECT_EQ(wave.bars(), recorded);

    model.setRecordingState(RecordingState::initializing);
    wave.refresh();
    for (const WaveformBar& bar : wave.bars())
        EXPECT_DOUBLE_EQ(bar.opacity, 0.1);

    // Minimise or restore flattens the bars until the next tick reshapes them.
    model.setRecordingState(RecordingState::complete);
    model.setMinimized(true);
    // No refresh() comes before this check: setMinimized alone has to flatten them.
    for (const WaveformBar& bar : wave.bars()) {
        EXPECT_DOUBLE_EQ(bar.rect.height(), 1);
        EXPECT_DOUBLE_EQ(bar.opacity, 0.3);
    }
}

TEST_F(RecordingViewTest, TheBarsAreDrawnInTheAppearancesInk)
{
    model.setRecordingState(RecordingState::recording);
    model.setLevels(std::vector<int>(100, 15));
    WaveformView& wave = view.waveform();
    wave.refresh();
    wave.settle();
    for (bool dark : {false, true}) {
        QPalette palette = wave.palette();
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        wave.setPalette(palette);
        QImage image(wave.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so it must be cleared before its alpha can mean
        // anything.
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps the palette's window colour out of the
        // image. What is opaque at the bar's centre is then the ink and not the background.
        wave.render(&image, {}, {}, QWidget::DrawChildren);
        const QRectF bar = wave.bars()[49].rect;
        const QColor ink = image.pixelColor(int(bar.center().x()), int(bar.center().y()));
        EXPECT_GT(ink.alpha(), 128) << dark;
        // A dark window needs light ink and a light window dark ink, so the red channel lies above
        // 128 exactly when the window is dark.
        EXPECT_EQ(ink.red() > 128, dark) << dark;
    }
}

TEST_F(RecordingViewTest, TheHintTextFollowsTheAppearanceAfterItWasShown)
{
    // Changes the palette both ways, dark to light and light to dark, on a row that is already on
    // show. A colour fixed at the first show would fail in the second round.
    for (bool dark : {true, false, true}) {
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        view.setPalette(palette);
        QApplication::processEvents();
        // Looked up again in each round, so the test does not depend on the row keeping the same
        // label object.
        const QLabel* text = view.hintRow().findChild<QLabel*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->palette().color(QPalette::WindowText).red() > 128, dark) << dark;
    }
}
