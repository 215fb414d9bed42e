#pragma once

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

namespace velm {

/// A small tree of identifiable elements kept in dictionaries by id. The
/// root has no parent; every other element has one parent in the tree and is
/// listed once among that parent's children, in the order added.
template <typename Element> class VLTree {
public:
    using Id = decltype(std::declval<Element>().id);
    using Pointer = std::shared_ptr<Element>;

    explicit VLTree(Pointer root) : rootId(root->id) { elements.insert(rootId, std::move(root)); }
    virtual ~VLTree() = default;

    /// Adds `element` under `parentId`; false when the id is taken or the
    /// parent unknown.
    bool add(Pointer element, const Id& parentId)
    {
        if (elements.isEmpty() || elements.contains(element->id) || !elements.contains(parentId))
            return false;
        const Id id = element->id;
        elements.insert(id, std::move(element));
        parentIdById.insert(id, parentId);
        childIdsById[parentId].append(id);
        return true;
    }

    /// None for an unknown id and for the root.
    Pointer parent(const Id& id) const
    {
        if (!elements.contains(id) || id == rootId)
            return nullptr;
        return elements.value(parentIdById.value(id));
    }

    /// None for an unknown id; the children in the order added.
    std::optional<QList<Pointer>> children(const Id& id) const
    {
        if (!elements.contains(id))
            return std::nullopt;
        QList<Pointer> list;
        for (const Id& childId : childIdsById.value(id))
            list.append(elements.value(childId));
        return list;
    }

    Pointer root() const { return elements.value(rootId); }
    qsizetype size() const { return elements.size(); }

    Id rootId;
    QHash<Id, Pointer> elements;
    QHash<Id, Id> parentIdById;
    QHash<Id, QList<Id>> childIdsById;
};

} // namespace velm
