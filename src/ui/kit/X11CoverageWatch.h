#pragma once

#include "ui/kit/WindowCoverage.h"

#include <QHash>
#include <QPointer>

#include <cstdint>
#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace velm {

class CompositorStatus;
class X11WindowStack;

/// The X server reports a window's visibility (unobscured, partly or fully
/// obscured) to every client that selects it on that window. This watch
/// selects it on its own connection, so Qt's event handling is untouched,
/// and keeps the last report of each window followed. For a partly
/// obscured window it also works out which part is left uncovered, from the
/// stacking order and places of the screen's windows above it, again when
/// any of them is mapped, moved, restacked or unmapped. Under a compositing
/// manager (as `compositor` tells) the server reports every window as
/// unobscured: there the answers come from the stack of the root's children
/// this watch keeps, where only mapped windows that are not translucent
/// cover, and ours that hide what lies behind them over the area they say.
class X11CoverageWatch final : public CoverageWatch {
    Q_OBJECT
public:
    explicit X11CoverageWatch(CompositorStatus& compositor, QObject* parent = nullptr);
    ~X11CoverageWatch() override;

    void follow(quintptr id) override;
    void forget(quintptr id) override;
    bool isFullyCovered(quintptr id) const override;
    std::optional<QRegion> uncoveredRegion(quintptr id) const override;
    void setHidesBehind(quintptr id, const QRegion& area) override;
    bool isConnected() const { return m_connection != nullptr; }

private:
    enum class Visibility { unobscured, partlyObscured, fullyObscured };
    /// Where a followed window lies: the root's child it is inside (its
    /// window manager's frame, or itself) and its place within that.
    struct Placement {
        std::uint32_t top = 0;
        QPoint offset; ///< from the top's inside
        QSize size;
    };
    struct Followed {
        Visibility visibility = Visibility::unobscured; ///< the server's report
        std::optional<QRegion> uncovered;               ///< while partly obscured
        // Under a compositing manager, from the kept stack:
        std::optional<Placement> placement;
        Visibility composed = Visibility::unobscured;
        std::optional<QRegion> composedUncovered; ///< while partly covered
    };

    /// One of our windows that hides what lies behind it.
    struct Hiding {
        QRegion area; ///< in its own pixels
        std::optional<Placement> placement;
    };

    void drainEvents();
    /// Selects the events this watch needs of `window`: none once it is neither followed nor hiding.
    void selectOn(quintptr window);
    /// Tells the kept stack where our hiding windows cover; true when that changed.
    bool passHiding();
    /// Works every followed window's coverage out again; the changed ones are added to `changed`.
    void composeAll(QList<quintptr>& changed);
    void drainQueuedLater();
    void disconnectFromServer();
    /// What of `window` the windows stacked above its top-level leave
    /// uncovered, in its own pixels; none when the server cannot tell.
    std::optional<QRegion> readUncovered(std::uint32_t window) const;
    /// A window's visibility when it is first followed, from the stack.
    Followed initialState(std::uint32_t window) const;
    bool isComposited() const;
    void compositedChanged();
    std::optional<Placement> readPlacement(std::uint32_t window) const;
    /// Works out `followed`'s coverage from the kept stack; true when it changed.
    bool compose(Followed& followed) const;

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    int m_screenNumber = 0;
    bool m_rootWatched = false;
    QSocketNotifier* m_notifier = nullptr;
    QHash<quintptr, Followed> m_followed;
    QHash<quintptr, Hiding> m_hiding;
    QPointer<CompositorStatus> m_compositor;
    std::unique_ptr<X11WindowStack> m_stack;
};

} // namespace velm
