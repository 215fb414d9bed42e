#pragma once

#include "velmomarkdown/TextRange.h"

#include <QString>
#include <QUndoCommand>

#include <functional>
#include <vector>

namespace velm {

/// One text edit of the editor's own undo history: the replaced characters,
/// what replaced them and the selection before and after. Typing one
/// character after another merges into one step until coalescing is broken
/// (a flag the editor sets between its own edits). Formats never enter it.
/// Main thread only.
class ReplaceTextCommand final : public QUndoCommand {
public:
    /// Link ids over parts of a text, relative to its start.
    struct LinkId {
        velmomarkdown::TextRange range;
        QString id;
    };
    using LinkIds = std::vector<LinkId>;
    /// Writes `replacement` over `range`, puts `ids` back onto the new text,
    /// selects `selection`, and returns the ids the replaced text carried.
    using Apply = std::function<LinkIds(velmomarkdown::TextRange range, const QString& replacement,
                                        velmomarkdown::TextRange selection, const LinkIds& ids)>;

    ReplaceTextCommand(int position, QString removed, QString inserted, velmomarkdown::TextRange selectionBefore,
                       velmomarkdown::TextRange selectionAfter, Apply apply);

    static constexpr int kId = 0x4d45;
    int id() const override { return kId; }
    bool mergeWith(const QUndoCommand* other) override;
    void undo() override;
    void redo() override;

    /// The first redo happens when pushed; the edit itself has been made by then.
    void markApplied() { m_applied = true; }
    void setSelectionAfter(velmomarkdown::TextRange selection) { m_selectionAfter = selection; }
    /// Forbids merging anything into this step.
    void closeForMerging() { m_mergeable = false; }
    /// The ids the removed text carried, restored by an undo.
    void setRemovedIds(LinkIds ids) { m_removedIds = std::move(ids); }

    int position() const { return m_position; }
    const QString& removed() const { return m_removed; }
    const QString& inserted() const { return m_inserted; }

private:
    int m_position;
    QString m_removed;
    QString m_inserted;
    velmomarkdown::TextRange m_selectionBefore;
    velmomarkdown::TextRange m_selectionAfter;
    Apply m_apply;
    LinkIds m_removedIds;
    LinkIds m_insertedIds;
    bool m_applied = false;
    bool m_mergeable = true;
};

} // namespace velm
