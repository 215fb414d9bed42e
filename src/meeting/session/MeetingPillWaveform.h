#pragma once

#include <QDateTime>

#include <array>
#include <optional>

namespace velm {

/// The recorder pill's two four-bar level histories (microphone and system
/// audio, 0...50, newest first). Each channel keeps a slowly falling
/// loudness ceiling and a slowly rising noise floor and maps its peak
/// between them, so quiet and loud inputs both fill the bars and a steady
/// hum sinks low. One per application, owned by its meeting group. Main
/// thread only.
class MeetingPillWaveform {
public:
    using Levels = std::array<int, 4>;
    static constexpr double kStepSeconds = 0.099;

    explicit MeetingPillWaveform(double ceilingDecay = 4.0);

    /// Folds the peaks (linear, full scale 1.0; NaN ignored) into the pending
    /// ones and advances both histories when a step is due.
    void update(float micPeak, float systemPeak, const QDateTime& now);
    /// Back to the starting state; the next update steps at once.
    void reset();

    const Levels& micLevels() const { return m_mic.levels; }
    const Levels& systemLevels() const { return m_system.levels; }
    double micCeiling() const { return m_mic.ceiling; }
    double systemCeiling() const { return m_system.ceiling; }
    double micNoise() const { return m_mic.noise; }
    double systemNoise() const { return m_system.noise; }
    double ceilingDecay() const { return m_ceilingDecay; }

private:
    struct Channel {
        Levels levels{0, 0, 0, 0};
        double ceiling = -40;
        double noise = 0; // set to +inf by reset()
        float pendingPeak = 0;
    };
    void step(Channel& channel) const;
    static void resetChannel(Channel& channel);

    Channel m_mic;
    Channel m_system;
    std::optional<QDateTime> m_lastStepAt;
    double m_ceilingDecay;
};

} // namespace velm
