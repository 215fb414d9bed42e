/*
 * Draws a text with its search matches marked, and reports the height it needs at a given width.
 * Setters store what changed and drop the kept layout only when line breaks or marks can differ;
 * layoutAt() then rebuilds it on the next height request or paint. Measuring without a widget goes
 * through the same layOut() and textFont(), so both ways break lines by the same rules.
 */
#include "ui/history/SearchHighlightedLabel.h"

#include "ui/history/SearchHighlighter.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velm {

SearchHighlightedLabel::SearchHighlightedLabel(QWidget* parent) : WidgetBase(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // sizePolicy() returns a copy, so the flag takes effect only once the copy is set again.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {

bool sameMarks(const QList<QTextLayout::FormatRange>& a, const QList<QTextLayout::FormatRange>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].start != b[i].start || a[i].length != b[i].length || a[i].format != b[i].format)
            return false;
    }
    return true;
}

} // namespace

void SearchHighlightedLabel::setText(const QString& text, const QString& searchText)
{
    // The marks come from a cache, so a repeated call with the same arguments costs a lookup and a
    // comparison, and keeps the layout.
    auto marks = SearchHighlighter::highlightFormats(text, searchText);
    // Marks of another query may have the same count at other places.
    if (text == m_text && sameMarks(marks, m_marks))
        return;
    m_text = text;
    m_marks = std::move(marks);
    invalidateLayout();
    updateGeometry();
    update();
}

void SearchHighlightedLabel::setMaximumLines(int lines)
{
    if (lines == m_maximumLines)
        return;
    m_maximumLines = lines;
    invalidateLayout();
    updateGeometry();
}

void SearchHighlightedLabel::setTextColor(const QColor& color)
{
    if (color == m_color)
        return;
    // The colour is applied through the pen while painting and is not part of the layout, so a
    // repaint is enough.
    m_color = color;
    update();
}

void SearchHighlightedLabel::setPlaceholderStyle(bool placeholder)
{
    if (placeholder == m_placeholder)
        return;
    // Italic glyphs have other widths, so lines may break elsewhere and the height may change.
    m_placeholder = placeholder;
    invalidateLayout();
    updateGeometry();
    update();
}

QFont SearchHighlightedLabel::textFont(QFont font, bool placeholder)
{
    font.setPointSizeF(13);
    font.setItalic(placeholder);
    return font;
}

qreal SearchHighlightedLabel::layOut(QTextLayout& layout, const QString& text, const QFont& font,
                                     const QList<QTextLayout::FormatRange>& marks, int maximumLines, qreal width)
{
    QString shown = text;
    // QTextLayout breaks lines at the line separator, not at a newline. One unit replaces one
    // unit, so the offsets in the marks stay right.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(marks);
    layout.beginLayout();
    qreal y = 0;
    // Text past the last permitted line gets no line, so it is neither drawn nor counted: with a
    // limit of 3, text that needs 5 lines returns the height of 3.
    for (int lines = 0; maximumLines == 0 || lines < maximumLines; ++lines) {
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

void SearchHighlightedLabel::invalidateLayout()
{
    m_layout.reset();
    m_layoutWidth = -1;
}

const QTextLayout& SearchHighlightedLabel::layoutAt(int width) const
{
    // One width is kept at a time, so asking for two widths in turn lays the text out each time.
    // The returned reference holds until the next rebuild or invalidateLayout().
    if (!m_layout || width != m_layoutWidth) {
        m_layout = std::make_unique<QTextLayout>();
        m_layoutHeight = int(std::ceil(
            layOut(*m_layout, m_text, textFont(font(), m_placeholder), m_marks, m_maximumLines, width)));
        m_layoutWidth = width;
    }
    return *m_layout;
}

int SearchHighlightedLabel::heightFor(const QString& text, int maximumLines, bool placeholder, int width)
{
    if (width <= 0)
        return -1;
    QTextLayout layout;
    // No marks are passed because they set only a background, no font. Rounding up matches
    // layoutAt(): 47.2 becomes 48.
    return int(std::ceil(layOut(layout, text, textFont(QApplication::font(), placeholder), {}, maximumLines, width)));
}

int SearchHighlightedLabel::heightForWidth(int width) const
{
    if (width <= 0)
        return -1;
    // Called for its side effect: it brings m_layoutHeight up to date for this width.
    layoutAt(width);
    return m_layoutHeight;
}

QSize SearchHighlightedLabel::sizeHint() const
{
    // A label 80 wide is measured at 200, one 300 wide at 300.
    const int width = qMax(this->width(), 200);
    return {width, heightForWidth(width)};
}

QSize SearchHighlightedLabel::minimumSizeHint() const
{
    // Width 0 lets a parent layout shrink the label freely, while the height still fits the text
    // at the current width.
    return {0, heightForWidth(qMax(width(), 1))};
}

void SearchHighlightedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QTextLayout& layout = layoutAt(width());
    QColor color = m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
    // Halves the alpha the colour already has: 0.8 becomes 0.4.
    if (m_placeholder)
        color.setAlphaF(color.alphaF() * 0.5f);
    painter.setPen(color);
    layout.draw(&painter, QPointF(0, 0));
}

void SearchHighlightedLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the label cancels the click. The base call follows the signal, so a
    // directly connected slot must not delete the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void SearchHighlightedLabel::changeEvent(QEvent* event)
{
    // The kept layout was shaped with the old font.
    if (event->type() == QEvent::FontChange) {
        invalidateLayout();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace velm
