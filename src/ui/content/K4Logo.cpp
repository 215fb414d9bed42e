/*
 * Holds the corner radius and the locked flag of a K4 tile and leaves all drawing to
 * LogoTilePainter, whose cache makes a repaint with unchanged values cheap.
 */
#include "ui/content/K4Logo.h"

#include "ui/content/LogoTilePainter.h"

#include <QPainter>

namespace velm {

K4Logo::K4Logo(K4Colorway colorway, qreal cornerRadius, bool isLocked, QWidget* parent)
    : WidgetBase(parent), m_colorway(colorway), m_cornerRadius(cornerRadius), m_isLocked(isLocked)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void K4Logo::setLocked(bool locked)
{
    m_isLocked = locked;
    update();
}

void K4Logo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    LogoTilePainter::paint(p, rect(), LogoTilePainter::K4Tile{m_cornerRadius, m_isLocked});
}

} // namespace velm
