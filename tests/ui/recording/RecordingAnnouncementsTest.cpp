/*
 * Drives the recording view model and the failure row through their states and compares the alerts
 * an announcement recorder collects with exact lists. An exact list fails on a missing alert as
 * well as on a repeated one. Both tests show their widget and drain the event loop before they
 * create the recorder, so that events from the first show stay out of the counts.
 */
#include "support/AnnouncementRecorder.h"
#include "ui/recording/RecordingFailureView.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewModel.h"

#include <gtest/gtest.h>

#include <QApplication>

using namespace velm;

TEST(RecordingAnnouncementsTest, StartAndStopAreEachToldOnceAndNothingElseIs)
{
    RecordingViewModel model;
    RecordingView view(model);
    view.show();
    QApplication::processEvents();
    test::AnnouncementRecorder recorder;

    model.setRecordingState(RecordingState::recording);
    // Other inputs of the display change while recording: nothing to hear.
    model.setRealtimeOutput(true);
    model.setShowModeSwitch(true);
    model.setShowModeSwitch(false);
    // The same state set a second time is no new start, so the list must still hold one entry.
    model.setRecordingState(RecordingState::recording);
    EXPECT_EQ(recorder.alerts, QStringList{"Recording started"});

    // Leaving recording gives the one stop alert; printing, complete and ready after it must add
    // none.
    model.setRecordingState(RecordingState::processing);
    model.setRecordingState(RecordingState::printing);
    model.setRecordingState(RecordingState::complete);
    model.setRecordingState(RecordingState::ready);
    EXPECT_EQ(recorder.alerts, (QStringList{"Recording started", "Recording stopped"}));

    model.setRecordingState(RecordingState::recording);
    // Recording can also end without a processing step, and that too has to be told as a stop.
    model.setRecordingState(RecordingState::ready);
    EXPECT_EQ(recorder.alerts,
              (QStringList{"Recording started", "Recording stopped", "Recording started", "Recording stopped"}));
    EXPECT_EQ(recorder.otherEvents, 0);
}

TEST(RecordingAnnouncementsTest, AFailureIsToldOnceWithItsReasonWhenItShowsAndAgainOnlyForANewReason)
{
    QWidget window;
    auto* failure = new RecordingFailureView(&window);
    failure->hide();
    window.show();
    QApplication::processEvents();
    test::AnnouncementRecorder recorder;

    // As the window's controller does: the reason first, then the row.
    failure->setReason(QStringLiteral("The microphone could not be opened."));
    // A hidden row keeps its reason to itself; the alert comes with show() below.
    EXPECT_TRUE(recorder.alerts.isEmpty());
    failure->show();
    // Setting the text already on show must stay silent, or a repeated update would be read out
    // twice.
    failure->setReason(QStringLiteral("The microphone could not be opened."));
    EXPECT_EQ(recorder.alerts, QStringList{"Dictation failed: The microphone could not be opened."});

    failure->setReason(QStringLiteral("No speech was heard."));
    EXPECT_EQ(recorder.alerts, (QStringList{"Dictation failed: The microphone could not be opened.",
                                            "Dictation failed: No speech was heard."}));
    EXPECT_EQ(recorder.otherEvents, 0);
}
