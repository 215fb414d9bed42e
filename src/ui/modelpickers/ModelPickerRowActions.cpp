/*
 * Carries out a row's click, download button or removal by calling the model source, and returns
 * the resulting selection for the caller to apply, since none of it is stored here.
 */
#include "ui/modelpickers/ModelPickerRowActions.h"

#include "ui/modelpickers/ModelPickerRules.h"
#include "ui/modelpickers/ModelPickerSource.h"

namespace velm {

QString ModelPickerRowActions::choose(const Model& model, const QString& selection)
{
    const ModelRowFacts facts = ModelRowFacts::of(model, m_source.downloadStatus(model), selection);
    if (ModelPickerRules::primaryActionStartsDownload(facts))
        m_source.startDownload(model);
    // The id is returned whether or not a download was started.
    return model.id;
}

QString ModelPickerRowActions::toggleDownload(const Model& model, const QString& selection)
{
    const ModelRowFacts facts = ModelRowFacts::of(model, m_source.downloadStatus(model), selection);
    const ModelRowDownloadToggle toggle = ModelPickerRules::downloadToggle(facts, model.id, selection);
    if (toggle.cancel)
        m_source.cancelDownload(model);
    if (toggle.start)
        m_source.startDownload(model);
    // An empty `select` keeps the caller's selection.
    return toggle.select.value_or(selection);
}

QString ModelPickerRowActions::remove(const Model& model, const QList<Model>& models, const QString& selection)
{
    // Only `custom` is read from these facts, so 0 is passed without asking for the download
    // status.
    if (ModelRowFacts::of(model, 0, selection).custom)
        m_source.deleteModelConfiguration(model);
    else
        m_source.deleteDownloadedModel(model);
    return ModelPickerRules::selectionAfterRemoval(models, selection, model.id);
}

} // namespace velm
