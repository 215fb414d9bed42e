#pragma once

#include "ui/markdown/MarkdownRenderedText.h"

#include <QAccessibleInterface>

#include <vector>

namespace velm {

class MarkdownEditorAccessible;

/// One table of the Markdown editor as a screen reader sees it: a table of
/// rows and columns whose cells read as their text (the header row first,
/// its cells column headers), where the editor shows only a picture of it.
/// It keeps the table as it was read, like the editor's link children, so
/// a screen reader still asking it never meets a table rebuilt under it;
/// the editor's interface deletes it when its text is read again. Main
/// thread only.
class MarkdownTableAccessible : public QAccessibleInterface, public QAccessibleTableInterface {
public:
    MarkdownTableAccessible(MarkdownEditorAccessible* editor, MarkdownRenderedText::Table table);
    ~MarkdownTableAccessible() override;

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Table; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    const MarkdownRenderedText::Table& table() const { return m_table; }
    /// The place of cell (row, column) on the screen: the table's picture cut
    /// into even rows and columns (the picture keeps no cell geometry).
    QRect cellRect(int row, int column) const;

private:
    MarkdownEditorAccessible* m_editor;
    MarkdownRenderedText::Table m_table;
    mutable std::vector<QAccessible::Id> m_cells; ///< row by row; 0 until asked for
};

} // namespace velm
