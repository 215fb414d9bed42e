#pragma once

#include "platform/SleepWatcher.h"

#include <QDBusConnection>

namespace velm {

/// logind's PrepareForSleep signal on the system bus: true before sleeping,
/// false after waking.
class LogindSleepWatcher final : public SleepWatcher {
    Q_OBJECT
public:
    /// Listens on `bus` (the system bus in the application; a private bus in tests).
    explicit LogindSleepWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    bool isListening() const { return m_listening; }

private slots:
    void prepareForSleep(bool start);

private:
    bool m_listening = false;
};

} // namespace velm
