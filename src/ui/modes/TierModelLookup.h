#pragma once

#include "catalog/Model.h"
#include "modes/Language.h"
#include "modes/Mode.h"

#include <QHash>
#include <QString>

#include <optional>

namespace velm {

class ModelManager;

/// What the Transcribe page reads of the model catalogue: the live lists,
/// the download progress and whether this build can run a model. Tests put
/// a fake in its place. Main thread only.
class TierModelLookup {
public:
    virtual ~TierModelLookup() = default;
    /// The live voice model with the id (hidden models are not found).
    virtual std::optional<Model> voiceModel(const QString& id) const = 0;
    virtual std::optional<Model> languageModel(const QString& id) const = 0;
    /// The built-in catalogue entry with the id, live or not.
    virtual std::optional<Model> builtInModel(const QString& id) const = 0;
    /// Whether any catalogue list (built-in, configured, organisation or
    /// remote) knows the id, hidden here or not.
    virtual bool knowsModel(const QString& id) const = 0;
    virtual bool voiceModelSupportsRealtime(const QString& id) const = 0;
    /// Model id to download fraction; 1.0 is complete.
    virtual QHash<QString, double> downloadState() const = 0;
    /// False for a model installed from an archive whose files are not all there.
    virtual bool isArchiveInstallComplete(const Model& model) const = 0;
    /// Whether this build has the engines of the model and its dependencies.
    virtual bool engineRuns(const Model& model) const = 0;
    /// The languages the mode's own models offer.
    virtual QList<Language> supportedLanguages(const Mode& mode) const = 0;
    /// The mode with the language and its models adapted to it.
    virtual Mode applyLanguage(const QString& code, const Mode& mode) const = 0;
    /// The mode with a language its models support: its own when they list
    /// it (or list none), else the first they list.
    virtual Mode withSupportedLanguage(const Mode& mode) const;
};

/// The shared model manager as the lookup.
class ModelManagerTierLookup final : public TierModelLookup {
public:
    /// `supportFolder`: the application support folder the models install under.
    ModelManagerTierLookup(ModelManager& manager, QString supportFolder)
        : m_manager(manager), m_supportFolder(std::move(supportFolder))
    {
    }
    std::optional<Model> voiceModel(const QString& id) const override;
    std::optional<Model> languageModel(const QString& id) const override;
    std::optional<Model> builtInModel(const QString& id) const override;
    bool knowsModel(const QString& id) const override;
    bool voiceModelSupportsRealtime(const QString& id) const override;
    QHash<QString, double> downloadState() const override;
    bool isArchiveInstallComplete(const Model& model) const override;
    bool engineRuns(const Model& model) const override;
    QList<Language> supportedLanguages(const Mode& mode) const override;
    Mode applyLanguage(const QString& code, const Mode& mode) const override;
    /// The user's preferred system languages choose among the supported ones.
    Mode withSupportedLanguage(const Mode& mode) const override;

    ModelManager& manager() const { return m_manager; }

private:
    ModelManager& m_manager;
    QString m_supportFolder;
};

} // namespace velm
