#include "app/ApplicationLifecycle.h"

#include "util/Logger.h"
#include "util/ShutdownParticipant.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace velm {

ApplicationLifecycle::ApplicationLifecycle(std::function<void()> exitLoop, int finishLimitMs, QObject* parent)
    : QObject(parent), m_exitLoop(std::move(exitLoop)), m_finishLimitMs(finishLimitMs)
{
    if (!m_exitLoop)
        m_exitLoop = [] { QCoreApplication::quit(); };
}

void ApplicationLifecycle::addParticipant(ShutdownParticipant& participant)
{
    m_participants.push_back(&participant);
}

void ApplicationLifecycle::removeParticipant(ShutdownParticipant& participant)
{
    std::replace(m_participants.begin(), m_participants.end(), &participant,
                 static_cast<ShutdownParticipant*>(nullptr));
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
        m_loopEndedByLimit = true;
        m_exitLoop();
    });
    limit->start(m_finishLimitMs);
    // By index: a participant may be removed (and destroyed) while another
    // is awaited.
    for (size_t index = 0; index < m_participants.size(); ++index) {
        if (!m_participants[index])
            continue;
        auto finishing = m_participants[index]->finishForQuit();
        co_await finishing;
        // What the awaited participant waited on may come only as the
        // services are destroyed after the limit ended the loop: the other
        // participants are gone or going by then.
        if (m_loopEndedByLimit)
            co_return;
    }
    limit->stop();
    emit finished();
    m_exitLoop();
}

void ApplicationLifecycle::endSession(const QString& reason)
{
    if (!m_sessionEnded) {
        m_sessionEnded = true;
        logMessage("The session ends (" + reason + "): what the user has is stored now");
        for (ShutdownParticipant* participant : m_participants) {
            if (participant)
                participant->storeAtSessionEnd();
        }
    }
    auto quitting = quit();
    Q_UNUSED(quitting);
}

void ApplicationLifecycle::storeAtSaveRequest(const QString& reason)
{
    if (m_sessionEnded || m_quitting)
        return;
    logMessage("The session may end (" + reason + "): what the user has so far is stored");
    for (ShutdownParticipant* participant : m_participants) {
        if (participant)
            participant->storeAtSaveRequest();
    }
}

void ApplicationLifecycle::finishAtOnce()
{
    m_quitting = true;
    for (ShutdownParticipant* participant : m_participants) {
        if (participant)
            participant->finishAtOnce();
    }
}

} // namespace velm
