#include "ui/vocabulary/VocabularyRowList.h"

#include "ui/vocabulary/VocabularyRow.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace velm {

VocabularyRowList::VocabularyRowList(QScrollArea& scroll, RowFactory makeRow, QWidget* parent)
    : QWidget(parent), m_scroll(scroll), m_makeRow(std::move(makeRow))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(2 * kVerticalPadding);
    connect(m_scroll.verticalScrollBar(), &QScrollBar::valueChanged, this, &VocabularyRowList::updateVisibleRows);
    connect(m_scroll.verticalScrollBar(), &QScrollBar::rangeChanged, this, &VocabularyRowList::updateVisibleRows);
}

void VocabularyRowList::setItems(QList<SettingsTextItem> items, const QString& query)
{
    m_items = std::move(items);
    m_query = query;
    m_indexOfID.clear();
    m_indexOfID.reserve(m_items.size());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_indexOfID.insert(m_items.at(i).id(), i);
    for (auto it = m_built.begin(); it != m_built.end();) {
        const auto found = m_indexOfID.constFind(it.key());
        if (found != m_indexOfID.cend() && m_items.at(*found) == it.value()->item()) {
            ++it;
            continue;
        }
        dropRow(it.value());
        it = m_built.erase(it);
    }
    setFixedHeight(int(m_items.size()) * VocabularyRow::kHeight + 2 * kVerticalPadding);
    updateVisibleRows();
}

QList<VocabularyRow*> VocabularyRowList::rows() const
{
    QList<VocabularyRow*> ordered = m_built.values();
    std::sort(ordered.begin(), ordered.end(), [this](VocabularyRow* a, VocabularyRow* b) {
        return m_indexOfID.value(a->id()) < m_indexOfID.value(b->id());
    });
    return ordered;
}

QRect VocabularyRowList::rowRect(qsizetype index) const
{
    return QRect(0, kVerticalPadding + int(index) * VocabularyRow::kHeight, width(), VocabularyRow::kHeight);
}

void VocabularyRowList::updateVisibleRows()
{
    // The band in this widget's coordinates: the viewport's span, moved by
    // the scroll offset and this widget's place in the scrolled content.
    int top = m_scroll.verticalScrollBar()->value();
    if (QWidget* content = m_scroll.widget(); content && content->isAncestorOf(this))
        top -= mapTo(content, QPoint(0, 0)).y();
    const int bandHeight = m_scroll.isVisible() ? m_scroll.viewport()->height() : kUnshownBandHeight;
    const qsizetype first = std::max<qsizetype>(0, (top - kVerticalPadding) / VocabularyRow::kHeight - kOverscanRows);
    const qsizetype last = std::min<qsizetype>(
        m_items.size() - 1, (top + bandHeight - kVerticalPadding) / VocabularyRow::kHeight + kOverscanRows);

    for (auto it = m_built.begin(); it != m_built.end();) {
        const qsizetype index = m_indexOfID.value(it.key());
        if ((index >= first && index <= last) || it.value()->isEditing()) {
            it.value()->setQuery(m_query);
            it.value()->setGeometry(rowRect(index));
            ++it;
            continue;
        }
        dropRow(it.value());
        it = m_built.erase(it);
    }
    for (qsizetype index = first; index <= last; ++index) {
        const SettingsTextItem& item = m_items.at(index);
        if (m_built.contains(item.id()))
            continue;
        VocabularyRow* row = m_makeRow(item, this);
        row->setQuery(m_query);
        row->setGeometry(rowRect(index));
        row->show();
        m_built.insert(item.id(), row);
    }
}

void VocabularyRowList::dropRow(VocabularyRow* row)
{
    // Ending the edit first keeps the editor's focus loss from committing
    // while the row goes away.
    row->setEditing(false);
    row->hide();
    row->deleteLater();
}

void VocabularyRowList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        updateVisibleRows();
}

} // namespace velm

namespace velm {

void VocabularyRowList::moveEvent(QMoveEvent* event)
{
    // The fields above grew or shrank: other rows lie in the band now.
    QWidget::moveEvent(event);
    updateVisibleRows();
}

} // namespace velm
