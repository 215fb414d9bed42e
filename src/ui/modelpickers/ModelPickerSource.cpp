/*
 * Connects the picker to the real model manager: four of its signals are merged into the one
 * `changed()`, and queries and actions are passed straight on. Only a reference is kept, so the
 * manager must outlive this object.
 */
#include "ui/modelpickers/ModelPickerSource.h"

#include "catalog/ModelManager.h"

namespace velm {

ModelManagerPickerSource::ModelManagerPickerSource(ModelManager& manager, QObject* parent)
    : ModelPickerSource(parent), m_manager(manager)
{
    // The braced list compiles only while the four signals have the same parameter list; one with
    // a different signature needs its own `connect`.
    for (auto signal : {&ModelManager::voiceModelsChanged, &ModelManager::languageModelsChanged,
                        &ModelManager::downloadStateChanged, &ModelManager::downloadStatusTick})
        connect(&m_manager, signal, this, &ModelPickerSource::changed);
}

double ModelManagerPickerSource::downloadStatus(const Model& model) const
{
    return m_manager.downloadStatus(model);
}

bool ModelManagerPickerSource::isModelReady(const Model& model) const
{
    return m_manager.isModelReady(model);
}

bool ModelManagerPickerSource::isKnownModel(const Model& model) const
{
    // Searches both lists, since the model passed in may be a voice or a language model.
    return m_manager.voiceModels().contains(model) || m_manager.languageModels().contains(model);
}

void ModelManagerPickerSource::startDownload(const Model& model)
{
    m_manager.startDownload(model);
}

void ModelManagerPickerSource::cancelDownload(const Model& model)
{
    m_manager.cancelDownload(model);
}

void ModelManagerPickerSource::deleteDownloadedModel(const Model& model)
{
    m_manager.deleteDownloadedModel(model);
}

void ModelManagerPickerSource::deleteModelConfiguration(const Model& model)
{
    m_manager.deleteModelConfiguration(model);
}

} // namespace velm
