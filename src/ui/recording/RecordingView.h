#pragma once

#include "ui/recording/RecordingViewState.h"

#include <QWidget>

#include <memory>
#include "ui/kit/WidgetBase.h"

namespace velm {

class AccessibleAnnouncer;

class BottomBarView;
class ControlsOverlayView;
class DelayScheduler;
class AgentComposerPort;
class ModeSwitchView;
class PastedImageStore;
class Pasteboard;
class RealtimeStreamControl;
class RecordingViewAgentPendingSend;
class RealtimeTranscriptView;
class RecordingHintRow;
class RecordingResultText;
class RecordingViewModel;
class WaveformView;

/// The content of the floating recording window: one display chosen from the
/// model (the start hint, the waveform, the result text or the cancel guard),
/// at a fixed width, its height following the display. Tells the model when a
/// waveform is on screen, so that the recorder publishes levels only then.
class RecordingView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 429;
    static constexpr qreal kCornerRadius = 24;
    static constexpr int kWaveInset = 16;
    static constexpr int kBarInset = 6;
    /// The bottom bar with its insets above and below.
    static constexpr int kBarAreaHeight = 36 + 2 * kBarInset;

    explicit RecordingView(RecordingViewModel& model, QWidget* parent = nullptr);
    /// `scheduler` times the mode switcher's hand-over.
    RecordingView(RecordingViewModel& model, DelayScheduler& scheduler, QWidget* parent = nullptr);

    RecordingViewState display() const { return m_display; }
    WaveformView& waveform() const { return *m_wave; }
    RecordingHintRow& hintRow() const { return *m_hint; }
    RecordingResultText& resultText() const { return *m_result; }
    BottomBarView& bottomBar() const { return *m_bar; }
    ModeSwitchView& modeSwitch() const { return *m_modeSwitch; }
    RealtimeTranscriptView& realtime() const { return *m_realtime; }
    ControlsOverlayView& controlsOverlay() const { return *m_overlay; }
    /// Builds the agent reply composer, shown while the window answers a
    /// coding agent; `engine` may be null (no dictation into the draft).
    void attachAgentComposer(AgentComposerPort& agent, RealtimeStreamControl* engine,
                             std::shared_ptr<PastedImageStore> pasteFolder, Pasteboard* pasteboard = nullptr);
    /// Null until a composer is attached.
    RecordingViewAgentPendingSend* agentComposer() const { return m_agentComposer; }
    /// The submit key: the composer answers it while it shows.
    bool submitAgentReply();
    /// The pointer is over the window's content (the overlay's hover).
    void setPointerInside(bool inside);
    /// As wide as the window's content asks (an agent's wide message), never
    /// less than kWidth: every row and the bottom bar follow.
    void setViewWidth(int width);
    int viewWidth() const { return m_viewWidth; }

signals:
    /// The bottom bar's controls, for the host to act on.
    void modeSwitchRequested();
    void toggleRequested();
    void cancelRequested();
    void continueRequested();
    /// The minimise control.
    void minimizeRequested();
    /// The mode switcher's choice, handed over after its short delay.
    void modeChosen(const QString& key);
    /// The composer asks the companion to send the reply, or the bottom
    /// bar's Dismiss to cancel it.
    void agentSendRequested();
    void agentDismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyDisplay();
    void updateHint();
    void updateWaveformVisibility();
    void updateBottomBar();
    void updateControlsOverlay();
    void announceRecordingState();

    RecordingViewModel& m_model;
    RecordingViewState m_display = RecordingViewState::ready;
    RecordingHintRow* m_hint;
    ModeSwitchView* m_modeSwitch;
    QWidget* m_waveHolder;
    WaveformView* m_wave;
    RecordingResultText* m_result;
    RealtimeTranscriptView* m_realtime;
    BottomBarView* m_bar;
    ControlsOverlayView* m_overlay;
    DelayScheduler& m_scheduler;
    RecordingViewAgentPendingSend* m_agentComposer = nullptr;
    int m_viewWidth = kWidth;
    bool m_pointerInside = false;
    AccessibleAnnouncer* m_announcer;
    bool m_announcedRecording = false;
};

} // namespace velm
