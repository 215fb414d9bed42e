#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingsPillSampleLevels.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include "ui/kit/WidgetBase.h"

namespace velm {

class TourFrameClock;

/// A drawn copy of the floating meeting pill for the tour: a dark capsule
/// with the two-channel level bars, fed by the scripted sample levels, and
/// the elapsed-time clock, without recording anything. It is *moving* when
/// it animates and reduced motion is off; a still pill shows fixed bars and
/// "2:36". When it starts moving the bars and then the clock grow in; the
/// pill is 90, 98 or 111 points wide as the clock's text needs. Always dark,
/// takes no clicks, decorative. Main thread only.
class DemoRecordingPill : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kBaseWidth = 90;
    static constexpr qreal kHeight = 36;
    static constexpr qreal kStillSeconds = 156;
    static constexpr double kLevelInterval = 0.1;
    static constexpr double kWaveformDelay = 0.1;
    static constexpr double kTimerDelay = 0.15;
    static constexpr double kRevealResponse = 0.5;
    static constexpr double kWidthResponse = 0.3;
    static constexpr qreal kHiddenScale = 0.6;

    using WallClock = std::function<QDateTime()>;

    /// `frames` paces the reveal and the width change and gives the level
    /// script its time; `delays` runs the level and clock ticks; `now` is
    /// the wall clock the elapsed time is counted on.
    DemoRecordingPill(TourFrameClock& frames, DelayScheduler& delays, WallClock now, QWidget* parent = nullptr);
    ~DemoRecordingPill() override;

    void setStartedAt(const std::optional<QDateTime>& startedAt);
    void setSpeakerIndex(int speakerIndex);
    void setAnimates(bool animates);
    void setSpeaking(bool speaking);

    bool isMoving() const;
    QString clockText() const { return m_clockText; }
    /// 0, 8 or 21: the room the clock's text needs beyond "9:59".
    qreal timerExtraWidth() const { return m_timerExtraWidth; }
    /// The width the pill is heading for, and the width it has now.
    qreal targetWidth() const { return kBaseWidth + m_timerExtraWidth; }
    qreal currentWidth() const { return m_width; }
    /// The bars drawn now: microphone and system levels, newest first.
    const std::vector<int>& microphoneLevels() const { return m_microphone; }
    const std::vector<int>& systemLevels() const { return m_system; }
    /// 0 to 1: how far the bars and the clock have grown in.
    qreal waveformReveal() const { return m_waveformReveal; }
    qreal timerReveal() const { return m_timerReveal; }

    /// 60 % to full size with the reveal.
    static qreal revealScale(qreal reveal) { return kHiddenScale + (1 - kHiddenScale) * reveal; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restart();
    void stopTicks();
    void tickLevels();
    void tickClock();
    void refreshLevels();
    void refreshClock();
    void setExtraWidth(qreal extra);
    void frame(double now);
    void updateFrameHold();

    TourFrameClock& m_frames;
    DelayScheduler& m_delays;
    WallClock m_now;
    std::optional<QDateTime> m_startedAt;
    int m_speakerIndex = 0;
    bool m_animates = true;
    bool m_speaking = false;
    bool m_reducedMotion = false;

    MeetingsPillSampleLevels m_sampleLevels;
    std::vector<int> m_microphone = std::vector<int>(4, 0);
    std::vector<int> m_system = std::vector<int>(4, 0);
    QString m_clockText;
    qreal m_timerExtraWidth = 0;

    qreal m_waveformReveal = 0;
    qreal m_timerReveal = 0;
    std::optional<double> m_revealStart;
    qreal m_width = kBaseWidth;
    qreal m_widthFrom = kBaseWidth;
    std::optional<double> m_widthStart;

    std::shared_ptr<DelayScheduler::Handle> m_levelTick;
    std::shared_ptr<DelayScheduler::Handle> m_clockTick;
};

} // namespace velm
