/*
 * Derives a row's icon state from the model, its readiness and its download status, and supplies
 * the texts that go with it. The overload taking the manager just looks up the last two and passes
 * them on.
 */
#include "ui/models/ModelRowIconState.h"

#include "catalog/ModelManager.h"

#include <algorithm>
#include <cmath>

namespace velm {

QString stateKey(ModelRowIconState state)
{
    switch (state) {
    case ModelRowIconState::custom: return QStringLiteral("custom");
    case ModelRowIconState::cloud: return QStringLiteral("cloud");
    case ModelRowIconState::downloaded: return QStringLiteral("downloaded");
    case ModelRowIconState::downloading: return QStringLiteral("downloading");
    case ModelRowIconState::download: break;
    }
    return QStringLiteral("download");
}

bool isUserEndpointModel(const Model& model)
{
    // Asked per row per keystroke: the fixed provider is made once, and the
    // id rules out most rows before the local server's is made.
    static const IntelligenceProvider custom = IntelligenceProvider::custom();
    const QString& id = model.provider.id;
    if (id == QLatin1String("custom"))
        return model.provider == custom;
    return id == QLatin1String("ollama") && model.provider == IntelligenceProvider::ollama();
}

ModelRowIconState rowIconState(const Model& model, bool isReady, double downloadStatus)
{
    // Tested before isCloud() so that a user endpoint keeps its removable state even if it also
    // counts as cloud.
    if (isUserEndpointModel(model))
        return ModelRowIconState::custom;
    if (model.isCloud())
        return ModelRowIconState::cloud;
    if (isReady)
        return ModelRowIconState::downloaded;
    // Both ends are excluded: a model that is not ready shows the download arrow at 0.0 and at
    // 1.0.
    if (downloadStatus > 0.0 && downloadStatus < 1.0)
        return ModelRowIconState::downloading;
    return ModelRowIconState::download;
}

ModelRowIconState rowIconState(const Model& model, const ModelManager& manager)
{
    return rowIconState(model, manager.isModelReady(model), manager.downloadStatus(model));
}

QString progressText(double progress)
{
    const double clamped = std::clamp(progress, 0.0, 1.0);
    // Floored so that 0.999 reads 99%, not 100%. The small addition offsets binary rounding: 0.29
    // * 100 comes out just below 29 and would otherwise read 28%.
    return QString::number(int(std::floor(clamped * 100.0 + 1e-9))) + QLatin1Char('%');
}

} // namespace velm
