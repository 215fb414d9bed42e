/*
 * Builds the content of the onboarding window from the application's service groups. The callable
 * that factory() returns creates the helpers still missing in Parts, fills an OnboardingServices
 * with pointers to them and gives it to a new OnboardingView. The helpers stay in Parts between
 * calls, so a later opening of the window reuses them. Two adapters turn the recording state and
 * the published levels into the feeds that the onboarding reads. The views and callbacks made here
 * hold plain pointers into Parts and the service groups, so both must outlive them.
 */
#include "app/OnboardingWiring.h"

#include "app/AudioServices.h"
#include "app/CloudServices.h"
#include "app/CoreServices.h"
#include "app/InputServices.h"
#include "app/ModeServices.h"
#include "app/WaveFormHolder.h"
#include "audio/AudioDeviceManager.h"
#include "audio/MusicManager.h"
#include "audio/SoundEffectManager.h"
#include "catalog/ModelManager.h"
#include "cloud/AccountManager.h"
#include "cloud/UsageAnalytics.h"
#include "cloud/Vault.h"
#include "dictation/ApplicationState.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "platform/linux/ProgramSettingsLauncher.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "platform/linux/PulseInputVolume.h"
#include "platform/linux/PulsePermissionProbes.h"
#include "platform/linux/X11KeyStateReader.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "ui/models/CustomModelEndpoints.h"
#include "ui/models/CustomModelFormView.h"
#include "ui/onboarding/flow/OnboardingDictationPreparation.h"
#include "ui/onboarding/flow/OnboardingModelDownloads.h"
#include "ui/onboarding/flow/OnboardingRecordingFeed.h"
#include "ui/onboarding/flow/OnboardingView.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingLevelFeed.h"
#include "ui/onboarding/practice/PcKeyboardLayout.h"
#include "ui/recording/InputDeviceMenuModel.h"

namespace velm {

namespace {

/// The application's recording state as the practice reads it.
class ApplicationRecordingFeed final : public OnboardingRecordingFeed {
public:
    explicit ApplicationRecordingFeed(ApplicationState& state) : m_state(state)
    {
        // Passes the state's signal on as the feed's own. Qt drops the connection when either
        // object is destroyed, so the feed needs no destructor for it.
        connect(&state, &ApplicationState::recordingStateChanged, this,
                &OnboardingRecordingFeed::recordingStateChanged);
    }
    bool isRecording() const override { return m_state.recordingState() == RecordingState::recording; }

private:
    // Not owned: isRecording() reads it directly at each call, so the state must live as long as
    // the feed.
    ApplicationState& m_state;
};

/// The recorder's published levels as the practice's mini pill reads them.
class WaveFormLevelFeed final : public OnboardingLevelFeed {
public:
    WaveFormLevelFeed(WaveFormHolder& holder, ApplicationState& state) : m_holder(holder), m_state(state)
    {
        connect(&holder, &WaveFormHolder::waveFormChanged, this, &OnboardingLevelFeed::levelsChanged);
    }
    std::vector<int> levels() const override { return m_holder.waveForm(); }
    // Empties the shared holder itself, not a copy: whoever else reads the wave form from it sees
    // the empty list too.
    void clearLevels() override { m_holder.setWaveForm({}); }
    // Sets two flags together, the holder's and the application state's. Both keep the last value
    // given, so the recording window stays away until a call with false.
    void setOnboardingConsumerActive(bool active) override
    {
        m_holder.setOnboardingConsumerActive(active);
        // While the practice pill shows the recording, the recording window
        // stays away; any other dictation during the onboarding shows it.
        m_state.isOnboardingPracticeShown = active;
    }

private:
    WaveFormHolder& m_holder;
    ApplicationState& m_state;
};

} // namespace

// The service groups are references and belong to the caller. The members are destroyed from the
// last to the first, so the dictation sources, which refer to `downloads`, go before it. Keep that
// order when adding a helper that uses another one.
struct OnboardingWiring::Parts {
    CoreServices& core;
    ModeServices& modes;
    InputServices& input;
    AudioServices& audio;
    CloudServices& cloud;
    OnboardingKnobs knobs;
    std::unique_ptr<MusicManager> music;
    PulsePermissionProbes permissions;
    ProgramSettingsLauncher settingsLauncher;
    PulseInputVolume inputVolume;
    X11KeyStateReader keyState;
    std::unique_ptr<InputDeviceMenuModel> deviceMenu;
    std::unique_ptr<UsageAnalytics> analytics;
    std::shared_ptr<CustomModelEndpoints> endpoints;
    std::unique_ptr<ModelManagerOnboardingDownloads> downloads;
    std::unique_ptr<OnboardingDictationSources> dictationSources;
    std::unique_ptr<ApplicationRecordingFeed> recording;
    std::unique_ptr<WaveFormLevelFeed> levels;

    Parts(CoreServices& c, ModeServices& m, InputServices& i, AudioServices& a, CloudServices& cl)
        : core(c), modes(m), input(i), audio(a), cloud(cl)
    {
    }
};

OnboardingWiring::OnboardingWiring(CoreServices& core, ModeServices& modes, InputServices& input, AudioServices& audio,
                                   CloudServices& cloud)
    : m_parts(std::make_unique<Parts>(core, modes, input, audio, cloud))
{
}

// Defined here because Parts is only declared in the header, and the unique_ptr needs the complete
// type to delete it.
OnboardingWiring::~OnboardingWiring() = default;

WindowViewFactory OnboardingWiring::factory()
{
    // The callable captures the address of Parts instead of `this`. Parts sits on the heap and is
    // never replaced, so the pointer holds as long as the wiring lives, and no longer.
    Parts* parts = m_parts.get();
    return [parts](QWidget* window, std::function<void()> close) -> QWidget* {
        // Made at the first opening, not at launch. The second argument is a maker: each call of
        // it gives a new playback object.
        if (!parts->music)
            parts->music = std::make_unique<MusicManager>(SoundEffectManager::defaultSoundsFolder(),
                                                          [] { return std::make_unique<PulseAudioPlayback>(); });
        // Without a device manager the menu stays null and the view is told so through
        // services.deviceMenu. The test runs again at the next opening.
        if (!parts->deviceMenu && parts->audio.devices)
            parts->deviceMenu =
                std::make_unique<InputDeviceMenuModel>(*parts->audio.deviceChoices, parts->audio.devices.get());
        // Needs both the service's API and the vault. If one is missing the pointer stays null,
        // and the `track` callback below drops its events.
        if (!parts->analytics && parts->cloud.api && parts->cloud.vault)
            parts->analytics =
                std::make_unique<UsageAnalytics>(*parts->cloud.api, parts->core.http, *parts->cloud.vault);
        // The base addresses are read from the user defaults at the first opening only; later
        // openings keep the same endpoints object.
        if (!parts->endpoints)
            parts->endpoints = std::make_shared<CustomModelEndpoints>(
                parts->core.network, CustomModelEndpoints::basesFrom(parts->core.defaults));
        // The drawn keyboard shows the caps of the user's layout; without an
        // X server, of the layout the environment names.
        if (parts->input.keyboardLayout.isAvailable())
            PcKeyboardLayout::setLegends(PcKeyboardLayout::legendsOf(parts->input.keyboardLayout));
        else if (const auto named = XkbKeyboardLayout::fromNames({}); named->isAvailable())
            PcKeyboardLayout::setLegends(PcKeyboardLayout::legendsOf(*named));
        // The first three are required. What follows are borrowed pointers, and some may be null:
        // deviceMenu, recording and levels are, when their source does not exist.
        OnboardingServices services{parts->core.defaults, parts->core.bus, parts->knobs};
        services.music = parts->music.get();
        services.permissions = &parts->permissions;
        services.settingsLauncher = &parts->settingsLauncher;
        services.audioDevices = parts->audio.devices.get();
        services.deviceChoices = parts->audio.deviceChoices.get();
        services.capture = parts->audio.audio.get();
        services.inputVolume = &parts->inputVolume;
        services.deviceMenu = parts->deviceMenu.get();
        services.shortcuts = parts->input.shortcuts.get();
        services.keyState = &parts->keyState;
        // Taken out as plain pointers so that the callback keeps the values of this opening. The
        // account is looked up at every event instead: one stored halfway through the onboarding
        // lets the events after it through, and the ones before it are dropped, not queued.
        UsageAnalytics* analytics = parts->analytics.get();
        const Vault* vault = parts->cloud.vault.get();
        services.track = [analytics, vault](const QString& event, const QJsonObject& properties) {
            // Nothing goes to the product's service without an account.
            if (analytics && vault && productAccountStored(*vault))
                analytics->track(event, properties);
        };
        if (!parts->downloads)
            parts->downloads = std::make_unique<ModelManagerOnboardingDownloads>(*parts->modes.models);
        // Built once, with the vault and account pointers of the first opening. The values are
        // given by position, so their order has to follow the declaration of
        // OnboardingDictationSources.
        if (!parts->dictationSources) {
            AccountManager* account = parts->cloud.account.get();
            parts->dictationSources = std::make_unique<OnboardingDictationSources>(OnboardingDictationSources{
                *parts->modes.modes,
                *parts->modes.models,
                *parts->downloads,
                vault,
                [vault] { return vault && productAccountStored(*vault); },
                {},
                [account](QObject* receiver, std::function<void()> changed) {
                    // The receiver is the connection's context, so the subscription ends when the
                    // receiver is destroyed. Without an account manager nothing is connected and
                    // `changed` is never called.
                    if (account)
                        QObject::connect(account, &AccountManager::accountChanged, receiver, std::move(changed));
                }});
        }
        services.dictationSetup = parts->dictationSources.get();
        if (!parts->recording && parts->core.state)
            parts->recording = std::make_unique<ApplicationRecordingFeed>(*parts->core.state);
        // Comes before the two assignments below, which would otherwise hand null feeds to the
        // view at the first opening.
        if (!parts->levels && parts->audio.waveForm)
            parts->levels = std::make_unique<WaveFormLevelFeed>(*parts->audio.waveForm, *parts->core.state);
        services.recording = parts->recording.get();
        services.levels = parts->levels.get();
        // Runs only when the view asks for the form, possibly long after this callable has
        // returned. That is why it captures `parts` and not the local variables: it reads the
        // vault and the settings as they are by then.
        services.speechEngineChoice = [parts](QWidget* parent, std::function<void()> saved) -> QWidget* {
            auto* form = new CustomModelFormView(
                {*parts->modes.models, *parts->modes.settings, *parts->endpoints, parts->cloud.vault.get(),
                 ModelType::voice},
                std::nullopt, parent);
            form->setObjectName(QStringLiteral("speechEngineForm"));
            // The form is sender and context at once, so the callback goes away with it. `saved`
            // may be an empty function, and calling an empty std::function throws, hence the test.
            QObject::connect(form, &CustomModelFormView::saved, form, [saved] {
                if (saved)
                    saved();
            });
            return form;
        };
        // `services` and `close` are moved from here, so anything that still needs them must come
        // before this line.
        return new OnboardingView(std::move(services), std::move(close), window);
    };
}

} // namespace velm
