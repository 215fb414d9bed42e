/*
 * Presents the transcript list as accessible children: its rows first, then the real child
 * widgets. Row indexes refer to accessibleRows(), the rows as last announced, whereas rectangles
 * and hit tests ask the view for its present layout by row id. The two can differ for a while, so
 * an index is turned into an id before the view is asked, and an id it doesn't list yields an
 * empty rectangle.
 */
#include "ui/meeting/transcript/TranscriptViewAccessible.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/meeting/transcript/TranscriptView.h"

namespace velm {

namespace {

QAccessibleInterface* makeTranscriptView(QObject* object)
{
    // The cast is unchecked; it holds because the factory is registered under TranscriptView's own
    // class name.
    return new TranscriptViewAccessible(static_cast<TranscriptView*>(object));
}

} // namespace

TranscriptViewAccessible::TranscriptViewAccessible(TranscriptView* view) : QAccessibleWidget(view, QAccessible::List) {}

void TranscriptViewAccessible::registerInterface()
{
    // A function-local static runs its initialiser once, so repeated calls register the factory a
    // single time.
    static const bool registered = [] {
        KitAccessibility::registerInterface(TranscriptView::staticMetaObject.className(), &makeTranscriptView);
        return true;
    }();
    Q_UNUSED(registered);
}

TranscriptView* TranscriptViewAccessible::view() const
{
    return static_cast<TranscriptView*>(widget());
}

qint64 TranscriptViewAccessible::idAt(int index) const
{
    const std::vector<TranscriptAccessibleRows::Row>& rows = view()->accessibleRows();
    // Ids are looked up afresh on each call; -1 stands for an index out of range, and callers take
    // any negative id as no row.
    return index >= 0 && index < int(rows.size()) ? rows[size_t(index)].id : -1;
}

int TranscriptViewAccessible::indexOfID(qint64 id) const
{
    const std::vector<TranscriptAccessibleRows::Row>& rows = view()->accessibleRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id)
            return int(i);
    return -1;
}

int TranscriptViewAccessible::childCount() const
{
    return itemCount() + QAccessibleWidget::childCount();
}

QAccessibleInterface* TranscriptViewAccessible::child(int index) const
{
    const int items = itemCount();
    if (index < 0)
        return nullptr;
    if (index < items)
        return m_items.item(const_cast<TranscriptViewAccessible*>(this), const_cast<TranscriptViewAccessible*>(this),
                            index);
    // With 40 rows, index 41 is widget child 1; indexOfChild adds the 40 back, so both must keep
    // the same order.
    return QAccessibleWidget::child(index - items);
}

int TranscriptViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // An item can outlive its row: an index past the present rows is reported as no child.
    if (const int item = m_items.indexOf(child); item >= 0)
        return item < itemCount() ? item : -1;
    const int widgetIndex = QAccessibleWidget::indexOfChild(child);
    return widgetIndex < 0 ? -1 : itemCount() + widgetIndex;
}

QAccessibleInterface* TranscriptViewAccessible::childAt(int x, int y) const
{
    // The widgets over the rows (tools, selection text, naming field) are
    // what a pointer there reaches first.
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
        QAccessibleInterface* widgetChild = QAccessibleWidget::child(i);
        // The viewport is itself a child widget lying under all rows; without excluding it, it
        // would be returned before any row.
        if (widgetChild && !widgetChild->state().invisible && widgetChild->rect().contains(x, y) &&
            widgetChild->object() != view()->viewport())
            return widgetChild;
    }
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const std::optional<qint64> id = view()->rowAt(local);
    if (!id)
        return nullptr;
    // The row under the pointer may not have been announced yet, in which case there is no child
    // to return.
    const int index = indexOfID(*id);
    return index < 0 ? nullptr : child(index);
}

int TranscriptViewAccessible::itemCount() const
{
    return int(view()->accessibleRows().size());
}

QString TranscriptViewAccessible::itemName(int index) const
{
    const std::vector<TranscriptAccessibleRows::Row>& rows = view()->accessibleRows();
    if (index < 0 || index >= int(rows.size()))
        return {};
    // Speaker names are the user's own text: shown as typed, never translated.
    const TranscriptAccessibleRows::Row& row = rows[size_t(index)];
    return row.speaker.isEmpty() ? row.text : row.speaker + QStringLiteral(": ") + row.text;
}

QAccessible::State TranscriptViewAccessible::itemState(int index) const
{
    QAccessible::State s;
    const std::vector<TranscriptAccessibleRows::Row>& rows = view()->accessibleRows();
    const qint64 id = idAt(index);
    s.selectable = true;
    // The id test comes first because it also proves the index is in range for rows.
    s.selected = id >= 0 && rows[size_t(index)].selected;
    s.readOnly = true;
    const QRect rect = id >= 0 ? view()->rowRect(id) : QRect();
    s.invisible = !view()->isVisible();
    // An unlisted row has an empty rectangle, which intersects nothing, so it counts as offscreen.
    s.offscreen = s.invisible || !rect.intersects(view()->viewport()->rect());
    return s;
}

QRect TranscriptViewAccessible::itemRect(int index) const
{
    const qint64 id = idAt(index);
    if (id < 0)
        return {};
    // Only the part inside the viewport is reported, so a row scrolled half out gives half its
    // height.
    const QRect local = view()->rowRect(id).intersected(view()->viewport()->rect());
    if (local.isEmpty())
        return {};
    return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QStringList TranscriptViewAccessible::itemActions(int index) const
{
    if (idAt(index) < 0 || !view()->activatesRows())
        return {};
    return {QAccessibleActionInterface::pressAction()};
}

void TranscriptViewAccessible::doItemAction(int index, const QString& action)
{
    const qint64 id = idAt(index);
    if (id >= 0 && action == QAccessibleActionInterface::pressAction())
        view()->activateRow(id);
}

} // namespace velm
