#pragma once

#include "accessibility/VLTree.h"
#include "accessibility/VLUIElement.h"

#include <QRectF>
#include <QSet>

namespace velm {

/// The tree of element snapshots of one window (or menu bar). It keeps each
/// element's clip rectangle (its bound) and the accessibility elements seen,
/// so a walk neither loops nor descends into what cannot be seen.
class VLUITree final : public VLTree<VLUIElement> {
public:
    explicit VLUITree(VLUIElementPtr root);
    ~VLUITree() override;
    VLUITree(const VLUITree&) = delete;
    VLUITree& operator=(const VLUITree&) = delete;

    /// Adds with the cycle check: an accessibility element already in the
    /// tree is refused (and logged), with everything below it.
    bool add(VLUIElementPtr element, const QString& parentId);

    /// The rectangle that clips the element: its own frame for the root,
    /// else its frame within the parent's bound for clipping containers, its
    /// own frame for popovers, and the parent's bound for everything else.
    QRectF bound(const QString& id) const;
    /// The frame within the cached bound; none for an unknown id.
    std::optional<QRectF> visibleFrame(const QString& id) const;
    bool isVisible(const QString& id) const;
    /// A thin line at an edge of the parent's visible frame.
    bool isEdgeSliver(const QString& id) const;
    /// The nearest ancestor with role "AXWebArea".
    VLUIElementPtr enclosingWebArea(const QString& id) const;
    /// The element and everything below it: each element's children are
    /// visited from the last to the first, depth first.
    QList<VLUIElementPtr> descendants(const VLUIElementPtr& from) const;

    QHash<QString, QRectF> boundCache;
    QSet<QString> seenRefs;
};

/// The rectangle intersection that is the zero rectangle when the two do not
/// overlap or one is empty.
QRectF intersectionOrZero(const QRectF& a, const QRectF& b);

} // namespace velm
