/*
 * Gives each listed row a slot by its index, as wide as the stack. A new list hides dropped rows,
 * fixes the height, then places and shows the rest. A resize only places them again.
 */
#include "ui/models/ModelLibraryRowStack.h"

#include "ui/models/ModelLibraryRow.h"

#include <QSet>

namespace velm {

ModelLibraryRowStack::ModelLibraryRowStack(QWidget* parent) : WidgetBase(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(0);
}

void ModelLibraryRowStack::setRows(const QList<ModelLibraryRow*>& rows)
{
    const QSet<ModelLibraryRow*> placed(rows.cbegin(), rows.cend());
    // Runs while m_rows still holds the previous list; a row deleted since then reads as null
    // here.
    for (const QPointer<ModelLibraryRow>& row : std::as_const(m_rows)) {
        if (row && !placed.contains(row))
            row->hide();
    }
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (ModelLibraryRow* row : rows)
        m_rows.append(row);
    // Needs m_rows filled already, as the height change can bring a resizeEvent that places rows.
    setFixedHeight(int(rows.size()) * ModelLibraryRow::kHeight);
    // Placed before they show, rows appear where they belong.
    placeRows();
    for (ModelLibraryRow* row : rows)
        row->show();
}

QSize ModelLibraryRowStack::sizeHint() const
{
    return {550, int(m_rows.size()) * ModelLibraryRow::kHeight};
}

QSize ModelLibraryRowStack::minimumSizeHint() const
{
    return {0, int(m_rows.size()) * ModelLibraryRow::kHeight};
}

void ModelLibraryRowStack::resizeEvent(QResizeEvent*)
{
    placeRows();
}

void ModelLibraryRowStack::placeRows()
{
    int top = 0;
    for (const QPointer<ModelLibraryRow>& row : std::as_const(m_rows)) {
        // Most rows stay where they stood; Qt's move and resize cost even then.
        const QRect place(0, top, width(), ModelLibraryRow::kHeight);
        if (row && row->geometry() != place)
            row->setGeometry(place);
        // A deleted row still takes its slot: with the second of three gone, the third stays at
        // 72.
        top += ModelLibraryRow::kHeight;
    }
}

} // namespace velm
