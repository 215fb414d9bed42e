/*
 * Keeps a map from kind to the power assertion held for it, guarded by a mutex. preventSleep adds
 * an entry, allowSleep and failed take it out. A refusal can arrive long after its request, so it
 * carries the request's number and a weak reference to the alive flag, and is dropped when either
 * no longer fits.
 */
#include "shell/ScreenWakeManager.h"

#include "platform/PowerInhibitor.h"
#include "util/Logger.h"

namespace velm {

namespace {
const QString kAssertionName = QStringLiteral("Velmorandine recording");
}

ScreenWakeManager::ScreenWakeManager(PowerInhibitor& inhibitor) : m_inhibitor(inhibitor) {}

// The flag goes down first, so a refusal that comes while the assertions are being released does
// not reach failed.
ScreenWakeManager::~ScreenWakeManager()
{
    *m_alive = false;
    std::lock_guard lock(m_mutex);
    m_assertions.clear();
}

QString ScreenWakeManager::kindName(Kind kind)
{
    return kind == Kind::dictation ? QStringLiteral("dictation") : QStringLiteral("meeting");
}

void ScreenWakeManager::preventSleep(Kind kind, std::function<void()> onFailure)
{
    std::unique_lock lock(m_mutex);
    // A repeated call for a held kind drops its own onFailure; the first call's callback stays in
    // force.
    if (m_assertions.contains(kind))
        return;
    std::weak_ptr<bool> alive = m_alive;
    const quint64 request = ++m_lastRequest;
    auto onRefusal = [this, alive, kind, request, onFailure] {
        if (auto isAlive = alive.lock(); isAlive && *isAlive)
            failed(kind, request, onFailure);
    };
    std::unique_ptr<PowerAssertion> assertion = kind == Kind::dictation
                                                    ? m_inhibitor.preventDisplayIdleSleep(kAssertionName, onRefusal)
                                                    : m_inhibitor.preventSystemIdleSleep(kAssertionName, onRefusal);
    if (!assertion) {
        logErrorMessage(QStringLiteral("Failed to prevent sleep for ") + kindName(kind));
        // Unlocked before the callback, which may call back into this class: the mutex is not
        // recursive.
        lock.unlock();
        if (onFailure)
            onFailure();
        return;
    }
    m_assertions.emplace(kind, Held{std::move(assertion), request});
    logDebug(QStringLiteral("Preventing sleep for ") + kindName(kind));
}

void ScreenWakeManager::failed(Kind kind, quint64 request, const std::function<void()>& onFailure)
{
    {
        std::lock_guard lock(m_mutex);
        // If request 1 was let go and request 2 made for the same kind, a late refusal of 1 finds
        // 2 here.
        auto found = m_assertions.find(kind);
        // A refusal of an assertion already let go, or of an earlier one, changes nothing.
        if (found == m_assertions.end() || found->second.request != request)
            return;
        m_assertions.erase(found);
    }
    logErrorMessage(QStringLiteral("Failed to prevent sleep for ") + kindName(kind));
    if (onFailure)
        onFailure();
}

void ScreenWakeManager::allowSleep(Kind kind)
{
    // Moved out under the lock but destroyed after it, so the assertion's release does not run
    // with the mutex held.
    std::unique_ptr<PowerAssertion> released;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_assertions.find(kind);
        if (found == m_assertions.end())
            return;
        released = std::move(found->second.assertion);
        m_assertions.erase(found);
    }
    released.reset();
    logDebug(QStringLiteral("Allowing sleep for ") + kindName(kind));
}

bool ScreenWakeManager::isHeld(Kind kind) const
{
    std::lock_guard lock(m_mutex);
    return m_assertions.contains(kind);
}

} // namespace velm
