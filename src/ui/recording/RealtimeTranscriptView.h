#pragma once

#include "audio/RecordingState.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/recording/RealtimeReveal.h"
#include "ui/recording/RealtimeTextAnimationHandler.h"
#include "ui/recording/RealtimeTranscriptLayout.h"

#include <QWidget>

#include <limits>
#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QTimer;

namespace velm {

class DisplayTicker;
class WindowPresence;
class RecordingViewModel;

/// The recording window's realtime area: the streamed transcript revealed
/// word by word, each new character fading in and sharpening a little after
/// the one before it, with a cursor that waits for sound and then follows
/// the voice. Drawn by the widget itself. Updates are debounced; additions
/// over 80 words appear at once, and with reduced motion every update does.
/// The area grows with its content between 80 and 429 points, never
/// shrinking while recording, and its top fades once it is full. Screen
/// readers read the text as it stands. The input level is sampled on the
/// main thread, where the level list lives. Main thread only.
class RealtimeTranscriptView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kMinHeight = 80;
    static constexpr qreal kMaxHeight = 429;
    static constexpr qreal kFadeHeight = 18;
    static constexpr qreal kPadding = 8;
    static constexpr double kDebounceSeconds = 0.05;
    static constexpr int kLevelIntervalMs = 50;
    static constexpr int kInstantWordCount = 80;

    RealtimeTranscriptView(RecordingViewModel& model, DelayScheduler& scheduler, QWidget* parent = nullptr);
    ~RealtimeTranscriptView() override;

    /// A new streamed text (confirmed part and hypothesis).
    void scheduleUpdate(const QString& confirmed, const QString& hypothesis);
    /// A new dictation: nothing shown, the phase back to inactive.
    void reset();
    /// One tick of the input-level sampling.
    void sampleAudioLevel();
    /// Pins reduced motion on or off (tests); otherwise the desktop's setting.
    void setReduceMotion(bool on);

    RealtimeTextAnimationHandler& handler() { return m_handler; }
    const QString& stableText() const { return m_stableText; }
    const QString& animatingText() const { return m_animatingText; }
    double audioLevel() const { return m_audioLevel; }
    bool everHadAudio() const { return m_everHadAudio; }
    qreal highWaterHeight() const { return m_highWater; }
    /// The area's height: the content's, between 80 and 429 points.
    qreal areaHeight() const;
    /// Whether the top of the area fades (the content reached the cap).
    bool topFades() const;
    /// What the area draws now.
    RealtimeTranscriptContent content() const;
    /// The transcript as it stands (what a screen reader reads).
    QString plainText() const;
    /// The text in view at this moment of the motion clock: the settled text
    /// and the tail's characters whose reveal has begun.
    QString shownText() const;
    /// The tail's characters in view at this moment of the motion clock.
    int revealedCharacters() const;
    /// Whether anything moves (the frame ticker runs while the area is on screen).
    bool isAnimating() const;
    /// One frame's work: repaints what moved.
    void advanceFrame();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void runUpdate(const QString& confirmed, const QString& hypothesis, int generation);
    void startReveal(const QString& text);
    void finishReveal(int id);
    void followEngineState();
    void applyAudioLevel(double level);
    void setContentHeight(qreal height);
    void refresh();
    void relayout();
    void updateTicker();
    bool framesRun() const;
    bool isRevealing() const;
    void paintContent(QPainter& painter, const QRectF& clip, double now) const;
    void paintCursor(QPainter& painter, double now) const;
    QColor textColor(double now) const;
    qreal scrollOffset() const;
    QRect viewRectOf(const QRectF& contentRect) const;
    bool reduceMotion() const;

    RecordingViewModel& m_model;
    DelayScheduler& m_scheduler;
    RealtimeTextAnimationHandler m_handler;
    RealtimeTranscriptLayout m_layout;
    QString m_stableText;
    QString m_animatingText;
    // What a screen reader was last told, in the two parts it came in.
    QString m_spokenHead;
    QString m_spokenTail;
    int m_animationId = 0;
    int m_generation = 0;
    double m_audioLevel = 0;
    bool m_everHadAudio = false;
    CursorBars m_bars;
    qreal m_contentHeight = 0;
    qreal m_highWater = 0;
    qreal m_userScroll = 0;
    double m_revealStartedAt = -std::numeric_limits<double>::infinity();
    double m_shimmerStartedAt = 0;
    QRect m_lastMoving;
    int m_lastRevealed = -1;
    /// What changed since the last frame and waits for the next one.
    QRect m_pendingRepaint;
    std::optional<bool> m_reduceMotionPinned;
    RecordingState m_engineState;
    QTimer* m_levelTimer;
    // Only the frame after a pause waits for the display; the others come
    // on a timer of their own, so the display's frames between them do not
    // wake the thread.
    DisplayTicker* m_ticker;
    WindowPresence* m_presence;
    std::shared_ptr<DelayScheduler::Handle> m_nextFrame;
};

} // namespace velm
