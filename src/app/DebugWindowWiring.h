#pragma once

#include "ui/windows/NormalWindow.h"

#include <memory>

namespace velm {

class AgentSessionManager;
class ApplicationWindows;
class RecorderPillWiring;
class ShortcutManager;
struct CloudServices;
struct CoreServices;
struct InputServices;
struct ModeServices;
struct VocabularyPageToasts;

/// Whether this build carries the developer's debug window and its link
/// (the VELM_DEVELOPER_TOOLS option; off in release builds).
bool developerToolsBuilt();

/// The developer's debug window: its view over the running services and
/// the chat surface it shows simulated requests on. Built only where the
/// developer tools are; build() gives none elsewhere. Main thread only.
class DebugWindowWiring {
public:
    struct Dependencies {
        CoreServices& core;
        ModeServices& modes;
        InputServices& input;
        CloudServices& cloud;
        AgentSessionManager& agents;
        /// The onboarding toasts' store, filled in by the launch.
        std::shared_ptr<VocabularyPageToasts> toasts;
    };

    static std::unique_ptr<DebugWindowWiring> build(Dependencies dependencies);
    ~DebugWindowWiring();

    /// The debug window's view; every window gets a new one.
    WindowViewFactory factory();
    /// The windows and recorder the simulated chat surface is shown with.
    void useWindows(ApplicationWindows& windows, RecorderPillWiring* pill);

private:
    struct Impl;
    explicit DebugWindowWiring(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace velm
