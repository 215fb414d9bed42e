/*
 * Answers requests for the speaker model from the catalogue and refuses them while its engine
 * cannot run. The constructor fixes the factory that models() hands out, while unavailable() asks
 * the catalogue anew on each call. ensureModelFolder() goes through that same check before it
 * downloads and resolves the folder.
 */
#include "meeting/CatalogDiarizationModelSource.h"

#include "audio/SileroVAD.h"
#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "util/AppFolders.h"

#include <QFileInfo>

namespace velm {

namespace diarization_wiring {
// Only the domain and code are carried over; the engine error's message text is dropped.
DiarizationUnavailableError unavailableFrom(const DomainError& engineError)
{
    return DiarizationUnavailableError(engineError.domain(), engineError.code());
}
} // namespace diarization_wiring

CatalogDiarizationModelSource::CatalogDiarizationModelSource(ModelManager& models, const AppFolders& folders)
    : m_models(models), m_folders(folders)
{
    // No streaming runtime for the speaker model exists on this platform:
    // every load answers with the catalogue's own unavailable error.
    const DomainError engineError =
        unavailableEngineError(EngineType::coreml).value_or(DomainError(QStringLiteral("CoreML"), 6, QString()));
    m_factory =
        std::make_unique<UnavailableStreamingDiarizationModelFactory>(diarization_wiring::unavailableFrom(engineError));
}

CatalogDiarizationModelSource::~CatalogDiarizationModelSource() = default;

std::optional<Model> CatalogDiarizationModelSource::model() const
{
    return m_models.model(QString::fromLatin1(kModelID));
}

std::optional<DiarizationUnavailableError> CatalogDiarizationModelSource::unavailable() const
{
    // The entry's own answer is preferred; without an entry the engine type alone decides, so a
    // missing entry does not by itself count as unavailable.
    const std::optional<Model> entry = model();
    const std::optional<DomainError> engineError =
        entry ? unavailableEngineError(*entry) : unavailableEngineError(EngineType::coreml);
    if (engineError)
        return diarization_wiring::unavailableFrom(*engineError);
    return std::nullopt;
}

QCoro::Task<QUrl> CatalogDiarizationModelSource::ensureModelFolder()
{
    // Checked before any download: the archive is of no use here.
    if (const std::optional<DiarizationUnavailableError> error = unavailable())
        throw *error;
    // Looked up again because unavailable() also passes when the catalogue has no entry but the
    // engine could run. Like the throw above, this one reaches the caller when it awaits the task.
    const std::optional<Model> entry = model();
    if (!entry)
        throw DiarizationUnavailableError(QStringLiteral("ModelManager"), 1);
    auto downloading = m_models.ensureDownloaded({*entry}, 300);
    co_await std::move(downloading);
    const QString support = m_folders.applicationSupportFolder();
    // The entry's install directory wins when it names one; otherwise its local file location
    // under the same support folder is used.
    const QString folder = entry->installDirectory(support).value_or(entry->localFileURL(support));
    co_return QUrl::fromLocalFile(folder);
}

std::optional<QUrl> CatalogDiarizationModelSource::microphoneVADModelURL() const
{
    // Only looks on disk and never downloads: a model file that is not there yet means no gate.
    const QString path = SileroVAD::modelPath(m_folders.appSubfolder(QStringLiteral("models")));
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

} // namespace velm
