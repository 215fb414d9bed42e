/*
 * Joins the developer's debug window to the running services. One Impl holds the context reader,
 * the suggestion history, the display and the simulated chat surface, and each view the factory
 * makes refers to these shared objects. The windows arrive separately through useWindows(), and a
 * view made before that call gets no chat surface. The factory keeps a bare pointer to the Impl,
 * so the wiring must outlive both the factory and its views.
 */
#include "app/DebugWindowWiring.h"

#include "agent/AgentSessionManager.h"
#include "app/ApplicationWindows.h"
#include "app/CloudServices.h"
#include "app/CoreServices.h"
#include "app/InputServices.h"
#include "app/ModeServices.h"
#include "app/RecorderPillWiring.h"
#include "app/VocabularyPageWiring.h"
#include "cloud/AppInfoManager.h"
#include "ui/debug/DebugAgentSimulation.h"
#include "ui/debug/DebugTextSelectionView.h"
#include "ui/debug/ServiceDebugContextReader.h"
#include "ui/dialogs/SuggestedModeHistory.h"
#include "ui/windows/FloatingPanel.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/RuntimeFolder.h"

#include <QPointer>

namespace velm {

namespace {

/// The chat surface for simulated requests, shown and hidden the way the
/// companion's own requests are.
class WindowsAgentSurface final : public DebugAgentSurface {
public:
    WindowsAgentSurface(ApplicationState& state, NotificationCenter& bus, ShortcutManager& shortcuts)
        : m_state(state), m_bus(bus), m_shortcuts(shortcuts)
    {
    }

    // The surface is built before it knows its windows, hence pointers set here and not
    // constructor references. The pill may be null; the windows may not.
    void use(ApplicationWindows& windows, RecorderPillWiring* pill)
    {
        m_windows = &windows;
        m_pill = pill;
    }
    bool hasWindows() const { return m_windows != nullptr; }

    // Showing and hiding start alike: the minimized state is cleared, the auxiliary panel is told
    // to go and the pill is hidden. Only then do the two paths part.
    void setAgentSurfaceVisible(bool visible, bool submitActive) override
    {
        // Without windows nothing at all changes, so state and shortcuts cannot claim a surface
        // that is not there.
        if (!m_windows)
            return;
        m_state.setIsMinimized(false);
        m_bus.postOnMain(QString(notifications::showAuxPanel), false);
        if (m_pill)
            m_pill->hide();
        if (visible) {
            m_windows->presentRecordingView();
            m_windows->prepareChatSurfaceMeasurement();
            // Cancel is active whenever the surface is shown, while submit follows the caller:
            // visible with submitActive false leaves cancel on and submit off.
            m_shortcuts.setShortcutsActive({VLKeyboardShortcutName::cancelRecording}, true);
            m_shortcuts.setShortcutsActive({VLKeyboardShortcutName::actionSubmit}, submitActive);
        } else {
            // The recording view may have no window yet; the chat surface and the visibility flag
            // are still reset then.
            if (FloatingPanel* window = m_windows->recording().window())
                window->hide();
            m_windows->hideChatSurface();
            m_state.isRecordingWindowVisible = false;
        }
        // The navigation shortcuts are switched off on both paths, also while the surface is
        // visible.
        QList<VLKeyboardShortcutName> navigation;
        for (const QString& name : AgentSessionManager::kNavigationShortcuts)
            navigation << VLKeyboardShortcutName{name};
        m_shortcuts.setShortcutsActive(navigation, false);
    }

private:
    ApplicationState& m_state;
    NotificationCenter& m_bus;
    ShortcutManager& m_shortcuts;
    ApplicationWindows* m_windows = nullptr;
    RecorderPillWiring* m_pill = nullptr;
};

/// A simulated request's display is the application state's, as a real one's is.
class StateAgentDisplay final : public DebugAgentDisplay {
public:
    explicit StateAgentDisplay(ApplicationState& state) : m_state(state) {}

    void setAgentPendingSend(bool pending) override
    {
        // False clears the display state altogether; it does not bring back the one shown before
        // the simulation.
        m_state.setDisplayState(pending ? std::optional(ApplicationState::DisplayState::agentPendingSend)
                                        : std::nullopt);
    }

private:
    ApplicationState& m_state;
};

} // namespace

bool developerToolsBuilt()
{
    return true;
}

struct DebugWindowWiring::Impl {
    // Stays the first member: the others are initialized from it, and members are built in the
    // order they are declared. For the same reason appInfo comes before the reader, which takes
    // its address.
    Dependencies dependencies;
    AppInfoManager appInfo;
    ServiceDebugContextReader reader;
    SuggestedModeHistory suggestions;
    WindowsAgentSurface surface;
    StateAgentDisplay display;

    // The argument is moved into the member first, so the initializers after it read
    // `dependencies` and not `from`. The pointers dereferenced here, such as the cloud API, the
    // clipboard, the shortcuts and the application state, must be set before build() is called.
    // The account check is a callback and is asked anew each time.
    explicit Impl(Dependencies from)
        : dependencies(std::move(from)), appInfo(*dependencies.cloud.api, dependencies.core.http,
                                                 dependencies.core.folders.applicationSupportFolder()),
          reader({dependencies.input.accessibilityStatus, *dependencies.input.accessibility,
                  dependencies.input.frontmost, *dependencies.input.clipboard, dependencies.input.pasteboard, &appInfo,
                  [&cloud = dependencies.cloud] { return cloud.productAccountStored(); }}),
          suggestions(dependencies.core.defaults),
          surface(*dependencies.core.state, dependencies.core.bus, *dependencies.input.shortcuts),
          display(*dependencies.core.state)
    {
    }
};

std::unique_ptr<DebugWindowWiring> DebugWindowWiring::build(Dependencies dependencies)
{
    // The constructor is private, which std::make_unique cannot reach, so the object is created
    // with new inside the class's own function.
    return std::unique_ptr<DebugWindowWiring>(new DebugWindowWiring(std::make_unique<Impl>(std::move(dependencies))));
}

DebugWindowWiring::DebugWindowWiring(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// Defined where Impl is complete, as its unique_ptr needs the full type to delete it.
DebugWindowWiring::~DebugWindowWiring() = default;

void DebugWindowWiring::useWindows(ApplicationWindows& windows, RecorderPillWiring* pill)
{
    m_impl->surface.use(windows, pill);
}

WindowViewFactory DebugWindowWiring::factory()
{
    // The address of the Impl itself is captured, not that of the wiring, so it stays valid as
    // long as the wiring keeps its Impl.
    Impl* impl = m_impl.get();
    return [impl](QWidget* window, std::function<void()>) -> QWidget* {
        Dependencies& with = impl->dependencies;
        CoreServices& core = with.core;
        // Collected anew for each window, so the toast store and the surface are those known at
        // that moment. A window opened before useWindows() gets a null surface, and the next one
        // opened after it gets the real one.
        DebugWindowServices services{impl->reader,
                                     core.defaults,
                                     with.agents,
                                     impl->display,
                                     *with.cloud.k4,
                                     *with.modes.modes,
                                     impl->suggestions,
                                     with.modes.models.get(),
                                     core.folders.applicationSupportFolder(),
                                     with.input.clipboard.get(),
                                     core.deviceIdentifier.vendorIdentifier(),
                                     with.toasts ? with.toasts->store : nullptr,
                                     impl->surface.hasWindows() ? &impl->surface : nullptr,
                                     RuntimeFolder::agentExchangePath(RuntimeFolder::location()),
                                     {}};
        return new DebugTextSelectionView(std::move(services), window);
    };
}

} // namespace velm
