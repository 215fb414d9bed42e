#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velm {

/// What the companion needs of the rest of the application while it shows a
/// request: the dictation's state, the recorder's form, the shortcuts and the
/// sounds. Main thread only.
class AgentCompanionHost {
public:
    virtual ~AgentCompanionHost() = default;
    /// A dictation is starting, recording, being transcribed or being inserted.
    virtual bool isDictationActive() const = 0;
    /// The dictation's state by name, for the log.
    virtual QString dictationStateName() const = 0;
    /// When the last dictation completed while the recorder still shows it
    /// complete; invalid otherwise.
    virtual QDateTime lastCompletionTime() const = 0;
    virtual bool isRecorderMinimized() const = 0;
    /// The recording window shows the agent request (or stops showing it).
    virtual void setAgentPendingSend(bool pending) = 0;
    virtual void setShortcutsActive(const QStringList& names, bool active) = 0;
    /// Lets the submit and cancel shortcuts follow the prompt state.
    virtual void updateNavigationShortcuts() = 0;
    virtual void playUpdateSound(bool isError) = 0;
    /// Closes the agent panel of a minimised recorder and hides the recorder pill.
    virtual void hideMinimizedRecorder() = 0;
};

} // namespace velm
