#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace velm {

/// One on-screen window of the desktop, as the UI-tree reading needs it to
/// find windows the accessibility tree does not show.
struct WindowListEntry {
    QRect frame;    ///< Top-left screen coordinates.
    int layer = 0;  ///< 0 for normal windows, 3 for windows kept above.
    qint32 pid = 0; ///< Owning process.
    QString ownerName;
    std::optional<QString> windowName;
    QVariantMap rawInfo; ///< Everything read, under the keys below.

    static constexpr auto kBoundsKey = "bounds"; ///< Map of "X", "Y", "Width", "Height".
    static constexpr auto kLayerKey = "layer";
    static constexpr auto kPidKey = "pid";
    static constexpr auto kOwnerNameKey = "ownerName";
    static constexpr auto kWindowNameKey = "windowName";

    /// None (and one error line) when a required key is missing or of another type.
    static std::optional<WindowListEntry> fromInfo(const QVariantMap& info);

    /// The viewable, not minimised windows, front to back, from the window
    /// manager's stacking list. Empty without an X display or a window manager
    /// that publishes the list. `display`: empty for $DISPLAY.
    static QList<WindowListEntry> onScreenWindows(const QString& display = {});
};

} // namespace velm
