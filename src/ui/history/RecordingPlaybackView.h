#pragma once

#include "history/Recording.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class PlaybackButtonView;
class RecordingPlaybackManager;
class RecordingWaveformView;
class WaveformDataProvider;

/// The fixed lengths of a playback bar, in points (the history list's by default).
struct PlaybackBarLengths {
    double playButtonWidth = 25;
    double leadingPadding = 12;
    double trailingPadding = 12;
    double elementSpacing = 10;
};

/// The playback bar of one recording: a rounded track with the play/pause
/// button, the bar waveform and the recording's length; while it plays,
/// stands paused part-way or is scrubbed, a tinted overlay with a playhead
/// reaches the played position. It drives the shared playback manager and
/// shows the manager's position only while the manager holds this bar's
/// recording; otherwise the recording is shown at rest. Main thread only.
class RecordingPlaybackView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kTrackHeight = 30;
    /// Room above and below the track for the playhead's ends.
    static constexpr int kOverhang = 2;
    static constexpr double kResetFadeSeconds = 0.3;
    static constexpr double kRewindSeconds = 0.4;

    using Lengths = PlaybackBarLengths;

    /// What the bar derives from its width, the duration and the progress.
    struct Layout {
        double fixedLeading = 0; ///< Padding, button and spacing.
        double labelWidth = 0;
        double waveformWidth = 0;
        int barCount = 0;
        double progress = 0;
        int playedBars = 0;
        double overlayWidth = 0;
    };
    static Layout layoutFor(double width, double duration, double progress, const Lengths& lengths);
    /// "m:ss" of whole seconds; minutes are not capped.
    static QString durationText(double seconds);

    RecordingPlaybackView(RecordingPlaybackManager& playback, WaveformDataProvider& waveforms, Recording recording,
                          Lengths lengths = {}, QWidget* parent = nullptr);

    const Recording& recording() const { return m_recording; }
    bool holdsOwnRecording() const;
    /// Overlay shown: playing, paused past the start, scrubbing or fading.
    bool isActive() const;
    bool isDragging() const { return m_isDragging; }
    bool isFadingOut() const { return m_isFadingOut; }
    bool isRewinding() const;
    double overlayOpacity() const { return m_overlayOpacity; }
    Layout currentLayout() const;
    QString labelText() const;
    QRectF labelRect() const;
    PlaybackButtonView* button() const { return m_button; }
    RecordingWaveformView* waveform() const { return m_waveform; }

    /// The button's action: pause when this recording plays, else play it
    /// from its position.
    void togglePlayback();
    /// Scrub steps, as the waveform reports them (fractions of its width).
    void scrubTo(double fraction);
    void endScrub(double fraction);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void managerChanged();
    void refresh();
    void placeChildren();
    void loadIntoManager();
    void resetToStart();
    void handlePlaybackEnd();
    double shownDuration() const;
    double shownTime() const;
    double progress() const;

    RecordingPlaybackManager& m_playback;
    Recording m_recording;
    Lengths m_lengths;
    PlaybackButtonView* m_button;
    RecordingWaveformView* m_waveform;
    QVariantAnimation* m_fade;
    QVariantAnimation* m_rewind;
    bool m_isDragging = false;
    double m_dragTime = 0;
    bool m_sessionCreated = false;
    double m_overlayOpacity = 1;
    bool m_isFadingOut = false;
    double m_rewindProgress = 0;
    /// The length of this recording when the manager last held it.
    double m_knownDuration = 0;
};

} // namespace velm
