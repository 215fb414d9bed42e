#include "ui/windows/WindowActivationGuard.h"

#include "ui/windows/NormalWindow.h"
#include "util/Logger.h"

#include <QWidget>

namespace velm {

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
        const bool declined = window.testAttribute(Qt::WA_ShowWithoutActivating);
        window.setAttribute(Qt::WA_ShowWithoutActivating, true);
        window.show();
        window.raise();
        window.setAttribute(Qt::WA_ShowWithoutActivating, declined);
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

const WindowActivationGuard& WindowActivationGuard::orUnheld(const WindowActivationGuard* guard)
{
    static const WindowActivationGuard unheld;
    return guard ? *guard : unheld;
}

} // namespace velm
