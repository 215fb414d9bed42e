#pragma once

#include <QObject>
#include <QtGlobal>

class QSocketNotifier;

namespace velm {

/// Tells when one hook process ends: a process descriptor (pidfd_open)
/// watched by a QSocketNotifier. Main thread.
class HookProcessWatcher : public QObject {
    Q_OBJECT
public:
    explicit HookProcessWatcher(qint32 pid, QObject* parent = nullptr);
    ~HookProcessWatcher() override;

    /// False when the process had already ended or cannot be watched.
    bool isWatching() const { return m_descriptor >= 0; }
    qint32 pid() const { return m_pid; }

    /// The signal-0 probe: the process exists.
    static bool processExists(qint32 pid);

signals:
    void exited(qint32 pid);

private:
    qint32 m_pid;
    int m_descriptor = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace velm
