#pragma once

#include <QObject>
#include <QSet>

namespace velm {

class GlobalKeyMonitor;

/// The user's keys that type into a field or move its caret, from the
/// desktop's raw key events: letters, digits, space, Return, Tab, the
/// deleting keys, the arrows, Home, End and the page keys, pressed with no
/// Control, Alt or Super held. A press with one held is a shortcut (ours
/// among them) and does not count, nor do the function keys. Main thread only.
class FieldEditKeys : public QObject {
    Q_OBJECT
public:
    explicit FieldEditKeys(GlobalKeyMonitor& monitor, QObject* parent = nullptr);

    /// Whether a press of `virtualKeyCode` on its own types or moves the caret.
    static bool editsField(quint16 virtualKeyCode);

Q_SIGNALS:
    void edited();
    /// A key went down with Control held and neither Alt nor Super (a
    /// terminal's Control+U, Control+C): it may change what the program
    /// shows. Shortcuts with Alt or Super held (ours) do not count.
    void controlKey();

private:
    void rawKey(quint16 virtualKeyCode, bool pressed);

    /// Control, Alt and Super held now, followed in the event stream itself.
    QSet<quint16> m_heldShortcutModifiers;
};

} // namespace velm
