#pragma once

#include <QObject>

#include <vector>

namespace velm {

/// The live microphone levels as the onboarding reads them: the recorder's
/// published level list and the flag that asks it to publish although no
/// recording window shows a waveform (the recorder reads that flag through
/// WaveFormState::isShown). The composition root adapts the application's
/// level holder to it. Main thread only.
class OnboardingLevelFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::vector<int> levels() const = 0;
    /// Empties the published list.
    virtual void clearLevels() = 0;
    virtual void setOnboardingConsumerActive(bool active) = 0;

signals:
    void levelsChanged();
};

} // namespace velm
