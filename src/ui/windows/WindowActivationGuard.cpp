#include "ui/windows/WindowActivationGuard.h"

#include "ui/windows/NormalWindow.h"
#include "util/Logger.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace velm {

namespace {
/// The native window's copy of Qt::WA_ShowWithoutActivating.
constexpr char kShowWithoutActivatingProperty[] = "_q_showWithoutActivating";
} // namespace

WindowActivationGuard::WindowActivationGuard(std::function<bool()> focusHeld) : m_focusHeld(std::move(focusHeld)) {}

bool WindowActivationGuard::mayActivate() const
{
    return !m_focusHeld || !m_focusHeld();
}

void WindowActivationGuard::bringForward(QWidget& window) const
{
    if (!mayActivate()) {
        logMessage("A window came up during a dictation: shown without the focus");
        // Mapped without the focus: a window manager that focuses new windows
        // leaves this one alone.
        showWithoutActivating(window);
        window.raise();
        return;
    }
    window.show();
    window.raise();
    activate(window);
}

void WindowActivationGuard::activate(QWidget& window) const
{
    if (!mayActivate()) {
        window.raise();
        return;
    }
    window.activateWindow();
    // The window manager may hold back a plain activation as focus stealing.
    requestActivation(window);
}

void WindowActivationGuard::showWithoutActivating(QWidget& window)
{
    const bool declines = window.testAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Qt copies the attribute to the native window only when it creates it,
    // and never takes it back: a window made earlier would map with the
    // focus, one made now would never take it at a later show.
    window.createWinId();
    QWindow* handle = window.windowHandle();
    if (handle)
        handle->setProperty(kShowWithoutActivatingProperty, true);
    window.show();
    window.setAttribute(Qt::WA_ShowWithoutActivating, declines);
    if (handle && !declines)
        handle->setProperty(kShowWithoutActivatingProperty, QVariant());
}

const WindowActivationGuard& WindowActivationGuard::orUnheld(const WindowActivationGuard* guard)
{
    static const WindowActivationGuard unheld;
    return guard ? *guard : unheld;
}

} // namespace velm
