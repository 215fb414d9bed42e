#include "ui/meeting/list/MeetingSetupSource.h"

#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"

#include <QScopedValueRollback>

namespace velm {

ModeManagerSetupSource::ModeManagerSetupSource(ModeManager& modes, ModelManager* models, QObject* parent)
    : MeetingSetupSource(parent), m_modes(modes)
{
    const auto tell = [this] {
        // Reading may save a fresh meeting mode, which announces itself: that
        // is not a change for the reader.
        if (!m_reading)
            emit changed();
    };
    connect(&modes, &ModeManager::meetingModeChanged, this, tell);
    connect(&modes, &ModeManager::modesChanged, this, tell);
    if (!models)
        return;
    connect(models, &ModelManager::voiceModelsChanged, this, tell);
    connect(models, &ModelManager::languageModelsChanged, this, tell);
    connect(models, &ModelManager::downloadStateChanged, this, tell);
}

bool ModeManagerSetupSource::meetingModelsNeedSetup() const
{
    const QScopedValueRollback reading(m_reading, true);
    return m_modes.meetingModelsNeedSetup(m_modes.ensureSystemMode(ModeType::meeting));
}

} // namespace velm
