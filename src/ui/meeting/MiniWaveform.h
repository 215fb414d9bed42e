#pragma once

#include <QPointer>
#include <QWidget>

namespace velm {

class MeetingPillWaveform;
class MeetingViewModel;

/// The meeting toolbar's small live level indicator: the recorder pill's
/// two-channel bars in 30 x 18 points, from the same level histories; flat
/// while the recording is paused, a flat microphone channel and dimmed
/// while the microphone is muted. Decorative: not in the accessibility
/// tree. Main thread only.
class MiniWaveform : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMutedOpacity = 0.45;

    MiniWaveform(MeetingViewModel& model, const MeetingPillWaveform& levels, QWidget* parent = nullptr);

    /// The level histories stepped; the bars follow.
    void refresh() { update(); }
    qreal paintedOpacity() const;

    QSize sizeHint() const override { return {30, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<MeetingViewModel> m_model;
    const MeetingPillWaveform& m_levels;
};

} // namespace velm
