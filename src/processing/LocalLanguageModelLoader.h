#pragma once

#include "catalog/Model.h"
#include "processing/LanguageModelLoadCoordinator.h"
#include "processing/VelmoLLMConfiguration.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace velm {

class OfflineModelReleaseStore;
class VelmoLLM;

/// Puts a local language model into the local runner: builds the runner's
/// configuration from the catalogue record, keys the load (the model, its
/// installed release, a summary's tuning) and lets the load coordinator skip
/// or join loads of the same key. The caller holds the runner lease.
/// Main thread only.
class LocalLanguageModelLoader {
public:
    /// Loads a configuration into the runner; throws the runner's error.
    using LoadFunction = std::function<QCoro::Task<>(VelmoLLMConfiguration)>;

    /// `releases` may be null: manifest models are then keyed by id alone.
    LocalLanguageModelLoader(VelmoLLM& runner, QString supportFolder, const OfflineModelReleaseStore* releases);
    /// For tests: the load goes to `load` instead of a runner.
    LocalLanguageModelLoader(LoadFunction load, QString supportFolder, const OfflineModelReleaseStore* releases);

    /// Loads the model unless the runner already holds it; throws the
    /// runner's error (a missing or damaged file among them).
    QCoro::Task<> load(Model model, bool forSummary);

    /// The runner's configuration for the model.
    static VelmoLLMConfiguration configuration(const Model& model, const QString& supportFolder, bool forSummary);
    /// The coordinator's key: id, "-r<revision>" for an installed manifest
    /// release with a version, "-summary" with the summary tuning.
    QString loadKey(const Model& model, bool forSummary) const;

    const LanguageModelLoadCoordinator& coordinator() const { return m_coordinator; }

private:
    LoadFunction m_load;
    QString m_supportFolder;
    const OfflineModelReleaseStore* m_releases;
    LanguageModelLoadCoordinator m_coordinator;
};

} // namespace velm
