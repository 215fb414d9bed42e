#pragma once

#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPropertyAnimation;

namespace velm {

class MeetingViewModel;
class PlaybackPillButton;
class ScrubberWaveform;

/// The playback bar of a finished meeting: play and pause, the waveform to
/// click or drag, the elapsed time and the speed. It keeps no playback
/// state; it shows the model and acts through its operations. The host gives
/// it its width and surface. Main thread only.
class PlaybackPill : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kHeight = 46;

    explicit PlaybackPill(MeetingViewModel& model, QWidget* parent = nullptr);

    void setReducedMotion(bool reduced) { m_reducedMotion = reduced; }

    PlaybackPillButton& playButton() const { return *m_play; }
    PlaybackPillButton& speedButton() const { return *m_speed; }
    ScrubberWaveform& waveform() const { return *m_waveform; }
    QLabel& timeLabel() const { return *m_time; }

    /// "0:00" with every digit of the meeting's duration as a zero: the
    /// widest text the elapsed time can show.
    static QString timePlaceholder(double durationSeconds);
    static QString speedText(int speed);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showPlaying();
    void showSession();
    void showPlayhead();
    void showScrubbing();
    /// The time's colour for the scrubbing state in the current light or dark palette.
    void colourTime();
    void showSpeed();

    QPointer<MeetingViewModel> m_model;
    PlaybackPillButton* m_play;
    ScrubberWaveform* m_waveform;
    QLabel* m_time;
    PlaybackPillButton* m_speed;
    QPropertyAnimation* m_lens;
    bool m_reducedMotion = false;
};

} // namespace velm
