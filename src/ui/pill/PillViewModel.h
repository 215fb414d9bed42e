#pragma once

#include "audio/RecordingState.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/pill/MeetingPillSource.h"
#include "ui/pill/PillHint.h"

#include <QDateTime>
#include <QObject>
#include <QSizeF>

#include <array>
#include <memory>
#include <vector>

namespace velm {

class NotificationCenter;
class RecorderPillState;

/// The recorder pill's view state: the flags the pill is drawn from, the
/// values derived from them (pill size, engagement, revealed controls) and
/// the reactions that change them over time as the recording state, the
/// pointer, a drag and the mode list come and go. Delays run through the
/// scheduler so tests can step time. Main thread only.
class PillViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kViewWidth = 144;
    static constexpr qreal kViewHeight = 40;
    static constexpr qreal kMinimizedHeight = 8;

    struct Dependencies {
        RecorderPillState& state;
        MeetingPillSource& meeting;
        NotificationCenter& bus;
        DelayScheduler& scheduler;
    };
    explicit PillViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~PillViewModel() override;

    // The view's own state.
    bool isAuxPanelShown = false;
    bool isModeChangeShownIcon = false;
    bool isAuxPanelShownIcon = false;
    bool isHoveringWindow = false;
    bool isDragging = false;
    bool isPressing = false;
    bool isHoveringWindowIcon = false;
    bool isDraggingIcon = false;
    bool isHoveringWaveform = false;
    bool isVisibleMode = true;
    bool isVisibleExpand = true;
    bool isVisibleWaveform = false;
    bool isVisibleMeetingChrome = false;
    bool isShownMeetingPeople = false;
    bool isShownMeetingTimer = false;
    bool meetingPillEntered = true;
    bool isActive = false;
    bool isRecording = false;
    bool suppressModeHoverBackground = false;
    bool silentMicContentVisible = false;
    int barCount = 6;
    int barCountTarget = 6;
    qreal barOpacity = 1;
    qreal barBlur = 0;
    qreal barScale = 1;
    /// 0, 8 or 21: the room the meeting timer's text needs beyond "9:59".
    qreal meetingTimerExtraWidth = 0;
    /// The meeting timer's text, refreshed once a second while it is up.
    QString meetingTimerText() const { return m_meetingTimerText; }
    static qreal meetingTimerExtraWidthFor(const QString& text);
    /// The clock the meeting timer reads (the system's by default).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Inputs the controller publishes.
    bool isApplicationActive() const { return m_applicationActive; }
    void setApplicationActive(bool active);
    /// Each new value replays the meeting pill's entrance.
    void setMeetingPillEntrancePulse(qint64 pulse);
    void setReducedMotion(bool on) { m_reducedMotion = on; }
    bool reducedMotion() const { return m_reducedMotion; }

    // Derived.
    bool isPillEngaged() const { return isDragging || isHoveringWindow || isAuxPanelShown; }
    bool areControlsRevealed() const
    {
        return isDraggingIcon || isHoveringWindowIcon || isModeChangeShownIcon || isAuxPanelShownIcon;
    }
    bool isWaveformWide() const { return isDragging || isHoveringWaveform || isModeChangeShownIcon; }
    bool showsMeetingPill() const;
    bool isMeetingPillPassive() const;
    bool showsSilentMicWarning() const;
    /// The capsule's size; empty when nothing is to be seen.
    QSizeF pillSize() const;
    /// The capsule is drawn (the view switch is on, or a warning must show).
    bool drawsCapsule() const;
    /// The capsule is lit: engaged, dictating or a meeting pill.
    bool isLit() const { return isPillEngaged() || isActive || showsMeetingPill(); }

    PillHint& hint() { return *m_hint; }
    const PillHint& hintState() const { return *m_hint; }
    RecorderPillState& state() { return m_state; }
    MeetingPillSource& meeting() { return m_meeting; }

    /// The appear reaction: the current state, settled without animation.
    void appear();
    /// The pill went off screen: nothing is armed under a pointer that is gone.
    void disappear();
    /// The pointer entered or left the capsule.
    void setHovering(bool entered);

    enum class Button { mode, record, expand };
    /// The pointer rests on (or left) one of the three buttons.
    void setButtonHovered(Button button, bool hovered);
    void click(Button button);
    /// A click on the capsule outside the buttons.
    void clickCapsule();

signals:
    /// Anything drawn changed.
    void changed();

private:
    void reactToRecordingState();
    void reactToEngagement();
    void reactToMeetingPill(bool shown);
    void reactToPassive(bool passive);
    void reactToModeChangeShow(const QVariant& object);
    void reactToShowAuxPanel(const QVariant& object);
    void reactToDisplayState();
    void dragStarted();
    void dragEnded();
    void showWaveformAfterDelay();
    /// Runs the reactions whose derived inputs changed, then announces.
    void settle();
    void after(double seconds, std::function<void()> work);
    /// Sets the timer's text and width; ticks again in a second while the
    /// meeting chrome is up.
    void refreshMeetingTimer();

    RecorderPillState& m_state;
    MeetingPillSource& m_meeting;
    bool m_meetingRunning = false;
    NotificationCenter& m_bus;
    DelayScheduler& m_scheduler;
    std::unique_ptr<PillHint> m_hint;
    bool m_applicationActive = true;
    bool m_reducedMotion = false;
    qint64 m_lastEntrancePulse = 0;
    bool m_lastEngaged = false;
    bool m_lastShowsMeetingPill = false;
    bool m_lastPassive = false;
    bool m_lastWarning = false;
    bool m_settling = false;
    std::shared_ptr<DelayScheduler::Handle> m_revealTimer;
    /// The hover timers a leaving pointer cancels.
    std::vector<std::shared_ptr<DelayScheduler::Handle>> m_hoverTimers;
    std::array<std::shared_ptr<DelayScheduler::Handle>, 3> m_buttonTimers;
    std::array<bool, 3> m_buttonHovered{};
    std::function<QDateTime()> m_now;
    QString m_meetingTimerText;
    std::shared_ptr<DelayScheduler::Handle> m_meetingClock;
};

} // namespace velm
