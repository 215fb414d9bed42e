#pragma once

#include <QObject>

#include <functional>

namespace velm {

class CrashReporter;
class NotificationCenter;
class RecordingEngine;
struct UncaughtException;

/// What happens after an exception nothing caught: it is logged at fault
/// level, handed to the crash reporter and "ApplicationRecoveryNeeded" is
/// posted; the recovery then puts the dictation back to ready and closes
/// the recording window. A recording in progress is cancelled first, so the
/// microphone and the dictation's session are released and the next start
/// is not refused. Main thread, except handleUncaughtException (any thread).
class ExceptionRecovery : public QObject {
    Q_OBJECT
public:
    ExceptionRecovery(RecordingEngine* engine, NotificationCenter& bus, CrashReporter& reporter,
                      std::function<void()> closeRecordingWindow, QObject* parent = nullptr);

    /// Installs this object as the process's handler of uncaught exceptions.
    void install();
    void handleUncaughtException(const UncaughtException& exception);

    /// The text of the fault-level log line.
    static QString logText(const UncaughtException& exception);
    /// The message sent to the crash reporter.
    static QString reportMessage(const UncaughtException& exception);

signals:
    /// The recovery ran (engine ready, window closed).
    void recovered();

private:
    void recover();

    RecordingEngine* m_engine;
    NotificationCenter& m_bus;
    CrashReporter& m_reporter;
    std::function<void()> m_closeRecordingWindow;
};

} // namespace velm
