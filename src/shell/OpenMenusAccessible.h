#pragma once

#include <QAccessibleObject>

namespace velm {

/// The application's root as assistive technologies see it: Qt's, whose
/// children are the top-level windows but never a popup, plus every menu
/// shown now. A menu popped up without a status notifier host (the tray's
/// on an XEmbed tray, drawn by Qt) is thus found by walking the tree, as a
/// screen reader's or a test's search for its items does, and not only
/// through the focus events it sends. Main thread only.
class OpenMenusAccessible final : public QAccessibleApplication {
public:
    /// Makes the application's root this interface from now on (once).
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
};

} // namespace velm
