#pragma once

#include "meeting/MeetingManager.h"
#include "meeting/MeetingManagerPorts.h"
#include "meeting/session/MeetingPillWaveform.h"
#include "ui/pill/MeetingPillSource.h"

#include <QObject>
#include <QPointer>

namespace velm {

class MeetingWindowController;
class MeetingWindowGenie;

/// What the meeting controller tells the rest of the application: the
/// pill's level bars for now; the meeting window's calls stay empty until
/// there is a meeting window. Main thread only.
class ApplicationMeetingNeighbours final : public QObject, public MeetingNeighbours {
    Q_OBJECT
public:
    using QObject::QObject;

    void pushPillWaveform(const QDateTime& at, float mic, float system) override;
    void resetPillWaveform() override;
    const MeetingPillWaveform& pillWaveform() const { return m_pillWaveform; }

signals:
    void pillWaveformChanged();

private:
    MeetingPillWaveform m_pillWaveform;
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
