#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

namespace velm {

/// Turns SIGTERM, SIGINT and SIGHUP (unless a hang-up was ignored when the
/// program started, as nohup asks) into a signal on the main thread: the handler
/// only writes to a pipe that the event loop reads. Because a stuck main
/// thread would never read it, the first request also arms a deadline: a
/// program still running `quitDeadline` later ends by the signal's default
/// action. One per process.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    /// Longer than a quit may take on purpose: stopping a recording meeting
    /// waits up to 8 s before leaving the rest to the next launch.
    static constexpr std::chrono::seconds kQuitDeadline{12};

    explicit UnixSignalWatcher(QObject* parent = nullptr, std::chrono::seconds quitDeadline = kQuitDeadline);
    /// Disarms the deadline. A request after this one ends (the program is
    /// past its event loop, on its way out) is not acted on again: it only
    /// arms the deadline, so the rest of the teardown finishes.
    ~UnixSignalWatcher() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void readPipe();
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace velm
