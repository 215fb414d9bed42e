/*
 * Keeps element snapshots in a tree together with a cached clip rectangle for each, and decides
 * from these what is visible. Elements have to be added parent first, because bound derives a
 * child's rectangle from the parent's cached one. visibleFrame cuts an element's frame to its
 * cached bound, and isVisible and isEdgeSliver judge the result. The tree also records the
 * identities of the accessibility elements it holds to refuse repeats, and sets a back pointer in
 * each element that its destructor clears.
 */
#include "accessibility/VLUITree.h"

#include "util/Logger.h"

namespace velm {

namespace {

// These containers narrow the bound passed to their descendants; other roles hand on the parent's
// bound unchanged, popovers aside.
bool clipsChildren(const VLUIElement& element)
{
    static const QSet<QString> roles{QStringLiteral("AXWindow"),   QStringLiteral("AXScrollArea"),
                                     QStringLiteral("AXTabGroup"), QStringLiteral("AXWebArea"),
                                     QStringLiteral("AXHeading"),  QStringLiteral("AXTextArea")};
    const QString subrole = element.subrole.value_or(QString());
    return roles.contains(element.role) || subrole == QLatin1String("AXDocumentArticle") ||
           subrole == QLatin1String("AXLandmarkMain");
}

} // namespace

// Rectangles that merely touch count as not overlapping: (0, 0, 10, 10) and (10, 0, 10, 10) give
// the zero rectangle, not a line of width 0.
QRectF intersectionOrZero(const QRectF& a, const QRectF& b)
{
    if (a.isEmpty() || b.isEmpty())
        return {};
    const QRectF overlap = a.intersected(b);
    return overlap.isEmpty() ? QRectF() : overlap;
}

// The root must not be null. It has no parent, so its bound is its own frame, the start of all
// clipping below.
VLUITree::VLUITree(VLUIElementPtr root) : VLTree(std::move(root))
{
    const VLUIElementPtr& stored = elements.value(rootId);
    if (stored->ref)
        seenRefs.insert(stored->ref->identity());
    boundCache.insert(rootId, bound(rootId));
    stored->uiTree = this;
}

VLUITree::~VLUITree()
{
    // Elements are shared and can outlive the tree. The comparison leaves alone an element that
    // has since joined another tree.
    for (const VLUIElementPtr& element : std::as_const(elements))
        if (element->uiTree == this)
            element->uiTree = nullptr;
}

bool VLUITree::add(VLUIElementPtr element, const QString& parentId)
{
    if (element->ref && seenRefs.contains(element->ref->identity())) {
        logDebug("UITree#add: cycle detected");
        return false;
    }
    // The pointer is moved away in the next call, so the raw one is kept for the bookkeeping after
    // it.
    VLUIElement* raw = element.get();
    if (!VLTree::add(std::move(element), parentId))
        return false;
    // Recorded only once the base class has accepted the element, so a refused add leaves no
    // trace. bound needs the parent link that the add has just made.
    if (raw->ref)
        seenRefs.insert(raw->ref->identity());
    boundCache.insert(raw->id, bound(raw->id));
    raw->uiTree = this;
    return true;
}

QRectF VLUITree::bound(const QString& id) const
{
    const VLUIElementPtr element = elements.value(id);
    Q_ASSERT_X(element, "VLUITree::bound", "element does not exist");
    const VLUIElementPtr parentElement = parent(id);
    if (!parentElement)
        return element->frame();
    // Example: in a window (0, 0, 800, 600), a scroll area (0, 100, 800, 900) gets the bound (0,
    // 100, 800, 500), and a button inside inherits it. A button at (10, 580, 100, 40) then has the
    // visible frame (10, 580, 100, 20).
    const QRectF parentBound = boundCache.value(parentElement->id);
    if (clipsChildren(*element))
        return intersectionOrZero(element->frame(), parentBound);
    if (element->role == QLatin1String("AXPopover"))
        return element->frame();
    return parentBound;
}

std::optional<QRectF> VLUITree::visibleFrame(const QString& id) const
{
    const VLUIElementPtr element = elements.value(id);
    if (!element || !boundCache.contains(id))
        return std::nullopt;
    return intersectionOrZero(element->frame(), boundCache.value(id));
}

bool VLUITree::isVisible(const QString& id) const
{
    const VLUIElementPtr element = elements.value(id);
    if (!element)
        return false;
    const auto frame = visibleFrame(id);
    if (!frame)
        return false;
    // A group without a size of its own can still hold visible children, so it passes before the
    // zero-size test would reject it.
    if (element->role == QLatin1String("AXGroup") && element->size == QSizeF(0, 0))
        return true;
    if (frame->width() == 0 || frame->height() == 0)
        return false;
    if (!enclosingWebArea(id))
        return true;
    const VLUIElementPtr parentElement = parent(id);
    if (parentElement) {
        const auto parentFrame = visibleFrame(parentElement->id);
        // A full-width line one unit high at the parent's top or bottom passes, although
        // isEdgeSliver would reject it. In a parent (0, 0, 300, 40), the line (0, 39, 300, 1) is
        // visible, but (0, 39, 200, 1) is not.
        if (parentFrame && frame->height() == 1.0 && frame->width() == parentFrame->width() &&
            (frame->top() == parentFrame->top() || frame->top() == parentFrame->bottom() - frame->height()))
            return true;
    }
    return !isEdgeSliver(id);
}

bool VLUITree::isEdgeSliver(const QString& id) const
{
    const auto frame = visibleFrame(id);
    const VLUIElementPtr parentElement = parent(id);
    if (!frame || !parentElement)
        return false;
    const auto parentFrame = visibleFrame(parentElement->id);
    if (!parentFrame)
        return false;
    // The comparisons are exact and use clipped frames, so the strip left of an element scrolled
    // almost out of view matches too.
    if (frame->height() <= 2.0 && (frame->top() == parentFrame->top() || frame->bottom() == parentFrame->bottom()))
        return true;
    if (frame->width() == 1.0 && (frame->left() == parentFrame->left() || frame->right() == parentFrame->right()))
        return true;
    return false;
}

VLUIElementPtr VLUITree::enclosingWebArea(const QString& id) const
{
    // Starts at the parent, so a web area does not count as enclosing itself.
    VLUIElementPtr current = parent(id);
    while (current) {
        if (current->role == QLatin1String("AXWebArea"))
            return current;
        if (!elements.contains(current->id) || current->id == rootId)
            return nullptr;
        current = elements.value(parentIdById.value(current->id));
    }
    return nullptr;
}

QList<VLUIElementPtr> VLUITree::descendants(const VLUIElementPtr& from) const
{
    QList<VLUIElementPtr> result;
    QList<VLUIElementPtr> stack{from};
    while (!stack.isEmpty()) {
        // Taking from the end makes this depth first: for A with children B and C the result is A,
        // C, everything below C, then B.
        VLUIElementPtr element = stack.takeLast();
        result.append(element);
        if (const auto list = children(element->id))
            stack.append(*list);
    }
    return result;
}

} // namespace velm
