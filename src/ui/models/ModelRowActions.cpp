#include "ui/models/ModelRowActions.h"

#include "catalog/ModelManager.h"

#include <QPointer>

namespace velm {

ModelRowActions::ModelRowActions(Dependencies dependencies)
    : m_models(&dependencies.models), m_confirmDeletion(std::move(dependencies.confirmDeletion))
{
}

ModelRowIconState ModelRowActions::trigger(const Model& model) const
{
    const ModelRowIconState state = rowIconState(model, *m_models);
    // The warning may outlive the manager when the window closes first.
    QPointer<ModelManager> models(m_models);
    switch (state) {
    case ModelRowIconState::custom:
        // The user's own endpoint goes with its address and key, which
        // nothing brings back: asked first, as for a downloaded model.
        m_confirmDeletion(model, [models, model] {
            if (models)
                models->deleteModelConfiguration(model);
        });
        break;
    case ModelRowIconState::cloud: break;
    case ModelRowIconState::downloaded:
        m_confirmDeletion(model, [models, model] {
            if (models)
                models->deleteDownloadedModel(model);
        });
        break;
    case ModelRowIconState::downloading: m_models->cancelDownload(model); break;
    case ModelRowIconState::download: m_models->startDownload(model); break;
    }
    return state;
}

} // namespace velm
