#pragma once

#include "platform/SystemAudioPermissionProvider.h"

#include <QObject>

#include <optional>

namespace velm {

/// The system-audio capture permission as the hub, the onboarding and the
/// meetings tour read it: the provider's answer, with "unknown" replaced by
/// the outcome of the last request made during this run. Main thread.
class SystemAudioPermission final : public QObject {
    Q_OBJECT
public:
    explicit SystemAudioPermission(SystemAudioPermissionProvider& provider, QObject* parent = nullptr);

    /// The provider's own answer, without the last request's outcome. Any thread.
    PermissionStatus preflightStatus() const;
    /// The status callers show and act on.
    PermissionStatus effectiveStatus() const;

    /// Asks the provider; its answer becomes the last request's outcome on
    /// the main thread and is then passed to `completion` (which may be
    /// empty). False when the provider cannot ask.
    bool requestPermission(std::function<void(bool granted)> completion = {});
    /// Stores the outcome of the last request.
    void recordPermissionAnswer(bool granted);

    /// Opens the system's place for the permission; false (and nothing
    /// opened) when there is none.
    bool openPrivacySettings();

signals:
    void effectiveStatusChanged();

private:
    SystemAudioPermissionProvider& m_provider;
    std::optional<PermissionStatus> m_lastRequestOutcome;
};

} // namespace velm
