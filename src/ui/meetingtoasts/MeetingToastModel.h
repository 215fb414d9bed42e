#pragma once

#include "shell/MeetingPromptPorts.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace velm {

/// The countdown of an ended toast. Every path that closes the toast clears
/// `isPending`, so that a late "End meeting" or "Keep recording" does nothing.
struct MeetingEndedCountdown {
    QDateTime deadline;
    bool isPending = true;
};

/// The label of a state's primary action, for log lines.
QString primaryActionTitle(const MeetingToastState& state);

/// The observable state of one meeting toast: what it says, whether the card
/// is shown, hovered or has its menu open, whether the user already joined
/// the suggested call, and the actions its controls run. Main thread only.
class MeetingToastModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isVisible READ isVisible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool isHovering READ isHovering NOTIFY hoveringChanged)
    Q_PROPERTY(bool isMenuOpen READ isMenuOpen WRITE setMenuOpen NOTIFY menuOpenChanged)
    Q_PROPERTY(bool isJoined READ isJoined WRITE setJoined NOTIFY joinedChanged)
public:
    using Action = std::function<void()>;
    using TemplateAction = std::function<void(const std::optional<QString>& templateKey)>;

    /// An `ended` state starts a pending countdown to its deadline.
    MeetingToastModel(MeetingToastState state, Action onPrimary, Action onJoinAndRecord = {},
                      QObject* parent = nullptr);

    const MeetingToastState& state() const { return m_state; }
    void setState(const MeetingToastState& state);

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    bool isHovering() const { return m_hovering; }
    int hoverCount() const { return m_hoverCount; }
    /// A hover region was entered (true) or left (false); never counts below 0.
    void hoverChanged(bool entered);
    bool isMenuOpen() const { return m_menuOpen; }
    void setMenuOpen(bool open);
    bool isJoined() const { return m_joined; }
    void setJoined(bool joined);

    const Action& onPrimary() const { return m_onPrimary; }
    const Action& onJoinAndRecord() const { return m_onJoinAndRecord; }
    const Action& onKeepRecording() const { return m_onKeepRecording; }
    void setOnKeepRecording(Action action);
    const TemplateAction& onSelectTemplate() const { return m_onSelectTemplate; }
    void setOnSelectTemplate(TemplateAction action) { m_onSelectTemplate = std::move(action); }
    const Action& onClose() const { return m_onClose; }
    void setOnClose(Action action) { m_onClose = std::move(action); }

    std::optional<MeetingEndedCountdown>& endedCountdown() { return m_endedCountdown; }
    const std::optional<MeetingEndedCountdown>& endedCountdown() const { return m_endedCountdown; }

signals:
    void stateChanged();
    void visibleChanged(bool visible);
    void hoveringChanged(bool hovering);
    void menuOpenChanged(bool open);
    void joinedChanged(bool joined);
    void keepRecordingChanged();

private:
    MeetingToastState m_state;
    bool m_visible = false;
    bool m_hovering = false;
    int m_hoverCount = 0;
    bool m_menuOpen = false;
    bool m_joined = false;
    Action m_onPrimary;
    Action m_onJoinAndRecord;
    Action m_onKeepRecording;
    TemplateAction m_onSelectTemplate;
    Action m_onClose = [] {};
    std::optional<MeetingEndedCountdown> m_endedCountdown;
};

} // namespace velm
