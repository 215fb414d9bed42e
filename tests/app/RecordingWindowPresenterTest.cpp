/*
 * Checks which windows the presenter asks for when the recording window's form is chosen or
 * toggled. A test sets up the shared ApplicationState, calls the presenter and counts its request
 * signals with QSignalSpy, so no real window is needed. The state keeps its values between the
 * cases of a table, which is why each loop sets it anew before acting. A spy counts only what is
 * emitted after its construction, so in the loops it is made after that preparation and before the
 * call.
 */
#include "app/RecordingWindowPresenter.h"

#include "catalog/ModelManager.h"
#include "dictation/ApplicationState.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "support/TempDir.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// The presenter over real mode, state and shortcut services; the windows it
/// drives are observed through its request signals.
struct RecordingWindowPresenterTest : ::testing::Test {
    test::TempDir temp;
    // Kept in memory, so a form chosen in one test is not stored and cannot reach the next.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AppFolders folders{defaults,
                       SystemFolders{temp.filePath(QStringLiteral("home")), temp.filePath(QStringLiteral("docs")),
                                     temp.filePath(QStringLiteral("data"))}};
    // One bus is shared by the services and the presenter, and it stands before them because they
    // take it on construction.
    NotificationCenter notifications;
    InMemorySecureStore secureStore;
    QNetworkAccessManager network;
    ModelManager models{ModelManager::Dependencies{defaults, notifications, secureStore, folders, network}};
    SettingsManager settings{SettingsManager::Dependencies{notifications, folders}};
    ModeManager modes{ModeManager::Dependencies{defaults, notifications, folders, models, settings}};
    ApplicationState state{defaults, notifications};
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    ShortcutManager shortcuts{ShortcutManager::Environment{defaults, keyboard, hotKeys, monitor,
                                                           [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                           [] { return 100.0; }, false}};
    // Declared last, so it is destroyed before the state, modes, shortcuts and bus it was given.
    RecordingWindowPresenter presenter{state, modes, shortcuts, notifications};
};

} // namespace

TEST_F(RecordingWindowPresenterTest, ChoosingTheMiniFormShowsThePillEvenWhenAlreadyMinimised)
{
    QSignalSpy pillShown(&presenter, &RecordingWindowPresenter::recorderPillRequested);
    QSignalSpy windowClosed(&presenter, &RecordingWindowPresenter::recordingWindowCloseRequested);

    presenter.applyRecordingWindowType(QStringLiteral("mini"));
    EXPECT_TRUE(state.isMinimized());
    EXPECT_EQ(pillShown.count(), 1);
    // The pill takes the window's place, so one choice asks for both: show the pill and close the
    // window.
    EXPECT_EQ(windowClosed.count(), 1);

    // Chosen again while the minimised form is already in place.
    presenter.applyRecordingWindowType(QStringLiteral("mini"));
    EXPECT_TRUE(state.isMinimized());
    // The second choice leaves isMinimized at true. The request must therefore come from the
    // choice itself and not only from a change of that flag.
    EXPECT_EQ(pillShown.count(), 2);
}

TEST_F(RecordingWindowPresenterTest, ThePillShowsOnlyWhereTheMinimisedFormIsWanted)
{
    // One row is a starting situation, an action on the presenter and the number of pill requests
    // it may cause, starting from the window not being minimised.
    struct Case {
        const char* name;
        /// The onboarding's practice step shows the recording in its own pill.
        bool onboarding;
        // A function and not a type name, because some rows toggle, one of them twice, and others
        // apply a type.
        std::function<void(RecordingWindowPresenter&)> act;
        int expectedPills;
    };
    const std::vector<Case> cases{
        {"minimising by toggle", false, [](RecordingWindowPresenter& p) { p.toggleMinimized(); }, 1},
        {"restoring by toggle", false,
         [](RecordingWindowPresenter& p) {
             // The first toggle minimises and asks for the pill; the second restores the window
             // and must add no request, so the count stays at 1 and does not reach 2.
             p.toggleMinimized();
             p.toggleMinimized();
         },
         1},
        {"mini during the onboarding's practice", true,
         [](RecordingWindowPresenter& p) { p.applyRecordingWindowType(QStringLiteral("mini")); }, 0},
        {"the classic window", false,
         [](RecordingWindowPresenter& p) { p.applyRecordingWindowType(QStringLiteral("classic")); }, 0},
        {"no window", false, [](RecordingWindowPresenter& p) { p.applyRecordingWindowType(QStringLiteral("none")); },
         0},
        {"a type that is not text", false, [](RecordingWindowPresenter& p) { p.applyRecordingWindowType(7); }, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The cases share one state. After a case that ends minimised, a toggle would restore the
        // window instead, and its expected count of 1 would be wrong.
        state.setIsMinimized(false);
        // Both flags follow the one field, so a case is either outside the onboarding or on its
        // practice step. The situation between the two is tested after the loop.
        state.isOnboardingPresented = each.onboarding;
        state.isOnboardingPracticeShown = each.onboarding;
        // Made anew for each case and after the reset, so it starts at 0 and does not count
        // requests the reset might cause.
        QSignalSpy pillShown(&presenter, &RecordingWindowPresenter::recorderPillRequested);
        each.act(presenter);
        EXPECT_EQ(pillShown.count(), each.expectedPills);
    }
    // Elsewhere in the onboarding the pill shows what records.
    state.setIsMinimized(false);
    state.isOnboardingPresented = true;
    // Only this flag differs from the practice case in the table, and it turns the expected count
    // from 0 into 1.
    state.isOnboardingPracticeShown = false;
    QSignalSpy pillShown(&presenter, &RecordingWindowPresenter::recorderPillRequested);
    presenter.applyRecordingWindowType(QStringLiteral("mini"));
    EXPECT_EQ(pillShown.count(), 1);
    EXPECT_TRUE(presenter.recordingViewEnabled());
    // The flag is a plain field and its change is not announced, so recordingViewEnabled has to
    // look at the state on each call.
    state.isOnboardingPracticeShown = true;
    EXPECT_FALSE(presenter.recordingViewEnabled());
}

TEST_F(RecordingWindowPresenterTest, ChoosingAStyleUnderAWaitingAgentRequestShowsItAgainInsteadOfClosing)
{
    // Closing the window with the request would answer it for the user.
    // Each style shows it again, laid out beside that style's window.
    const std::tuple<const char*, bool, int> styles[] = {{"mini", true, 1}, {"none", false, 1}, {"classic", false, 1}};
    for (const auto& [style, minimized, shown] : styles) {
        SCOPED_TRACE(style);
        // Starts from the opposite form, so the style has something to change: "mini" begins
        // unminimised, "none" and "classic" begin minimised. Otherwise the check of the flag could
        // pass without any effect.
        state.setIsMinimized(!minimized);
        // Set before the spies are made, so that showing the request for the first time is not
        // counted as showing it again.
        state.setDisplayState(ApplicationState::DisplayState::agentPendingSend);
        QSignalSpy windowClosed(&presenter, &RecordingWindowPresenter::recordingWindowCloseRequested);
        QSignalSpy windowShown(&presenter, &RecordingWindowPresenter::recordingViewRequested);
        presenter.applyRecordingWindowType(QString::fromLatin1(style));
        EXPECT_EQ(state.isMinimized(), minimized);
        EXPECT_EQ(windowClosed.count(), 0);
        // The request must still be waiting: a change of style alters only where it is shown.
        EXPECT_EQ(state.displayState(), ApplicationState::DisplayState::agentPendingSend);
        // Exactly one request, so the window is neither forgotten nor asked for twice.
        EXPECT_EQ(windowShown.count(), shown);
    }
}
