#pragma once

#include <QObject>

namespace velm {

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

signals:
    /// One press and one release per keystroke; auto-repeat is not reported.
    void hotKeyPressed(quint16 virtualKeyCode, int carbonModifiers);
    void hotKeyReleased(quint16 virtualKeyCode, int carbonModifiers);
};

} // namespace velm
