#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class ModelLibraryRow;

/// A column of library rows placed by hand, one row height apart, as wide
/// as the stack. Refilling a box layout on every keystroke cost more than
/// filtering and sorting the list: here a keystroke moves and shows rows,
/// and the stack's height follows their count. Rows are children of the
/// stack; those not placed stay hidden. Main thread only.
class ModelLibraryRowStack : public WidgetBase {
    Q_OBJECT
public:
    explicit ModelLibraryRowStack(QWidget* parent = nullptr);

    /// Shows `rows`, children of this stack, top to bottom in this order and
    /// hides the rows placed before that are not among them.
    void setRows(const QList<ModelLibraryRow*>& rows);
    int rowCount() const { return int(m_rows.size()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRows();

    QList<QPointer<ModelLibraryRow>> m_rows;
};

} // namespace velm
