#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QTimer>

#include <functional>

namespace velm {

/// A number that eases to each new target along a curve over a fixed
/// time, starting from wherever it is when the target changes (so a change
/// half way turns back smoothly), and jumps under reduced motion. It reads
/// the motion clock, ticks only while it moves, and the owner repaints on
/// `changed`. Main thread only.
class MeetingEasedValue : public QObject {
    Q_OBJECT
public:
    /// `clock` in seconds; none: the motion clock.
    MeetingEasedValue(qreal initial, int durationMs, QEasingCurve curve, QObject* parent = nullptr,
                      std::function<double()> clock = {});

    void setTarget(qreal target);
    qreal target() const { return m_target; }
    qreal value() const;
    bool isMoving() const;

signals:
    void changed();

private:
    double now() const;

    int m_durationMs;
    QEasingCurve m_curve;
    std::function<double()> m_clock;
    QTimer m_frames;
    qreal m_from;
    qreal m_target;
    double m_startedAt = -1;
};

} // namespace velm
