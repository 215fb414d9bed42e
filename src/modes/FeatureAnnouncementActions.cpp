/*
 * Carries out the primary button of an announcement through callbacks and a notification centre
 * handed in at construction. perform() picks the action and returns replacement copy only when a
 * K4 mode was activated; otherwise it returns none. The callbacks are optional, and each is tested
 * before it is called.
 */
#include "modes/FeatureAnnouncementActions.h"

#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoreApplication>

namespace velm {

FeatureAnnouncementActions::FeatureAnnouncementActions(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

// Accepts only absolute http and https links with a host. "example.com" has no scheme and
// "mailto:" links have the wrong one, so both give none.
std::optional<QUrl> FeatureAnnouncementActions::openableLink(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

void FeatureAnnouncementActions::openSettings(const QString& tab) const
{
    // The tab is set before the notification goes out, so that it is already in place when the
    // settings window is asked to open.
    if (m_deps.setPendingSettingsTab)
        m_deps.setPendingSettingsTab(tab);
    m_deps.notifications.postOnMain(notifications::openSettingsWindow);
}

std::optional<FeatureAnnouncement::Confirmation>
FeatureAnnouncementActions::perform(const FeatureAnnouncement::PrimaryAction& action) const
{
    using Kind = FeatureAnnouncement::PrimaryAction::Kind;
    switch (action.kind) {
    case Kind::openSettings: openSettings(action.payload); return std::nullopt;
    case Kind::openURL:
        // The else branch covers both a refused link and an absent callback, so either leaves a
        // log line.
        if (const auto url = openableLink(action.payload); url && m_deps.openLink)
            m_deps.openLink(*url);
        else
            logMessage("Announcement link not opened:", action.payload);
        return std::nullopt;
    case Kind::activateK4Mode: {
        if (!m_deps.ensureK4MessageMode)
            return std::nullopt;
        const auto result =
            m_deps.ensureK4MessageMode(QCoreApplication::translate("FeatureAnnouncement", "Message"), std::nullopt);
        // Without a mode there is nothing to confirm: settings stay closed and the announcement's
        // copy isn't replaced.
        if (!result)
            return std::nullopt;
        openSettings(QLatin1String(kModesTab));
        // The second member of the result only selects the wording: true says a mode was added,
        // false that an existing one was switched to. Settings open in both cases.
        if (result->second)
            return FeatureAnnouncement::Confirmation{
                QCoreApplication::translate("FeatureAnnouncement", "Your new K4 mode is ready"),
                QCoreApplication::translate("FeatureAnnouncement",
                                            "We added a Message mode on K4 and switched you to it."),
                QCoreApplication::translate("FeatureAnnouncement", "Done")};
        return FeatureAnnouncement::Confirmation{
            QCoreApplication::translate("FeatureAnnouncement", "You're on K4"),
            QCoreApplication::translate("FeatureAnnouncement", "We switched you to your K4 mode."),
            QCoreApplication::translate("FeatureAnnouncement", "Done")};
    }
    case Kind::dismiss: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace velm
