/*
 * Passes each question about the active mode on to m_modes at the moment of the call, with nothing
 * cached in between.
 */
#include "processing/CloudChatServices.h"

#include "modes/ModeManager.h"

namespace velm {

ModeType ModeManagerActiveModeSource::activeModeType()
{
    return m_modes.activeMode().type;
}

std::optional<Model> ModeManagerActiveModeSource::activeLanguageModel()
{
    return m_modes.activeLanguageModel();
}

QString ModeManagerActiveModeSource::systemInstructionForActiveMode()
{
    return m_modes.systemInstructionForActiveMode();
}

} // namespace velm
