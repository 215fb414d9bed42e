#pragma once

#include "util/LogItems.h"

#include <memory>
#include <source_location>
#include <vector>

namespace velm {

enum class LogLevel { debug, info, error, fault };

/// Where log lines go. Any thread; implementations must be thread-safe.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual bool isEnabled(LogLevel level) const = 0;
    /// `isPublic` marks a message the caller wants readable in persisted logs.
    virtual void write(LogLevel level, const QString& line, bool isPublic) = 0;
};

/// The one logger of the process. Any thread.
class Logger {
public:
    /// Process-wide logger; sinks are standard error and the systemd journal.
    static Logger& shared();

    void setSinks(std::vector<std::shared_ptr<LogSink>> sinks);
    bool isEnabled(LogLevel level) const;
    void write(LogLevel level, const QString& line, bool isPublic = false) const;

    /// "Velmorandine" for this application; "App" when nothing names it.
    static QString appDisplayName();
    /// The journal's subsystem: the application's reverse-DNS identifier.
    static QString subsystem();

private:
    Logger();
    std::vector<std::shared_ptr<LogSink>> sinksSnapshot() const;

    struct State;
    std::shared_ptr<State> m_state;
};

/// The bare file name: last path piece, cut at its first dot.
QString logSourceFileName(std::string_view path);

/// The shared file-and-line writer: "[name][file:line] message".
void log(const QString& message, std::string_view file, long line, LogLevel level);

/// The first log item, converted at the call site so that the caller's file
/// and line come along without a macro.
struct LocatedItem {
    template <typename T>
    LocatedItem(const T& item, std::source_location where = std::source_location::current())
        : text(logItemText(item)), location(where)
    {
    }
    QString text;
    std::source_location location;
};

/// Debug level: "[name][file:line] a b c".
template <typename... Items>
void logDebug(const LocatedItem& first, const Items&... rest)
{
    if (Logger::shared().isEnabled(LogLevel::debug))
        log(joinLogItems(first.text, rest...), first.location.file_name(), long(first.location.line()),
            LogLevel::debug);
}

/// Error level: "[name][file:line] a b c"; nothing is forwarded.
template <typename... Items>
void logErrorMessage(const LocatedItem& first, const Items&... rest)
{
    log(joinLogItems(first.text, rest...), first.location.file_name(), long(first.location.line()), LogLevel::error);
}

/// Error level. With an error, hands it to the crash reporter first (even when
/// the level is off) and writes "[name][file:line] message: description".
void logError(const LocatedItem& message, const std::exception* error = nullptr);
void logError(const LocatedItem& message, const std::exception& error);

/// Fault level, for uncaught exceptions. Never forwards to the crash reporter.
void logMessageWithError(const QString& message, const std::exception* error = nullptr);

void writeInfoLine(const QString& message, bool isPublic);

/// Info level: "[name] message".
template <typename... Items>
void logMessage(const Items&... items)
{
    if (Logger::shared().isEnabled(LogLevel::info))
        writeInfoLine(joinLogItems(items...), false);
}

/// Info level, the message marked readable in persisted logs.
template <typename... Items>
void logPublicMessage(const Items&... items)
{
    if (Logger::shared().isEnabled(LogLevel::info))
        writeInfoLine(joinLogItems(items...), true);
}

} // namespace velm
