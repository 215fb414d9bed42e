#pragma once

#include "ui/kit/WindowCoverage.h"

#include <QHash>

#include <cstdint>

struct xcb_connection_t;
class QSocketNotifier;

namespace velm {

/// The X server reports a window's visibility (unobscured, partly or fully
/// obscured) to every client that selects it on that window. This watch
/// selects it on its own connection, so Qt's event handling is untouched,
/// and keeps the last report of each window followed. For a partly
/// obscured window it also works out which part is left uncovered, from the
/// stacking order and places of the screen's windows above it, again when
/// any of them is mapped, moved, restacked or unmapped.
class X11CoverageWatch final : public CoverageWatch {
    Q_OBJECT
public:
    explicit X11CoverageWatch(QObject* parent = nullptr);
    ~X11CoverageWatch() override;

    void follow(quintptr id) override;
    void forget(quintptr id) override;
    bool isFullyCovered(quintptr id) const override;
    std::optional<QRegion> uncoveredRegion(quintptr id) const override;
    bool isConnected() const { return m_connection != nullptr; }

private:
    enum class Visibility { unobscured, partlyObscured, fullyObscured };
    struct Followed {
        Visibility visibility = Visibility::unobscured;
        std::optional<QRegion> uncovered; ///< while partly obscured
    };

    void drainEvents();
    void drainQueuedLater();
    void disconnectFromServer();
    /// What of `window` the windows stacked above its top-level leave
    /// uncovered, in its own pixels; none when the server cannot tell.
    std::optional<QRegion> readUncovered(std::uint32_t window) const;
    /// A window's visibility when it is first followed, from the stack.
    Followed initialState(std::uint32_t window) const;

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    int m_screenNumber = 0;
    bool m_rootWatched = false;
    QSocketNotifier* m_notifier = nullptr;
    QHash<quintptr, Followed> m_followed;
};

} // namespace velm
