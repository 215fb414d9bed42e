#include "ui/meeting/list/MeetingsListBody.h"

#include "ui/dialogs/SectionLabel.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/TabOrder.h"
#include "ui/meeting/list/MeetingRow.h"
#include "util/Formatting.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velm {

MeetingsListBody::MeetingsListBody(RowFactory factory, QWidget* parent)
    : WidgetBase(parent), m_factory(std::move(factory)), m_stack(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("MeetingsListBody"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
}

bool MeetingsListBody::showsTheSame(const Recording& shown, const Recording& loaded)
{
    const auto field = [](const Recording& recording, auto member) {
        return recording.metadata ? std::optional((*recording.metadata).*member) : std::nullopt;
    };
    return shown.timeRangeString == loaded.timeRangeString && shown.durationString == loaded.durationString &&
           field(shown, &RecordingMetadata::title) == field(loaded, &RecordingMetadata::title) &&
           field(shown, &RecordingMetadata::templateName) == field(loaded, &RecordingMetadata::templateName) &&
           MeetingRow::previewLine(shown) == MeetingRow::previewLine(loaded) &&
           field(shown, &RecordingMetadata::endedUnexpectedly) ==
               field(loaded, &RecordingMetadata::endedUnexpectedly) &&
           field(shown, &RecordingMetadata::damagedReason) == field(loaded, &RecordingMetadata::damagedReason);
}

void MeetingsListBody::setGroups(const QList<RecordingDateGroup>& groups, bool rebuild)
{
    QList<Item> items;
    for (const RecordingDateGroup& group : groups) {
        items.append(Item{QStringLiteral("day:") + group.date.toString(Qt::ISODate), true, group.date, {}});
        for (const Recording& recording : group.recordings)
            items.append(Item{recording.id.toString(), false, group.date, recording});
    }
    // Keep the made prefix that the new list repeats (a next page appends);
    // within it, only a meeting whose title, notes or times changed since is
    // made again, so the rows around it stay as they are.
    qsizetype kept = rebuild ? 0 : std::min(m_created.size(), items.size());
    QList<qsizetype> remade;
    for (qsizetype i = 0; i < kept; ++i) {
        if (items[i].key != m_items[i].key) {
            kept = i;
            break;
        }
        if (!showsTheSame(items[i].recording, m_items[i].recording))
            remade.append(i);
    }
    for (qsizetype i = kept; i < m_created.size(); ++i)
        remade.append(i);
    // A meeting made again under the focus hands it on to its new row, so
    // the list filling in never takes the place of someone on it.
    QString focusedKey;
    bool focusShown = false;
    if (QWidget* focus = QApplication::focusWidget()) {
        for (const qsizetype i : std::as_const(remade)) {
            if (m_created[i] == focus || m_created[i]->isAncestorOf(focus)) {
                focusedKey = m_items[i].key;
                const KitFocusRing* ring = KitFocusRing::of(focus);
                focusShown = ring && ring->isShown();
                break;
            }
        }
    }
    while (m_created.size() > kept) {
        delete m_created.takeLast();
        m_heights.removeLast();
    }
    m_items = items;
    const int width = std::max(this->width(), 300);
    for (const qsizetype i : std::as_const(remade)) {
        if (i >= kept)
            break;
        QWidget* widget = makeItem(m_items[i]);
        delete m_stack->replaceWidget(m_created[i], widget);
        delete m_created[i];
        m_created[i] = widget;
        widget->show();
        m_heights[i] = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    }
    revealTo(m_revealBottom, m_revealScreen);
    placeInTabOrder();
    if (focusedKey.isEmpty())
        return;
    for (qsizetype i = 0; i < m_created.size(); ++i) {
        if (m_items[i].key != focusedKey)
            continue;
        QWidget* row = m_created[i];
        QWidget* target = row->focusPolicy() & Qt::TabFocus ? row : row->nextInFocusChain();
        if (target == row || row->isAncestorOf(target))
            target->setFocus(focusShown ? Qt::TabFocusReason : Qt::OtherFocusReason);
        break;
    }
}

QWidget* MeetingsListBody::makeItem(const Item& item)
{
    if (item.header) {
        auto* header = new QWidget(this);
        header->setObjectName(QStringLiteral("MeetingsDaySection"));
        auto* row = new QHBoxLayout(header);
        // The rows' own margins make up the section's 8 points of spacing.
        row->setContentsMargins(4 + 6, 4, 0, 4);
        auto* label = new SectionLabel(relativeDayLabel(QDateTime(item.date, QTime(12, 0))), header);
        label->setAccessibleName(label->text());
        // Room for the rounding of its measured width, so the day is never cut.
        label->setMinimumWidth(label->sizeHint().width() + 2);
        row->addWidget(label);
        row->addStretch(1);
        return header;
    }
    return m_factory.make(item.recording, this);
}

void MeetingsListBody::revealTo(int bottom, int screen)
{
    m_revealBottom = bottom;
    m_revealScreen = screen;
    const int reach = bottom + std::max(screen / 2, 200);
    // The bottom of what is made, from the heights the items asked for when
    // they were made (the layout places them later).
    int madeBottom = 0;
    for (const int height : std::as_const(m_heights))
        madeBottom += height;
    const int width = std::max(this->width(), 300);
    const qsizetype madeBefore = m_created.size();
    while (m_created.size() < m_items.size() && (madeBottom <= reach || m_created.isEmpty())) {
        QWidget* widget = makeItem(m_items[m_created.size()]);
        m_stack->addWidget(widget);
        widget->show();
        m_created.append(widget);
        const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
        m_heights.append(height);
        madeBottom += height;
    }
    if (m_created.size() > madeBefore)
        placeInTabOrder();
}

void MeetingsListBody::placeInTabOrder()
{
    // A row made later (a next page, one made again when its notes came)
    // joins the window's Tab chain at its end: Tab must take the rows as
    // they are shown, right after the last stop before the list.
    QWidget* anchor = previousInFocusChain();
    while (anchor && anchor != this && (anchor->focusPolicy() == Qt::NoFocus || isAncestorOf(anchor)))
        anchor = anchor->previousInFocusChain();
    QList<QWidget*> order;
    if (anchor && anchor != this)
        order << anchor;
    order << m_created;
    TabOrder::arrange(order);
}

QList<MeetingRow*> MeetingsListBody::rows() const
{
    QList<MeetingRow*> rows;
    for (QWidget* widget : m_created)
        if (auto* row = qobject_cast<MeetingRow*>(widget))
            rows << row;
    return rows;
}

QStringList MeetingsListBody::sectionTitles() const
{
    QStringList titles;
    for (QWidget* widget : m_created)
        if (auto* label = widget->findChild<SectionLabel*>())
            titles << label->text();
    return titles;
}

} // namespace velm
