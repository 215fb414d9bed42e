#include "app/LaunchPreferences.h"

#include "app/ApplicationDelegate.h"
#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "modes/ProductAccountModels.h"
#include "util/UserDefaults.h"

namespace velm::LaunchPreferences {

bool onboardingNeeded(UserDefaults& defaults, bool speechEngineSetUp)
{
    if (defaults.boolValue(QString::fromLatin1(ApplicationDelegate::kCompletedOnboardingKey)))
        return false;
    // Decided before "hasLaunchedBefore" is written in this launch: a first
    // launch always shows it, whatever files came with the data folder.
    if (speechEngineSetUp && defaults.boolValue(QString::fromLatin1(ApplicationDelegate::kHasLaunchedBeforeKey))) {
        defaults.setValue(QString::fromLatin1(ApplicationDelegate::kCompletedOnboardingKey), true);
        return false;
    }
    // Installations used before the onboarding existed skip it. A new user
    // who left on its first step has seen it: they get it again.
    if (defaults.intValue(QString::fromLatin1(ApplicationDelegate::kOnboardingProgressKey)) < 1 &&
        defaults.boolValue(QString::fromLatin1(ApplicationDelegate::kHasLaunchedBeforeKey)) &&
        !defaults.boolValue(QString::fromLatin1(kOnboardingShownKey))) {
        defaults.setValue(QString::fromLatin1(ApplicationDelegate::kCompletedOnboardingKey), true);
        return false;
    }
    return true;
}

bool speechEngineSetUp(ModeManager& modes, const ModelManager& models, bool productAccountStored)
{
    const std::optional<Model> model = models.voiceModel(modes.activeMode().voiceModelID);
    if (!model || !isModelEngineAvailable(*model))
        return false;
    if (!model->isCloud())
        return models.isModelReady(*model);
    return models.cloudModelsAllowed() && !models.needsAPIKey(model->id) &&
           (productAccountStored || !ProductAccountModels::needsAccount(*model));
}

void recordOnboardingShown(UserDefaults& defaults)
{
    defaults.setValue(QString::fromLatin1(kOnboardingShownKey), true);
}

void migrateSoundTheme(UserDefaults& defaults)
{
    if (defaults.contains(QStringLiteral("soundEffectTheme")))
        return;
    if (!defaults.boolValue(QString::fromLatin1(ApplicationDelegate::kHasLaunchedBeforeKey)))
        return;
    const QVariant enabled = defaults.value(QStringLiteral("enableSoundEffects"));
    if (enabled.typeId() == QMetaType::Bool && !enabled.toBool())
        return;
    defaults.setValue(QStringLiteral("soundEffectTheme"), QStringLiteral("classic"));
}

} // namespace velm::LaunchPreferences
