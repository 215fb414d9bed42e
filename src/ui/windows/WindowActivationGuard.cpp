#include "ui/windows/WindowActivationGuard.h"

#include "ui/windows/NormalWindow.h"
#include "util/Logger.h"

#include <memory>

#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace velm {

namespace {
/// The native window's copy of Qt::WA_ShowWithoutActivating.
constexpr char kShowWithoutActivatingProperty[] = "_q_showWithoutActivating";
/// Set while a window declines the focus until a hold ends.
constexpr char kFocusDeferredProperty[] = "_velm_focusDeferred";
} // namespace

WindowActivationGuard::WindowActivationGuard(std::function<bool()> focusHeld) : m_focusHeld(std::move(focusHeld)) {}

bool WindowActivationGuard::mayActivate() const
{
    return !m_focusHeld || !m_focusHeld();
}

void WindowActivationGuard::bringForward(QWidget& window) const
{
    if (!mayActivate()) {
        logMessage("A window came up during a dictation: shown without the focus until the text is in");
        // Declining the focus while the dictation's text goes out: a window
        // manager that focuses new (or restored) windows leaves this one
        // alone. It takes the focus once the text is in.
        const bool declinesItself = window.testAttribute(Qt::WA_ShowWithoutActivating) ||
                                    window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
        if (!declinesItself) {
            setAcceptsFocus(window, false);
            window.setProperty(kFocusDeferredProperty, true);
        }
        showWithoutActivating(window);
        restore(window);
        window.raise();
        if (!declinesItself)
            activateWhenReleased(window);
        return;
    }
    if (window.property(kFocusDeferredProperty).toBool()) {
        window.setProperty(kFocusDeferredProperty, QVariant());
        setAcceptsFocus(window, true);
    }
    window.show();
    restore(window);
    window.raise();
    activate(window);
}

void WindowActivationGuard::restore(QWidget& window)
{
    // Asked for, a window the user minimised comes back.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

void WindowActivationGuard::setAcceptsFocus(QWidget& window, bool accepts)
{
    // Without re-creating the native window (setWindowFlag would hide it).
    const Qt::WindowFlags flags = window.windowFlags();
    window.overrideWindowFlags(accepts ? flags & ~Qt::WindowDoesNotAcceptFocus : flags | Qt::WindowDoesNotAcceptFocus);
    if (QWindow* handle = window.windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

void WindowActivationGuard::activateWhenReleased(QWidget& window) const
{
    // The hold ends on its own (the dictation's paste is done): it is
    // looked at a few times a second rather than told.
    auto* poll = new QTimer(&window);
    poll->setInterval(kReleasePollMs);
    QPointer<QWidget> guarded(&window);
    auto polls = std::make_shared<int>(0);
    const std::function<bool()> held = m_focusHeld;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, guarded, polls, held] {
        const bool stillHeld = held && held();
        if (stillHeld && ++*polls < kMostReleasePolls)
            return;
        poll->stop();
        poll->deleteLater();
        // Brought forward since, with the focus: nothing is left to do.
        if (!guarded || !guarded->property(kFocusDeferredProperty).toBool())
            return;
        guarded->setProperty(kFocusDeferredProperty, QVariant());
        setAcceptsFocus(*guarded, true);
        if (stillHeld || !guarded->isVisible())
            return;
        guarded->raise();
        guarded->activateWindow();
        requestActivation(*guarded);
    });
    poll->start();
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
