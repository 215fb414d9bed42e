#pragma once

#include <QObject>
#include <QPointer>

namespace velm {

class DesktopMotionPreference;

/// Whether views should drop the animations their design lets go when the
/// user asks for reduced motion. Follows the desktop's animation setting
/// once the composition root hands it over; off until then. Each view
/// decides which of its animations honour it. Main thread only.
class ReducedMotion : public QObject {
    Q_OBJECT
public:
    static ReducedMotion& shared();

    bool isOn() const;
    void setSource(DesktopMotionPreference* source);

signals:
    void changed(bool on);

private:
    ReducedMotion() = default;

    QPointer<DesktopMotionPreference> m_source;
    bool m_on = false;
};

} // namespace velm
