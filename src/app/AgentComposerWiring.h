#pragma once

#include "audio/RecordingState.h"
#include "ui/recording/AgentComposerPort.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace velm {

class AgentSessionManager;
class AgentCompanionHost;
class ApplicationState;
class DictationEngine;
class ModeManager;
class NotificationCenter;
class Pasteboard;
class PastedImageFolder;
class RecordingView;
class RecordingWindowContent;
class ShortcutManager;

/// The composer's port onto the agent session manager. Main thread only.
class AgentManagerComposerPort final : public AgentComposerPort {
    Q_OBJECT
public:
    explicit AgentManagerComposerPort(AgentSessionManager& manager, QObject* parent = nullptr);

    QString pendingMessage() const override;
    void setPendingMessage(const QString& text) override;
    void updatePendingMessage(const QString& text) override;
    std::optional<ElicitationData> elicitation() const override;
    int elicitationQuestionIndex() const override;
    void setElicitationQuestionIndex(int index) override;
    QMap<int, QSet<QString>> elicitationAnswers() const override;
    void setElicitationAnswers(int questionIndex, const QSet<QString>& answers) override;
    void setSelectedOptions(const QSet<QString>& options) override;
    bool hasPermission() const override;
    void setOptionFocusIndex(int index) override;
    QStringList attachments() const override;
    void setAttachments(const QStringList& paths) override;
    bool inlineDictationActive() const override;
    void setInlineDictationActive(bool active) override;
    void setDictationInsertion(const QString& prefix, const QString& suffix) override;
    bool takeAutoFocusInputOnAppear() override;

private:
    AgentSessionManager& m_manager;
};

/// Brings the agent reply composer into the recording window: the window's
/// dictation goes into the draft while the window answers an agent, the
/// submit key and the bottom bar's Send, Next and Dismiss act on the reply,
/// and the send and cancel go out as "agentSendMessage" and "agentCancelSend".
/// Main thread only.
class AgentComposerWiring : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        RecordingWindowContent& content;
        AgentSessionManager& manager;
        AgentCompanionHost& host;
        ApplicationState& state;
        ModeManager& modes;
        ShortcutManager& shortcuts;
        NotificationCenter& bus;
        /// Read for the reply's paste without holding the main thread.
        Pasteboard& pasteboard;
    };

    explicit AgentComposerWiring(Dependencies dependencies, QObject* parent = nullptr);
    ~AgentComposerWiring() override;

    /// The engine comes after the windows: dictation into the draft from now on.
    void followEngine(DictationEngine& engine);

private:
    class EngineStream;

    void attachTo(RecordingView& view);
    bool answeringAgent() const;
    void recordingInitialized();
    void engineStateChanged();

    Dependencies m_dependencies;
    AgentManagerComposerPort m_port;
    std::shared_ptr<PastedImageFolder> m_pasteFolder;
    std::unique_ptr<EngineStream> m_engine;
    QPointer<RecordingView> m_view;
    RecordingState m_lastState = RecordingState::ready;
};

} // namespace velm
