#pragma once

#include <QObject>

namespace velm {

/// Tells when the machine is about to sleep and when it woke up.
class SleepWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void aboutToSleep();
    void resumed();
};

} // namespace velm
