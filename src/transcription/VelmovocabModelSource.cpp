/*
 * Finds the vocabulary model in the built-in catalogue by its id, then has the model manager
 * download it or asks the entry for its install folder. Both calls look the entry up afresh and
 * differ when it is missing: the download throws, the folder query answers none.
 */
#include "transcription/VelmovocabModelSource.h"

#include "catalog/ModelManager.h"
#include "util/AppFolders.h"

namespace velm {
namespace {

std::optional<Model> vocabularyModel()
{
    for (const Model& model : ModelManager::allBuiltInModels()) {
        if (model.id == QLatin1StringView(VelmovocabModelSource::kModelID))
            return model;
    }
    return std::nullopt;
}

} // namespace

// Both references are kept, so the manager and the folders must outlive this object.
CatalogVelmovocabModelSource::CatalogVelmovocabModelSource(ModelManager& models, const AppFolders& folders)
    : m_models(models), m_folders(folders)
{
}

QCoro::Task<void> CatalogVelmovocabModelSource::ensureDownloaded(double timeoutSeconds)
{
    const std::optional<Model> model = vocabularyModel();
    if (!model)
        throw DomainError(QStringLiteral("ModelManager"), 10,
                          QStringLiteral("The audio vocabulary model is not in the catalogue"));
    QList<Model> models;
    models.append(*model);
    auto downloading = m_models.ensureDownloaded(models, timeoutSeconds);
    co_await downloading;
}

std::optional<QString> CatalogVelmovocabModelSource::installFolder() const
{
    const std::optional<Model> model = vocabularyModel();
    if (!model)
        return std::nullopt;
    return model->installDirectory(m_folders.applicationSupportFolder());
}

} // namespace velm
