#pragma once

#include <QCoroTask>
#include <QString>

namespace velm {

/// Runs a mode's script after a dictation. The script is the user's own
/// shell script, run by /bin/sh; the dictated text is handed to it as data
/// only, on standard input and in the environment variable
/// VELMORANDINE_USER_MESSAGE, never spliced into the script's source. The
/// placeholder "{{user_message}}" in the script becomes a reference to that
/// variable. Main thread only.
class ModeScriptRunner {
public:
    static constexpr const char* kTextVariable = "VELMORANDINE_USER_MESSAGE";
    static constexpr const char* kPlaceholder = "{{user_message}}";
    static constexpr double kDefaultTimeLimitSeconds = 5.0;

    struct Outcome {
        enum class Status { succeeded, failed, timedOut };
        Status status = Status::succeeded;
        /// Why it failed; never contains the text.
        QString failure;
    };

    /// `shell` runs the script as `shell -c script`.
    explicit ModeScriptRunner(double timeLimitSeconds = kDefaultTimeLimitSeconds,
                              QString shell = QStringLiteral("/bin/sh"));

    /// The script with each placeholder replaced by the variable reference.
    static QString preparedScript(const QString& script);

    /// Runs the script to its end or to the time limit; a script still
    /// running at the limit is killed with everything it started. A shell
    /// that cannot be started fails at once.
    QCoro::Task<Outcome> run(QString script, QString text) const;

private:
    double m_timeLimitSeconds;
    QString m_shell;
};

} // namespace velm
