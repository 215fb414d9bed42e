#include "app/ApplicationLifecycle.h"

#include "util/Logger.h"
#include "util/ShutdownParticipant.h"

#include <QCoreApplication>
#include <QTimer>

namespace velm {

ApplicationLifecycle::ApplicationLifecycle(std::function<void()> exitLoop, QObject* parent)
    : QObject(parent), m_exitLoop(std::move(exitLoop))
{
    if (!m_exitLoop)
        m_exitLoop = [] { QCoreApplication::quit(); };
}

void ApplicationLifecycle::addParticipant(ShutdownParticipant& participant)
{
    m_participants.push_back(&participant);
}

QCoro::Task<void> ApplicationLifecycle::quit()
{
    if (m_quitting)
        co_return;
    m_quitting = true;
    emit quitting();
    // A participant that hangs must not keep the process alive for ever.
    auto* limit = new QTimer(this);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this] {
        logErrorMessage("Shutdown took too long; exiting without waiting further");
        m_exitLoop();
    });
    limit->start(kFinishLimitMs);
    for (ShutdownParticipant* participant : m_participants)
        co_await participant->finishForQuit();
    if (!limit->isActive())
        co_return; // the loop was already ended by the limit
    limit->stop();
    emit finished();
    m_exitLoop();
}

void ApplicationLifecycle::endSession(const QString& reason)
{
    if (!m_sessionEnded) {
        m_sessionEnded = true;
        logMessage("The session ends (" + reason + "): what the user has is stored now");
        for (ShutdownParticipant* participant : m_participants)
            participant->storeAtSessionEnd();
    }
    auto quitting = quit();
    Q_UNUSED(quitting);
}

void ApplicationLifecycle::finishAtOnce()
{
    m_quitting = true;
    for (ShutdownParticipant* participant : m_participants)
        participant->finishAtOnce();
}

} // namespace velm
