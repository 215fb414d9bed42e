// An agent's permission request on its whole way to the screen and back:
// the real hook program waits, the companion takes the request, the
// application's host sets the display state, and the recording window shows
// it beside its chat surface, whichever recording window the user chose;
// the answer reaches the hook and the window goes.
#include "AgentTestSupport.h"
#include "WindowFakes.h"

#include "app/ApplicationAgentHost.h"
#include "app/RecordingWindowController.h"
#include "audio/SoundEffectManager.h"
#include "dictation/ApplicationState.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "support/EventLoop.h"
#include "ui/windows/FloatingPanel.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// The least content the window controller can show: a label that belongs to the parent it is
// given.
class LabelContent : public WindowContentProvider {
public:
    QWidget* createContent(QWidget* parent) override { return new QLabel(QStringLiteral("recording"), parent); }
};

// One run of the test: window only labels it in the test's name, while minimized is what changes
// the behavior.
struct AgentRequestWindowCase {
    const char* window;
    bool minimized;
};

class AgentRequestWindowTest : public ::testing::TestWithParam<AgentRequestWindowCase> {
protected:
    void TearDown() override
    {
        // Reached with a live hook only when the test failed before the answer got through.
        if (brontel.state() != QProcess::NotRunning) {
            brontel.kill();
            brontel.waitForFinished();
        }
    }

    test::AgentSandbox sandbox;
    test::FakeReplyClock clock;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    ApplicationState appState{defaults, bus};
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    ShortcutManager shortcuts{ShortcutManager::Environment{defaults, keyboard, hotKeys, monitor,
                                                           [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                           [] { return 100.0; }, false}};
    SoundEffectManager sounds{defaults, sandbox.root.filePath("no-sounds"), {}};
    QStringList pill;
    LabelContent content;
    QStringList surfaceCalls;
    // Not owned. It stays null until the controller asks for a chat surface, so it has to be
    // checked before use.
    test::FakeChatSurface* surface = nullptr;
    QProcess brontel;
};

} // namespace

TEST_P(AgentRequestWindowTest, APermissionRequestShowsAndIsAnswered)
{
    // Set before the controller exists and before a request can arrive, so the window comes up in
    // the form under test.
    appState.setIsMinimized(GetParam().minimized);
    // Declared before the manager, which keeps only a raw pointer to it, so the host is destroyed
    // after the manager.
    ApplicationAgentHost host({appState, shortcuts, sounds, bus, [this] { pill << "hide"; }});
    AgentSessionManager::Dependencies dependencies = sandbox.dependencies(clock);
    // Replaces the sandbox's host with the application's own, because the display state it sets is
    // part of what is checked.
    dependencies.host = &host;
    AgentSessionManager manager(std::move(dependencies));
    manager.start();

    RecordingWindowController::Dependencies windowParts;
    windowParts.hideRecorderPill = [this] { pill << "hide"; };
    windowParts.showRecorderPill = [this] { pill << "show"; };
    windowParts.makeChatSurface = [this] {
        // The test keeps a plain pointer to the surface and hands the ownership to the controller.
        auto made = std::make_unique<test::FakeChatSurface>(surfaceCalls);
        surface = made.get();
        return made;
    };
    RecordingWindowController windows(appState, defaults, &content, windowParts);
    // As the application's notifications join the two.
    QObject::connect(&manager, &AgentSessionManager::showRecordingView, &windows,
                     [&windows] { windows.presentRecordingView(); });
    // With windows as the context object, Qt drops the connection when the controller is
    // destroyed. That happens before the manager goes, so a late signal cannot reach a dead
    // controller.
    QObject::connect(&manager, &AgentSessionManager::closeRecordingWindow, &windows,
                     [&windows] { windows.closeRecordingWindow(); });

    // The hook starts only now, with the manager running and both signals connected, so its
    // request cannot come in with no window to show it.
    QProcessEnvironment environment;
    environment.insert("HOME", sandbox.home());
    environment.insert("XDG_RUNTIME_DIR", sandbox.runtime());
    environment.insert("XDG_DATA_HOME", sandbox.data());
    environment.insert("PATH", sandbox.bin() + ":/usr/bin:/bin");
    brontel.setProcessEnvironment(environment);
    brontel.setWorkingDirectory(sandbox.home());
    brontel.start(BRONTEL_BINARY, {QStringLiteral("claude")});
    ASSERT_TRUE(brontel.waitForStarted());
    brontel.write(test::readAll(QStringLiteral(BRONTEL_FIXTURES "/claude/permission-bash.json")));
    brontel.closeWriteChannel();

    // Both pointers may still be null while this polls, so each is tested before it is used. The
    // window and the chat surface must be visible at the same time, in whichever order they
    // appear.
    ASSERT_TRUE(test::waitUntil(
        [&] { return windows.window() && windows.window()->isVisible() && surface && surface->panel.isVisible(); },
        15000))
        << "the request never showed; hook: " << brontel.readAllStandardError().toStdString();
    EXPECT_EQ(appState.displayState(), ApplicationState::DisplayState::agentPendingSend);
    EXPECT_EQ(surface->tracked, windows.window()) << "the request sits beside the recording window";

    // The message has to be set first, because sending takes no text of its own. For a permission
    // request, "Yes" must come out as an allow decision.
    manager.setPendingMessage(QStringLiteral("Yes"));
    manager.sendPendingMessage();
    ASSERT_TRUE(test::waitUntil([&] { return brontel.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(brontel.exitCode(), 0);
    // Looks for the decision alone, so other fields in the hook's output do not matter.
    EXPECT_TRUE(brontel.readAllStandardOutput().contains(R"("decision":{"behavior":"allow")"));
    // Closing is expected to hide the window and keep the object, as the pointer is used again
    // here.
    ASSERT_TRUE(test::waitUntil([&] { return !windows.window()->isVisible(); })) << "the answered request stayed";
    // Not waited for: the state must be cleared by the time the window has gone.
    EXPECT_EQ(appState.displayState(), std::nullopt);
}

// Runs the test twice, with names ending in /Classic and /Mini. Googletest needs these suffixes to
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(RecordingWindows, AgentRequestWindowTest,
                         ::testing::Values(AgentRequestWindowCase{"Classic", false},
                                           AgentRequestWindowCase{"Mini", true}),
                         [](const auto& info) { return std::string(info.param.window); });
