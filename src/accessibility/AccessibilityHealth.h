#pragma once

#include <QString>

#include <optional>

namespace velm {

class AccessibilityStatus;
class EventPostingAccess;

/// Whether reading and typing into other applications really works. On
/// Linux "trusted" means the desktop's accessibility layer is reachable and
/// switched on; posting keys needs the XTEST extension. Main thread only.
class AccessibilityHealth {
public:
    /// `ok`, or `broken` with the reason: "not trusted", "can't post events"
    /// or "AX read returned apiDisabled".
    struct Status {
        std::optional<QString> brokenReason;

        static Status ok() { return {}; }
        static Status broken(const QString& reason) { return {reason}; }
        bool isOk() const { return !brokenReason; }
        bool operator==(const Status&) const = default;
        /// "ok", or "broken" with the reason in parentheses and double quotes.
        QString text() const;
    };

    /// Each probe's read waits at most this long.
    static constexpr double kReadTimeoutSeconds = 0.1;

    /// The collaborators must outlive the probes.
    AccessibilityHealth(AccessibilityStatus& status, EventPostingAccess& events);

    /// Trusted, may post keys, and a read that is not refused; all three are
    /// always asked.
    Status launchStatus();
    /// Trusted and a read that is not refused.
    Status liveStatus();

private:
    bool isTrusted();

    AccessibilityStatus& m_status;
    EventPostingAccess& m_events;
};

} // namespace velm
