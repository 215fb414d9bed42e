/*
 * Joins the meeting services to the settings window's Meetings page. The constructor gives the
 * history its provider and the window a page builder, then makes the settings sheet and the tour
 * if their services are there. When the builder runs it calls ports(), which turns what exists at
 * that moment into plain callbacks for the page. Those callbacks check a weak pointer to m_alive,
 * or a QPointer, before they touch anything, because a page can still hold them after this object
 * is gone.
 */
#include "app/MeetingViewsWiring.h"

#include "app/CloudServices.h"
#include "app/MeetingWindowsWiring.h"
#include "catalog/ModelManager.h"
#include "cloud/Vault.h"
#include "dictation/ApplicationState.h"
#include "history/HistoryManager.h"
#include "history/RecordingSession.h"
#include "meeting/MeetingDiarizerPreloader.h"
#include "meeting/MeetingManager.h"
#include "modes/ModeManager.h"
#include "modes/ProductAccountModels.h"
#include "modes/SettingsManager.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/list/MeetingManagerListSource.h"
#include "ui/meeting/list/MeetingSetupSource.h"
#include "ui/meeting/list/MeetingsListView.h"
#include "ui/meeting/settings/MeetingManagerVoiceModelSwitch.h"
#include "ui/meeting/settings/MeetingSettingsSheetFactory.h"
#include "ui/modelpickers/ModelPickerSource.h"
#include "ui/modelpickers/TierModelDownloads.h"
#include "ui/modes/TierModelLookup.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowController.h"
#include "ui/tour/flow/MeetingsOnboardingWindowController.h"
#include "ui/tour/flow/MeetingsTourScenes.h"
#include "util/AppFolders.h"
#include "util/Logger.h"

#include <QPointer>

namespace velm {

MeetingViewsWiring::MeetingViewsWiring(Dependencies dependencies)
    : m_deps(dependencies), m_source(std::make_unique<MeetingManagerListSource>(dependencies.manager)),
      m_setup(std::make_unique<ModeManagerSetupSource>(dependencies.modes, dependencies.models))
{
    // The meeting being recorded or processed is not listed among the saved ones.
    m_deps.history.setMeetingInProgressFolder(
        [manager = &m_deps.manager, alive = std::weak_ptr<bool>(m_alive)]() -> std::optional<QString> {
            // Without a session the answer is nullopt too, so the history has no folder to leave
            // out.
            if (alive.expired())
                return std::nullopt;
            // The local shared pointer keeps the session alive while its folder is read, even if
            // the manager lets go of it meanwhile.
            const std::shared_ptr<RecordingSession> session = manager->session();
            return session ? session->folderPath() : std::nullopt;
        });

    std::weak_ptr<bool> alive = m_alive;
    // The builder calls ports() when it runs, not when it is registered here, so a sheet or tour
    // made further down still reaches a page built later. A page already built keeps the ports it
    // was given.
    m_deps.settings.addPage(SettingsViewTab::meetings, [this, alive](QWidget* parent) -> SettingsPage* {
        if (alive.expired())
            return nullptr;
        auto* page = new MeetingsListView(MeetingsListView::Dependencies{m_deps.history, m_deps.bus, *m_source, ports(),
                                                                         m_deps.templates, nullptr, m_deps.recovering,
                                                                         m_setup.get()},
                                          parent);
        // A request made while the page shows opens the sheet at once.
        QObject::connect(&m_deps.state, &ApplicationState::pendingMeetingAgentSettingsChanged, page,
                         [page] { page->takePendingAgentsRequest(); });
        return page;
    });
    // Both return early when a service they need is missing. m_sheet or m_tour then stays empty,
    // and ports() leaves the matching entries empty as well.
    makeSettingsSheet();
    makeTour();
}

// The knobs and scenes are members because the tour controller works with them after this method
// returns. They are declared before m_tour and so are destroyed after it; keep that order.
void MeetingViewsWiring::makeTour()
{
    // These two are dereferenced below. The calendar and the activation guard are passed on as
    // pointers and may be null.
    if (!m_deps.defaults || !m_deps.systemAudio)
        return;
    m_tourKnobs = std::make_unique<OnboardingKnobs>();
    MeetingsTourScenes::Environment scenes;
    scenes.reduceMotion = [] { return ReducedMotion::shared().isOn(); };
    m_tourScenes = std::make_unique<MeetingsTourScenes>(scenes);
    SettingsWindowController* settings = &m_deps.settings;
    MeetingsOnboardingWindowController::Dependencies tour{*m_deps.defaults,
                                                          *m_tourKnobs,
                                                          *m_deps.systemAudio,
                                                          [settings]() -> QWidget* {
                                                              // Looked up at each call, since the view may not be
                                                              // there yet and its window may be hidden; both cases
                                                              // give null.
                                                              SettingsView* view = settings->existingView();
                                                              QWidget* window = view ? view->window() : nullptr;
                                                              return window && window->isVisible() ? window : nullptr;
                                                          },
                                                          m_deps.calendar,
                                                          nullptr,
                                                          m_tourScenes->factory(),
                                                          [] { return ReducedMotion::shared().isOn(); }};
    tour.activation = m_deps.activation;
    m_tour = std::make_unique<MeetingsOnboardingWindowController>(std::move(tour));
}

void MeetingViewsWiring::makeSettingsSheet()
{
    // All five are dereferenced below, so a single missing one means no sheet. The calendar and
    // the agents are handed over as pointers and may be null.
    if (!m_deps.models || !m_deps.folders || !m_deps.vault || !m_deps.settingsStore || !m_deps.defaults)
        return;
    // The lambdas below capture these references by reference. That binds them to the
    // application's own objects, not to this function's locals, so they stay valid after it
    // returns for as long as the services live.
    ModelManager& models = *m_deps.models;
    const Vault& vault = *m_deps.vault;
    m_voiceModelSwitch = std::make_unique<MeetingManagerVoiceModelSwitch>(m_deps.manager);
    m_tierLookup = std::make_unique<ModelManagerTierLookup>(models, m_deps.folders->applicationSupportFolder());
    m_tierDownloads = std::make_unique<ModelManagerTierDownloads>(models);
    m_pickerSource = std::make_unique<ModelManagerPickerSource>(models);
    MeetingSettingsSheetFactory::Services services{m_deps.modes,     *m_tierLookup,         *m_tierDownloads,
                                                   *m_pickerSource,  *m_deps.settingsStore, m_deps.bus,
                                                   *m_deps.defaults, *m_voiceModelSwitch,   DelayScheduler::qtTimers()};
    services.policy = &vault;
    services.tierAllowed = [&vault](ProcessingTier tier) { return processingTierAllowedByOrganization(tier, &vault); };
    // The service's own models answer only with an account key: without
    // one they are not offered.
    services.accountKeyStored = [&vault] { return productAccountStored(vault); };
    // The lists are worked out at each call, so an account key stored or removed while the
    // application runs changes the next list.
    services.voiceModels = [&models, &vault] {
        return ProductAccountModels::offered(ModelManager::featuredVoiceModels(models.visibleVoiceModels()),
                                             productAccountStored(vault));
    };
    services.languageModels = [&models, &vault] {
        return ProductAccountModels::offered(models.languageModelsFeaturedFirst(), productAccountStored(vault));
    };
    services.reduceMotion = [] { return ReducedMotion::shared().isOn(); };
    services.calendar = m_deps.calendar;
    services.agents = m_deps.agents;
    // m_sheet is declared after the factory and the services, so the function taken from the
    // factory is destroyed before them.
    m_sheetFactory = std::make_unique<MeetingSettingsSheetFactory>(std::move(services));
    setSettingsSheetFactory(m_sheetFactory->function());
}

// The provider is taken back while the members still exist. After this body m_alive goes before
// the tour and the sheet's services, being declared after them, so a port called during their
// teardown already finds it expired.
MeetingViewsWiring::~MeetingViewsWiring()
{
    m_deps.history.setMeetingInProgressFolder({});
}

// ports() copies the factory, so a change here reaches pages built afterwards, not one that is
// already open.
void MeetingViewsWiring::setSettingsSheetFactory(SettingsSheetFactory factory)
{
    m_sheet = std::move(factory);
}

// An entry whose service is missing stays empty. The callbacks capture what they need by value and
// never this.
MeetingsListPorts MeetingViewsWiring::ports() const
{
    MeetingsListPorts ports;
    std::weak_ptr<bool> alive = m_alive;
    MeetingManager* manager = &m_deps.manager;
    if (MeetingWindowsWiring* windows = m_deps.windows) {
        // The windows object is a QObject with a lifetime of its own; the QPointer turns null when
        // it is destroyed.
        QPointer<MeetingWindowsWiring> live(windows);
        ports.newRecording = [live] {
            if (live)
                live->showMeetingWindow(true);
        };
        ports.openLiveMeeting = [live] {
            if (live)
                live->showMeetingWindow(false);
        };
        ports.showReview = [live](const Recording& recording, const QString& search) {
            if (live)
                live->showReview(recording, search);
        };
    } else {
        // Without the windows, openLiveMeeting and showReview stay empty. Nothing here waits for
        // the start or looks at its outcome.
        ports.newRecording = [manager, alive] {
            if (alive.expired())
                return;
            auto starting = manager->startMeeting();
            Q_UNUSED(starting);
        };
    }
    if (MeetingDiarizerPreloader* preloader = m_deps.preloader) {
        // The flag is shared through a pointer, so pages built one after another log the reason
        // once between them: the first sets it to true and the second skips the check. While no
        // reason is given the flag stays false and the next showing asks again.
        ports.setScreenVisible = [preloader, alive, told = m_toldUnavailable](bool visible) {
            if (alive.expired())
                return;
            // Where speaker separation cannot run nothing loads; the reason is told once.
            if (visible && !*told) {
                if (const auto reason = preloader->unavailableReason()) {
                    *told = true;
                    logMessage("Meeting speaker separation is not available:", *reason);
                }
            }
            // Passed on for hiding as well as showing, and also where a reason was just logged.
            preloader->setScreenVisible(visible);
        };
        ports.preloadIfVisible = [preloader, alive] {
            if (!alive.expired())
                preloader->preloadIfVisible();
        };
    }
    if (MeetingsOnboardingWindowController* tour = m_tour.get()) {
        ports.showTour = [tour, alive] {
            if (!alive.expired())
                tour->show();
        };
        ports.showTourIfNeeded = [tour, alive] {
            if (!alive.expired())
                tour->showIfNeeded();
        };
    }
    if (m_sheet) {
        // The sheet's services belong to this object, hence the check before the copied factory
        // runs.
        ports.makeSettingsSheet = [sheet = m_sheet, alive](QWidget* parent, bool scrollToAgents) -> QWidget* {
            return alive.expired() ? nullptr : sheet(parent, scrollToAgents);
        };
        // Only a page with a sheet can answer a request for its agents section.
        ApplicationState* state = &m_deps.state;
        // Taking a request also clears it, so one request opens the sheet once: with the flag set,
        // the first call returns true and the next returns false.
        ports.takePendingAgentSettings = [state, alive] {
            if (alive.expired() || !state->pendingMeetingAgentSettings())
                return false;
            state->setPendingMeetingAgentSettings(false);
            return true;
        };
    }
    return ports;
}

} // namespace velm
