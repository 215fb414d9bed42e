#pragma once

#include <springs/SpringCurve.h>

#include <QVariantAnimation>

#include <optional>

namespace velm {

/// A property animation that follows a damped spring given as response
/// (seconds) and damping fraction, as the views describe their motion. Its
/// duration is the spring's settling time; values overshoot the end where
/// the spring does. With `honoursReducedMotion` set and reduced motion on,
/// start() jumps straight to the end value. Main thread only.
class SpringAnimation : public QVariantAnimation {
    Q_OBJECT
public:
    SpringAnimation(double response, double dampingFraction, QObject* parent = nullptr);

    double response() const { return m_response; }
    double dampingFraction() const { return m_dampingFraction; }

    /// Starting velocity, in distances (start to end) per second.
    void setInitialVelocity(double velocity);
    void setHonoursReducedMotion(bool honours) { m_honoursReducedMotion = honours; }
    bool honoursReducedMotion() const { return m_honoursReducedMotion; }

    /// Starts (or restarts) the spring; see the class comment for reduced motion.
    void startSpring(DeletionPolicy policy = KeepWhenStopped);

    const springs::SpringCurve& curve() const { return m_curve; }

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    void rebuildCurve();

    double m_response;
    double m_dampingFraction;
    double m_initialVelocity = 0;
    bool m_honoursReducedMotion = false;
    springs::SpringCurve m_curve;
};

} // namespace velm
