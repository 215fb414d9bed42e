/*
 * Drives the real toolbar over a meeting model and checks what it shows, when it repaints and what
 * its actions do. The toolbar reaches the outside through a struct of callbacks, which the fixture
 * fills with a settable clock, a recording clipboard and a list of modal changes; some tests
 * replace further entries before they construct the toolbar. Paints are counted with event
 * filters, so those tests first wait for the window to be exposed. Dialogues are answered through
 * their own buttons. The close button is tested apart, in a window that refuses to close.
 */
#include "input/PasteClipboard.h"
#include "meeting/session/MeetingPillWaveform.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/NativeWindowButtons.h"
#include "ui/meeting/MiniWaveform.h"
#include "ui/meeting/toolbar/MeetingActionsButton.h"
#include "ui/meeting/toolbar/MeetingCloseButton.h"
#include "ui/meeting/toolbar/MeetingTemplateButton.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "util/NotificationNames.h"

#include "../MeetingViewModelFixture.h"
#include "util/UtcZone.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

namespace velm {
namespace {

// Keeps the written texts in memory, so the system clipboard stays untouched. A write always
// reports success; the other operations do nothing.
class RecordingClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString& text, bool) override
    {
        writes.append(text);
        return true;
    }
    bool isOwnChange() const override { return false; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
    QStringList writes;
};

// The callbacks capture this, and the toolbars are locals of the test bodies, so they are gone
// before the members that the callbacks use.
class MeetingToolbarWidgetTest : public test::MeetingViewModelFixture {
protected:
    // Returns a fresh struct by value, so a test can swap single callbacks without affecting
    // another toolbar's.
    MeetingToolbarPorts ports()
    {
        MeetingToolbarPorts ports;
        ports.setModalPresented = [this](bool presented) { modal.append(presented); };
        // The member is read at every call, so moving wallClock moves the toolbar's time without a
        // wait.
        ports.now = [this] { return wallClock; };
        ports.hasSummaryMode = [] { return true; };
        ports.clipboard = &clipboard;
        // The deletion is a coroutine that may finish later, so tests have to wait for its
        // effects. Its result is dropped here.
        ports.deleteRecording = [this](const Recording& recording) {
            QCoro::connect(m_history.deleteRecording(recording), &m_history, [](bool) {});
        };
        return ports;
    }
    // The toolbar is shown at once, because isVisible() is false for the children of a hidden
    // parent.
    std::unique_ptr<MeetingToolbar> makeToolbar(MeetingViewModel& model, int width = 900)
    {
        auto toolbar = std::make_unique<MeetingToolbar>(model, ports());
        toolbar->resize(width, 47);
        toolbar->show();
        return toolbar;
    }
    /// Chooses a dialogue's button as the user would.
    static void choose(QMessageBox* box, const QString& text)
    {
        // Buttons are found by their label, so the wording is tested along the way. Without a
        // match the test fails but runs on, with the dialogue still open.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    // Gets one entry per call about the modal flag: true as a dialogue opens, false once it is
    // answered.
    QList<bool> modal;
    RecordingClipboard clipboard;
    QDateTime wallClock = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, utcZone());
};

TEST_F(MeetingToolbarWidgetTest, ChildrenShownPerPhase)
{
    auto& model = makeModel(true);
    auto toolbar = makeToolbar(model);
    // Before recording starts the bar has the window buttons and no recording controls.
    EXPECT_TRUE(toolbar->windowButtons()->isVisible());
    EXPECT_FALSE(toolbar->endButton()->isVisible());
    EXPECT_FALSE(toolbar->transcriptButton()->isVisible());

    model.setPhase(MeetingPhase::recording);
    // The recording began 59 s ago by the test's clock, and one second more turns 0:59 into 1:00.
    // status() has to read the clock when asked, since nothing is repainted in between.
    model.setRecordingStartedAt(wallClock.addSecs(-59));
    EXPECT_FALSE(toolbar->windowButtons()->isVisible());
    EXPECT_TRUE(toolbar->endButton()->isVisible());
    EXPECT_TRUE(toolbar->discardButton()->isVisible());
    EXPECT_TRUE(toolbar->transcriptButton()->isVisible());
    EXPECT_FALSE(toolbar->actionsButton()->isVisible());
    EXPECT_EQ(toolbar->status().text, QStringLiteral("0:59"));
    wallClock = wallClock.addSecs(1);
    EXPECT_EQ(toolbar->status().text, QStringLiteral("1:00"));
    EXPECT_EQ(toolbar->endButton()->x(), 20 + NativeWindowButtons::kButtonWidth + 8);

    model.setIsRecordingPaused(true);
    // While paused, the same button offers the way back, both in its symbol and in its accessible
    // name.
    EXPECT_EQ(toolbar->pauseButton()->circle()->systemImage(), QStringLiteral("play.fill"));
    EXPECT_EQ(toolbar->pauseButton()->circle()->accessibleName(), QStringLiteral("Resume recording"));

    // The review of a saved meeting: Share stays hidden until the share sheet exists.
    auto& review = reviewModel();
    auto reviewBar = makeToolbar(review);
    EXPECT_TRUE(reviewBar->windowButtons()->isVisible());
    EXPECT_EQ(reviewBar->windowButtons()->x(), 20);
    EXPECT_TRUE(reviewBar->actionsButton()->isVisible());
    EXPECT_TRUE(reviewBar->templateButton()->isVisible());
    EXPECT_EQ(reviewBar->status().text, QStringLiteral("Planning"));
    // The centre takes the width that the layout leaves beside the trailing controls, and must end
    // at least 10 short of the space they need.
    EXPECT_EQ(reviewBar->centreRect().width(), MeetingToolbarLayout::centreWidth(900, 0, reviewBar->trailingWidth()));
    EXPECT_LE(reviewBar->centreRect().right(), 900 - 10 - reviewBar->trailingWidth());
}

TEST_F(MeetingToolbarWidgetTest, TheLiveWaveformIsDrawnAgainWhenTheLevelsStepAndNotInSilence)
{
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::recording);
    model.setRecordingStartedAt(wallClock);
    MeetingPillWaveform levels;
    std::function<void()> stepped;
    MeetingToolbarPorts toolbarPorts = ports();
    // Keeps the toolbar's callback instead of running a timer, so the test decides when the levels
    // step.
    toolbarPorts.followLevels = [&](QObject*, std::function<void()> call) { stepped = std::move(call); };
    MeetingToolbar toolbar(model, toolbarPorts, nullptr, &levels);
    toolbar.resize(900, 47);
    toolbar.show();
    auto* waveform = toolbar.findChild<MiniWaveform*>();
    ASSERT_NE(waveform, nullptr);
    // A window that is not exposed gets no paint events, and the counts below would mean nothing.
    ASSERT_TRUE(test::waitUntil([&] { return waveform->isVisible() && toolbar.windowHandle()->isExposed(); }));
    // Calling an empty std::function throws, so the test stops here if no callback was handed
    // over.
    ASSERT_TRUE(stepped) << "nothing tells the waveform the levels stepped";

    struct PaintCounter : QObject {
        int paints = 0;
        // Returning false lets the event go on to the widget, so counting does not change the
        // drawing.
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // The counter is declared after the toolbar and so destroyed before it; Qt drops a destroyed
    // filter by itself.
    waveform->installEventFilter(&counter);
    for (int step = 0; step < 3; ++step) {
        const int before = counter.paints;
        // The same levels come in at every step, 100 ms apart, and each step must still bring a
        // paint.
        levels.update(0.4f, 0.2f, wallClock.addMSecs(step * 100));
        stepped();
        EXPECT_TRUE(test::waitUntil([&] { return counter.paints > before; })) << "step " << step;
    }

    // Silence: once the bars are down at their floor, the histories' steps
    // draw nothing, and neither does the toolbar beneath them.
    const auto atFloor = [&] {
        // A bar counts as down at 6 or below. Both histories have to be down, since either one
        // could still have a fall to draw.
        const auto low = [](const MeetingPillWaveform::Levels& list) {
            return std::all_of(list.begin(), list.end(), [](int level) { return level <= 6; });
        };
        return low(levels.micLevels()) && low(levels.systemLevels());
    };
    int step = 3;
    // step carries on from the loop above, so the times keep rising. The limit of 40 ends the loop
    // if the bars never settle.
    for (; step < 40 && !atFloor(); ++step) {
        levels.update(0.0f, 0.0f, wallClock.addMSecs(step * 100));
        stepped();
    }
    ASSERT_TRUE(atFloor()) << "the bars never settled in silence";
    const int before = counter.paints;
    PaintCounter beneath;
    toolbar.installEventFilter(&beneath);
    // Qt gathers update requests and paints later, so the last fall may still be pending. It has
    // to be drawn before the counters are set to zero, or it would be counted as a paint in
    // silence.
    ASSERT_TRUE(test::waitUntil([&] { return counter.paints > before; })) << "the fall to the floor was not drawn";
    QCoreApplication::processEvents();
    counter.paints = 0;
    beneath.paints = 0;
    // end is fixed once, before step moves, which makes ten silent steps. Events are run after
    // each of them, so an unwanted repaint would be carried out and counted.
    for (const int end = step + 10; step < end; ++step) {
        levels.update(0.0f, 0.0f, wallClock.addMSecs(step * 100));
        stepped();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(beneath.paints, 0);
}

// The level bars step many times a second over the bar: it paints beneath
// them without working out and measuring its clock again.
TEST_F(MeetingToolbarWidgetTest, TheLevelBarsRepaintNoClockBeneathThem)
{
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::recording);
    model.setRecordingStartedAt(wallClock);
    MeetingPillWaveform levels;
    std::function<void()> stepped;
    MeetingToolbarPorts toolbarPorts = ports();
    toolbarPorts.followLevels = [&](QObject*, std::function<void()> call) { stepped = std::move(call); };
    // Between the bar's paint event and the next event anywhere, its
    // paintEvent runs.
    struct PaintWatch : QObject {
        // Null until the toolbar exists. The watch has to be declared before the toolbar, because
        // the clock callback handed to the toolbar reads it.
        QObject* toolbar = nullptr;
        bool inPaint = false;
        int paints = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The filter sits on the application and sees the events of other objects too, so the
            // bar has to be picked out by its address.
            inPaint = watched == toolbar && event->type() == QEvent::Paint;
            paints += inPaint;
            return false;
        }
    } watch;
    int clockReadsInPaint = 0;
    toolbarPorts.now = [&] {
        // Adding the bool counts 1 during the bar's paint and 0 otherwise, so reads at other times
        // are allowed.
        clockReadsInPaint += watch.inPaint;
        return wallClock;
    };
    MeetingToolbar toolbar(model, toolbarPorts, nullptr, &levels);
    toolbar.resize(900, 47);
    toolbar.show();
    auto* waveform = toolbar.findChild<MiniWaveform*>();
    ASSERT_NE(waveform, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return waveform->isVisible() && toolbar.windowHandle()->isExposed(); }));
    ASSERT_TRUE(stepped);
    // Runs what is still queued from showing the window before the watch goes in.
    QCoreApplication::processEvents();
    watch.toolbar = &toolbar;
    QCoreApplication::instance()->installEventFilter(&watch);

    for (int step = 0; step < 4; ++step) {
        const int before = watch.paints;
        // The first level swings between 0.6 and 0.1 so that the bars have a change to draw. The
        // wait proves that the bar itself painted; without that, zero clock reads would show
        // nothing.
        levels.update(step % 2 ? 0.1f : 0.6f, 0.3f, wallClock.addMSecs(step * 100));
        stepped();
        EXPECT_TRUE(test::waitUntil([&] { return watch.paints > before; })) << "step " << step;
    }
    EXPECT_EQ(clockReadsInPaint, 0);
    // A repaint of the whole bar draws the clock.
    toolbar.update();
    const int before = watch.paints;
    ASSERT_TRUE(test::waitUntil([&] { return watch.paints > before; }));
    // This also proves that the counter can see a read at all, which gives the zero above its
    // weight.
    EXPECT_GT(clockReadsInPaint, 0);
    // Taken off before the toolbar is torn down, so its last events do not pass through the watch.
    QCoreApplication::instance()->removeEventFilter(&watch);
}

// The live transcript changes the session many times a second; the bar
// draws its clock again only when the time shown turns, on a change or on
// its own tick.
TEST_F(MeetingToolbarWidgetTest, TheClockIsDrawnOnlyWhenItsSecondTurns)
{
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::recording);
    // At 5.4 s the clock reads 0:05 and has 0.6 s to go before it turns.
    model.setRecordingStartedAt(wallClock.addMSecs(-5'400));
    auto toolbar = makeToolbar(model);
    toolbar->show();
    ASSERT_TRUE(test::waitUntil([&] { return toolbar->windowHandle() && toolbar->windowHandle()->isExposed(); }));
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    toolbar->installEventFilter(&counter);
    // Adds one segment to a copy of the session, sets it and runs the events, so that a repaint it
    // asks for has happened by the time it returns.
    const auto newWords = [&](int i) {
        MeetingSession session = model.session();
        MeetingTranscriptSegment segment;
        segment.id = i;
        segment.start = i;
        segment.text = QStringLiteral("words %1").arg(i);
        session.segments.push_back(segment);
        model.setSession(std::move(session));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    // The first change comes before the counting, so that paints left over from showing the window
    // are out of the way.
    newWords(0);
    ASSERT_EQ(toolbar->status().text, QStringLiteral("0:05"));
    counter.paints = 0;
    for (int i = 1; i < 20; ++i)
        newWords(i);
    EXPECT_EQ(counter.paints, 0) << "the same time drawn again";

    // 5.4 + 0.7 = 6.1 s: the second has turned, so this change is due exactly one paint.
    wallClock = wallClock.addMSecs(700);
    newWords(20);
    EXPECT_EQ(toolbar->status().text, QStringLiteral("0:06"));
    EXPECT_EQ(counter.paints, 1);
    // Its own tick, with nothing else changing.
    wallClock = wallClock.addSecs(1);
    // The model is left alone, so this paint has to come from the toolbar's own timer. The wait
    // runs in real time, but the text comes from wallClock, which now stands 7.1 s after the
    // start.
    EXPECT_TRUE(test::waitUntil([&] { return counter.paints == 2; }));
    EXPECT_EQ(toolbar->status().text, QStringLiteral("0:07"));
}

TEST_F(MeetingToolbarWidgetTest, EachDialogueRaisesTheModalFlagUntilItIsAnswered)
{
    auto& model = makeModel(false);
    model.setPhase(MeetingPhase::recording);
    auto toolbar = makeToolbar(model);
    // Three ways in: the End button, a counter on the model whose rise asks for the confirmation,
    // and a direct call for discarding. The first two must lead to the same question.
    const struct {
        const char* name;
        std::function<void()> open;
        QString title;
        QString answer;
    } cases[] = {
        {"end", [&] { toolbar->endButton()->clicked(); }, "End the recording?", "Cancel"},
        {"window close", [&] { model.setStopConfirmationRequest(model.stopConfirmationRequest() + 1); },
         "End the recording?", "Cancel"},
        {"discard", [&] { toolbar->requestDiscardConfirmation(); }, "Discard this recording?", "Cancel"},
    };
    for (const auto& c : cases) {
        modal.clear();
        c.open();
        QMessageBox* box = toolbar->openDialogue();
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(box->text(), c.title) << c.name;
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(modal, QList<bool>{true}) << c.name;
        choose(box, c.answer);
        EXPECT_EQ(modal, (QList<bool>{true, false})) << c.name;
        EXPECT_FALSE(toolbar->isModalPresented());
    }
    // Return and Space typed for the notes as the question comes up answer
    // it with Cancel: ending takes the End button itself.
    for (const int key : {Qt::Key_Return, Qt::Key_Space}) {
        toolbar->requestStopConfirmation();
        QMessageBox* box = toolbar->openDialogue();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel"));
        // The key goes where the user's would: to the widget with the focus or, if there is none,
        // to the default button.
        QWidget* target = box->focusWidget() ? box->focusWidget() : box->defaultButton();
        QTest::keyClick(target, Qt::Key(key));
        QCoreApplication::processEvents();
        EXPECT_EQ(model.phase(), MeetingPhase::recording) << key;
        // A key that did not close the box leaves it open, and it has to go before the next round
        // asks again.
        if (toolbar->openDialogue())
            choose(toolbar->openDialogue(), "Cancel");
    }
    // Ending a local recording after the confirmation finishes it.
    toolbar->requestStopConfirmation();
    choose(toolbar->openDialogue(), "End recording");
    EXPECT_NE(model.phase(), MeetingPhase::recording);
}

TEST_F(MeetingToolbarWidgetTest, CopyWritesTheTextAndAnEmptySummaryLeavesTheClipboard)
{
    auto& model = reviewModel();
    auto toolbar = makeToolbar(model);
    // Summary first, then transcript, so the two writes can be told apart by position.
    toolbar->performAction(MeetingToolbarAction::copySummary);
    toolbar->performAction(MeetingToolbarAction::copyTranscript);
    ASSERT_EQ(clipboard.writes.size(), 2);
    EXPECT_EQ(clipboard.writes[0], model.session().summaryText());
    EXPECT_TRUE(clipboard.writes[1].contains(QStringLiteral("Shall we start")));

    // Name and body are both cleared, and the assertion makes sure that this leaves no summary
    // text. The count must then stay at 2, since writing an empty text would wipe what the
    // clipboard held.
    auto session = model.session();
    session.name.clear();
    session.summaryBody.clear();
    model.setSession(session);
    ASSERT_TRUE(model.session().summaryText().isEmpty());
    toolbar->performAction(MeetingToolbarAction::copySummary);
    EXPECT_EQ(clipboard.writes.size(), 2);
}

TEST_F(MeetingToolbarWidgetTest, DeleteAfterConfirmationAnnouncesTheRecordingOnce)
{
    auto& model = reviewModel(); // in no list of the history: just loaded from its folder
    const QUuid id = model.reviewRecording()->id;
    auto toolbar = makeToolbar(model);
    QList<QVariant> deleted;
    // The notification carries the recording's id as its object. Every one is collected, so a
    // repeated announcement would show.
    m_center.addObserver(notifications::recordingDeleted, toolbar.get(),
                         [&](const Notification& note) { deleted << note.object; });

    // Cancel is tried first, to show that the dialogue closes without leaving the modal flag
    // raised and that deleting can be asked for again.
    toolbar->performAction(MeetingToolbarAction::deleteRecording);
    EXPECT_EQ(modal, QList<bool>{true});
    choose(toolbar->openDialogue(), "Cancel");
    EXPECT_EQ(modal, (QList<bool>{true, false}));

    toolbar->performAction(MeetingToolbarAction::deleteRecording);
    choose(toolbar->openDialogue(), "Delete");
    // The notice may come before the history has finished, so the test waits for both and then
    // runs what is still queued. A second notice from that work would be in the list before its
    // size is checked.
    ASSERT_TRUE(test::waitUntil([&] { return !deleted.isEmpty(); }));
    ASSERT_TRUE(test::waitUntil([&] { return !m_history.isBusy(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first().value<QUuid>(), id);
    // Deleting must also remove the recording's folder from the disk.
    EXPECT_FALSE(QFileInfo::exists(m_folder));
}

TEST_F(MeetingToolbarWidgetTest, AgentActionHandsOffOrOpensTheSettings)
{
    auto& model = reviewModel();
    MeetingToolbarPorts p = ports();
    QSet<AgentMCPClient> connected;
    QList<AgentMCPClient> handedOff;
    int settingsOpened = 0;
    // connected is captured by reference and read at each call, so changing it later changes what
    // the next action sees. The true says that detection has run.
    p.agents = [&] { return MeetingActionsMenu::Agents{true, connected}; };
    p.preferredAgent = [] { return QStringLiteral("codex"); };
    p.handOff = [&](const Recording&, AgentMCPClient client) { handedOff.append(client); };
    p.openAgentSettings = [&] { ++settingsOpened; };
    int refreshes = 0;
    p.refreshAgents = [&] { ++refreshes; };
    MeetingToolbar toolbar(model, p);
    toolbar.show();
    // The agents are refreshed once by the time the bar is shown, before any action is taken.
    EXPECT_EQ(refreshes, 1);
    // codex is preferred but not connected, and no other agent can stand in for it, so the action
    // opens the settings instead of handing off.
    toolbar.performAction(MeetingToolbarAction::askAgent);
    EXPECT_TRUE(handedOff.isEmpty());
    EXPECT_EQ(settingsOpened, 1);
    // cursor now takes the place of the preferred codex, as it is the one agent connected.
    connected = {AgentMCPClient::cursor};
    toolbar.performAction(MeetingToolbarAction::askAgent);
    EXPECT_EQ(handedOff, QList<AgentMCPClient>{AgentMCPClient::cursor});
    EXPECT_EQ(settingsOpened, 1);
}

/// A window whose owner refuses to close it, as the meeting window may.
class RefusingWindow final : public QWidget {
public:
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Ignoring the event keeps the window open, so the same button can be pressed again.
        ++closeRequests;
        event->ignore();
    }
};

TEST(MeetingCloseButtonTest, ColoursAndGrownHitArea)
{
    // With the first argument true the colour is the same in both appearances; with false it
    // follows the colour scheme.
    EXPECT_EQ(MeetingCloseButton::closeColour(true, ColorScheme::light), QColor(255, 95, 87));
    EXPECT_EQ(MeetingCloseButton::closeColour(true, ColorScheme::dark), QColor(255, 95, 87));
    EXPECT_EQ(MeetingCloseButton::closeColour(false, ColorScheme::light), QColor(210, 210, 210));
    EXPECT_EQ(MeetingCloseButton::closeColour(false, ColorScheme::dark), QColor(58, 58, 59));

    RefusingWindow window;
    window.resize(100, 60);
    // The window is the button's parent and deletes it.
    auto* button = new MeetingCloseButton(&window);
    button->move(20, 10);
    window.show();
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    const QRect glyph = button->glyphRect();
    // The hit area reaches 6 above the glyph and at least 2 to its left. The later click 7 above
    // must miss, which fixes the upper edge exactly.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(glyph.center().x(), glyph.top() - 6));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(glyph.left() - 2, glyph.center().y()));
    EXPECT_EQ(clicks.size(), 2);
    // Both clicks asked the window to close: its refusal of the first must not keep the second
    // from asking.
    EXPECT_EQ(window.closeRequests, 2);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(glyph.center().x(), glyph.top() - 7));
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Close"));
    button->setFocus();
    // QAbstractButton clicks on Space by itself but not on Return, so the close button has to
    // handle that key. The wait allows for a click that arrives after the key event has returned.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return clicks.size() == 3; }));
}

} // namespace
} // namespace velm
