#pragma once

#include "ui/debug/DebugInfo.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace velm {

class DebugContextReader;

/// The model of the debug window's Inspector: while monitoring is on, a
/// repeating timer takes a snapshot of what the application can read of the
/// user's context and publishes it as one DebugInfo. Snapshots run one at a
/// time: a firing that comes while one still waits (a browser's address read
/// can take seconds) is skipped, so an older snapshot never replaces a newer
/// one. Only reads; main thread only.
class DebugWindowManager : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kRecentClipboardSeconds = 5;
    static constexpr double kDefaultRefreshRate = 1.0;

    /// `reader` must outlive the manager. `now`: the wall clock unless given.
    explicit DebugWindowManager(DebugContextReader& reader, Clock now = {}, QObject* parent = nullptr);
    ~DebugWindowManager() override;

    const DebugInfo& debugInfo() const { return m_debugInfo; }
    bool isEnabled() const { return m_timer != nullptr; }
    double refreshRate() const { return m_refreshRate; }
    /// Takes effect at the next startMonitoring().
    void setRefreshRate(double seconds) { m_refreshRate = seconds; }
    /// The running timer's interval in milliseconds; 0 when idle.
    int timerInterval() const { return m_timer ? m_timer->interval() : 0; }
    /// A snapshot is waiting for a read.
    bool isSnapshotRunning() const { return m_snapshotRunning; }
    /// Firings skipped because a snapshot was still running.
    int skippedFirings() const { return m_skippedFirings; }

    /// Replaces any timer by one at the current refresh rate; the first
    /// snapshot comes one interval later.
    void startMonitoring();
    void stopMonitoring();
    /// Takes one snapshot now (nothing when one is already running).
    QCoro::Task<void> updateDebugInfo();

signals:
    void debugInfoChanged();
    void isEnabledChanged();

private:
    void timerFired();

    DebugContextReader& m_reader;
    Clock m_now;
    DebugInfo m_debugInfo;
    double m_refreshRate = kDefaultRefreshRate;
    std::unique_ptr<QTimer> m_timer;
    bool m_snapshotRunning = false;
    int m_skippedFirings = 0;
};

} // namespace velm
