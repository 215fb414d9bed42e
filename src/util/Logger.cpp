/*
 * Builds prefixed log lines and hands them to a replaceable set of sinks. The free functions ask
 * whether a level is wanted and format the line; Logger::write() then escapes it once and offers
 * it to each sink that takes the level. The sink list is shared by all threads under a mutex, but
 * sinks are called after the lock is released. The application's name and domain are cached at
 * first use, so set them before anything logs.
 */
#include "util/Logger.h"

#include "util/CrashReporter.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <mutex>

#ifdef VELM_HAVE_JOURNAL
#include <systemd/sd-journal.h>
#endif

namespace velm {

namespace {

// The debug switch is read once, at construction; changing the environment later has no effect on
// this sink.
class StderrLogSink final : public LogSink {
public:
    StderrLogSink()
    {
        // Debug lines are noise on a terminal unless asked for.
        m_debug = qEnvironmentVariableIntValue("VELMORANDINE_DEBUG_LOG") != 0;
    }
    bool isEnabled(LogLevel level) const override { return level != LogLevel::debug || m_debug; }
    void write(LogLevel, const QString& line, bool) override
    {
        const QByteArray bytes = line.toUtf8() + '\n';
        // Text and newline go out in one call: stdio locks the stream for each call, so lines of
        // different threads do not mix.
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    }

private:
    bool m_debug = false;
};

#ifdef VELM_HAVE_JOURNAL
// Takes debug lines too, so while this sink is installed Logger::isEnabled() is true for every
// level, whatever the standard error sink wants.
class JournalLogSink final : public LogSink {
public:
    bool isEnabled(LogLevel) const override { return true; }
    void write(LogLevel level, const QString& line, bool isPublic) override
    {
        int priority = LOG_INFO;
        switch (level) {
        case LogLevel::debug: priority = LOG_DEBUG; break;
        case LogLevel::info: priority = LOG_INFO; break;
        case LogLevel::error: priority = LOG_ERR; break;
        case LogLevel::fault: priority = LOG_CRIT; break;
        }
        const QByteArray message = line.toUtf8();
        const QByteArray subsystem = Logger::subsystem().toUtf8();
        // The message is an argument, not part of the format, so a percent sign in it is harmless.
        // The closing nullptr ends the field list and must stay last.
        sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%i", priority, "SYSLOG_IDENTIFIER=velmorandine",
                        "VELM_SUBSYSTEM=%s", subsystem.constData(), "VELM_CATEGORY=app", "VELM_PUBLIC=%d",
                        isPublic ? 1 : 0, nullptr);
    }
};
#endif

std::vector<std::shared_ptr<LogSink>> defaultSinks()
{
    std::vector<std::shared_ptr<LogSink>> sinks{std::make_shared<StderrLogSink>()};
#ifdef VELM_HAVE_JOURNAL
    // Any non-empty value turns the journal off, even "0", unlike the debug switch, where 0 means
    // off.
    if (qEnvironmentVariableIsEmpty("VELMORANDINE_NO_JOURNAL"))
        sinks.push_back(std::make_shared<JournalLogSink>());
#endif
    return sinks;
}

} // namespace

// The mutex guards the pointer. The list behind it is const: setSinks() puts a new list in its
// place instead of editing it.
struct Logger::State {
    mutable std::mutex mutex;
    std::shared_ptr<const std::vector<std::shared_ptr<LogSink>>> sinks;
};

Logger::Logger() : m_state(std::make_shared<State>())
{
    m_state->sinks = std::make_shared<const std::vector<std::shared_ptr<LogSink>>>(defaultSinks());
}

Logger& Logger::shared()
{
    // Built on first use; the language makes this initialisation run once even when several
    // threads arrive together.
    static Logger logger;
    return logger;
}

void Logger::setSinks(std::vector<std::shared_ptr<LogSink>> sinks)
{
    // The new list is built before locking, so that the lock covers little more than the swap.
    auto next = std::make_shared<const std::vector<std::shared_ptr<LogSink>>>(std::move(sinks));
    std::lock_guard lock(m_state->mutex);
    m_state->sinks = std::move(next);
}

std::vector<std::shared_ptr<LogSink>> Logger::sinksSnapshot() const
{
    std::lock_guard lock(m_state->mutex);
    // Returns a copy that shares ownership of the sinks. A write under way can thus finish on the
    // old sinks after setSinks(), and a sink may call back into the logger without meeting a held
    // lock.
    return *m_state->sinks;
}

bool Logger::isEnabled(LogLevel level) const
{
    for (const auto& sink : sinksSnapshot())
        if (sink->isEnabled(level))
            return true;
    return false;
}

namespace {

/// C0 and C1 controls but the tab, DEL, and the Unicode line and paragraph
/// separators, which some viewers break lines at.
bool isEscapedInLog(char16_t c)
{
    return (c < 0x20 && c != u'\t') || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

/// Control characters reach no sink: a line break, carriage return or escape
/// sequence inside a message (a link, a file name) could forge or hide lines,
/// so they are written as escapes: \r, \n, \x1b, \u2028.
QString escapedLine(const QString& line)
{
    // Most lines need no escape and come back without being rebuilt.
    if (std::none_of(line.cbegin(), line.cend(), [](QChar c) { return isEscapedInLog(c.unicode()); }))
        return line;
    QString escaped;
    escaped.reserve(line.size() + 16);
    for (const QChar c : line) {
        // Zero padding gives the numeric escapes a fixed width: the bell, 0x7, becomes \x07. The
        // last branch is reached by U+2028 and U+2029 alone.
        const char16_t code = c.unicode();
        if (!isEscapedInLog(code))
            escaped.append(c);
        else if (code == u'\n')
            escaped.append(QLatin1String("\\n"));
        else if (code == u'\r')
            escaped.append(QLatin1String("\\r"));
        else if (code < 0x100)
            escaped.append(QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0')));
        else
            escaped.append(QStringLiteral("\\u%1").arg(int(code), 4, 16, QLatin1Char('0')));
    }
    return escaped;
}

} // namespace

void Logger::write(LogLevel level, const QString& line, bool isPublic) const
{
    const QString safe = escapedLine(line);
    // One willing sink is enough for isEnabled(), so each sink is asked again here.
    for (const auto& sink : sinksSnapshot())
        if (sink->isEnabled(level))
            sink->write(level, safe, isPublic);
}

QString Logger::appDisplayName()
{
    // The first call fixes the name for the whole process: a line logged before the application
    // object exists would leave "App" in all later ones. The cast lets a non-GUI application fall
    // through to its plain name.
    static const QString name = [] {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            && !QGuiApplication::applicationDisplayName().isEmpty())
            return QGuiApplication::applicationDisplayName();
        if (QCoreApplication::instance() && !QCoreApplication::applicationName().isEmpty())
            return QCoreApplication::applicationName();
        return QStringLiteral("App");
    }();
    return name;
}

QString Logger::subsystem()
{
    // Also fixed at the first call, so a domain set after that is ignored.
    static const QString name = [] {
        const QString domain = QCoreApplication::organizationDomain();
        if (domain.isEmpty())
            return QStringLiteral("com.app");
        // Reverse-DNS identifier: velmorandine.com -> com.velmorandine
        QStringList parts = domain.split(QLatin1Char('.'));
        std::reverse(parts.begin(), parts.end());
        return parts.join(QLatin1Char('.'));
    }();
    return name;
}

QString logSourceFileName(std::string_view path)
{
    const auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Searching from the front drops every suffix: "src/Parser.test.cpp" gives "Parser".
    const auto dot = name.find('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

void log(const QString& message, std::string_view file, long line, LogLevel level)
{
    const Logger& logger = Logger::shared();
    if (!logger.isEnabled(level))
        return;
    // arg() with several texts fills all places in one pass. Chained calls would also replace a
    // "%1" that happens to stand inside the message.
    logger.write(level,
                 QStringLiteral("[%1][%2:%3] %4")
                     .arg(Logger::appDisplayName(), logSourceFileName(file), QString::number(line), message));
}

void logError(const LocatedItem& message, const std::exception* error)
{
    const auto file = message.location.file_name();
    const long line = long(message.location.line());
    // Without an error this is a plain error line, and the crash reporter is not called.
    if (!error) {
        log(message.text, file, line, LogLevel::error);
        return;
    }
    // Must stay ahead of the level check, which may return early.
    crashReporter().captureError(*error);
    const Logger& logger = Logger::shared();
    if (!logger.isEnabled(LogLevel::error))
        return;
    logger.write(LogLevel::error, QStringLiteral("[%1][%2:%3] %4: %5")
                                      .arg(Logger::appDisplayName(), logSourceFileName(file), QString::number(line),
                                           message.text, localizedDescriptionOf(*error)));
}

void logError(const LocatedItem& message, const std::exception& error)
{
    logError(message, &error);
}

// Carries no file and line: "[App] message: description", or "[App] message" when there is no
// error.
void logMessageWithError(const QString& message, const std::exception* error)
{
    const Logger& logger = Logger::shared();
    if (!logger.isEnabled(LogLevel::fault))
        return;
    if (error)
        logger.write(LogLevel::fault, QStringLiteral("[%1] %2: %3")
                                          .arg(Logger::appDisplayName(), message, localizedDescriptionOf(*error)));
    else
        logger.write(LogLevel::fault, QStringLiteral("[%1] %2").arg(Logger::appDisplayName(), message));
}

// Does not ask for the level itself: logMessage() and logPublicMessage() do so before joining
// their items. `isPublic` only travels along; of the two sinks here the journal records it as
// VELM_PUBLIC, and neither hides text because of it.
void writeInfoLine(const QString& message, bool isPublic)
{
    Logger::shared().write(LogLevel::info, QStringLiteral("[%1] %2").arg(Logger::appDisplayName(), message), isPublic);
}

} // namespace velm
