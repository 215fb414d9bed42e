#include "shell/ScreenWakeManager.h"

#include "platform/PowerInhibitor.h"
#include "util/Logger.h"

namespace velm {

namespace {
const QString kAssertionName = QStringLiteral("Velmorandine recording");
}

ScreenWakeManager::ScreenWakeManager(PowerInhibitor& inhibitor) : m_inhibitor(inhibitor) {}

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

void ScreenWakeManager::preventSleep(Kind kind)
{
    std::lock_guard lock(m_mutex);
    if (m_assertions.contains(kind))
        return;
    std::weak_ptr<bool> alive = m_alive;
    auto assertionSlot = std::make_shared<const PowerAssertion*>(nullptr);
    auto onFailure = [this, alive, kind, assertionSlot] {
        if (auto isAlive = alive.lock(); isAlive && *isAlive)
            failed(kind, *assertionSlot);
    };
    std::unique_ptr<PowerAssertion> assertion = kind == Kind::dictation
                                                    ? m_inhibitor.preventDisplayIdleSleep(kAssertionName, onFailure)
                                                    : m_inhibitor.preventSystemIdleSleep(kAssertionName, onFailure);
    if (!assertion) {
        logErrorMessage(QStringLiteral("Failed to prevent sleep for ") + kindName(kind));
        return;
    }
    *assertionSlot = assertion.get();
    m_assertions.emplace(kind, std::move(assertion));
    logDebug(QStringLiteral("Preventing sleep for ") + kindName(kind));
}

void ScreenWakeManager::failed(Kind kind, const PowerAssertion* assertion)
{
    std::lock_guard lock(m_mutex);
    auto found = m_assertions.find(kind);
    // A refusal of an assertion already let go, or of an earlier one, changes nothing.
    if (found == m_assertions.end() || found->second.get() != assertion)
        return;
    m_assertions.erase(found);
    logErrorMessage(QStringLiteral("Failed to prevent sleep for ") + kindName(kind));
}

void ScreenWakeManager::allowSleep(Kind kind)
{
    std::unique_ptr<PowerAssertion> released;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_assertions.find(kind);
        if (found == m_assertions.end())
            return;
        released = std::move(found->second);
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
