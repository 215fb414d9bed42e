#pragma once

#include <QObject>

namespace velm {

/// The desktop's animation setting (the accessibility wish for reduced
/// motion). Main thread only.
class DesktopMotionPreference : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Whether the desktop wants animations; true when it has no such setting.
    virtual bool animationsEnabled() const = 0;

signals:
    void animationsEnabledChanged();
};

} // namespace velm
