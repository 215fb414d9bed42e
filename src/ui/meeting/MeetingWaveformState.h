#pragma once

#include <QObject>

namespace velm {

/// The speech level of the live waveform (0...1) and when it last rose.
/// Main thread only.
class MeetingWaveformState : public QObject {
    Q_OBJECT
    Q_PROPERTY(double speechBump READ speechBump WRITE setSpeechBump NOTIFY speechBumpChanged)
public:
    using QObject::QObject;
    double speechBump() const { return m_speechBump; }
    void setSpeechBump(double level)
    {
        m_speechBump = level;
        emit speechBumpChanged();
    }
    /// Seconds on the model's clock; not announced.
    double lastWordTime = 0;

signals:
    void speechBumpChanged();

private:
    double m_speechBump = 0;
};

} // namespace velm
