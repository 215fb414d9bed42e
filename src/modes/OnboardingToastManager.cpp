/*
 * Decides which tip cards are shown and dismisses those whose advice the user has already
 * followed. start records the first launch, runs the rules once, and runs them again on each mode
 * or settings notification. Dismissals live in the store, whose change signal is passed on as
 * changed.
 */
#include "modes/OnboardingToastManager.h"

#include "modes/OnboardingToastStore.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <QTimeZone>

namespace velm {

OnboardingToastManager::OnboardingToastManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // Views observing the manager read the store's new set one turn later.
    connect(&m_deps.store, &OnboardingToastStore::dismissedChanged, this,
            [this] { QMetaObject::invokeMethod(this, &OnboardingToastManager::changed, Qt::QueuedConnection); });
}

const QList<OnboardingToastManager::AutoDismissRule>& OnboardingToastManager::autoDismissRules()
{
    // Each rule looks at the whole list of modes; one mode with an app, a site or a shortcut is
    // enough for the last two, while the first needs two modes.
    static const QList<AutoDismissRule> rules{
        {QLatin1String(OnboardingToastItem::kModesCreate), [](const QList<Mode>& modes) { return modes.size() >= 2; }},
        {QLatin1String(OnboardingToastItem::kModesActivation),
         [](const QList<Mode>& modes) {
             return std::any_of(modes.begin(), modes.end(), [](const Mode& mode) {
                 return !mode.activationApps.isEmpty() || !mode.activationSites.isEmpty();
             });
         }},
        {QLatin1String(OnboardingToastItem::kModesShortcut),
         [](const QList<Mode>& modes) {
             return std::any_of(modes.begin(), modes.end(), [](const Mode& mode) { return mode.shortcut.has_value(); });
         }},
    };
    return rules;
}

QDateTime OnboardingToastManager::now() const
{
    return m_deps.now ? m_deps.now() : QDateTime::currentDateTimeUtc();
}

QDateTime OnboardingToastManager::firstLaunchDate()
{
    bool isNumber = false;
    const double seconds = m_deps.defaults.value(QLatin1String(kFirstLaunchKey)).toDouble(&isNumber);
    // Zero, non-finite and non-numeric values count as missing and are replaced by the current
    // time. The value is in seconds, so 1.5 becomes 1500 ms.
    if (isNumber && seconds != 0 && std::isfinite(seconds))
        return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000)), QTimeZone::utc());
    const QDateTime current = now();
    m_deps.defaults.setValue(QLatin1String(kFirstLaunchKey), double(current.toMSecsSinceEpoch()) / 1000.0);
    return current;
}

QList<OnboardingToastItem> OnboardingToastManager::visibleToasts(const QList<OnboardingToastItem>& items)
{
    const QDateTime firstLaunch = firstLaunchDate();
    QList<OnboardingToastItem> visible;
    for (const OnboardingToastItem& item : items) {
        if (m_deps.store.isDismissed(item.id))
            continue;
        // A dated toast is shown only to users whose first launch was at or after that date.
        if (!item.introducedAt || firstLaunch >= *item.introducedAt)
            visible.append(item);
    }
    return visible;
}

void OnboardingToastManager::applyAutoDismissRules()
{
    for (const AutoDismissRule& rule : autoDismissRules()) {
        if (m_deps.store.isDismissed(rule.toastID))
            continue;
        // The modes are fetched only for a rule still open, so nothing is read once all are
        // dismissed.
        const QList<Mode> modes = m_deps.modes ? m_deps.modes() : QList<Mode>();
        if (rule.shouldDismiss(modes))
            m_deps.store.dismiss(rule.toastID);
    }
}

void OnboardingToastManager::start()
{
    // A second call would otherwise add the observers again.
    if (m_started)
        return;
    m_started = true;
    firstLaunchDate();
    // Covers modes that already existed, for which no notification may follow.
    applyAutoDismissRules();
    for (const QLatin1StringView name : {notifications::modesUpdated, notifications::settingsUpdated})
        m_deps.notifications.addObserver(name, this, [this](const Notification&) { applyAutoDismissRules(); });
}

} // namespace velm
