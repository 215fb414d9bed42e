#pragma once

#include "catalog/Model.h"
#include "meeting/DiarizationModelSource.h"

#include <memory>

namespace velm {

class AppFolders;
class ModelManager;

/// The speaker model as the catalogue has it. Where its engine cannot run,
/// every request fails at once with the catalogue's unavailable answer and
/// nothing is downloaded. Main thread.
class CatalogDiarizationModelSource final : public DiarizationModelSource {
public:
    static constexpr auto kModelID = "nemotron3-fast32-fp16-v1";

    CatalogDiarizationModelSource(ModelManager& models, const AppFolders& folders);
    ~CatalogDiarizationModelSource() override;
    QCoro::Task<QUrl> ensureModelFolder() override;
    StreamingDiarizationModelFactory& models() override { return *m_factory; }
    std::optional<DiarizationUnavailableError> unavailable() const override;
    std::optional<QUrl> microphoneVADModelURL() const override;

private:
    std::optional<Model> model() const;
    ModelManager& m_models;
    const AppFolders& m_folders;
    std::unique_ptr<StreamingDiarizationModelFactory> m_factory;
};

} // namespace velm
