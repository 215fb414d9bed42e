#pragma once

#include "modes/FeatureAnnouncement.h"
#include "modes/Mode.h"

#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace velm {

class NotificationCenter;

/// Carries out an announcement's primary action. Main thread only.
class FeatureAnnouncementActions {
public:
    struct Dependencies {
        NotificationCenter& notifications;
        /// Sets the page the settings window opens on.
        std::function<void(const QString& tab)> setPendingSettingsTab;
        /// The mode manager's: the K4 Message mode, made active (true when
        /// it was created); none when the organisation forbids cloud models.
        std::function<std::optional<std::pair<Mode, bool>>(const QString& name, const std::optional<QString>& key)>
            ensureK4MessageMode;
        /// Opens a web address in the desktop's browser.
        std::function<void(const QUrl& url)> openLink;
    };

    static constexpr auto kModesTab = "modes";

    explicit FeatureAnnouncementActions(Dependencies dependencies);

    /// Performs `action`; a confirmation to show in place of the copy, or
    /// none when the window should close.
    std::optional<FeatureAnnouncement::Confirmation> perform(const FeatureAnnouncement::PrimaryAction& action) const;

    /// The address an `openURL` text names: only well-formed http and https
    /// addresses with a host; none otherwise.
    static std::optional<QUrl> openableLink(const QString& text);

private:
    void openSettings(const QString& tab) const;

    Dependencies m_deps;
};

} // namespace velm
