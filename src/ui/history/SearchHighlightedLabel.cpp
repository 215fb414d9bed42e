#include "ui/history/SearchHighlightedLabel.h"

#include "ui/history/SearchHighlighter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velm {

SearchHighlightedLabel::SearchHighlightedLabel(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SearchHighlightedLabel::setText(const QString& text, const QString& searchText)
{
    auto marks = SearchHighlighter::highlightFormats(text, searchText);
    if (text == m_text && marks.size() == m_marks.size())
        return;
    m_text = text;
    m_marks = std::move(marks);
    updateGeometry();
    update();
}

void SearchHighlightedLabel::setMaximumLines(int lines)
{
    m_maximumLines = lines;
    updateGeometry();
}

void SearchHighlightedLabel::setTextColor(const QColor& color)
{
    m_color = color;
    update();
}

void SearchHighlightedLabel::setPlaceholderStyle(bool placeholder)
{
    m_placeholder = placeholder;
    updateGeometry();
    update();
}

QFont SearchHighlightedLabel::textFont() const
{
    QFont font = this->font();
    font.setPointSizeF(13);
    font.setItalic(m_placeholder);
    return font;
}

qreal SearchHighlightedLabel::layOut(QTextLayout& layout, qreal width) const
{
    QString shown = m_text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(textFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(QList<QTextLayout::FormatRange>(m_marks.cbegin(), m_marks.cend()));
    layout.beginLayout();
    qreal y = 0;
    for (int lines = 0; m_maximumLines == 0 || lines < m_maximumLines; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(qMax<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int SearchHighlightedLabel::heightForWidth(int width) const
{
    if (width <= 0)
        return -1;
    QTextLayout layout;
    return int(std::ceil(layOut(layout, width)));
}

QSize SearchHighlightedLabel::sizeHint() const
{
    const int width = qMax(this->width(), 200);
    return {width, heightForWidth(width)};
}

QSize SearchHighlightedLabel::minimumSizeHint() const
{
    return {0, heightForWidth(qMax(width(), 1))};
}

void SearchHighlightedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QTextLayout layout;
    layOut(layout, width());
    QColor color = m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
    if (m_placeholder)
        color.setAlphaF(color.alphaF() * 0.5f);
    painter.setPen(color);
    layout.draw(&painter, QPointF(0, 0));
}

void SearchHighlightedLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void SearchHighlightedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace velm
