#pragma once

#include <QObject>
#include <QString>

namespace velm {

/// What the user presses to fire a grabbed key, as far as the desktop says.
struct HotKeyTrigger {
    /// False: the user has no key that fires it wherever the focus is (not
    /// bound yet, left without keys, or fired only in some windows).
    bool bound = true;
    /// The desktop's own words for the keys, where it chose them; empty: the
    /// grabbed key itself.
    QString description;
};

/// System-wide hot keys: a key with exact modifiers reaches us whichever
/// window has the focus. Keys are the data model's virtual key codes, the
/// modifiers Carbon masks (256 Command/Super, 512 Shift, 2048 Option/Alt,
/// 4096 Control). Main thread only; events arrive on the main thread.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// False when the key cannot be grabbed: another program holds it, or the
    /// key has no place on this keyboard. `error` says which.
    virtual bool grab(quint16 virtualKeyCode, int carbonModifiers, QString* error = nullptr) = 0;
    virtual void ungrab(quint16 virtualKeyCode, int carbonModifiers) = 0;
    /// Every grab fails from now on in this run (the desktop refused our
    /// shortcuts), so a refused one is not worth trying again.
    virtual bool refusesEveryGrab() const { return false; }
    /// The keys that fire a grab the desktop took; the grabbed key itself
    /// unless the desktop says otherwise.
    virtual HotKeyTrigger trigger(quint16 virtualKeyCode, int carbonModifiers) const
    {
        Q_UNUSED(virtualKeyCode);
        Q_UNUSED(carbonModifiers);
        return {};
    }

signals:
    /// One press and one release per keystroke; auto-repeat is not reported.
    void hotKeyPressed(quint16 virtualKeyCode, int carbonModifiers);
    void hotKeyReleased(quint16 virtualKeyCode, int carbonModifiers);
    /// What trigger() answers changed (the desktop bound the keys, or the
    /// user chose others in its settings).
    void triggersChanged();
};

} // namespace velm
