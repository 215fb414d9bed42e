/*
 * Draws a one-line caption in a small font, coloured by the palette's light or dark scheme at each
 * paint.
 */
#include "ui/dialogs/SectionLabel.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"

#include <QPainter>

namespace velm {

SectionLabel::SectionLabel(const QString& text, QWidget* parent) : WidgetBase(parent), m_text(text)
{
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    setFont(font);
}

void SectionLabel::setText(const QString& text)
{
    // The text is painted by hand, so a change must both renew the size hint and ask for a
    // repaint.
    m_text = text;
    updateGeometry();
    update();
}

QColor SectionLabel::textColor(bool dark)
{
    // 4.5:1 on the window's ground, light and dark.
    return dark ? whiteAt(0.55) : blackAt(0.6);
}

QSize SectionLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

void SectionLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(textColor(colorSchemeOf(palette()) == ColorScheme::dark));
    painter.setFont(font());
    // A caption wider than the widget is cut with an ellipsis on the right; sizeHint() asks for
    // the full width.
    painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
}

} // namespace velm
