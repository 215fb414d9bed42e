/*
 * Stores the latest levels and the visibility flag, and signals their changes to listeners.
 */
#include "app/WaveFormHolder.h"

namespace velm {

void WaveFormHolder::setWaveForm(std::vector<int> levels)
{
    m_waveForm = std::move(levels);
    emit waveFormChanged();
}

void WaveFormHolder::setVisible(bool visible)
{
    // Swapping and comparing in one step signals real changes only; repeating the same value stays
    // silent.
    if (m_visible.exchange(visible) == visible)
        return;
    emit visibleChanged();
}

} // namespace velm
