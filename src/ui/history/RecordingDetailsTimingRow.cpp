/*
 * Lays out an icon, a title and a value by hand, without a layout object. One calculation,
 * placesFor, turns a width into three rectangles and a height. The size hints and heightForWidth
 * take the height from it and place applies the rectangles, so the room a parent reserves matches
 * what the children need. The children are placed again on a resize and on a font or style change.
 */
#include "ui/history/RecordingDetailsTimingRow.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace velm {

RecordingDetailsTimingRow::RecordingDetailsTimingRow(QWidget* icon, QLabel* title, QLabel* value, QWidget* parent)
    : WidgetBase(parent), m_icon(icon), m_title(title), m_value(value), m_titleText(title->text())
{
    for (QWidget* part : {m_icon, static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_value)})
        part->setParent(this);
    m_title->setWordWrap(false);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_value->setWordWrap(true);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

RecordingDetailsTimingRow::Places RecordingDetailsTimingRow::placesFor(int width) const
{
    Places places;
    const QSize iconSize = m_icon->size();
    const int textLeft = iconSize.width() + kSpacing;
    const int room = std::max(0, width - textLeft);
    const QFontMetrics titleMetrics(m_title->font());
    const QFontMetrics valueMetrics(m_value->font());
    // Measures the stored title, not the label's text, which may already be shortened; otherwise
    // an elided title could not grow back when the row widens.
    const int titleWidth = titleMetrics.horizontalAdvance(m_titleText) + 1;
    const int valueWidth = valueMetrics.horizontalAdvance(m_value->text()) + 1;
    // The value wraps between its words, never inside one.
    int widestWord = 0;
    for (const QString& word : m_value->text().split(u' ', Qt::SkipEmptyParts))
        widestWord = std::max(widestWord, valueMetrics.horizontalAdvance(word) + 1);
    // The value gets its full width, or what the title leaves, but at least its widest word. With
    // room 272, a title of 100 and a value of 200, it gets 272 - 100 - 12 = 160 and wraps, and the
    // title keeps 100. With a title of 250 and a widest word of 60, it gets 60 and the title is
    // elided to 200.
    const int valueRoom = std::min(valueWidth, std::max(room - titleWidth - kSpacing, widestWord));
    const int valueHeight = m_value->heightForWidth(std::max(1, valueRoom));
    const int titleHeight = m_title->sizeHint().height();
    const int titleRoom = std::max(0, room - valueRoom - kSpacing);
    places.titleElided = titleWidth > titleRoom;
    places.height = std::max({iconSize.height(), titleHeight, valueHeight});
    places.icon = QRect(QPoint(0, (places.height - iconSize.height()) / 2), iconSize);
    places.title = QRect(textLeft, (places.height - titleHeight) / 2, titleRoom, titleHeight);
    places.value = QRect(width - valueRoom, (places.height - valueHeight) / 2, valueRoom, valueHeight);
    return places;
}

int RecordingDetailsTimingRow::heightForWidth(int width) const
{
    return placesFor(width).height;
}

QSize RecordingDetailsTimingRow::sizeHint() const
{
    const int width = m_icon->width() + kSpacing + QFontMetrics(m_title->font()).horizontalAdvance(m_titleText) + 1 +
                      kSpacing + QFontMetrics(m_value->font()).horizontalAdvance(m_value->text()) + 1;
    return QSize(width, heightForWidth(width));
}

QSize RecordingDetailsTimingRow::minimumSizeHint() const
{
    const int width = m_icon->width() + kSpacing;
    // The row may shrink to its icon and spacing, but the height is measured 80 pixels wider, as a
    // value wrapped at almost no width would ask for a very tall row.
    return QSize(width, heightForWidth(width + 80));
}

void RecordingDetailsTimingRow::place()
{
    const Places places = placesFor(width());
    m_icon->setGeometry(places.icon);
    m_title->setGeometry(places.title);
    m_value->setGeometry(places.value);
    const QString shown = places.titleElided
                              ? QFontMetrics(m_title->font()).elidedText(m_titleText, Qt::ElideRight, places.title.width())
                              : m_titleText;
    // A new label text can start another layout pass, so it is set only when it differs.
    if (m_title->text() != shown)
        m_title->setText(shown);
    m_title->setToolTip(places.titleElided ? m_titleText : QString());
    m_title->setAccessibleName(m_titleText);
}

void RecordingDetailsTimingRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void RecordingDetailsTimingRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // A font change alters the wanted size even when the row is not resized, so the parent is
        // told and the children are placed at the current width.
        updateGeometry();
        place();
    }
}

} // namespace velm
