/*
 * Puts the whole split view in an active window and checks how the model's state turns into what
 * is on screen: the transcript panel inline or in the side sheet, the main pane, the pill, the
 * glow and the line shown while notes are written. Steps change the model, resize the view or send
 * keys and signals, then read the result at once where the change is immediate and poll with
 * waitUntil where animation, focus or the event loop is involved. Motion is reduced unless a test
 * asks for it, which keeps geometry checks free of half-finished slides. Some tests replace the
 * shared motion clock and clear it again at their end.
 */
#include "ui/meeting/notes/MeetingSplitView.h"

#include "ui/aurora/AuroraProcessing.h"
#include "ui/kit/CursorRegion.h"
#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/SideSheet.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/MeetingPlaybackPosition.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingPillSurface.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"
#include "ui/meeting/notes/MeetingTitleField.h"
#include "ui/meeting/notes/MeetingTranscriptPanel.h"
#include "ui/meeting/notes/MeetingTranscriptToolsStrip.h"
#include "ui/meeting/transcript/MeetingSpeakerLabeller.h"
#include "ui/meeting/transcript/TranscriptToolsView.h"
#include "ui/meeting/transcript/TranscriptView.h"
#include "ui/motion/MotionClock.h"
#include "ui/text/PlainInputField.h"

#include "MeetingDetailsServices.h"
#include "ui/meeting/MeetingViewModelFixture.h"

#include "velmomarkdown/MarkdownEditorBus.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

/// A split view in a shown, active window over the fixture's model, with
/// the real recording-information services.
class MeetingSplitViewTest : public test::MeetingViewModelFixture {
protected:
    /// `standInGlow`: a plain widget for the glow, counted; else the view's own.
    MeetingSplitView& show(MeetingViewModel& model, int width, bool reduceMotion = true, bool standInGlow = true)
    {
        MeetingSplitOptions options;
        options.reduceMotion = reduceMotion;
        m_view = std::make_unique<MeetingSplitView>(model, m_bus, m_details.dependencies(), options);
        if (standInGlow) {
            // Set before the view is first shown. The counter lets a test tell a glow that was
            // kept from one that was made again, and the widget belongs to the parent it is given,
            // so Qt deletes it along with that parent.
            m_view->setGlowFactory([this](QWidget* parent) {
                ++m_glowsMade;
                auto* glow = new QWidget(parent);
                glow->setObjectName(QStringLiteral("glow"));
                return glow;
            });
        }
        // The fixed height of 560 is what the geometry checks below count on.
        m_view->resize(width, 560);
        m_view->show();
        m_view->activateWindow();
        // Focus and key checks need an active window, and activation arrives through the event
        // loop.
        EXPECT_TRUE(test::waitUntil([this] { return m_view->isActiveWindow(); }));
        return *m_view;
    }
    /// A reviewed meeting whose notes have landed.
    MeetingViewModel& readyReview()
    {
        // The status is set to ready before any view exists, so a view built on this model starts
        // with its summary and pill instead of changing over to them.
        auto& model = reviewModel();
        model.setContentMode(MeetingContentMode::summary);
        model.setSummaryStatus(SummaryStatus::ready);
        return model;
    }
    QWidget* panelParent() const { return m_view->transcriptPanel().parentWidget(); }
    bool panelInSheet() const
    {
        // The content is tested for null first: otherwise a sheet without content and a panel
        // without a parent would compare equal. isVisibleTo then asks whether the panel, or a
        // widget between it and the view, is hidden, whether or not the window itself is on
        // screen.
        return m_view->sideSheet().content() && panelParent() == m_view->sideSheet().content() &&
               m_view->transcriptPanel().isVisibleTo(m_view.get());
    }

    velmomarkdown::LocalCommandBus m_bus;
    test::MeetingDetailsServices m_details{m_history};
    // Declared after the bus and the details services, so the view is destroyed before the things
    // it was built with.
    std::unique_ptr<MeetingSplitView> m_view;
    int m_glowsMade = 0;
};

/// The accessible nodes under `root` that are shown, by name.
QStringList shownNames(QAccessibleInterface* root, int depth = 0)
{
    QStringList names;
    // The depth limit makes the walk end even in a very deep or circular tree.
    if (!root || depth > 12)
        return names;
    // Collects names below root, not root's own. An invisible child is skipped together with
    // everything under it, so a hidden pane adds nothing, while a child without a name is still
    // searched for named descendants.
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child || child->state().invisible)
            continue;
        if (!child->text(QAccessible::Name).isEmpty())
            names << child->text(QAccessible::Name);
        names << shownNames(child, depth + 1);
    }
    return names;
}

} // namespace

TEST_F(MeetingSplitViewTest, ThePanelSitsInlineFrom721PointsAndInTheSideSheetBelow)
{
    auto& model = readyReview();
    model.setShowSpeakers(true);
    auto& view = show(model, 721);
    ASSERT_NE(view.summaryPane(), nullptr);

    // 721: the panel beside a 360-point main pane, behind its 1-point divider.
    EXPECT_TRUE(view.panelInline());
    EXPECT_FALSE(view.sheetShown());
    EXPECT_EQ(view.mainPaneGeometry(), QRect(0, 0, 360, 560));
    EXPECT_EQ(view.panelGeometry(), QRect(360, 0, 361, 560));
    // Measured inside its container: the divider takes the first point, which leaves 361 - 1 = 360
    // for the panel.
    EXPECT_EQ(view.transcriptPanel().geometry(), QRect(1, 0, 360, 560));
    EXPECT_TRUE(view.transcriptPanel().isVisibleTo(&view));
    EXPECT_FALSE(view.sideSheet().isPresented());
    // The pill and the column follow the main pane: 290 wide, centred under it.
    ASSERT_TRUE(view.showsPill());
    // Centred in the main pane at (360 - 290) / 2 = 35. A gap of 12 below and a height of 46 put
    // its top edge at 502.
    EXPECT_EQ(view.pillSurface()->geometry(), QRect(35, 560 - 12 - 46, 290, 46));
    // The column is the main pane's width less 32: 360 gives 328. At 720 that would be 688, which
    // is why the check further down expects the cap of 500.
    EXPECT_DOUBLE_EQ(view.currentLayout().columnWidth, 328);

    // 720: the sheet, at once (crossing the threshold does not animate),
    // and the main pane takes the whole width.
    view.resize(720, 560);
    EXPECT_FALSE(view.panelInline());
    EXPECT_TRUE(view.sheetShown());
    EXPECT_TRUE(view.sideSheet().isPresented());
    EXPECT_DOUBLE_EQ(view.sideSheet().presentedAmount(), 1.0);
    EXPECT_TRUE(panelInSheet());
    EXPECT_EQ(view.sideSheet().panel()->width(), 360);
    EXPECT_EQ(view.mainPaneGeometry(), QRect(0, 0, 720, 560));
    EXPECT_TRUE(view.panelGeometry().isEmpty());
    EXPECT_EQ(view.pillSurface()->geometry().width(), 290);
    EXPECT_DOUBLE_EQ(view.currentLayout().columnWidth, 500);

    // Back across: inline again, the sheet gone at once; the same panel.
    TranscriptView* transcript = &view.transcriptPanel().transcriptView();
    view.resize(721, 560);
    EXPECT_TRUE(view.panelInline());
    EXPECT_FALSE(view.sideSheet().isPresented());
    EXPECT_DOUBLE_EQ(view.sideSheet().presentedAmount(), 0.0);
    // The same address shows that the panel was moved between the sheet and the main area, not
    // built again, so the transcript keeps its state across the threshold.
    EXPECT_EQ(&view.transcriptPanel().transcriptView(), transcript);
    EXPECT_EQ(view.transcriptPanel().geometry(), QRect(1, 0, 360, 560));
    // The sheet drops its content later; the panel survives it.
    EXPECT_TRUE(test::waitUntil([&] { return view.sideSheet().content() == nullptr; }));
    EXPECT_TRUE(view.transcriptPanel().isVisibleTo(&view));
}

TEST_F(MeetingSplitViewTest, NeitherInlineNorSheetWhileTheNotesAreWrittenAndTheSheetAnimatesBackIn)
{
    auto& model = reviewModel();
    model.setContentMode(MeetingContentMode::summary);
    model.setSummaryStatus(SummaryStatus::processing);
    model.setShowSpeakers(true);
    auto& view = show(model, 700, false);
    // Processing in summary mode: an empty main pane, no panel anywhere, no pill.
    EXPECT_FALSE(view.panelInline());
    EXPECT_FALSE(view.sheetShown());
    // A pane may not have been built yet, so a null pointer counts as not shown.
    EXPECT_TRUE(view.summaryPane() == nullptr || !view.summaryPane()->isVisibleTo(&view));
    EXPECT_TRUE(view.privateNotesPane() == nullptr || !view.privateNotesPane()->isVisibleTo(&view));
    EXPECT_FALSE(view.showsPill());

    // The notes land: the sheet slides in (it starts from closed).
    model.setSummaryStatus(SummaryStatus::ready);
    EXPECT_TRUE(view.sheetShown());
    // Read before the event loop has run again, so the slide cannot have finished. With motion
    // reduced the sheet would be fully in at this point.
    EXPECT_LT(view.sideSheet().presentedAmount(), 1.0);
    EXPECT_TRUE(test::waitUntil([&] { return view.sideSheet().presentedAmount() >= 1.0; }));
    EXPECT_TRUE(panelInSheet());
    ASSERT_NE(view.summaryPane(), nullptr);
    EXPECT_TRUE(view.summaryPane()->isVisibleTo(&view));
    EXPECT_TRUE(view.showsPill());
}

TEST_F(MeetingSplitViewTest, TheInlinePanelSlidesInAndOutButJumpsAcrossTheThreshold)
{
    auto& model = readyReview();
    auto& view = show(model, 900, false);
    EXPECT_TRUE(view.panelGeometry().isEmpty());

    model.setShowSpeakers(true);
    // On its way in from the trailing edge, faded.
    EXPECT_TRUE(view.panelInline());
    // At rest the panel starts at 900 - 361 = 539. A larger x right after the request means it is
    // still partly beyond the trailing edge.
    EXPECT_GT(view.panelGeometry().x(), 539);
    // The slide is over when the panel is in place and the effect that fades it has been taken off
    // its container.
    EXPECT_TRUE(test::waitUntil(
        [&] { return view.panelGeometry().x() == 539 && !view.transcriptPanel().parentWidget()->graphicsEffect(); }));

    model.setShowSpeakers(false);
    // Still there while it slides out; the main pane is whole at once.
    EXPECT_FALSE(view.panelGeometry().isEmpty());
    // The main pane does not wait for the panel to leave: it gets the full 900 at once, and the
    // panel slides out over it.
    EXPECT_EQ(view.mainPaneGeometry().width(), 900);
    EXPECT_TRUE(test::waitUntil([&] { return view.panelGeometry().isEmpty(); }));

    // Requested again, then across the threshold: no slide, the sheet at once.
    model.setShowSpeakers(true);
    EXPECT_TRUE(test::waitUntil([&] { return view.panelGeometry().x() == 539; }));
    view.resize(700, 560);
    EXPECT_TRUE(view.panelGeometry().isEmpty());
    EXPECT_TRUE(panelInSheet());
    view.resize(900, 560);
    // Read without waiting: crossing back puts the panel at its resting place in the same step,
    // although this view has motion switched on.
    EXPECT_EQ(view.panelGeometry(), QRect(539, 0, 361, 560));
}

TEST_F(MeetingSplitViewTest, ClosingTheSheetTurnsThePanelOffButNarrowingDoesNotAndASwapClosesItAtOnce)
{
    auto& model = readyReview();
    model.setShowSpeakers(true);
    auto& view = show(model, 900);
    view.resize(600, 560);
    EXPECT_TRUE(view.sheetShown());
    EXPECT_TRUE(model.showSpeakers()); // narrowing keeps the request

    // Escape is a dismissal, so it clears the request in the model as well. With the request left
    // on, the layout would go on wanting the sheet at this width.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.sheetShown());
    EXPECT_FALSE(model.showSpeakers());

    model.setShowSpeakers(true);
    EXPECT_TRUE(view.sheetShown());
    EXPECT_TRUE(view.sideSheet().isPresented());
    // Starting a swap takes the sheet away by another path than Escape: it closes with no
    // animation and the request stays on in the model.
    model.setReplacingSavedMeeting(true);
    EXPECT_FALSE(view.sheetShown());
    EXPECT_FALSE(view.sideSheet().isPresented());
    EXPECT_DOUBLE_EQ(view.sideSheet().presentedAmount(), 0.0);
    EXPECT_TRUE(model.showSpeakers()); // a swap is no dismissal
}

TEST_F(MeetingSplitViewTest, PanelPagesFollowTheTabAndTheTranscriptStaysMounted)
{
    auto& model = readyReview();
    model.playback().applyPreparedAudio(60, {});
    model.setShowSpeakers(true);
    auto& view = show(model, 900);
    auto& panel = view.transcriptPanel();
    TranscriptView* transcript = &panel.transcriptView();
    EXPECT_TRUE(transcript->isVisibleTo(&view));
    EXPECT_EQ(transcript->rowIDs().size(), 3);

    model.setTranscriptPanelTab(TranscriptPanelTab::speakers);
    EXPECT_TRUE(panel.speakersPage().isVisibleTo(&view));
    EXPECT_FALSE(transcript->isVisibleTo(&view));
    // The info page exists here only while its tab is open: null now, built when the tab is
    // chosen, and null again once its back control is used. The transcript and the speakers page
    // are merely hidden and shown.
    EXPECT_EQ(panel.infoPage(), nullptr);
    // Starts an excerpt from the speakers tab, so that leaving the tab below has something to
    // stop.
    model.playback().playSpeakerSample(0, 4);
    ASSERT_TRUE(model.speakerSampleRange().has_value());

    // Information of the saved meeting: its details page, built for this recording.
    model.setTranscriptPanelTab(TranscriptPanelTab::info);
    EXPECT_FALSE(model.speakerSampleRange().has_value()); // leaving the labeller stops the excerpt
    ASSERT_NE(panel.infoPage(), nullptr);
    EXPECT_EQ(panel.infoPage()->recording().id, model.reviewRecording()->id);
    EXPECT_FALSE(transcript->isVisibleTo(&view));
    EXPECT_FALSE(panel.speakersPage().isVisibleTo(&view));
    // Its back control returns to the transcript, which kept its rows.
    panel.infoPage()->goBack();
    EXPECT_EQ(model.transcriptPanelTab(), TranscriptPanelTab::transcript);
    EXPECT_EQ(panel.infoPage(), nullptr);
    EXPECT_EQ(&panel.transcriptView(), transcript);
    EXPECT_TRUE(transcript->isVisibleTo(&view));
    EXPECT_EQ(transcript->rowIDs().size(), 3);

    // The labeller's back button, and a tools bar request for it.
    model.setTranscriptPanelTab(TranscriptPanelTab::speakers);
    // Qt signals are public functions, so emitting one from outside stands in for a click on the
    // button and tests just the connection behind it.
    emit panel.speakersPage().backRequested();
    EXPECT_EQ(model.transcriptPanelTab(), TranscriptPanelTab::transcript);
    emit transcript->assignSpeakersRequested();
    EXPECT_EQ(model.transcriptPanelTab(), TranscriptPanelTab::speakers);
}

TEST_F(MeetingSplitViewTest, TheTranscriptShowsTheModelAndSendsItsIntentsBack)
{
    auto& model = readyReview();
    model.playback().applyPreparedAudio(60, {});
    model.setShowSpeakers(true);
    auto& view = show(model, 900);
    TranscriptView& transcript = view.transcriptPanel().transcriptView();

    // Model to view.
    model.setTranscriptSearchText(u"start"_s);
    model.setTranscriptSearchOpen(true);
    EXPECT_EQ(transcript.input().searchText, u"start"_s);
    EXPECT_TRUE(transcript.input().searchOpen);
    model.playback().commitSeek(12);
    EXPECT_DOUBLE_EQ(transcript.input().playhead, 12);
    // The view receives the seek counter along with the position. It is compared with the model's
    // own value, so the test does not depend on how many seeks came before.
    EXPECT_EQ(transcript.input().seekPulse, model.seekPulse());
    model.playbackPosition().setPlayhead(13.5); // playing on
    EXPECT_DOUBLE_EQ(transcript.input().playhead, 13.5);

    // The window's request to close the search (Escape) clears the query, takes
    // the focus from the field and collapses it.
    ExpandingSearchField& field = *transcript.toolsView()->searchField();
    // A hidden line edit cannot take the keyboard focus, so the field has to be visible first.
    ASSERT_TRUE(test::waitUntil([&] { return field.isVisible(); }));
    field.setFocused(true);
    ASSERT_TRUE(test::waitUntil([&] { return field.lineEdit()->hasFocus(); }));
    // The request is a counter, and raising it is the request. The same request can therefore be
    // made again later without anything being reset in between.
    model.setTranscriptSearchCloseRequest(model.transcriptSearchCloseRequest() + 1);
    EXPECT_TRUE(model.transcriptSearchText().isEmpty());
    EXPECT_FALSE(model.transcriptSearchOpen());
    EXPECT_TRUE(transcript.input().searchText.isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return !field.lineEdit()->hasFocus() && !field.isExpanded(); }));
    // Sets a known query again, so that the value "Ann" can only have come from the view's signal.
    model.setTranscriptSearchText(u"start"_s);

    // View to model.
    emit transcript.searchTextEdited(u"Ann"_s);
    EXPECT_EQ(model.transcriptSearchText(), u"Ann"_s);
    emit transcript.searchOpenChanged(false);
    EXPECT_FALSE(model.transcriptSearchOpen());
    emit transcript.searchResultCountChanged(2);
    EXPECT_EQ(model.transcriptSearchResultCount(), 2);
    emit transcript.renameRequested(1, u"Robert"_s);
    EXPECT_EQ(model.speakerNames().value(1), u"Robert"_s);
    // The rename makes a full circle: the view's request changes the model, and the model's new
    // name comes back to the view as input.
    EXPECT_EQ(transcript.input().speakerNames.value(1), u"Robert"_s);
    // Relabelling is passed on as a signal of the split view itself. Counting shows that one
    // request is forwarded once and not doubled.
    int relabels = 0;
    QObject::connect(&view, &MeetingSplitView::relabelAllRequested, [&] { ++relabels; });
    emit transcript.relabelAllRequested();
    EXPECT_EQ(relabels, 1);
}

TEST_F(MeetingSplitViewTest, ALockedMeetingDimsTheTranscriptAndEachLockFlashesIt)
{
    double now = 50;
    // The overlay reads its time from this shared clock. The function refers to the local
    // variable, so it has to be cleared before the test returns.
    setMotionClockForTesting([&now] { return now; });
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::recording);
    model.setShowSpeakers(true);
    auto& view = show(model, 900); // reduced motion: the dim is immediate
    const MeetingLockOverlay& overlay = view.transcriptPanel().lockOverlay();
    EXPECT_DOUBLE_EQ(overlay.paneOpacity(), 1);
    model.setLocked(true);
    EXPECT_DOUBLE_EQ(overlay.paneOpacity(), 0.55);
    model.setLockPulse(model.lockPulse() + 1);
    // The flash peaks 0.12 s after the pulse, so the clock is moved to exactly that moment.
    now += 0.12;
    EXPECT_NEAR(overlay.flashStrength(), 0.32, 1e-9); // the peak, reduced motion or not
    // Now 0.72 s after the pulse, past the end of the flash, so the strength is exactly zero.
    now += 0.6;
    EXPECT_DOUBLE_EQ(overlay.flashStrength(), 0);
    model.setLocked(false);
    EXPECT_DOUBLE_EQ(overlay.paneOpacity(), 1);
    setMotionClockForTesting({});
}

TEST_F(MeetingSplitViewTest, TheInfoTabOfALiveMeetingKeepsShowingTheTranscript)
{
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::recording);
    model.setShowSpeakers(true);
    auto& view = show(model, 900);
    // There is no saved recording whose details could fill an info page, so choosing the tab
    // changes the model but leaves the transcript in place and builds no page.
    model.setTranscriptPanelTab(TranscriptPanelTab::info);
    EXPECT_TRUE(view.transcriptPanel().showsTranscript());
    EXPECT_TRUE(view.transcriptPanel().transcriptView().isVisibleTo(&view));
    EXPECT_EQ(view.transcriptPanel().infoPage(), nullptr);
}

TEST_F(MeetingSplitViewTest, TheGlowShowsOnlyInReviewWhileRequested)
{
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::recording);
    model.setShowAurora(true);
    auto& view = show(model, 800);
    EXPECT_FALSE(view.showsGlow());
    EXPECT_EQ(m_glowsMade, 0); // not even made while recording

    model.setPhase(MeetingPhase::review);
    ASSERT_TRUE(view.showsGlow());
    EXPECT_EQ(m_glowsMade, 1);
    EXPECT_EQ(view.glow()->geometry(), view.rect());
    EXPECT_TRUE(view.glow()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Its surfaces, made with it or later, let every click through as well.
    auto* surface = new QWidget(view.glow());
    // Lets the view react to the child that was just added before its attribute and focus policy
    // are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(surface->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(surface->focusPolicy(), Qt::NoFocus);
    // It lies over the panes and under the side sheet.
    const QObjectList stack = view.children();
    // Qt keeps a widget's children in stacking order, and raising one moves it to the end of the
    // list, so a higher index means drawn on top.
    EXPECT_GT(stack.indexOf(view.glow()), stack.indexOf(&view.mainPane()));
    EXPECT_LT(stack.indexOf(view.glow()), stack.indexOf(&view.sideSheet()));

    model.setShowAurora(false);
    EXPECT_FALSE(view.showsGlow());
    model.setShowAurora(true);
    EXPECT_TRUE(view.showsGlow());
    // Hiding and showing again goes through the same widget, so the factory's count stays at one.
    EXPECT_EQ(m_glowsMade, 1); // kept, not made again
    model.setPhase(MeetingPhase::idle);
    EXPECT_FALSE(view.showsGlow());
}

TEST_F(MeetingSplitViewTest, TheOwnGlowIsTheProcessingAuroraFollowingTheModelAndStillWhileHidden)
{
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::recording);
    model.setShowAurora(true);
    auto& view = show(model, 800, true, false);
    EXPECT_EQ(view.glow(), nullptr);

    model.setPhase(MeetingPhase::review);
    auto* glow = qobject_cast<AuroraProcessing*>(view.glow());
    ASSERT_NE(glow, nullptr);
    EXPECT_FALSE(glow->usesOpenGl()) << "no OpenGL widget off screen";
    EXPECT_EQ(glow->mask(), AuroraMask::bottomEdge);
    EXPECT_EQ(glow->geometry(), view.rect());
    // Waits for a few frames first, so that the later checks start from a glow that is known to be
    // drawing.
    ASSERT_TRUE(test::waitUntil([&] { return glow->framesDrawn() > 2; }, 10000));

    // The bloom and the pause follow the model.
    model.setAuroraCompleting(true);
    EXPECT_TRUE(glow->isCompleting());
    model.setAuroraCompleting(false);
    EXPECT_FALSE(glow->isCompleting());
    model.setWindowTransitioning(true);
    EXPECT_TRUE(glow->isPaused());
    EXPECT_FALSE(glow->isRunning());
    model.setWindowTransitioning(false);
    EXPECT_FALSE(glow->isPaused());
    // The paused flag clears at once, but drawing may need a turn of the event loop to start
    // again, so this is polled.
    ASSERT_TRUE(test::waitUntil([&] { return glow->isRunning(); }));

    // Out of review it is hidden and draws nothing, while a glow still in
    // view draws on.
    model.setPhase(MeetingPhase::idle);
    EXPECT_FALSE(view.showsGlow());
    ASSERT_TRUE(test::waitUntil([&] { return !glow->isRunning(); }));
    // Taken once the glow has stopped running, so no frame that was still under way can raise the
    // count afterwards.
    const int hiddenAt = glow->framesDrawn();
    QWidget other;
    other.resize(120, 80);
    // An unchanged count proves something only if frames could have been drawn in the meantime.
    // This second glow, in a window of its own, shows that they could: the comparison waits until
    // it has drawn more than six.
    auto* witness = new AuroraProcessing(&other, AuroraView::Backend::processor);
    witness->setGeometry(other.rect());
    other.show();
    ASSERT_TRUE(test::waitUntil([&] { return witness->framesDrawn() > 6; }, 10000));
    EXPECT_EQ(glow->framesDrawn(), hiddenAt) << "no frames while hidden";

    model.setPhase(MeetingPhase::review);
    EXPECT_EQ(view.glow(), glow) << "kept, not made again";
    EXPECT_TRUE(test::waitUntil([&] { return glow->framesDrawn() > hiddenAt; }, 10000));
}

TEST_F(MeetingSplitViewTest, MainPaneFollowsPhaseAndModeAndThePrivateNotesFadeWhileBusy)
{
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::recording);
    auto& view = show(model, 800);
    ASSERT_NE(view.privateNotesPane(), nullptr);
    EXPECT_TRUE(view.privateNotesPane()->isVisibleTo(&view));
    // The summary pane is not built until it is needed. While recording it does not exist, and the
    // switch to summary mode below brings it into being.
    EXPECT_EQ(view.summaryPane(), nullptr);

    // Reviewed as panes while the notes are written: the private notes fade
    // out (here without motion) and come back when the notes land.
    model.setPhase(MeetingPhase::review);
    model.setContentMode(MeetingContentMode::panes);
    model.setSummaryStatus(SummaryStatus::processing);
    EXPECT_FALSE(view.privateNotesPane()->isVisibleTo(&view));
    model.setSummaryStatus(SummaryStatus::ready);
    // Nothing else changed between the two checks, so the summary status alone hides the private
    // notes and brings them back.
    EXPECT_TRUE(view.privateNotesPane()->isVisibleTo(&view));
    // Summary mode: the summary, never the private notes.
    model.setContentMode(MeetingContentMode::summary);
    ASSERT_NE(view.summaryPane(), nullptr);
    EXPECT_TRUE(view.summaryPane()->isVisibleTo(&view));
    EXPECT_FALSE(view.privateNotesPane()->isVisibleTo(&view));
}

TEST_F(MeetingSplitViewTest, ThePanesFollowADarkAppearance)
{
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::recording);
    auto& view = show(model, 800);
    ASSERT_NE(view.privateNotesPane(), nullptr);
    EXPECT_FALSE(view.privateNotesPane()->notesEditor().inputs().dark);
    // Both the ground and the text colour are changed, as a real dark palette would do. No
    // separate switch for darkness is set, so the palette given to the view must find its own way
    // down to the editor's inputs.
    QPalette dark = view.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, Qt::white);
    view.setPalette(dark);
    EXPECT_TRUE(view.privateNotesPane()->notesEditor().inputs().dark);
}

/// The names of the showing elements under `root` in the accessibility tree.
QStringList shownAccessibleNames(QAccessibleInterface* root)
{
    // Unlike shownNames, this list includes root's own name, keeps empty names and has no depth
    // limit. Its callers only ask whether one text is in it, so empty entries do no harm.
    QStringList names;
    if (!root || root->state().invisible)
        return names;
    names << root->text(QAccessible::Name);
    for (int i = 0; i < root->childCount(); ++i)
        names += shownAccessibleNames(root->child(i));
    return names;
}

// After End the panes are empty until the notes come: a line says they are
// being written, on screen and to a screen reader, in either content mode.
TEST_F(MeetingSplitViewTest, WhileTheNotesAreWrittenTheEmptyPaneSaysSo)
{
    const QString writing = u"Writing the meeting notes. They appear here when ready."_s;
    // Both modes must show the line, although the layout leaves the main pane empty in the first
    // and fades out the private notes in the second.
    for (const MeetingContentMode mode : {MeetingContentMode::summary, MeetingContentMode::panes}) {
        auto& model = makeModel(true);
        model.setPhase(MeetingPhase::recording);
        auto& view = show(model, 800);
        // The label may not have been built before it is first needed, so null is accepted as not
        // shown.
        EXPECT_TRUE(view.writingNotesLabel() == nullptr || !view.writingNotesLabel()->isVisibleTo(&view));

        model.setPhase(MeetingPhase::review);
        model.setContentMode(mode);
        model.setSummaryStatus(SummaryStatus::processing);
        model.setShowAurora(true);
        QLabel* label = view.writingNotesLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisibleTo(&view));
        EXPECT_EQ(label->text(), writing);
        // Both rectangles are in the view's coordinates, since the label is a direct child of the
        // view.
        EXPECT_TRUE(view.mainPaneGeometry().contains(label->geometry().center()));
        // Over the glow, which would hide it otherwise.
        ASSERT_NE(view.glow(), nullptr);
        EXPECT_GT(view.children().indexOf(label), view.children().indexOf(view.glow()));
        EXPECT_TRUE(shownAccessibleNames(QAccessible::queryAccessibleInterface(&view)).contains(writing));

        // The notes land: the line goes and they show.
        model.setSummaryStatus(SummaryStatus::ready);
        // The same label is asked again: it is hidden, not merely emptied, and so also leaves the
        // accessibility tree checked next.
        EXPECT_FALSE(label->isVisibleTo(&view));
        EXPECT_FALSE(shownAccessibleNames(QAccessible::queryAccessibleInterface(&view)).contains(writing));
        if (mode == MeetingContentMode::summary)
            EXPECT_TRUE(view.summaryPane() && view.summaryPane()->isVisibleTo(&view));
        else
            EXPECT_TRUE(view.privateNotesPane()->isVisibleTo(&view));
        // Drops the view before the next round makes its model. Without this the old view would
        // live on until show() had built its successor.
        m_view.reset();
    }
}

// A translucent window (under a compositor) shows the body as the view
// paints it: while the notes are written, with the panes veiled, the body
// is still painted solid, not the desktop behind it.
TEST_F(MeetingSplitViewTest, WhileTheNotesAreWrittenTheBodyIsOpaque)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        auto& model = makeModel(true);
        model.setPhase(MeetingPhase::review);
        model.setContentMode(MeetingContentMode::summary);
        model.setSummaryStatus(SummaryStatus::processing);
        model.setShowAurora(true);
        auto& view = show(model, 800);
        QPalette palette = view.palette();
        // The dark and the light ground are both fully opaque colours, so a see-through pixel
        // cannot come from the palette itself.
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 32) : QColor(0xF5, 0xF5, 0xF5));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        view.setPalette(palette);
        ASSERT_TRUE(test::waitUntil([&] { return view.writingNotesLabel() && view.writingNotesLabel()->isVisible(); }));
        QImage picture(view.size(), QImage::Format_ARGB32_Premultiplied);
        // Starts from full transparency, so a spot that nothing paints keeps an alpha below 255
        // and is counted.
        picture.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps Qt from filling the ground on its own.
        // What is opaque afterwards was painted by the view or its children.
        view.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        int seeThrough = 0;
        // Sampling every seventh point in both directions is enough to catch an unpainted area: at
        // 800 by 560 that is 115 columns and 80 rows, 9,200 points.
        for (int y = 0; y < picture.height(); y += 7)
            for (int x = 0; x < picture.width(); x += 7)
                seeThrough += qAlpha(picture.pixel(x, y)) < 255;
        EXPECT_EQ(seeThrough, 0);
        m_view.reset();
    }
}

TEST_F(MeetingSplitViewTest, TheBusyFadeRunsAndEndsHidden)
{
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::review);
    model.setContentMode(MeetingContentMode::panes);
    model.setSummaryStatus(SummaryStatus::ready);
    auto& view = show(model, 800, false);
    auto* notes = view.privateNotesPane();
    ASSERT_NE(notes, nullptr);
    model.setSummaryStatus(SummaryStatus::processing);
    // Fading: still shown, under the blur-and-fade effect.
    EXPECT_TRUE(notes->isVisibleTo(&view));
    EXPECT_NE(notes->graphicsEffect(), nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return !notes->isVisibleTo(&view); }));
    // The effect goes once the fade is over. Left in place, each later repaint of the pane would
    // have to pass through it.
    EXPECT_EQ(notes->graphicsEffect(), nullptr);
    model.setSummaryStatus(SummaryStatus::ready);
    // Coming back works the other way round: the pane is shown first and then fades in, so it
    // counts as visible at once, while the removal of the effect has to be waited for.
    EXPECT_TRUE(notes->isVisibleTo(&view));
    EXPECT_TRUE(test::waitUntil([&] { return notes->graphicsEffect() == nullptr; }));
    EXPECT_TRUE(notes->isVisibleTo(&view));

    // In summary mode the notes stay out of sight through a busy spell.
    model.setContentMode(MeetingContentMode::summary);
    // Busy and ready follow each other with no wait between, so a fade wrongly started for the
    // hidden notes would still be seen as a visible pane or a leftover effect.
    model.setSummaryStatus(SummaryStatus::processing);
    model.setSummaryStatus(SummaryStatus::ready);
    EXPECT_FALSE(notes->isVisibleTo(&view));
    EXPECT_EQ(notes->graphicsEffect(), nullptr);
}

TEST_F(MeetingSplitViewTest, ThePillFrameIsACursorExclusionZoneForTheNotes)
{
    auto& model = readyReview();
    auto& view = show(model, 800);
    ASSERT_TRUE(view.showsPill());
    const QRect frame = view.pillSurface()->geometry();
    // The pill's geometry is relative to the view, whereas the exclusion zone and its test work in
    // window coordinates, so the points are mapped first.
    const QPoint centre = view.mapTo(view.window(), frame.center());
    // The zone's frame may be filled in after the view is shown, so the test waits until it is no
    // longer empty.
    EXPECT_TRUE(test::waitUntil([&] { return !view.playbackPillZone()->frameInWindow().isEmpty(); }));
    EXPECT_EQ(view.playbackPillZone()->frameInWindow(),
              QRectF(view.mapTo(view.window(), frame.topLeft()), QSizeF(frame.size())));
    EXPECT_TRUE(view.isCursorExcluded(centre));
    EXPECT_FALSE(view.isCursorExcluded(QPoint(5, 5)));
    // Over the panes, under the side sheet's controls.
    const QObjectList stack = view.children();
    EXPECT_GT(stack.indexOf(view.pillSurface()), stack.indexOf(&view.mainPane()));
    EXPECT_LT(stack.indexOf(view.pillSurface()), stack.indexOf(&view.sideSheet()));
    ASSERT_NE(view.summaryPane(), nullptr);
    // The editor receives the exclusion test as a callback. It is checked to be set before the
    // next line calls it.
    ASSERT_TRUE(view.summaryPane()->summaryEditor().inputs().isCursorExcluded);
    EXPECT_TRUE(view.summaryPane()->summaryEditor().inputs().isCursorExcluded(centre));

    auto modal = std::make_shared<CursorExclusionZone>();
    // This zone adds to the pill's: the point (5, 5) was free above and now lies inside the 50 by
    // 50 square.
    modal->setFrameInWindow(QRectF(0, 0, 50, 50));
    view.setModalCursorZone(modal);
    EXPECT_TRUE(view.isCursorExcluded(QPoint(5, 5)));
}

// Nothing scrolls under the pill or under the transcript's buttons: the
// notes end above the pill, and once the transcript scrolls its buttons sit
// on an opaque band that its rows pass under.
TEST_F(MeetingSplitViewTest, TheNotesEndAboveThePillAndTheTranscriptButtonsSitOnABandWhenScrolled)
{
    auto& model = readyReview();
    MeetingSession session = model.session();
    session.segments.clear();
    // Thirty lines, 5 s apart and alternating between Ann and Bob, make the list taller than the
    // panel. With the fixture's few rows there might be nothing to scroll.
    for (int i = 0; i < 30; ++i)
        session.segments.push_back({i + 1,
                                    {i % 2, i % 2 ? "Bob" : "Ann", {}, i % 2},
                                    5.0 * i,
                                    QStringLiteral("Line %1 of a long meeting about the launch.").arg(i + 1),
                                    {}});
    model.setSession(session);
    model.setShowSpeakers(true);
    auto& view = show(model, 900);
    ASSERT_TRUE(view.showsPill());
    ASSERT_NE(view.summaryPane(), nullptr);
    // QRect::bottom() is the last row inside the rectangle, so a strictly smaller value means that
    // the two share no row.
    EXPECT_LT(view.summaryPane()->geometry().bottom(), view.pillSurface()->geometry().top());

    TranscriptView& transcript = view.transcriptPanel().transcriptView();
    QWidget* tools = transcript.toolsView();
    ASSERT_TRUE(test::waitUntil([&] { return tools->isVisible(); }));
    const MeetingTranscriptToolsStrip* strip = view.transcriptPanel().toolsStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isVisible()) << "the first row is not covered at rest";

    QScrollBar* bar = transcript.verticalScrollBar();
    // The list has to scroll further than the fade distance, or the band could not reach its full
    // strength below.
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > MeetingTranscriptToolsStrip::kFadeDistance; }));
    // Half the fade distance leaves the band partly shown, strictly between 0 and 1. Scrolled to
    // the end it is past that distance and fully opaque.
    bar->setValue(MeetingTranscriptToolsStrip::kFadeDistance / 2);
    ASSERT_TRUE(test::waitUntil([&] { return strip->isVisible(); }));
    EXPECT_GT(strip->shownAmount(), 0);
    EXPECT_LT(strip->shownAmount(), 1);
    bar->setValue(bar->maximum());
    EXPECT_DOUBLE_EQ(strip->shownAmount(), 1);
    EXPECT_TRUE(strip->geometry().contains(tools->geometry()));
    const QObjectList stack = transcript.children();
    // The cast serves the lookup alone, since QObjectList holds non-const pointers.
    EXPECT_EQ(stack.indexOf(const_cast<MeetingTranscriptToolsStrip*>(strip)) + 1, stack.indexOf(tools))
        << "just under the buttons, over the rows";
    // Closing the search or the list refreshing raises the buttons; the band follows.
    model.setTranscriptSearchOpen(true);
    ASSERT_TRUE(test::waitUntil([&] { return transcript.input().searchOpen; }));
    EXPECT_LT(transcript.children().indexOf(const_cast<MeetingTranscriptToolsStrip*>(strip)),
              transcript.children().indexOf(tools));
    // Back at the top no row lies under the buttons, so the band must go again and leave the first
    // row uncovered.
    bar->setValue(0);
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(MeetingSplitViewTest, ThePillPulsesWhenTheNotesCompleteAndComesInAfterTheNotesLand)
{
    double now = 100;
    // With the clock in the test's hands, the pill can be held at a chosen moment of its motion.
    // The function refers to the local variable and has to be cleared at the end.
    setMotionClockForTesting([&now] { return now; });
    auto& model = reviewModel();
    model.setContentMode(MeetingContentMode::summary);
    model.setSummaryStatus(SummaryStatus::processing);
    auto& view = show(model, 800, false);
    EXPECT_FALSE(view.showsPill());
    model.setSummaryStatus(SummaryStatus::ready);
    // Waiting to come in: there, but fully faded.
    ASSERT_TRUE(view.showsPill());
    // Two seconds cover both the wait and the entrance, so the pill must be at its full 290 and
    // rid of its fade effect. The view has to notice the new time by itself, hence the poll.
    now += 2;
    EXPECT_TRUE(test::waitUntil([&] { return view.pillSurface()->width() == 290; }));
    EXPECT_EQ(view.pillSurface()->graphicsEffect(), nullptr);

    model.setCompletionPulse(model.completionPulse() + 1);
    now += 0.1;
    // The clock stands still at 0.1 s into the pulse, so the low point holds however long the poll
    // takes: 290 times 0.94 is 272.6, rounded to 273.
    EXPECT_TRUE(test::waitUntil([&] { return view.pillSurface()->width() == qRound(290 * 0.94); }));
    now += 1;
    EXPECT_TRUE(test::waitUntil([&] { return view.pillSurface()->width() == 290; }));
    // Centred in the full width at (800 - 290) / 2 = 255, with the top at 560 - 58 = 502. The
    // centre must be where it was, so the pulse shrank the pill about its middle and left no
    // shift.
    EXPECT_EQ(view.pillSurface()->geometry().center(), QRect(255, 560 - 58, 290, 46).center());
    setMotionClockForTesting({});
}

TEST_F(MeetingSplitViewTest, TabMovesFromTheTitleIntoTheNotesAndOnIntoThePanel)
{
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::recording);
    model.setShowSpeakers(true);
    auto& view = show(model, 900);
    auto* notes = view.privateNotesPane();
    ASSERT_NE(notes, nullptr);
    QWidget* title = notes->titleField().editor();
    title->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == title; }));

    // Sent to whichever widget has the focus, as a real key press would be, so the tab order
    // itself is what moves it on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    MarkdownTextEdit& edit = notes->notesEditor().editor().textEdit();
    EXPECT_TRUE(test::waitUntil([&] { return edit.hasFocus(); }));

    // Ctrl+Tab leaves the notes for the panel from any line.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        // isAncestorOf is false for the panel itself, so the focus has to be on a control inside
        // it.
        return focus && view.transcriptPanel().isAncestorOf(focus);
    }));
}

TEST_F(MeetingSplitViewTest, PanesAreReachableOverAccessibilityByName)
{
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::recording);
    model.setShowSpeakers(true);
    auto& view = show(model, 900);
    // The failure text lists the names that were found, which shows at once whether a pane is
    // missing or merely named differently.
    QStringList names = shownNames(QAccessible::queryAccessibleInterface(&view));
    EXPECT_TRUE(names.contains(u"Private notes"_s)) << names.join(u", "_s).toStdString();
    EXPECT_TRUE(names.contains(u"Transcript panel"_s));
    EXPECT_TRUE(names.contains(u"Transcript"_s));
    EXPECT_FALSE(names.contains(u"Speakers"_s)); // the hidden labeller is not offered

    model.setPhase(MeetingPhase::review);
    model.setContentMode(MeetingContentMode::summary);
    model.setSummaryStatus(SummaryStatus::ready);
    // The tree is read again because the first list is a copy and does not follow the model.
    names = shownNames(QAccessible::queryAccessibleInterface(&view));
    EXPECT_TRUE(names.contains(u"Summary"_s));
    EXPECT_TRUE(names.contains(u"Playback"_s));
    // The private-notes pane was built while recording and still exists, so it is its hidden state
    // that must keep it out of the list.
    EXPECT_FALSE(names.contains(u"Private notes"_s));
}

TEST_F(MeetingSplitViewTest, BothNotesEditorsTypedInTurnStoreEveryKeyInOrderAndTheHiddenOneWaitsUntilShown)
{
    RecordingMetadata metadata = meetingMetadata();
    metadata.privateNotes = u"notes"_s;
    auto& model = makeModel();
    model.loadReviewRecording(saveMeeting(metadata));
    model.setContentMode(MeetingContentMode::panes);
    model.setSummaryStatus(SummaryStatus::ready);
    auto& view = show(model, 800);
    // Ctrl+Home goes to the start of the note, so each key lands in front of the earlier ones and
    // the text grows backwards: notes, anotes, banotes, cbanotes. A lost or overwritten key would
    // show as a gap.
    const auto typeAtStart = [](MeetingNotesEditor& editor, const QString& key) {
        MarkdownTextEdit& edit = editor.editor().textEdit();
        edit.setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(test::waitUntil([&] { return edit.hasFocus(); }));
        QTest::keyClick(&edit, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(&edit, key);
    };

    ASSERT_NE(view.privateNotesPane(), nullptr);
    MeetingNotesEditor& paneNotes = view.privateNotesPane()->notesEditor();
    typeAtStart(paneNotes, u"a"_s);
    EXPECT_TRUE(test::waitUntil([&] { return model.session().privateNotes == u"anotes"_s; }));

    model.setContentMode(MeetingContentMode::summary);
    ASSERT_NE(view.summaryPane(), nullptr);
    MeetingNotesEditor& summaryNotes = view.summaryPane()->privateNotesEditor();
    // Read without waiting: the summary's editor must hold the letter typed in the other pane as
    // soon as it is shown, or its next key would be added to old text.
    EXPECT_EQ(summaryNotes.editor().coordinator().lastSyncedText(), u"anotes"_s);
    // Remembers how often the hidden editor has formatted its whole text, so that a reload caused
    // by the next key would show as a higher count.
    const int reloads = paneNotes.editor().coordinator().fullFormattingCount();
    typeAtStart(summaryNotes, u"b"_s);
    EXPECT_TRUE(test::waitUntil([&] { return model.session().privateNotes == u"banotes"_s; }));
    // Out of sight, the other editor is not given the whole note per key.
    EXPECT_EQ(paneNotes.editor().coordinator().fullFormattingCount(), reloads);
    EXPECT_EQ(paneNotes.editor().coordinator().lastSyncedText(), u"anotes"_s);

    // Shown again, it has the newer text before it takes a key: nothing typed
    // before is written over.
    model.setContentMode(MeetingContentMode::panes);
    EXPECT_EQ(paneNotes.editor().coordinator().lastSyncedText(), u"banotes"_s);
    typeAtStart(paneNotes, u"c"_s);
    EXPECT_TRUE(test::waitUntil([&] { return model.session().privateNotes == u"cbanotes"_s; }));
    // Goes past the writer's delay, so that the last edit is due for storing before the test waits
    // for the writes and reads the stored copy.
    advance(MeetingEditsWriter::kDebounce + 0.1);
    ASSERT_TRUE(writesDone());
    EXPECT_EQ(stored().privateNotes.value_or(QString()), u"cbanotes"_s);
}
