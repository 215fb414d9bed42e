#include "ui/settings/general/SecondaryTextLabel.h"

#include <QEvent>

namespace velm {

SecondaryTextLabel::SecondaryTextLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    follow();
}

void SecondaryTextLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        follow();
}

void SecondaryTextLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    follow();
}

void SecondaryTextLabel::follow()
{
    if (m_following)
        return;
    m_following = true;
    const QPalette base = parentWidget() ? parentWidget()->palette() : QPalette();
    QColor color = base.color(QPalette::WindowText);
    color.setAlphaF(0.6f);
    QPalette own = palette();
    if (own.color(QPalette::WindowText) != color || own.color(QPalette::Link) != color) {
        own.setColor(QPalette::WindowText, color);
        own.setColor(QPalette::Link, color);
        setPalette(own);
    }
    m_following = false;
}

} // namespace velm
