/*
 * Captures log output for tests: while a CapturedLog lives, its sink is the only one the shared
 * logger has, and a mutex guards the stored lines so that writing and reading can happen on
 * different threads.
 */
#include "ProcessingTestHelpers.h"

namespace velm::test {

class CapturedLog::Sink final : public LogSink {
public:
    bool isEnabled(LogLevel) const override { return true; }
    void write(LogLevel, const QString& line, bool) override
    {
        std::lock_guard lock(mutex);
        lines.append(line);
    }
    mutable std::mutex mutex;
    QStringList lines;
};

CapturedLog::CapturedLog() : m_sink(std::make_shared<Sink>())
{
    Logger::shared().setSinks({m_sink});
}

CapturedLog::~CapturedLog()
{
    Logger::shared().setSinks({});
}

QStringList CapturedLog::lines() const
{
    std::lock_guard lock(m_sink->mutex);
    return m_sink->lines;
}

bool CapturedLog::contains(const QString& text) const
{
    // Searches a copy, so logging is not blocked during the search.
    const auto all = lines();
    for (const auto& line : all) {
        if (line.contains(text))
            return true;
    }
    return false;
}

} // namespace velm::test
