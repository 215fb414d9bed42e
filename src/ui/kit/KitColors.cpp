/*
 * Takes the accent from the application palette on each call; the blue is constant.
 */
#include "ui/kit/KitColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace velm {

QColor accentColor()
{
    return QGuiApplication::palette().color(QPalette::Highlight);
}

QColor systemBlue()
{
    return QColor(0x00, 0x7A, 0xFF);
}

} // namespace velm
