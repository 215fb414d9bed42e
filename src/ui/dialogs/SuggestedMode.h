#pragma once

#include "catalog/Model.h"
#include "modes/Mode.h"
#include "modes/ModeTypes.h"
#include "modes/ModeUpdate.h"
#include "ui/dialogs/WarningConfig.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace velm {

class ModelManager;

/// What an offer reads of the model catalogue, taken as values so that the
/// rules can be checked without a manager.
struct SuggestedModeCatalog {
    QList<Model> visibleVoiceModels;
    QList<Model> visibleLanguageModels;
    QList<Model> allModels;
    QHash<QString, double> downloadState;
    QSet<QString> pendingPreloads;
    QSet<QString> preloading;
    /// Whether an archive model's installed files are complete.
    std::function<bool(const Model&)> isInstallComplete;

    /// The state of `models` now; `supportFolder` holds the installed files.
    static SuggestedModeCatalog from(const ModelManager& models, const QString& supportFolder);
};

/// An offer of a ready-made mode the user does not have yet.
struct SuggestedMode {
    QString id;
    const char* cardTitle = "";       ///< English key
    const char* cardActionTitle = ""; ///< English key
    QString iconName;
    QString modeName;
    ModeType modeType = ModeType::message;
    QString voiceModelID;
    QString languageModelID;
    QString language;
    ModeUpdateCriteria eligibility;
    QSet<QString> automaticModeKeyboardLanguages;
    const char* offerTitle = "";
    const char* offerMessage = "";
    const char* offerButtonText = "";
    QString dismissalKey;

    /// The built-in offers in display order: the fully offline mode.
    static const QList<SuggestedMode>& all();
    static const SuggestedMode& fullyOffline();

    QString localizedCardTitle() const;
    QString localizedCardActionTitle() const;

    /// Shown to this user: not dismissed, both models in the catalogue, a
    /// mode it concerns (or an automatic-language mode while a matching
    /// keyboard is on), and no mode yet with both its models.
    bool isEligible(const QList<Mode>& modes, const SuggestedModeCatalog& catalog, bool isDismissed,
                    const QSet<QString>& keyboardLanguages) const;
    bool requiredModelsAvailable(const SuggestedModeCatalog& catalog) const;
    bool hasModeWithSameModels(const QList<Mode>& modes) const;
    /// The catalogue entries of the language model, then the voice model.
    QList<Model> models(const SuggestedModeCatalog& catalog) const;
    /// Those of `models` that still have to be installed.
    QList<Model> pendingModels(const SuggestedModeCatalog& catalog) const;
    /// The confirmation warning of the offer.
    WarningConfig offerWarning() const;
    /// A mode that satisfies the offer (for trying it out), if one can be made.
    std::optional<Mode> previewMode(const SuggestedModeCatalog& catalog) const;
};

} // namespace velm
