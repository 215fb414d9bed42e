#pragma once

#include "ui/kit/KitContainerAccessible.h"

namespace velm {

/// A top-level window of ours as assistive technologies list it: a frame,
/// or a dialog for dialogs, named by its title (never by an object name, which
/// the bus would fall back to); a window whose title is only its identifier
/// (the object name, for window rules) by its content, else by the
/// application. Its decorative and covered children stay out, as in any
/// container of ours.
class KitWindowAccessible : public KitContainerAccessible {
public:
    explicit KitWindowAccessible(QWidget* window);

    /// Whether `widget` is one the factory describes so: a plain window (a
    /// QWidget or QDialog, or a class of ours built on one) that is no popup
    /// or tooltip.
    static bool describes(const QWidget* widget, const QString& className);

    QString text(QAccessible::Text t) const override;
};

} // namespace velm
