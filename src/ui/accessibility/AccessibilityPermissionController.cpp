/*
 * Runs the permission panel from first display to closing. Presenting creates the panel and starts
 * a repeating timer; each tick runs the live check, turns its result into a panel state and shows
 * it. The first good result stops that timer and starts a single-shot one, whose end dismisses the
 * panel. The panel's button and close signals enter the same path, and the panel pointer together
 * with the confirmation timer decides whether a probe does anything.
 */
#include "ui/accessibility/AccessibilityPermissionController.h"

#include "platform/AccessibilityStatus.h"
#include "util/Logger.h"

#include <QGuiApplication>
#include <QScreen>

namespace velm {

AccessibilityPermissionController::AccessibilityPermissionController(
    std::function<AccessibilityHealth::Status()> liveCheck, AccessibilityStatus& status, QObject* parent)
    : QObject(parent), m_liveCheck(std::move(liveCheck)), m_status(status)
{
    m_poll.setInterval(kPollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &AccessibilityPermissionController::probe);
    m_confirmation.setSingleShot(true);
    m_confirmation.setInterval(kConfirmationMs);
    connect(&m_confirmation, &QTimer::timeout, this, &AccessibilityPermissionController::dismiss);
}

AccessibilityPermissionController::~AccessibilityPermissionController()
{
    // The panel is created without a parent, so nothing else deletes it; when none is shown the
    // pointer is null and this does nothing.
    delete m_panel;
}

void AccessibilityPermissionController::present()
{
    if (!m_panel) {
        m_panel = new AccessibilityPermissionPanel;
        connect(m_panel, &AccessibilityPermissionPanel::actionRequested, this,
                &AccessibilityPermissionController::runAction);
        connect(m_panel, &AccessibilityPermissionPanel::closeRequested, this,
                &AccessibilityPermissionController::dismiss);
        m_panel->setState(stateFor(m_liveCheck()));
        // There is no settings window to hang below: the panel sits near the
        // top of the screen the user works on.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect visible = screen->availableGeometry();
            // On a 1920 by 1080 area at the origin, the 420-wide panel goes to x = 959 - 210 = 749
            // and y = 1080 / 5 = 216.
            m_panel->move(visible.center().x() - m_panel->width() / 2, visible.top() + visible.height() / 5);
        }
        m_panel->show();
    }
    // Reached for an already open panel too: a running confirmation is cancelled, polling starts
    // over and the next probe logs its status even if unchanged.
    m_lastLogged.reset();
    m_confirmation.stop();
    m_poll.start();
}

void AccessibilityPermissionController::dismiss()
{
    m_poll.stop();
    m_confirmation.stop();
    if (m_panel) {
        m_panel->hide();
        // Deferred because this can run inside the panel's own closeRequested signal, where
        // deleting the sender at once would be unsafe. Clearing the pointer right away lets
        // present() build a new panel before the old one is gone.
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    m_lastLogged.reset();
    Q_EMIT dismissed();
}

AccessibilityPermissionPanel::State
AccessibilityPermissionController::stateFor(const AccessibilityHealth::Status& status)
{
    using State = AccessibilityPermissionPanel::State;
    if (status.isOk())
        return State::granted;
    // The reasons are compared as exact text, so they must stay identical to what the live check
    // reports; a reworded one falls through to the query below.
    if (status.brokenReason == QLatin1String("can't post events"))
        return State::cannotPostEvents;
    if (status.brokenReason == QLatin1String("AX read returned apiDisabled"))
        return State::notAnswering;
    const std::optional<bool> enabled = m_status.isEnabled();
    // Only the presence of a value counts here, not the value itself.
    return enabled ? State::turnedOff : State::serviceMissing;
}

void AccessibilityPermissionController::probe()
{
    // Without the second test, a probe during the confirmation could replace the granted state or
    // restart its countdown.
    if (!m_panel || m_confirmation.isActive())
        return;
    const AccessibilityHealth::Status status = m_liveCheck();
    // An empty optional differs from every status, so the first probe logs; later ones log only on
    // a change, not every half second.
    if (status != m_lastLogged) {
        logPublicMessage(QStringLiteral("[AccessibilityDragPanel] status: ") + status.text());
        m_lastLogged = status;
    }
    m_panel->setState(stateFor(status));
    if (!status.isOk())
        return;
    m_poll.stop();
    m_panel->raise();
    m_confirmation.start();
}

void AccessibilityPermissionController::runAction()
{
    // The order of the tests matters: enable() is called only in the turned-off state, and in the
    // others the button merely probes again.
    if (m_panel && m_panel->state() == AccessibilityPermissionPanel::State::turnedOff && !m_status.enable())
        logErrorMessage("[AccessibilityDragPanel] could not turn accessibility on");
    probe();
}

} // namespace velm
