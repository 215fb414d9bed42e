#pragma once

#include "KeyPresser.h"
#include "support/AtspiClient.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velm::test {

class DictationDesktop;
class VelmorandineProcess;

/// The user's road through a meeting in the running application, driven
/// as a user does it: the settings window's Meetings page, "New recording"
/// clicked with the pointer (found over the accessibility bus), the live
/// meeting window, and End with its confirmation. Each step waits for what
/// the user would see; a failure says what was missing.
class MeetingWindowRoad {
public:
    static constexpr auto kLiveWindowTitle = "Meeting";
    static constexpr auto kReviewWindowTitle = "Meeting notes";

    MeetingWindowRoad(const DictationDesktop& desktop, VelmorandineProcess& app);
    ~MeetingWindowRoad();

    AtspiClient& accessibility() { return *m_accessibility; }
    KeyPresser& keys() { return m_keys; }
    /// The application's root on the accessibility bus; empty until it registered.
    QString connect(int timeoutMs = 20000);
    const std::optional<AtspiNode>& application() const { return m_application; }

    /// Opens the settings window at its Meetings page. Empty on success.
    QString openMeetingsPage();
    /// Clicks "New recording" with the pointer and waits for the live window.
    QString clickNewRecording();
    /// Chooses End in the live window and confirms it.
    QString endMeeting();

    /// The showing top-level window titled `title`.
    std::optional<AtspiNode> window(const QString& title) const;
    /// The first showing element under `from` (the application when none)
    /// whose name `matches`, with an action when `actionable`; waits up to `timeoutMs`.
    std::optional<AtspiNode> shownWhere(const std::function<bool(const QString&)>& matches, bool actionable,
                                        int timeoutMs, const std::optional<AtspiNode>& from = std::nullopt);
    std::optional<AtspiNode> shown(const QString& name, bool actionable, int timeoutMs,
                                   const std::optional<AtspiNode>& from = std::nullopt);
    /// Clicks the middle of `node` with the pointer.
    bool click(const AtspiNode& node);
    /// Runs the element's first action, as a screen reader does.
    bool press(const AtspiNode& node);
    /// The named, described elements on show, a line each (failure messages).
    QString shownElements(const std::optional<AtspiNode>& from = std::nullopt) const;

private:
    VelmorandineProcess& m_app;
    std::unique_ptr<AtspiClient> m_accessibility;
    KeyPresser m_keys;
    std::optional<AtspiNode> m_application;
};

} // namespace velm::test
