#pragma once

#include "audio/RecordingState.h"
#include "ui/content/HtmlViewState.h"
#include "ui/recording/RealtimeTextAnimationHandler.h"

#include <QWidget>

class QLabel;
class QTimer;

namespace velm {

class DelayScheduler;
class HtmlViewInterface;
class RecordingViewModel;

/// The recording window's realtime area: the streamed transcript revealed
/// word by word in an HTML view, with a cursor that waits for sound and then
/// follows the voice. The HTML view is made the first time the area is on
/// screen and kept (hidden with the area) for later dictations, so only the
/// first streaming dictation pays for the web engine; without the HTML
/// module the transcript is shown as plain text. Updates are debounced;
/// additions over 80 words appear at once. The input level is sampled on
/// the main thread, where the level list lives. Main thread only.
class RealtimeTranscriptView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMinHeight = 80;
    static constexpr qreal kMaxHeight = 429;
    static constexpr double kDebounceSeconds = 0.05;
    static constexpr int kLevelIntervalMs = 50;
    static constexpr int kInstantWordCount = 80;
    /// The options of the view's HTML page (a spare is loaded ahead for them).
    static HtmlViewOptions htmlViewOptions();

    RealtimeTranscriptView(RecordingViewModel& model, DelayScheduler& scheduler, QWidget* parent = nullptr);
    ~RealtimeTranscriptView() override;

    /// A new streamed text (confirmed part and hypothesis).
    void scheduleUpdate(const QString& confirmed, const QString& hypothesis);
    /// A new dictation: nothing shown, the phase back to inactive.
    void reset();
    /// One tick of the input-level sampling.
    void sampleAudioLevel();
    /// The content height the HTML view reported.
    void setContentHeight(qreal height);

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
    /// The HTML the view shows now.
    QString body() const;
    /// Null until the area was first on screen, and when the HTML module
    /// could not be loaded.
    HtmlViewInterface* htmlView() const { return m_html; }
    /// The plain-text stand-in shown when the HTML module could not be
    /// loaded; null otherwise.
    QLabel* plainTextView() const { return m_plainText; }
    /// The transcript as plain text.
    QString plainText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void runUpdate(const QString& confirmed, const QString& hypothesis, int generation);
    void startReveal(const QString& text);
    void finishReveal(int id);
    void followEngineState();
    void applyAudioLevel(double level);
    void refresh();
    void ensureHtmlView();
    void showPlainText(const QString& reason);

    RecordingViewModel& m_model;
    DelayScheduler& m_scheduler;
    RealtimeTextAnimationHandler m_handler;
    QString m_stableText;
    QString m_animatingText;
    int m_animationId = 0;
    int m_generation = 0;
    double m_audioLevel = 0;
    bool m_everHadAudio = false;
    qreal m_contentHeight = 0;
    qreal m_highWater = 0;
    RecordingState m_engineState;
    HtmlViewInterface* m_html = nullptr;
    QLabel* m_plainText = nullptr;
    QTimer* m_levelTimer;
};

} // namespace velm
