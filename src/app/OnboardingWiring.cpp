#include "app/OnboardingWiring.h"

#include "app/AudioServices.h"
#include "app/CloudServices.h"
#include "app/CoreServices.h"
#include "app/InputServices.h"
#include "app/ModeServices.h"
#include "audio/AudioDeviceManager.h"
#include "audio/MusicManager.h"
#include "audio/SoundEffectManager.h"
#include "catalog/ModelManager.h"
#include "cloud/UsageAnalytics.h"
#include "cloud/Vault.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "platform/linux/ProgramSettingsLauncher.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "platform/linux/PulseInputVolume.h"
#include "platform/linux/PulsePermissionProbes.h"
#include "platform/linux/X11KeyStateReader.h"
#include "ui/models/CustomModelEndpoints.h"
#include "ui/models/CustomModelFormView.h"
#include "ui/onboarding/flow/OnboardingView.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/recording/InputDeviceMenuModel.h"

#include <QSet>

namespace velm {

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

    Parts(CoreServices& c, ModeServices& m, InputServices& i, AudioServices& a, CloudServices& cl)
        : core(c), modes(m), input(i), audio(a), cloud(cl)
    {
    }

    /// Whether the active mode names a voice model this build can run now.
    bool hasVoiceModel()
    {
        const QString id = modes.modes->activeMode().voiceModelID;
        if (id.isEmpty())
            return false;
        for (const Model& model : modes.models->voiceModels())
            if (model.id == id)
                // A model of the user's own names its endpoint; the product's
                // own cloud models need an account.
                return model.hostURL.has_value() || model.isOrgModel || model.isLocalServer() ||
                       model.isLocalOpenAIFormatModel() || productAccountStored(*cloud.vault);
        return false;
    }

    /// The Default mode takes a voice model saved through the choice.
    void adoptNewVoiceModel(const QSet<QString>& before)
    {
        for (const Model& model : modes.models->voiceModels()) {
            if (before.contains(model.id))
                continue;
            Mode mode = modes.modes->activeMode();
            mode.voiceModelID = model.id;
            modes.modes->saveMode(mode);
            return;
        }
    }
};

OnboardingWiring::OnboardingWiring(CoreServices& core, ModeServices& modes, InputServices& input,
                                   AudioServices& audio, CloudServices& cloud)
    : m_parts(std::make_unique<Parts>(core, modes, input, audio, cloud))
{
}

OnboardingWiring::~OnboardingWiring() = default;

WindowViewFactory OnboardingWiring::factory()
{
    Parts* parts = m_parts.get();
    return [parts](QWidget* window, std::function<void()> close) -> QWidget* {
        if (!parts->music)
            parts->music = std::make_unique<MusicManager>(SoundEffectManager::defaultSoundsFolder(),
                                                          [] { return std::make_unique<PulseAudioPlayback>(); });
        if (!parts->deviceMenu && parts->audio.devices)
            parts->deviceMenu =
                std::make_unique<InputDeviceMenuModel>(*parts->audio.devices, parts->audio.devices.get());
        if (!parts->analytics && parts->cloud.api && parts->cloud.vault)
            parts->analytics =
                std::make_unique<UsageAnalytics>(*parts->cloud.api, parts->core.http, *parts->cloud.vault);
        if (!parts->endpoints)
            parts->endpoints = std::make_shared<CustomModelEndpoints>(
                parts->core.network, CustomModelEndpoints::basesFrom(parts->core.defaults));
        OnboardingServices services{parts->core.defaults, parts->core.bus, parts->knobs};
        services.music = parts->music.get();
        services.permissions = &parts->permissions;
        services.settingsLauncher = &parts->settingsLauncher;
        services.audioDevices = parts->audio.devices.get();
        services.deviceChoices = parts->audio.devices.get();
        services.capture = parts->audio.audio.get();
        services.inputVolume = &parts->inputVolume;
        services.deviceMenu = parts->deviceMenu.get();
        services.shortcuts = parts->input.shortcuts.get();
        services.keyState = &parts->keyState;
        UsageAnalytics* analytics = parts->analytics.get();
        const Vault* vault = parts->cloud.vault.get();
        services.track = [analytics, vault](const QString& event, const QJsonObject& properties) {
            // Nothing goes to the product's service without an account.
            if (analytics && vault && productAccountStored(*vault))
                analytics->track(event, properties);
        };
        services.hasVoiceModel = [parts] { return parts->hasVoiceModel(); };
        services.speechEngineChoice = [parts](QWidget* parent, std::function<void()> saved) -> QWidget* {
            QSet<QString> before;
            for (const Model& model : parts->modes.models->voiceModels())
                before.insert(model.id);
            auto* form = new CustomModelFormView({*parts->modes.models, *parts->modes.settings, *parts->endpoints,
                                                  parts->cloud.vault.get()},
                                                 std::nullopt, parent);
            form->setObjectName(QStringLiteral("speechEngineForm"));
            QObject::connect(form, &CustomModelFormView::saved, form, [parts, before, saved] {
                parts->adoptNewVoiceModel(before);
                if (saved)
                    saved();
            });
            return form;
        };
        return new OnboardingView(std::move(services), std::move(close), window);
    };
}

} // namespace velm
