/*
 * Swaps the process-wide logger's sinks for an in-memory list, so that a test can assert on what
 * was logged. A LogCapture installs one CapturedLogLines when it is made; when it goes, the logger
 * is left with no sinks, not with those it had before. Writers and readers share one mutex, and
 * readers get copies or counts, never a reference into the list.
 */
#pragma once

#include "util/Logger.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <utility>

namespace velm::test {

/// Collects every log line, at every level, for assertions. Any thread.
class CapturedLogLines final : public LogSink {
public:
    bool isEnabled(LogLevel) const override { return true; }
    void write(LogLevel level, const QString& line, bool) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.append({level, line});
    }
    /// Lines holding `text`.
    int count(const QString& text) const
    {
        std::lock_guard lock(m_mutex);
        int found = 0;
        // A line counts once however often it holds the text.
        for (const auto& entry : m_lines)
            found += entry.second.contains(text) ? 1 : 0;
        return found;
    }
    /// Every line, in order.
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        QStringList all;
        for (const auto& entry : m_lines)
            all << entry.second;
        return all;
    }
    int size() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_lines.size());
    }
    // The level of the first line that holds `text`. No match also gives debug, so that answer
    // alone does not show that the line was logged.
    LogLevel levelOf(const QString& text) const
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_lines) {
            if (entry.second.contains(text))
                return entry.first;
        }
        return LogLevel::debug;
    }

private:
    mutable std::mutex m_mutex;
    QList<std::pair<LogLevel, QString>> m_lines;
};

/// Sends the process's log lines to a capture for the life of the object.
class LogCapture {
public:
    LogCapture() : m_sink(std::make_shared<CapturedLogLines>()) { Logger::shared().setSinks({m_sink}); }
    ~LogCapture() { Logger::shared().setSinks({}); }
    CapturedLogLines* operator->() const { return m_sink.get(); }
    QStringList lines() const { return m_sink->lines(); }
    QStringList linesContaining(const QString& text) const { return lines().filter(text); }

private:
    std::shared_ptr<CapturedLogLines> m_sink;
};

} // namespace velm::test
