#pragma once

#include "accessibility/TreeWalkBudget.h"
#include "accessibility/VLUITree.h"
#include "platform/FrontmostApplication.h"

#include <QUrl>

#include <memory>

namespace velm {

/// Turns a window of another application into a VLUITree of what the user
/// can see: depth first, invisible branches and images end early, texts are
/// read only for visible elements, and a browser's web area is replaced by
/// one search for its visible controls where the toolkit can search. The
/// walk stops at its budget. One builder per walk; main thread only.
class BuildVLUITree {
public:
    /// A single child list read returns at most this many elements.
    static constexpr int kMaxChildren = 1000;

    explicit BuildVLUITree(bool useSearchPredicate, TreeWalkBudget budget = {});

    std::unique_ptr<VLUITree> build(const VLUIElementPtr& window, const RunningApplication& app);
    /// The children of one element as basic snapshots, in the toolkit's order.
    QList<VLUIElementPtr> childElements(const VLUIElement& element, const RunningApplication& app);
    /// The visible controls below a web area as full snapshots; none when the
    /// toolkit cannot search (the caller then walks the web area).
    std::optional<QList<VLUIElementPtr>> searchElements(const VLUIElement& webArea);

    /// Whether the last walk stopped at its budget.
    bool wasTruncated() const { return m_truncated; }
    int visitedNodes() const { return m_visited; }

    bool useSearchPredicate;
    std::optional<QUrl> url;

private:
    TreeWalkBudget m_budget;
    std::unique_ptr<TreeWalkAllowance> m_allowance;
    bool m_truncated = false;
    int m_visited = 0;
};

/// Whether an application is a JetBrains IDE (their tables list all rows).
bool isJetBrainsIDE(const RunningApplication& app);

} // namespace velm
