/*
 * Records the time between frames of a run and formats it as a one-line report. When disabled,
 * frame stores nothing and takeReport returns an empty string.
 */
#include "genie/GeniePacing.h"

#include <cmath>
#include <cstring>

namespace genie {

bool geniePacingEnabled(const char* environmentValue)
{
    return environmentValue && std::strcmp(environmentValue, "1") == 0;
}

std::string geniePacingReport(bool reverse, const std::vector<double>& intervalSeconds)
{
    if (intervalSeconds.empty())
        return {};
    std::string values;
    int over = 0;
    for (double seconds : intervalSeconds) {
        // Rounding comes before the comparison, so 12.4 ms counts as 12 and passes, while 12.5 ms
        // becomes 13 and is counted.
        const long ms = std::lround(seconds * 1000);
        if (ms > 12)
            ++over;
        if (!values.empty())
            values += ' ';
        values += std::to_string(ms);
    }
    return std::string("[genie] ") + (reverse ? "EXPAND" : "COLLAPSE") +
           " frames=" + std::to_string(intervalSeconds.size() + 1) + " over12ms=" + std::to_string(over) + "  " +
           values + "\n";
}

void GeniePacing::frame(double now)
{
    if (!m_enabled)
        return;
    // The first frame has no predecessor, hence the report's frame count of intervals plus one.
    if (m_last)
        m_intervals.push_back(now - *m_last);
    m_last = now;
}

std::string GeniePacing::takeReport(bool reverse)
{
    std::string report = m_enabled ? geniePacingReport(reverse, m_intervals) : std::string();
    m_intervals.clear();
    // Without this the pause between two runs would be recorded as an interval.
    m_last.reset();
    return report;
}

} // namespace genie
