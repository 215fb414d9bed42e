/*
 * Checks that a recording's start and stop are each announced once, whichever form of the
 * recorder, pill or window, is in use. Each test builds the shared state and the views, lets Qt
 * run its pending events and only then creates the announcement recorder. It then pushes recording
 * states into the models and compares the whole list of alerts, so a missing, doubled or reordered
 * alert fails alike.
 */
#include "PillFakes.h"
#include "support/AnnouncementRecorder.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/pill/PillView.h"
#include "ui/pill/PillViewModel.h"
#include "ui/pill/RecorderPillState.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewModel.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Both recorders built, as in the application once the window has been
// shown: whichever form the user chose, a recording's start and end are
// heard once, never twice and never not at all.
TEST(PillAnnouncementsTest, AStartAndAStopAreToldOnceWhicheverRecorderStandsIn)
{
    const struct Case {
        const char* name;
        bool minimized;
        bool windowBuilt;
    } cases[] = {
        {"the pill alone", true, false},
        {"the pill, the window built before", true, true},
        {"the window", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderPillState pillState;
        test::FakeMeeting meeting;
        NotificationCenter bus;
        test::ManualScheduler time;
        PillViewModel pillModel{{pillState, meeting, bus, time}};
        pillState.setIsMinimized(c.minimized);
        PillView pill(pillModel, bus);
        pill.show();
        RecordingViewModel windowModel;
        // The form is held twice here, in the pill's state and in the window's model, so both have
        // to be set from the same case value.
        windowModel.setMinimized(c.minimized);
        std::unique_ptr<RecordingView> window;
        if (c.windowBuilt) {
            window = std::make_unique<RecordingView>(windowModel);
            window->show();
        }
        QApplication::processEvents();
        // Created after the views are shown and events have run, so whatever was announced while
        // they were built stays out of the exact lists below.
        test::AnnouncementRecorder recorder;
        // The application publishes each state to both recorders.
        const auto publish = [&](RecordingState state) {
            pillState.setRecordingState(state);
            windowModel.setRecordingState(state);
        };

        publish(RecordingState::recording);
        EXPECT_EQ(recorder.alerts, QStringList{"Recording started"});
        publish(RecordingState::processing);
        // The three states after recording may add just one "Recording stopped" between them. The
        // list is compared after the last, so a repeat on complete or ready would show.
        publish(RecordingState::complete);
        publish(RecordingState::ready);
        EXPECT_EQ(recorder.alerts, (QStringList{"Recording started", "Recording stopped"}));
        EXPECT_EQ(recorder.otherEvents, 0);
    }
}

TEST(PillAnnouncementsTest, ChangingTheRecorderFormDuringARecordingTellsNothingMore)
{
    RecorderPillState pillState;
    test::FakeMeeting meeting;
    NotificationCenter bus;
    test::ManualScheduler time;
    PillViewModel pillModel{{pillState, meeting, bus, time}};
    pillState.setIsMinimized(true);
    PillView pill(pillModel, bus);
    pill.show();
    QApplication::processEvents();
    test::AnnouncementRecorder recorder;

    pillState.setRecordingState(RecordingState::recording);
    pillState.setIsMinimized(false);
    pillState.setIsMinimized(true);
    // Sets the state it already has, after a change of form to the window and back. Announcing on
    // either the repeat or the return to the pill would add a second alert.
    pillState.setRecordingState(RecordingState::recording);
    EXPECT_EQ(recorder.alerts, QStringList{"Recording started"});
    // A stop the window saw is not told again by the pill later.
    pillState.setIsMinimized(false);
    pillState.setRecordingState(RecordingState::ready);
    pillState.setIsMinimized(true);
    pillState.setRecordingState(RecordingState::ready);
    EXPECT_EQ(recorder.alerts, QStringList{"Recording started"});
}

} // namespace
