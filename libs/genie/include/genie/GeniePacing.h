#pragma once

#include <optional>
#include <string>
#include <vector>

namespace genie {

/// Pacing is on exactly when the switch's value is "1".
bool geniePacingEnabled(const char* environmentValue);

/// The frame-pacing line of one run: "[genie] COLLAPSE frames=4 over12ms=1  8 17 8\n"
/// (intervals in whole milliseconds, halves rounded away from zero; frames
/// = intervals + 1; "over" counts intervals above 12 ms). Empty when there
/// are no intervals.
std::string geniePacingReport(bool reverse, const std::vector<double>& intervalSeconds);

/// Collects frame intervals while pacing is on.
class GeniePacing {
public:
    explicit GeniePacing(bool enabled) : m_enabled(enabled) {}

    bool enabled() const { return m_enabled; }
    /// One drawn frame at `now` seconds.
    void frame(double now);
    /// The report line, and the samples cleared. Empty when off or no intervals.
    std::string takeReport(bool reverse);
    const std::vector<double>& intervals() const { return m_intervals; }

private:
    bool m_enabled = false;
    std::vector<double> m_intervals;
    std::optional<double> m_last;
};

} // namespace genie
