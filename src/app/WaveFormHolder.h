#pragma once

#include "audio/RecorderPorts.h"

#include <QObject>

#include <atomic>
#include <vector>

namespace velm {

/// The live waveform the recorder publishes: the latest level list and
/// whether a waveform is on screen (the recording window sets it), which the
/// recorder reads to decide whether levels are worth computing.
/// Main thread only, except isShown (any thread).
class WaveFormHolder : public QObject, public WaveFormState {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isShown() const override
    {
        return m_visible.load(std::memory_order_relaxed) || m_onboardingConsumer.load(std::memory_order_relaxed);
    }
    void setWaveForm(std::vector<int> levels) override;

    const std::vector<int>& waveForm() const { return m_waveForm; }
    bool visible() const { return isShown(); }
    void setVisible(bool visible);
    /// The onboarding's practice pill reads the levels with no waveform on screen.
    void setOnboardingConsumerActive(bool active) { m_onboardingConsumer.store(active, std::memory_order_relaxed); }

signals:
    void waveFormChanged();
    void visibleChanged();

private:
    std::vector<int> m_waveForm;
    std::atomic<bool> m_visible{false};
    std::atomic<bool> m_onboardingConsumer{false};
};

} // namespace velm
