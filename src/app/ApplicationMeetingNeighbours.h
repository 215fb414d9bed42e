#pragma once

#include "meeting/MeetingManager.h"
#include "meeting/MeetingManagerPorts.h"
#include "meeting/session/MeetingPillWaveform.h"
#include "ui/pill/MeetingPillSource.h"

#include <QObject>
#include <QPointer>

namespace velm {

class MeetingToastWindowController;
class MeetingWindowController;
class MeetingWindowGenie;
class MeetingWindowsWiring;

/// What the meeting controller tells the rest of the application: the
/// pill's level bars, the live meeting window with the reason a meeting
/// stopped, and the prompt toast that goes once a meeting stops recording.
/// Either of the last two may be missing (nothing is shown then).
/// Main thread only.
class ApplicationMeetingNeighbours final : public QObject, public MeetingNeighbours {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The meeting windows and the prompt toast, once they exist.
    void attachWindows(MeetingWindowsWiring* windows);
    void attachPromptToast(MeetingToastWindowController* prompt);

    void pushPillWaveform(const QDateTime& at, float mic, float system) override;
    void resetPillWaveform() override;
    void dismissMeetingToast() override;
    void showMeetingWindow(bool fresh) override;
    void setStartError(const std::optional<QString>& message) override;
    const MeetingPillWaveform& pillWaveform() const { return m_pillWaveform; }

signals:
    void pillWaveformChanged();

private:
    MeetingPillWaveform m_pillWaveform;
    QPointer<MeetingWindowsWiring> m_windows;
    QPointer<MeetingToastWindowController> m_prompt;
};

/// The recorder pill's view of the meeting controller: its state and start,
/// whether the meeting is thrown away, and the level bars; and of the live
/// meeting window once `attachWindow` gave it: whether it is up, and its
/// minimise into the pill. No meeting until `attach`; either side may go
/// first at shutdown. Main thread only.
class ApplicationMeetingPillSource final : public MeetingPillSource {
    Q_OBJECT
public:
    using MeetingPillSource::MeetingPillSource;

    void attach(MeetingManager& manager, ApplicationMeetingNeighbours& neighbours);
    void attachWindow(MeetingWindowController& window, MeetingWindowGenie& genie);

    State state() const override;
    std::optional<QDateTime> recordingStartedAt() const override;
    bool discardOnFinish() const override;
    bool isWindowVisible() const override;
    bool isWindowFocused() const override;
    bool isModalPresented() const override;
    Levels levels() const override;
    void expandMeetingWindowFromPill() override;
    void clearApplicationToRestore() override;
    void armMeetingGenie(bool hovering) override;

private:
    QPointer<MeetingManager> m_manager;
    QPointer<ApplicationMeetingNeighbours> m_neighbours;
    QPointer<MeetingWindowController> m_window;
    QPointer<MeetingWindowGenie> m_genie;
    bool m_toldNoWindow = false;
};

} // namespace velm
