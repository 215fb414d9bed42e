/*
 * Derives the label's colour from the parent's palette and fades it; a palette or parent change
 * repeats the derivation, with a flag that keeps the label's own update from starting another.
 */
#include "ui/activation/SecondaryLabel.h"

#include <QEvent>

namespace velm {

SecondaryLabel::SecondaryLabel(const QString& text, int pixelSize, qreal opacity, QWidget* parent)
    : QLabel(text, parent), m_opacity(opacity)
{
    setTextFormat(Qt::PlainText);
    QFont font = this->font();
    font.setPixelSize(pixelSize);
    setFont(font);
    applyColour();
}

void SecondaryLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColour();
}

void SecondaryLabel::applyColour()
{
    // setPalette() below sends a PaletteChange back into changeEvent(), which would call this
    // method again without end.
    if (m_applying)
        return;
    m_applying = true;
    QPalette palette = parentWidget() ? parentWidget()->palette() : this->palette();
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(m_opacity);
    palette.setColor(QPalette::WindowText, text);
    setPalette(palette);
    m_applying = false;
}

} // namespace velm
