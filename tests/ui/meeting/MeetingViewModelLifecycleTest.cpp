/*
 * Drives MeetingViewModel through its phases (idle, live, finished, loaded from disk, failed
 * start) and checks the state each transition leaves. Models come from the fixture's makeModel,
 * whose first flag picks a live model and whose second one a tour. Where the order of steps
 * matters, a WriteRecorder attached to the model collects the names of the written fields, and the
 * test clears that list between operations so that each comparison covers one operation. Results
 * that arrive through the event loop are awaited with waitUntil; the others are read straight
 * after the call.
 */
#include "MeetingViewModelFixture.h"

#include "ui/meeting/MeetingPlaybackPosition.h"
#include "support/ActiveWindow.h"

#include <QApplication>
#include <QLineEdit>

namespace velm::test {
namespace {

using MeetingViewModelLifecycleTest = MeetingViewModelFixture;

TEST_F(MeetingViewModelLifecycleTest, NewModelStartsIdleWithPanesAndAnEmptySession)
{
    auto& model = makeModel(true);
    EXPECT_EQ(model.phase(), MeetingPhase::idle);
    EXPECT_EQ(model.contentMode(), MeetingContentMode::panes);
    EXPECT_EQ(model.summaryStatus(), SummaryStatus::processing);
    EXPECT_TRUE(model.showSpeakers());
    EXPECT_FALSE(model.showPrivateNotes());
    EXPECT_TRUE(model.acceptsLiveSummary);
    // The summary status starts at processing, so the model counts as busy before any summary work
    // has begun.
    EXPECT_TRUE(model.session().name.isEmpty() && model.session().segments.empty() && model.session().duration == 0);
    EXPECT_TRUE(model.isSummaryBusy());
    EXPECT_FALSE(model.isInteractionSuspended());
}

TEST_F(MeetingViewModelLifecycleTest, EachResetWritesItsStepsInOrder)
{
    auto& model = makeModel(true);
    WriteRecorder recorder(model);
    model.resetForLiveMeeting();
    // The whole ordered list is compared, so moving a write, dropping one or writing a field twice
    // fails here even if the final state is the same.
    EXPECT_EQ(recorder.writes, QStringList({"regenerationID",    "isStreamingSummary", "isPlaying",
                                            "session",           "reviewRecording",    "transcriptPanelTab",
                                            "startError",        "speakerNames",       "speed",
                                            "revealedSegments",  "currentWords",       "phase",
                                            "contentMode",       "showSpeakers",       "showPrivateNotes",
                                            "isRecordingPaused", "micMuted",           "locked",
                                            "summaryStatus",     "showAurora"}));

    recorder.writes.clear();
    model.setRecordingStartedAt(QDateTime::currentDateTimeUtc());
    // Drops the write of the start time, so that the next list holds only what finishRecording
    // writes.
    recorder.writes.clear();
    // The end lies 5 seconds before the start; a plain difference would be -5, and the model has
    // to store 0 instead. The start must have been set first, as the optional is dereferenced
    // here.
    model.finishRecording(model.recordingStartedAt()->addSecs(-5));
    EXPECT_EQ(model.session().duration, 0) << "an end before the start counts as no time";
    EXPECT_EQ(recorder.writes, QStringList({"session", "revealedSegments", "currentWords", "phase", "contentMode",
                                            "showSpeakers", "showPrivateNotes", "summaryStatus", "locked", "lockPulse",
                                            "auroraCompleting", "showAurora"}));

    recorder.writes.clear();
    model.resetToIdle();
    // The session stands five times in a row because the reset writes it in five separate steps;
    // joining them into one assignment changes this list.
    EXPECT_EQ(recorder.writes, QStringList({"isPlaying", "phase", "summaryStatus", "showAurora", "auroraCompleting",
                                            "reviewRecording", "session", "session", "session", "session", "session",
                                            "locked", "regenerationID", "isStreamingSummary"}));
    EXPECT_EQ(model.phase(), MeetingPhase::idle);
}

TEST_F(MeetingViewModelLifecycleTest, PlayheadAtZeroIsNotWrittenAgainByTheLiveReset)
{
    auto& model = makeModel(true);
    int playheadWrites = 0;
    QObject::connect(&model.playbackPosition(), &MeetingPlaybackPosition::playheadChanged, [&] { ++playheadWrites; });
    model.resetForLiveMeeting();
    EXPECT_EQ(playheadWrites, 0);
}

TEST_F(MeetingViewModelLifecycleTest, ReviewLoadShowsTheStoredNotesAndTheirTemplate)
{
    auto metadata = meetingMetadata();
    metadata.templateSummaries = std::vector<MeetingTemplateSummary>{
        {.templateKey = "weekly", .templateName = "Weekly", .title = "W", .body = "- weekly body"}};
    metadata.templateKey = "weekly";
    auto& model = makeModel();
    model.loadReviewRecording(saveMeeting(metadata));
    EXPECT_EQ(model.phase(), MeetingPhase::review);
    EXPECT_EQ(model.summaryStatus(), SummaryStatus::ready);
    EXPECT_EQ(model.contentMode(), MeetingContentMode::summary);
    EXPECT_EQ(model.displayedTemplateKey(), QString("weekly"));
    EXPECT_EQ(model.session().summaryBody, "- weekly body");
    // The stored meeting has three segments, so a loaded meeting is revealed whole at once.
    EXPECT_EQ(model.revealedSegments(), 3);
    EXPECT_TRUE(model.replacingSavedMeeting());
    advance(0);
    EXPECT_FALSE(model.replacingSavedMeeting()) << "cleared once the main thread has run again";

    // The metadata is built anew, so the weekly summary from above is not carried over. Loading
    // into the same model also shows that the earlier template key is cleared.
    metadata = meetingMetadata();
    metadata.llmResult.reset();
    model.loadReviewRecording(saveMeeting(metadata));
    EXPECT_EQ(model.contentMode(), MeetingContentMode::panes) << "nothing to show in the summary layout";
    EXPECT_FALSE(model.displayedTemplateKey().has_value());
}

TEST_F(MeetingViewModelLifecycleTest, ReviewLoadEndsTextEditingInTheActiveWindow)
{
    QWidget window;
    auto* editor = new QLineEdit(&window);
    window.show();
    ASSERT_TRUE(test::activateWindow(window));
    editor->setFocus();
    // Without this wait the checks below would also pass for an editor that never had the focus.
    ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }));

    auto& model = makeModel();
    model.loadReviewRecording(saveMeeting(meetingMetadata()));
    EXPECT_FALSE(editor->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(MeetingViewModelLifecycleTest, OperationsForAnotherKindOfModelChangeNothing)
{
    auto& review = makeModel(false);
    review.loadReviewRecording(saveMeeting(meetingMetadata()));
    // Attached after the load, so the list stays empty unless one of the three calls below writes
    // something.
    WriteRecorder recorder(review);
    review.resetToIdle();
    review.freezePresentation(true);
    review.startLiveMeeting();
    EXPECT_TRUE(recorder.writes.isEmpty());

    auto& live = makeModel(true);
    WriteRecorder liveRecorder(live);
    live.togglePause();
    EXPECT_EQ(m_controls.pauses, 1);
    EXPECT_TRUE(liveRecorder.writes.isEmpty()) << "the pause state arrives from the controller";

    auto& tour = makeModel(true, true);
    // The same call that the model above ignored takes effect on a tour model, and the frozen
    // window also suspends interaction.
    tour.freezePresentation(true);
    EXPECT_TRUE(tour.windowTransitioning());
    EXPECT_TRUE(tour.isInteractionSuspended());
}

TEST_F(MeetingViewModelLifecycleTest, AMeetingThatDidNotStartShowsTheControllersReason)
{
    auto& model = makeModel(true);
    m_controls.startSucceeds = false;
    m_controls.status = QStringLiteral("No microphone is available");
    model.startLiveMeeting();
    // startLiveMeeting returns before the failure is known, so the reason has to be awaited.
    ASSERT_TRUE(waitUntil([&] { return model.startError().has_value(); }));
    EXPECT_EQ(*model.startError(), "No microphone is available");
    m_controls.startSucceeds = true;
    model.startLiveMeeting();
    // Read without waiting: a new attempt has to clear the old reason before the call returns.
    EXPECT_FALSE(model.startError().has_value());
}

} // namespace
} // namespace velm::test
