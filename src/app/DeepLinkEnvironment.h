#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace velm {

/// What the link handler drives: the recording control, the windows and
/// menus, the mode store and the coding-agent companion. The composition
/// root adapts the real services; tests use a fake. Main thread only.
class DeepLinkEnvironment {
public:
    virtual ~DeepLinkEnvironment() = default;

    // Recording control
    virtual QCoro::Task<void> toggleRecording() = 0;
    virtual QCoro::Task<void> startRecordingIfIdle() = 0;
    virtual QCoro::Task<void> stopRecordingIfActive() = 0;
    /// Transcribes the file of a file:// URL.
    virtual QCoro::Task<void> transcribeFile(const QString& fileUrl) = 0;

    // Windows and menus
    virtual void showSettingsWindow() = 0;
    /// Rebuilds the status menu unless a rebuild is already under way.
    virtual void refreshMenus() = 0;

    // Modes
    /// The keys of the modes the application knows.
    virtual QStringList modeKeys() = 0;
    /// The key stored in the mode's file; none when the file is missing,
    /// empty or cannot be decoded.
    virtual std::optional<QString> readModeKey(const QString& key) = 0;
    virtual void selectMode(const QString& key) = 0;

    // Coding-agent companion
    virtual bool hasActiveAgentSessions() = 0;
    virtual void setAgentActivationPending() = 0;
    /// Identifier of the application that had the focus before the agent's
    /// chat panel; empty when none.
    virtual QString lastFocusedExternalApplication() = 0;
    virtual void handleAgentUpdate(const QString& url) = 0;
    virtual void handleAgentDismiss(const QString& url) = 0;
    /// Reads the agent inbox on the companion's own queue, later.
    virtual void scheduleInboxProcessing() = 0;
    virtual void restoreFocusToExternalApp(bool force) = 0;
    virtual void handleAgentInstalledLink(const QString& agent) = 0;
};

} // namespace velm
