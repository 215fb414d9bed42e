#include "ui/vocabulary/VocabularyRowList.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitContainerAccessible.h"
#include "ui/vocabulary/VocabularyRow.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace velm {

namespace {

/// About two screenfuls: enough for a keystroke that replaces the whole view.
constexpr qsizetype kMaxSpareRows = 64;

} // namespace

VocabularyRowList::VocabularyRowList(QScrollArea& scroll, RowFactory makeRow, QWidget* parent)
    : WidgetBase(parent), m_scroll(scroll), m_makeRow(std::move(makeRow))
{
    // Before the name, whose change event would make Qt's own interface.
    KitAccessibility::registerInterface("velm::VocabularyRowList", [](QObject* object) -> QAccessibleInterface* {
        return new KitContainerAccessible(static_cast<QWidget*>(object), QAccessible::List);
    });
    setAccessibleName(tr("Vocabulary"));
    setFocusPolicy(Qt::NoFocus);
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
    // An empty list is no stop.
    setFocusPolicy(m_items.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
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
    if (!row.isEditing() && !row.hasFocus())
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
    // or while it is being edited or focused anywhere in the list.
    std::optional<qsizetype> lostFocusAt;
    const QHash<const VocabularyRow*, qsizetype> wasAt = std::move(m_builtIndex);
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
        if (QWidget* focus = QApplication::focusWidget(); focus && (focus == row || row->isAncestorOf(focus))) {
            lostFocusAt = wasAt.value(row, m_items.size());
            // Held by the list meanwhile: a hidden focused row would pass it on down the chain.
            m_holdingFocus = true;
            setFocus(Qt::OtherFocusReason);
            m_holdingFocus = false;
        }
        dropRow(row);
        it = m_built.erase(it);
    }
    for (qsizetype index = first; index <= last; ++index) {
        const SettingsTextItem& item = m_items.at(index);
        const QString id = item.id();
        if (m_built.contains(id))
            continue;
        VocabularyRow* spare = takeSpare(item);
        VocabularyRow* row = m_makeRow(item, spare, this);
        row->setQuery(m_query);
        row->setGeometry(rowRect(index));
        row->show();
        m_built.insert(id, row);
        m_builtIndex.insert(row, index);
    }
    if (lostFocusAt && hasFocus()) {
        // The focused word went (deleted by its key, or renamed): the word now in its place takes the keyboard.
        if (m_items.isEmpty()) {
            if (QWidget* before = stopBeside(false))
                before->setFocus(Qt::BacktabFocusReason);
        } else {
            focusRow(std::min(*lostFocusAt, m_items.size() - 1), Qt::TabFocusReason);
        }
    }
}

VocabularyRow* VocabularyRowList::focusedRow() const
{
    // The row itself, not its editor: the arrows in the editor stay the editor's.
    auto* row = qobject_cast<VocabularyRow*>(QApplication::focusWidget());
    return row && row->parentWidget() == this ? row : nullptr;
}

void VocabularyRowList::focusRow(qsizetype index, Qt::FocusReason reason)
{
    if (index < 0 || index >= m_items.size())
        return;
    const QString id = m_items.at(index).id();
    m_currentId = id;
    if (QWidget* content = m_scroll.widget(); content && content->isAncestorOf(this)) {
        const QRect rect = rowRect(index).translated(mapTo(content, QPoint(0, 0)));
        // Room for the top bar the list scrolls under.
        m_scroll.ensureVisible(rect.center().x(), rect.center().y(), 0, 2 * VocabularyRow::kHeight);
    }
    updateVisibleRows();
    if (VocabularyRow* row = m_built.value(id))
        row->setFocus(reason);
}

void VocabularyRowList::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_holdingFocus || m_items.isEmpty())
        return;
    qsizetype index = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id() == m_currentId) {
            index = i;
            break;
        }
    }
    const Qt::FocusReason reason = event->reason();
    const bool byKeys = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    focusRow(index, byKeys ? reason : Qt::OtherFocusReason);
}

void VocabularyRowList::keyPressEvent(QKeyEvent* event)
{
    VocabularyRow* row = focusedRow();
    const qsizetype at = row ? m_builtIndex.value(row, -1) : -1;
    if (at < 0 || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    qsizetype to = at;
    switch (event->key()) {
    case Qt::Key_Up: to = at - 1; break;
    case Qt::Key_Down: to = at + 1; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = m_items.size() - 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Moved by keys: the ring shows, as it does for Tab.
    if (to >= 0 && to < m_items.size() && to != at)
        focusRow(to, Qt::TabFocusReason);
}

QWidget* VocabularyRowList::stopBeside(bool next) const
{
    QWidget* self = const_cast<VocabularyRowList*>(this);
    QWidget* top = window();
    for (QWidget* w = next ? nextInFocusChain() : previousInFocusChain(); w && w != self;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isAncestorOf(w) || w->window() != top)
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(top) && !w->focusProxy())
            return w;
    }
    return nullptr;
}

bool VocabularyRowList::focusNextPrevChild(bool next)
{
    // Tab from a row or its editor leaves the list whole, either way.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return QWidget::focusNextPrevChild(next);
    QWidget* target = stopBeside(next);
    if (!target)
        return false;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void VocabularyRowList::dropRow(VocabularyRow* row)
{
    // Ending the edit first keeps the editor's focus loss from committing
    // while the row goes away.
    row->setEditing(false);
    row->hide();
    if (m_spares.size() >= kMaxSpareRows) {
        row->deleteLater();
        return;
    }
    // Out of the accessibility tree while it waits.
    KitAccessibility::setDecorative(row, true);
    m_spares.append(row);
}

VocabularyRow* VocabularyRowList::takeSpare(const SettingsTextItem& item)
{
    if (m_spares.isEmpty())
        return nullptr;
    // One of the same kind first: it keeps its parts and widths.
    qsizetype at = m_spares.size() - 1;
    for (qsizetype i = at; i >= 0; --i) {
        if (m_spares.at(i)->item().isVocabulary() == item.isVocabulary()) {
            at = i;
            break;
        }
    }
    VocabularyRow* row = m_spares.takeAt(at);
    KitAccessibility::setDecorative(row, false);
    return row;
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
