/*
 * Filters a model list by one test: a cloud model needs an account unless it belongs to an
 * organisation or its provider is custom or ollama.
 */
#include "modes/ProductAccountModels.h"

namespace velm::ProductAccountModels {

bool needsAccount(const Model& model)
{
    return model.isCloud() && !model.isOrgModel && model.provider != IntelligenceProvider::custom() &&
           model.provider != IntelligenceProvider::ollama();
}

QList<Model> offered(QList<Model> models, bool accountStored)
{
    if (!accountStored)
        models.removeIf([](const Model& model) { return needsAccount(model); });
    return models;
}

} // namespace velm::ProductAccountModels
