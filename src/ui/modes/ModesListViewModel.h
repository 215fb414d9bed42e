#pragma once

#include "catalog/Model.h"
#include "modes/ModeUpdate.h"
#include "ui/dialogs/SuggestedMode.h"
#include "ui/dialogs/WarningConfig.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class DelayScheduler;
class ModeManager;
class ModelManager;
class SettingsManager;
class SuggestedModeHistory;

/// What the mode offers need of the model catalogue: its state now, whether
/// this build runs a model, and the download of missing models.
class SuggestedModeModels {
public:
    virtual ~SuggestedModeModels() = default;
    virtual SuggestedModeCatalog catalog() const = 0;
    /// Whether this build has an engine for the model and its dependencies.
    virtual bool runsHere(const Model& model) const = 0;
    /// Finishes when every model is installed and ready; throws otherwise.
    virtual QCoro::Task<> ensureDownloaded(QList<Model> models) = 0;
};

/// The model manager as SuggestedModeModels.
class ModelManagerSuggestedModeModels final : public SuggestedModeModels {
public:
    ModelManagerSuggestedModeModels(ModelManager& models, QString supportFolder);
    SuggestedModeCatalog catalog() const override;
    bool runsHere(const Model& model) const override;
    QCoro::Task<> ensureDownloaded(QList<Model> models) override;

private:
    ModelManager& m_models;
    QString m_supportFolder;
};

/// The modes list's rules without its widgets: which suggested modes are
/// offered and their install states, the model updates offered on the mode
/// cards and their application, the live drag reorder with its stored order,
/// and the place of a mode made from a suggestion. Everything it publishes
/// is announced by `changed`. Main thread only.
class ModesListViewModel : public QObject {
    Q_OBJECT
public:
    /// How long a download or an update may take before it counts as failed.
    static constexpr double kOperationLimitSeconds = 300;
    /// The pause between a finished download and the new mode's card.
    static constexpr double kCompletionPauseSeconds = 0.85;

    /// Shows a confirmation; `accept` runs when the user takes the primary action.
    using WarningPresenter = std::function<void(const WarningConfig& config, std::function<void()> accept)>;

    struct Dependencies {
        ModeManager& modes;
        SettingsManager& settings;
        SuggestedModeHistory& history;
        SuggestedModeModels& models;
        ModeUpdateRegistry& registry;
        DelayScheduler& scheduler;
        WarningPresenter presentWarning;
        /// The offline registry's newer releases; null: none.
        std::function<QList<RegistryModelUpdate>()> registryUpdates;
        /// Two-letter codes of the enabled keyboard layouts; null: none.
        std::function<QSet<QString>()> keyboardLanguages;
        /// The offers; empty: SuggestedMode::all().
        QList<SuggestedMode> suggestions;
    };

    explicit ModesListViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~ModesListViewModel() override;

    // ---- Order ----
    /// Moves the mode so that it takes the place of `targetKey` and stores
    /// the order at once; false when nothing moved (same key, unknown keys).
    bool moveMode(const QString& draggedKey, const QString& targetKey);
    /// The order is stored whenever the published one changes, except while
    /// a mode made from a suggestion is pinned first.
    const std::optional<QString>& pinnedSuggestedModeKey() const { return m_pinnedKey; }
    /// On leaving the page: the pinned mode goes last in the stored order.
    void settlePinnedSuggestedMode();

    // ---- Suggestions ----
    void refreshKeyboardLanguages();
    const QSet<QString>& keyboardLanguages() const { return m_keyboardLanguages; }
    QList<SuggestedMode> visibleSuggestions() const;
    /// Offers the suggestion another part of the program sent the user to.
    void resolvePendingSuggestion(const std::optional<QString>& id);
    void presentSuggestionOffer(const SuggestedMode& suggestion);
    void installSuggestion(const SuggestedMode& suggestion);
    void dismissSuggestion(const SuggestedMode& suggestion);
    /// The models of a suggestion as the catalogue has them.
    QList<Model> modelsOf(const SuggestedMode& suggestion) const;

    std::optional<QString> installingSuggestedModeID() const { return m_installingID; }
    std::optional<QString> completingSuggestedModeID() const { return m_completingID; }
    const QSet<QString>& suggestedModeDownloadingModelIDs() const { return m_downloadingIDs; }
    const QSet<QString>& failedSuggestedModeIDs() const { return m_failedIDs; }
    /// Mode key to the suggestion it was made from, during this visit.
    const QHash<QString, QString>& createdModeSuggestionIDs() const { return m_createdFrom; }

    // ---- Updates ----
    QList<ModeUpdate> availableModeUpdates() const;
    QList<ModeUpdate> applicableModeUpdates() const;
    /// The first available update that applies to `mode`; none when none does.
    std::optional<ModeUpdate> updateFor(const Mode& mode) const;
    void requestModeUpdate(const ModeUpdate& update);
    void applyModeUpdate(const QString& id);
    std::optional<QString> applyingModeUpdateID() const { return m_applyingUpdateID; }

    /// Updates are not offered while the editor covers the list.
    void setEditorShown(bool shown) { m_editorShown = shown; }

signals:
    void changed();

private:
    void publishedOrderChanged();
    void createMode(const SuggestedMode& suggestion);
    void failInstall(const SuggestedMode& suggestion, const QString& reason);
    void clearInstall();
    QCoro::Task<> download(SuggestedMode suggestion, QList<Model> missing, int attempt);
    QCoro::Task<> runUpdate(ModeUpdate update, int attempt);
    void finishUpdate(int attempt, const QString& failure);
    bool updateRunsHere(const ModeUpdate& update, const SuggestedModeCatalog& catalog) const;

    Dependencies m_deps;
    QStringList m_publishedKeys;
    QSet<QString> m_keyboardLanguages;
    std::optional<QString> m_installingID;
    std::optional<QString> m_completingID;
    QSet<QString> m_downloadingIDs;
    QSet<QString> m_failedIDs;
    QHash<QString, QString> m_createdFrom;
    std::optional<QString> m_pinnedKey;
    std::optional<QString> m_applyingUpdateID;
    bool m_editorShown = false;
    int m_installAttempt = 0;
    int m_updateAttempt = 0;
    /// Cleared when the model goes, so late completions do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm
