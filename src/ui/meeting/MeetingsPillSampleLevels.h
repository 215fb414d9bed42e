#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace velm {

/// Scripted meeting levels for windows that only present a meeting (the
/// meetings tour): a short syllable pattern played in a loop into the
/// microphone channel when speaker 0 talks and into the system channel
/// otherwise, on the scale of the live meeting bars (0...50, newest first).
/// A plain value the view keeps for as long as it is shown.
class MeetingsPillSampleLevels {
public:
    static constexpr double kStepSeconds = 0.099;
    static constexpr std::array<int, 18> kSyllables{32, 44, 38, 17, 8, 28, 46, 41, 24, 12, 0, 0, 21, 39, 47, 31, 14, 5};

    /// Microphone and system levels at `now` (monotonic seconds). When not
    /// animated, a fixed shape on the speaking channel and nothing changes;
    /// when animated, the script steps at most once every `kStepSeconds`.
    std::pair<std::vector<int>, std::vector<int>> levels(int speakerIndex, bool animated, bool isSpeaking, double now);

    /// One history value moved toward `target`: halfway up, 45 % down.
    static int smoothed(int previous, int target);

private:
    std::vector<int> m_mic = std::vector<int>(4, 0);
    std::vector<int> m_system = std::vector<int>(4, 0);
    std::optional<double> m_lastStepAt;
    int m_step = 0;
};

} // namespace velm
