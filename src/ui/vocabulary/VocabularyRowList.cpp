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
    setFixedHeight(int(m_items.size()) * VocabularyRow::kHeight + 2 * kVerticalPadding);
    updateVisibleRows();
}

QList<VocabularyRow*> VocabularyRowList::rows() const
{
    QList<VocabularyRow*> ordered = m_built.values();
    std::sort(ordered.begin(), ordered.end(),
              [this](VocabularyRow* a, VocabularyRow* b) { return m_builtIndex.value(a) < m_builtIndex.value(b); });
    return ordered;
}

QRect VocabularyRowList::rowRect(qsizetype index) const
{
    return QRect(0, kVerticalPadding + int(index) * VocabularyRow::kHeight, width(), VocabularyRow::kHeight);
}

std::optional<qsizetype> VocabularyRowList::indexOfBuilt(const VocabularyRow& row,
                                                         const QHash<QString, qsizetype>& band) const
{
    if (const auto found = band.constFind(row.id()); found != band.cend())
        return *found;
    if (!row.isEditing())
        return std::nullopt;
    const auto found = std::find(m_items.cbegin(), m_items.cend(), row.item());
    if (found == m_items.cend())
        return std::nullopt;
    return qsizetype(found - m_items.cbegin());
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

    QHash<QString, qsizetype> band;
    band.reserve(std::max<qsizetype>(0, last - first + 1));
    for (qsizetype index = first; index <= last; ++index)
        band.insert(m_items.at(index).id(), index);

    // A built row stays while its item is unchanged and it is in the band,
    // or while it is being edited anywhere in the list.
    m_builtIndex.clear();
    for (auto it = m_built.begin(); it != m_built.end();) {
        VocabularyRow* row = it.value();
        const std::optional<qsizetype> index = indexOfBuilt(*row, band);
        if (index && m_items.at(*index) == row->item()) {
            row->setQuery(m_query);
            row->setGeometry(rowRect(*index));
            m_builtIndex.insert(row, *index);
            ++it;
            continue;
        }
        dropRow(row);
        it = m_built.erase(it);
    }
    for (qsizetype index = first; index <= last; ++index) {
        const SettingsTextItem& item = m_items.at(index);
        const QString id = item.id();
        if (m_built.contains(id))
            continue;
        VocabularyRow* row = m_makeRow(item, this);
        row->setQuery(m_query);
        row->setGeometry(rowRect(index));
        row->show();
        m_built.insert(id, row);
        m_builtIndex.insert(row, index);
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
