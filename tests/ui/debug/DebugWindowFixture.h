/*
 * Builds the services a debug window works on out of real managers, temporary folders and
 * in-memory stores, with small classes that supply the key, record the chat surface and drive the
 * display state. The stage's members are wired to each other in their initializers, so declaration
 * order is construction order. A test calls services() for the bundle the window takes, moves time
 * through the one clock that the bundle and the reader share, and reads the effects back from the
 * stage's own members.
 */
#pragma once

#include "../../agent/AgentTestSupport.h"
#include "DebugTestSupport.h"

#include "catalog/ModelManager.h"
#include "dictation/ApplicationState.h"
#include "modes/ModeManager.h"
#include "modes/OnboardingToastStore.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/TempDir.h"
#include "transcription/K4Cloud.h"
#include "ui/debug/DebugAgentSimulation.h"
#include "ui/debug/DebugTextSelectionView.h"
#include "ui/dialogs/SuggestedModeHistory.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <memory>

namespace velm::test {

/// Hands out a fixed key; no request in these tests needs one.
class StaticInferenceKeys final : public InferenceKeySource {
public:
    QCoro::Task<QString> fetchInferenceKey(QString) override { co_return QStringLiteral("key"); }
};

/// Records what the simulation asked of the chat surface.
class RecordingAgentSurface final : public DebugAgentSurface {
public:
    // One entry is added per call, repeats included, so a test can check the whole sequence and
    // not just the last state.
    QList<std::pair<bool, bool>> calls; ///< visible, submit armed
    void setAgentSurfaceVisible(bool visible, bool submitActive) override { calls.append({visible, submitActive}); }
};

/// The application state's display, as the composition root maps it.
class StateAgentDisplay final : public DebugAgentDisplay {
public:
    explicit StateAgentDisplay(ApplicationState& state) : m_state(state) {}
    void setAgentPendingSend(bool pending) override
    {
        // Ending the pending state clears the display state altogether; whatever state was set
        // before is not restored.
        m_state.setDisplayState(pending ? std::optional(ApplicationState::DisplayState::agentPendingSend)
                                        : std::nullopt);
    }

private:
    ApplicationState& m_state;
};

/// The debug window's services on temporary folders: real mode, model,
/// agent, clipboard and K4 services, a scripted reader and a recording surface.
struct DebugWindowStage {
    // Declared first so that it is destroyed last: the folders below are paths inside it, and the
    // managers built on them must be gone before the directory is.
    TempDir temp;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AppFolders folders{defaults,
                       SystemFolders{temp.filePath(QStringLiteral("home")), temp.filePath(QStringLiteral("docs")),
                                     temp.filePath(QStringLiteral("data"))}};
    NotificationCenter notifications;
    InMemorySecureStore secureStore;
    QNetworkAccessManager network;
    ModelManager models{ModelManager::Dependencies{defaults, notifications, secureStore, folders, network}};
    SettingsManager settings{SettingsManager::Dependencies{notifications, folders}};
    ModeManager modes{ModeManager::Dependencies{defaults, notifications, folders, models, settings}};
    ApplicationState state{defaults, notifications};
    StateAgentDisplay display{state};
    HttpClient http;
    StaticInferenceKeys keys;
    K4Cloud k4{defaults, http, keys};
    /// The debug window exists only where the developer tools are, which honour the forced host.
    bool k4HonoursForcedHost = (k4.setForcedHostHonoured(true), true);
    SuggestedModeHistory suggestions{defaults};
    OnboardingToastStore toasts{defaults};
    ManualClock clock;
    FakeDebugReader reader{clock};
    AgentSandbox sandbox;
    FakeReplyClock replyClock;
    // This initializer runs a member function during construction, which works only because
    // sandbox and replyClock, the members it uses, are declared above. Moving it before them would
    // read unconstructed objects.
    std::unique_ptr<AgentSessionManager> agents = startedAgents();
    RecordingAgentSurface surface;

    std::unique_ptr<AgentSessionManager> startedAgents()
    {
        auto manager = std::make_unique<AgentSessionManager>(sandbox.dependencies(replyClock));
        manager->start();
        return manager;
    }

    // The bundle points into this stage, and its clock callback captures the stage itself, so the
    // stage must outlive whatever takes the bundle and must not be moved. Because the callback
    // reads clock.now on each call, a later clock.advance() is seen without asking for new
    // services.
    DebugWindowServices services()
    {
        return DebugWindowServices{reader,
                                   defaults,
                                   *agents,
                                   display,
                                   k4,
                                   modes,
                                   suggestions,
                                   &models,
                                   folders.applicationSupportFolder(),
                                   &reader.clipboard,
                                   QStringLiteral("6F1C0D2A-5B7E-4C11-9A33-0E2F4D6B8C10"),
                                   &toasts,
                                   &surface,
                                   sandbox.exchange(),
                                   [this] { return clock.now; }};
    }

    /// A real agent's permission request, as the hook program hands it over.
    void queueRealRequest(const QString& requestId)
    {
        AgentInboxPayload payload;
        payload.agent = QStringLiteral("codex");
        payload.requestId = requestId;
        payload.sessionId = QStringLiteral("real-session");
        payload.status = QStringLiteral("permission");
        payload.message = QStringLiteral(R"({"toolName":"Bash","summary":"Run?","details":"make"})");
        // The reply path is derived from the request id: "r1" gives "r1-response.txt" in the
        // exchange folder. Two requests queued with the same id would therefore share one reply
        // file.
        payload.responseFile = sandbox.exchange() + u'/' + requestId + QStringLiteral("-response.txt");
        agents->handleUpdate({payload, std::nullopt});
    }
};

// Inheriting the stage lets a test body use its members by their bare names, and gives every test
// a freshly built stage.
struct DebugWindowFixture : ::testing::Test, DebugWindowStage {};

} // namespace velm::test
