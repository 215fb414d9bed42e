#pragma once

#include "ui/recording/RealtimeTextAnimationHandler.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;

#include <memory>

namespace velm {

class AccessibleAnnouncer;
class AgentComposerField;
class AgentComposerPort;
class AgentInlineDictation;
class AgentReplyComposer;
class AttachmentChipRow;
class ComposerPasteInterceptor;
class DelayScheduler;
class Pasteboard;
class PastedImageStore;
class RealtimeStreamControl;

/// The recording window's agent reply composer: the draft field, the
/// attachment chips, a line that tells why a pasted image was not attached,
/// and the dictation written into the draft. Shown while the window answers
/// a coding agent. Main thread only.
class RecordingViewAgentPendingSend : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kFieldHeight = 82;

    /// `engine` may be null: no dictation runs into the draft. `pasteboard`
    /// (may be null) reads the clipboard for Ctrl+V without holding the main thread.
    RecordingViewAgentPendingSend(AgentComposerPort& agent, RealtimeStreamControl* engine,
                                  std::shared_ptr<PastedImageStore> pasteFolder, DelayScheduler& scheduler,
                                  Pasteboard* pasteboard = nullptr, QWidget* parent = nullptr);
    ~RecordingViewAgentPendingSend() override;

    AgentComposerField& field() const { return *m_field; }
    AttachmentChipRow& chips() const { return *m_chips; }
    AgentReplyComposer& composer() const { return *m_composer; }
    AgentInlineDictation& dictation() const { return *m_dictation; }
    ComposerPasteInterceptor& pasteInterceptor() const { return *m_paste; }
    /// Why the last pasted image was not attached; hidden when nothing failed.
    QLabel& pasteFailure() const { return *m_pasteFailure; }

    /// The submit key, or the bottom bar's Send or Next.
    void submit(bool recording);

    // The window's dictation, while the composer shows.
    /// A dictation was set up: streamed modes write into the draft as they
    /// go, others only note the caret for the companion.
    void recordingInitialized(bool realtimeOutput, RealtimeTextAnimationHandler::Formatter formatter);
    void realtimeText(const QString& confirmed, const QString& hypothesis);
    /// The engine turned to processing: the streamed text is final.
    void recordingProcessing();
    /// The dictation completed with `resultText`; a language-model mode's
    /// result replaces the streamed text in the draft.
    void recordingCompleted(const QString& resultText, bool usesLanguageModel);

signals:
    void sendRequested();
    /// The composer left the screen.
    void left();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followAgent();
    void showPasteFailure(const QString& message);
    void inkPasteFailure();

    AgentComposerPort& m_agent;
    RealtimeStreamControl* m_engine;
    std::shared_ptr<PastedImageStore> m_pasteFolder;
    RealtimeTextAnimationHandler m_animation;
    std::unique_ptr<AgentInlineDictation> m_dictation;
    AgentReplyComposer* m_composer;
    AttachmentChipRow* m_chips;
    QLabel* m_pasteFailure;
    AccessibleAnnouncer* m_announcer;
    AgentComposerField* m_field;
    ComposerPasteInterceptor* m_paste;
};

} // namespace velm
