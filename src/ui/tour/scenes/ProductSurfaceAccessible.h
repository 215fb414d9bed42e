#pragma once

#include "ui/tour/scenes/ToastDesktopAccessible.h"

#include <QHash>
#include <QPointer>

namespace velm {

class ProductSurface;

/// The embedded meeting window as assistive technologies see it: one element
/// named after what it shows. Where the step only shows the window (record,
/// notes) it is one described image with nothing inside. Where the user may
/// try the window (summary, templates) it is a group holding the window's
/// controls, but only what the tour's frame lets show: every element inside
/// is a stand-in for the window's own (ClippedAccessibleNode) whose place is
/// cut to the shown part, and what lies wholly past the cut is left out.
class ProductSurfaceAccessible : public TourPictureAccessible {
public:
    explicit ProductSurfaceAccessible(QWidget* widget);

    QAccessible::Role role() const override;
    /// Where the demo shows: its part inside the tour window.
    QRect rect() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    /// The part of the screen where `surface` shows its window: inside its
    /// own frame and the tour window, above the end of the bottom fade.
    static QRect shownOnScreen(const ProductSurface& surface);
    /// Whether the surface lets the user try the window now.
    bool opensTheWindow() const;
    /// The children of `base` that show, as stand-ins whose parent is `parent`.
    QList<QAccessibleInterface*> shownChildren(QAccessibleInterface* base, QAccessibleInterface* parent) const;

private:
    QAccessibleInterface* standInFor(QAccessibleInterface* base, QAccessibleInterface* parent) const;

    /// The window's element's id → its stand-in's anchor, which owns the
    /// stand-in through the accessibility cache.
    mutable QHash<QAccessible::Id, QPointer<QObject>> m_standIns;
};

/// One element of the embedded window as the tour offers it: the window's
/// own element with its place cut to where the tour shows it and its
/// children only those that show. Owned by the accessibility cache through
/// `anchor`, a plain object that goes with the surface.
class ClippedAccessibleNode : public QAccessibleInterface {
public:
    ClippedAccessibleNode(QAccessible::Id base, QAccessible::Id parent, QObject* anchor, QWidget* surface);

    bool isValid() const override;
    QObject* object() const override { return m_anchor; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override {} // the demo is read only
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface* base() const;

private:
    /// The surface's element, while the surface lets the user try the window.
    ProductSurfaceAccessible* owner() const;

    QAccessible::Id m_base;
    QAccessible::Id m_parent;
    QObject* m_anchor;
    QPointer<QWidget> m_surface;
};

} // namespace velm
