/*
 * Infers a closed lid from the display lists: external displays are active while no built-in one
 * is. Display changes and wakes restart one debounce timer, whose timeout runs the detection again
 * and announces only a changed result. Construction takes the first reading silently, so listeners
 * must ask for the initial state themselves.
 */
#include "shell/LidStateManager.h"

#include "platform/DisplayList.h"
#include "platform/SleepWatcher.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <algorithm>

namespace velm {

LidStateManager::LidStateManager(DisplayList& displays, NotificationCenter& notifications, SleepWatcher* sleep,
                                 QObject* parent)
    : QObject(parent), m_displays(displays), m_notifications(notifications)
{
    m_isLidClosed = detectLidClosed(m_displays);
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &LidStateManager::detect);
    connect(&m_displays, &DisplayList::configurationChanged, this, &LidStateManager::displayConfigurationChanged);
    // Displays may change while asleep with nobody listening.
    if (sleep)
        connect(sleep, &SleepWatcher::resumed, this, &LidStateManager::displayConfigurationChanged);
    logDebug(QStringLiteral("Started lid state monitoring via display configuration"));
    logDebug(QStringLiteral("LidStateManager initialized, lid closed: ") +
             (m_isLidClosed ? QStringLiteral("true") : QStringLiteral("false")));
}

LidStateManager::~LidStateManager()
{
    logDebug(QStringLiteral("Stopped lid state monitoring"));
}

// Answers open whenever the evidence is weak: an unreadable or empty active list, a built-in
// display in either list, or mirroring. One external display that is both active and online, with
// no built-in one and no mirroring, gives closed.
bool LidStateManager::detectLidClosed(const DisplayList& displays)
{
    const auto active = displays.activeDisplays();
    if (!active) {
        logErrorMessage(QStringLiteral("Failed to get active display list: unreadable"));
        return false;
    }
    auto builtin = [](const DisplayInfo& display) { return display.isBuiltin; };
    if (std::any_of(active->begin(), active->end(), builtin))
        return false;
    if (active->empty()) {
        logErrorMessage(QStringLiteral("No active displays found"));
        return false;
    }
    const auto online = displays.onlineDisplays();
    // With no online list to contradict it, the active list alone decides, and it holds external
    // displays only.
    if (!online)
        return true;
    // A built-in display that is online but inactive is still present, so its absence from the
    // active list does not prove a closed lid.
    if (std::any_of(online->begin(), online->end(), builtin))
        return false;
    for (const DisplayInfo& display : *active)
        if (!display.mirrorsId.isEmpty()) {
            logDebug(QStringLiteral("Display ") + display.id + QStringLiteral(" mirrors ") + display.mirrorsId +
                     QStringLiteral(" — mirror mode, not closed lid"));
            return false;
        }
    return true;
}

void LidStateManager::displayConfigurationChanged()
{
    // Restarts a running countdown: changes at 0 and 300 ms lead to a single detection at 800 ms.
    m_debounce.start();
}

void LidStateManager::detect()
{
    const bool closed = detectLidClosed(m_displays);
    if (closed == m_isLidClosed)
        return;
    // Stored before announcing, so a listener that reads isLidClosed() gets the new value.
    m_isLidClosed = closed;
    logDebug(QStringLiteral("Lid state changed: ") + (closed ? QStringLiteral("closed") : QStringLiteral("open")));
    emit lidClosedChanged(closed);
    m_notifications.post(QString(notifications::lidStateChanged), closed);
}

} // namespace velm
