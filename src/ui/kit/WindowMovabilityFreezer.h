#pragma once

#include <QHash>
#include <QPointer>

class QWidget;

namespace velm {

/// The process-wide switch of windows' movability: a count of holders per
/// window. The first freeze saves whether the window could be dragged and
/// makes it immovable; the last thaw restores the saved value. The kit's
/// window drags (WindowDragger) ask `isMovable` before they start. Windows
/// are held weakly. Main thread only.
class WindowMovabilityFreezer {
public:
    static WindowMovabilityFreezer& shared();

    void freeze(QWidget* window);
    void thaw(const QWidget* window);
    int holders(const QWidget* window) const;

    /// Whether the window may be dragged by its content: true unless set
    /// otherwise (by setMovable or a freeze).
    static bool isMovable(const QWidget* window);
    static void setMovable(QWidget* window, bool movable);

private:
    struct Entry {
        QPointer<QWidget> window;
        int count = 0;
        bool savedIsMovable = true;
    };
    QHash<const QWidget*, Entry> m_entries;
};

/// One holder's freeze. It remembers the window it froze and thaws exactly
/// that one, even when the holder's view has moved to another window or
/// left every window since. Dropping a hold thaws it.
class WindowFreezeHold {
public:
    WindowFreezeHold() = default;
    ~WindowFreezeHold() { release(); }
    WindowFreezeHold(const WindowFreezeHold&) = delete;
    WindowFreezeHold& operator=(const WindowFreezeHold&) = delete;

    bool isHeld() const { return m_held; }
    /// Freezes `window` unless this hold already holds a freeze or there is no window.
    void take(QWidget* window, WindowMovabilityFreezer& freezer = WindowMovabilityFreezer::shared());
    void release();

private:
    const QWidget* m_key = nullptr; ///< the frozen window's entry, even once it is gone
    WindowMovabilityFreezer* m_freezer = nullptr;
    bool m_held = false;
};

} // namespace velm
