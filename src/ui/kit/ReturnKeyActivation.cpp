#include "ui/kit/ReturnKeyActivation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace velm {

namespace {
constexpr const char* kInstalledProperty = "velmReturnKeyActivation";
}

void ReturnKeyActivation::install(QCoreApplication* application)
{
    if (!application || application->property(kInstalledProperty).toBool())
        return;
    application->setProperty(kInstalledProperty, true);
    application->installEventFilter(new ReturnKeyActivation(application));
}

ReturnKeyActivation::ReturnKeyActivation(QObject* parent) : QObject(parent) {}

bool ReturnKeyActivation::eventFilter(QObject* watched, QEvent* event)
{
    const bool overriding = event->type() == QEvent::ShortcutOverride;
    if (!overriding && event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter on the keypad carries the keypad flag; any other modifier is a
    // shortcut of its own.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !button->hasFocus() || !button->isEnabled())
        return false;
    // In a dialog an auto-default push button answers Return itself; any other
    // focused button (one kept from becoming the default, a tool button, a
    // check box) would hand the key to the dialog's default answer instead.
    auto* push = qobject_cast<QPushButton*>(button);
    if (push && qobject_cast<QDialog*>(button->window()) && (push->autoDefault() || push->isDefault()))
        return false;
    if (overriding) {
        // The focused button wants the key: a window's Return shortcut (a
        // sheet's primary action) must not act in its place.
        key->accept();
        return true;
    }
    if (key->isAutoRepeat())
        return true; // a held key presses once
    if (push && push->menu())
        push->showMenu();
    else
        button->animateClick();
    return true;
}

} // namespace velm
