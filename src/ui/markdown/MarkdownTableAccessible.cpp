/*
 * Presents a table as a grid of accessible cells, built from the rows stored when the object was
 * made. The first row sets the column count and serves as the headers, and child indexes run row
 * by row. Cell objects are created and registered on first request, and their ids are kept in
 * m_cells so that later requests get the same object. Cells hold a plain pointer back to the table
 * and draw their text, place and state from it, so the table deletes them in its destructor.
 */
#include "ui/markdown/MarkdownTableAccessible.h"

#include "ui/markdown/MarkdownEditorAccessible.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <QCoreApplication>

namespace velm {

namespace {

/// One cell: read by its text, a column header in the first row.
class MarkdownTableCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    MarkdownTableCellAccessible(MarkdownTableAccessible* table, int row, int column)
        : m_table(table), m_row(row), m_column(column)
    {
    }

    // A cell lives and dies with its table's validity; it has no check of its own.
    bool isValid() const override { return m_table && m_table->isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_table->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_table; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name && t != QAccessible::Value)
            return {};
        const auto& rows = m_table->table().rows;
        const QStringList& cells = rows[size_t(m_row)];
        // Rows may be shorter than the header: with three columns and a row of two cells, the
        // third reads as empty text rather than indexing past the list.
        return m_column < cells.size() ? cells[m_column] : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return m_table->cellRect(m_row, m_column); }
    QAccessible::Role role() const override { return m_row == 0 ? QAccessible::ColumnHeader : QAccessible::Cell; }
    QAccessible::State state() const override
    {
        // Visibility and the offscreen flag are the whole table's, not worked out for the single
        // cell.
        QAccessible::State s = m_table->state();
        s.readOnly = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must come before the pointer turns into void*: the class has two bases, and the
        // cell interface lies at a different address from the object's start.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        // Header cells have no header above them; returning themselves would make a cell its own
        // header.
        if (m_row == 0)
            return {};
        QAccessibleInterface* header = m_table->cellAt(0, m_column);
        return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return m_table; }

private:
    MarkdownTableAccessible* m_table;
    int m_row;
    int m_column;
};

} // namespace

MarkdownTableAccessible::MarkdownTableAccessible(MarkdownEditorAccessible* editor, MarkdownRenderedText::Table table)
    : m_editor(editor), m_table(std::move(table))
{
}

// Registered interfaces belong to Qt's accessibility cache, so they are released by id, not with
// delete. This has to happen here, since a cell outliving the table would keep a dangling m_table.
// Zero ids are cells nobody asked for.
MarkdownTableAccessible::~MarkdownTableAccessible()
{
    for (QAccessible::Id id : m_cells)
        if (id)
            QAccessible::deleteAccessibleInterface(id);
}

bool MarkdownTableAccessible::isValid() const
{
    return m_editor && m_editor->isValid() && !m_table.rows.empty();
}

QWindow* MarkdownTableAccessible::window() const
{
    return m_editor->window();
}

QAccessibleInterface* MarkdownTableAccessible::parent() const
{
    return m_editor;
}

int MarkdownTableAccessible::rowCount() const
{
    return int(m_table.rows.size());
}

int MarkdownTableAccessible::columnCount() const
{
    // The header row decides the width for all rows; extra cells in a longer row get no child.
    return m_table.rows.empty() ? 0 : int(m_table.rows.front().size());
}

int MarkdownTableAccessible::childCount() const
{
    return rowCount() * columnCount();
}

QAccessibleInterface* MarkdownTableAccessible::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    // Row by row: with three columns, row 2 and column 1 give 2 * 3 + 1 = 7, which child() turns
    // back into 7 / 3 = 2 and 7 % 3 = 1.
    const size_t index = size_t(row * columnCount() + column);
    // Sized on first use, which is why m_cells is mutable: a const query may have to create the
    // cell.
    if (m_cells.size() < size_t(childCount()))
        m_cells.resize(size_t(childCount()), 0);
    if (!m_cells[index])
        m_cells[index] = QAccessible::registerAccessibleInterface(
            new MarkdownTableCellAccessible(const_cast<MarkdownTableAccessible*>(this), row, column));
    return QAccessible::accessibleInterface(m_cells[index]);
}

QAccessibleInterface* MarkdownTableAccessible::child(int index) const
{
    const int columns = columnCount();
    // The column test also guards the division; an index past the last cell is turned away by
    // cellAt().
    return columns > 0 && index >= 0 ? cellAt(index / columns, index % columns) : nullptr;
}

// Compares by pointer among the cells already created, so it creates none; anything else gives -1.
int MarkdownTableAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i] && QAccessible::accessibleInterface(m_cells[i]) == child)
            return int(i);
    return -1;
}

QAccessibleInterface* MarkdownTableAccessible::childAt(int x, int y) const
{
    for (int row = 0; row < rowCount(); ++row)
        for (int column = 0; column < columnCount(); ++column)
            if (cellRect(row, column).contains(x, y))
                return cellAt(row, column);
    return nullptr;
}

QString MarkdownTableAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QCoreApplication::translate("velm::MarkdownTableAccessible", "Table");
    return {};
}

QString MarkdownTableAccessible::columnDescription(int column) const
{
    // The conditional yields a temporary list in both cases, and the const reference keeps it
    // alive to the end of the function.
    const QStringList& header = m_table.rows.empty() ? QStringList() : m_table.rows.front();
    return column >= 0 && column < header.size() ? header[column] : QString();
}

QRect MarkdownTableAccessible::rect() const
{
    MarkdownTextEdit* edit = m_editor->edit();
    // Asks for at least one character, so an empty range still has a place. The result is in
    // viewport coordinates and is moved to the screen below.
    const QRect local =
        edit->rangeRect(m_table.documentStart, std::max(1, m_table.documentEnd - m_table.documentStart))
            .toAlignedRect();
    return local.isEmpty() ? QRect() : QRect(edit->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QRect MarkdownTableAccessible::cellRect(int row, int column) const
{
    const QRect whole = rect();
    const int rows = rowCount(), columns = columnCount();
    // Also keeps the divisions below from dividing by zero.
    if (whole.isEmpty() || rows == 0 || columns == 0)
        return {};
    // Each edge is computed from the whole width, so rounding never leaves gaps or overlaps. At
    // width 100 with three columns, the cells start at 0, 33 and 66 and end at 32, 65 and 99; the
    // - 1 is there because QRect's corner points are inclusive.
    const int left = whole.left() + whole.width() * column / columns;
    const int top = whole.top() + whole.height() * row / rows;
    return QRect(QPoint(left, top), QPoint(whole.left() + whole.width() * (column + 1) / columns - 1,
                                           whole.top() + whole.height() * (row + 1) / rows - 1));
}

QAccessible::State MarkdownTableAccessible::state() const
{
    QAccessible::State s;
    s.readOnly = true;
    s.invisible = !m_editor->edit()->isVisible();
    s.offscreen = rect().isEmpty();
    return s;
}

void* MarkdownTableAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
}

} // namespace velm
