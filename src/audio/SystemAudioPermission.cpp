/*
 * Combines the provider's own preflight answer with the outcome of the last request made here. An
 * answer to requestPermission is brought to this object's thread, stored, and only then passed to
 * the caller's completion, so a completion that asks for effectiveStatus sees the new outcome.
 */
#include "audio/SystemAudioPermission.h"

#include "util/Logger.h"

#include <QMetaObject>
#include <QPointer>

namespace velm {

SystemAudioPermission::SystemAudioPermission(SystemAudioPermissionProvider& provider, QObject* parent)
    : QObject(parent), m_provider(provider)
{
}

PermissionStatus SystemAudioPermission::preflightStatus() const
{
    return m_provider.preflight();
}

PermissionStatus SystemAudioPermission::effectiveStatus() const
{
    const PermissionStatus preflight = preflightStatus();
    // The stored outcome only fills a gap: after a denied request, a preflight of granted still
    // wins, while unknown yields denied.
    if (preflight == PermissionStatus::unknown && m_lastRequestOutcome)
        return *m_lastRequestOutcome;
    return preflight;
}

bool SystemAudioPermission::requestPermission(std::function<void(bool granted)> completion)
{
    // The answer may come after this object is destroyed; it is then dropped and the completion is
    // not called.
    QPointer<SystemAudioPermission> self(this);
    return m_provider.request([self, completion = std::move(completion)](bool granted) {
        // The provider may answer on any thread; the outcome belongs to the main thread.
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, completion, granted] {
                if (!self)
                    return;
                self->recordPermissionAnswer(granted);
                if (completion)
                    completion(granted);
            },
            Qt::AutoConnection);
    });
}

void SystemAudioPermission::recordPermissionAnswer(bool granted)
{
    const PermissionStatus outcome = granted ? PermissionStatus::granted : PermissionStatus::denied;
    // An empty optional equals no status, so the first answer is always stored and signalled; a
    // repeat of the same answer emits nothing.
    if (m_lastRequestOutcome == outcome)
        return;
    m_lastRequestOutcome = outcome;
    emit effectiveStatusChanged();
}

bool SystemAudioPermission::openPrivacySettings()
{
    if (m_provider.openPrivacySettings())
        return true;
    logDebug("[SystemAudio] No settings to open for the system-audio permission");
    return false;
}

} // namespace velm
