/*
 * Plays a looped script of syllable levels as if a meeting were being heard. Each due step takes
 * the next syllable, or zero in silence, eases it from the newest value and pushes it to the front
 * of the speaking channel's history while the other channel decays toward zero. The caller's clock
 * drives it, so a late call makes one step and skips none of the script.
 */
#include "ui/meeting/MeetingsPillSampleLevels.h"

#include <cmath>

namespace velm {

int MeetingsPillSampleLevels::smoothed(int previous, int target)
{
    const double factor = target > previous ? 0.5 : 0.45;
    // From 0 toward 32 gives 16, then toward 44 gives 30; from 40 toward 0 gives 22.
    return int(std::round(previous + (target - previous) * factor));
}

std::pair<std::vector<int>, std::vector<int>> MeetingsPillSampleLevels::levels(int speakerIndex, bool animated,
                                                                               bool isSpeaking, double now)
{
    if (!animated) {
        const std::vector<int> shape{32, 42, 30, 18};
        const std::vector<int> silent(4, 0);
        return speakerIndex == 0 ? std::pair{shape, silent} : std::pair{silent, shape};
    }
    if (!m_lastStepAt || now - *m_lastStepAt >= kStepSeconds) {
        m_lastStepAt = now;
        const int target = isSpeaking ? kSyllables[std::size_t(m_step % int(kSyllables.size()))] : 0;
        ++m_step;
        const auto push = [](std::vector<int>& history, int value) {
            history.insert(history.begin(), smoothed(history.front(), value));
            history.pop_back();
        };
        push(m_mic, speakerIndex == 0 ? target : 0);
        push(m_system, speakerIndex != 0 ? target : 0);
    }
    return {m_mic, m_system};
}

} // namespace velm
