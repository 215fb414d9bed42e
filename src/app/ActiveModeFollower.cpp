#include "app/ActiveModeFollower.h"

#include "app/ModelReadiness.h"
#include "app/RecordingEngine.h"

#include <QCoroTask>
#include <QPointer>

namespace velm {

namespace {

QCoro::Task<void> switchRecordingToActiveMode(QPointer<ActiveModeFollower> follower, RecordingEngine& engine,
                                              ModelReadiness& readiness)
{
    auto loading = readiness.ensureVoiceModelLoaded();
    co_await std::move(loading);
    // A stop or cancel during the load ends the dictation: its state is not
    // put back to recording and no stream is opened for it.
    if (!follower || engine.currentState() != RecordingState::recording)
        co_return;
    auto restarting = engine.restartRealtimeStreaming();
    co_await std::move(restarting);
    if (!follower || engine.currentState() != RecordingState::recording)
        co_return;
    engine.setState(RecordingState::recording);
    auto preparing = readiness.ensureLanguageModelReady();
    co_await std::move(preparing);
}

} // namespace

ActiveModeFollower::ActiveModeFollower(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies)
{
}

void ActiveModeFollower::activeModeChanged()
{
    if (m_dependencies.engine.currentState() != RecordingState::recording)
        return;
    switchRecordingToActiveMode(this, m_dependencies.engine, m_dependencies.readiness);
}

} // namespace velm
