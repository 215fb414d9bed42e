/*
 * Answers the agent companion's questions about the dictation and carries its requests to the
 * display state, shortcuts, sounds and recorder. Each query reads ApplicationState at the time of
 * the call, and a change of recording state is passed on as dictationStateChanged so that
 * listeners can ask again. The navigation shortcut update is only signalled here; its receiver
 * does the work.
 */
#include "app/ApplicationAgentHost.h"

#include "dictation/ApplicationState.h"
#include "audio/SoundEffectManager.h"
#include "input/ShortcutManager.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

namespace velm {

namespace {

QString agentRecordingStateName(RecordingState state)
{
    switch (state) {
    case RecordingState::initializing: return QStringLiteral("initializing");
    case RecordingState::ready: return QStringLiteral("ready");
    case RecordingState::recording: return QStringLiteral("recording");
    case RecordingState::processing: return QStringLiteral("processing");
    case RecordingState::printing: return QStringLiteral("printing");
    case RecordingState::complete: return QStringLiteral("complete");
    }
    // Reached only by a value outside the cases above.
    return QStringLiteral("unknown");
}

} // namespace

ApplicationAgentHost::ApplicationAgentHost(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    connect(&m_dependencies.state, &ApplicationState::recordingStateChanged, this,
            &ApplicationAgentHost::dictationStateChanged);
}

bool ApplicationAgentHost::isDictationActive() const
{
    const RecordingState state = m_dependencies.state.recordingState();
    // Initializing, processing and printing count as active too, not just recording.
    return state != RecordingState::ready && state != RecordingState::complete;
}

QString ApplicationAgentHost::dictationStateName() const
{
    return agentRecordingStateName(m_dependencies.state.recordingState());
}

QDateTime ApplicationAgentHost::lastCompletionTime() const
{
    // A null time means that no dictation is complete right now, even if an earlier one has
    // finished.
    if (m_dependencies.state.recordingState() != RecordingState::complete)
        return {};
    return m_dependencies.state.lastCompletionTime;
}

bool ApplicationAgentHost::isRecorderMinimized() const
{
    return m_dependencies.state.isMinimized();
}

void ApplicationAgentHost::setAgentPendingSend(bool pending)
{
    ApplicationState& state = m_dependencies.state;
    // Clearing acts only while the display state is still agentPendingSend, so a state that has
    // replaced it in the meantime stays.
    if (pending)
        state.setDisplayState(ApplicationState::DisplayState::agentPendingSend);
    else if (state.displayState() == ApplicationState::DisplayState::agentPendingSend)
        state.setDisplayState(std::nullopt);
}

void ApplicationAgentHost::setShortcutsActive(const QStringList& names, bool active)
{
    QList<VLKeyboardShortcutName> named;
    for (const QString& name : names)
        named << VLKeyboardShortcutName{name};
    m_dependencies.shortcuts.setShortcutsActive(named, active);
}

void ApplicationAgentHost::updateNavigationShortcuts()
{
    emit navigationShortcutsNeedUpdate();
}

void ApplicationAgentHost::playUpdateSound(bool isError)
{
    if (isError)
        m_dependencies.sounds.playErrorNotification();
    else
        m_dependencies.sounds.playNotification();
}

void ApplicationAgentHost::hideMinimizedRecorder()
{
    m_dependencies.bus.post(QString(notifications::showAuxPanel), false);
    // The callback may be empty, and calling an empty std::function would throw.
    if (m_dependencies.hideRecorderPill)
        m_dependencies.hideRecorderPill();
}

} // namespace velm
