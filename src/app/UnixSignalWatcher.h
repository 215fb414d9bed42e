#pragma once

#include <QObject>

class QSocketNotifier;

namespace velm {

/// Turns SIGTERM and SIGINT into a signal on the main thread: the handler
/// only writes to a pipe that the event loop reads. One per process.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override; ///< Puts the default handlers back.

signals:
    void terminationRequested(int signalNumber);

private:
    void readPipe();
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace velm
