/*
 * Answers the aux panel's questions about the desktop by passing them to the key monitor, the
 * frontmost-application source and the X11 activation. One press connection is held at a time and
 * is replaced, stopped or dropped with the object. A window found by foreignActiveWindow can later
 * be given to activate to bring it back to the front.
 */
#include "app/AuxPanelDesktopLink.h"

#include "platform/FrontmostApplication.h"
#include "platform/GlobalKeyMonitor.h"

#include <QCoreApplication>
#include <QCursor>

namespace velm {

AuxPanelDesktopLink::AuxPanelDesktopLink(GlobalKeyMonitor& monitor, FrontmostApplicationSource& frontmost)
    : m_monitor(monitor), m_frontmost(frontmost)
{
}

AuxPanelDesktopLink::~AuxPanelDesktopLink()
{
    // The connection has no context object, so Qt would not end it with this link; the handler
    // could then run after its owner is gone.
    stopWatchingPresses();
}

void AuxPanelDesktopLink::watchPresses(std::function<void()> handler)
{
    // Overwriting the handle without disconnecting would leave the earlier handler firing with no
    // way to stop it.
    stopWatchingPresses();
    m_presses = QObject::connect(&m_monitor, &GlobalKeyMonitor::buttonEvent,
                                 [handler = std::move(handler)](int button, bool pressed) {
                                     // 0 is the left button, 1 the right one.
                                     if (pressed && (button == 0 || button == 1))
                                         handler();
                                 });
}

void AuxPanelDesktopLink::stopWatchingPresses()
{
    // Disconnecting an empty handle does nothing, so stopping twice, or before any watch, is
    // allowed.
    QObject::disconnect(m_presses);
    m_presses = {};
}

QPoint AuxPanelDesktopLink::pointerPosition() const
{
    return QCursor::pos();
}

std::optional<quint64> AuxPanelDesktopLink::foreignActiveWindow()
{
    const auto application = m_frontmost.frontmostApplication();
    // A window identifier of 0 counts as no window, and this process's own windows are not
    // foreign.
    if (!application || application->windowIdentifier == 0 ||
        application->processIdentifier == qint32(QCoreApplication::applicationPid()))
        return std::nullopt;
    return application->windowIdentifier;
}

bool AuxPanelDesktopLink::isThisApplicationInFront()
{
    const auto application = m_frontmost.frontmostApplication();
    return application && application->processIdentifier == qint32(QCoreApplication::applicationPid());
}

void AuxPanelDesktopLink::activate(quint64 window)
{
    // The target is picked by its window identifier; the name is only a description, not the
    // window's real title.
    RunningApplication application;
    application.windowIdentifier = window;
    application.localizedName = QStringLiteral("the window before the mode list");
    m_activation.activate(application);
}

} // namespace velm
