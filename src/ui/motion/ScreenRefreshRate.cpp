#include "ui/motion/ScreenRefreshRate.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace velm {

namespace {

constexpr double kUnknownRate = 60;

} // namespace

double refreshRateOf(const QScreen* screen)
{
    // Some servers (Xvfb, a few virtual displays) report 0 or nonsense.
    const double rate = screen ? screen->refreshRate() : 0;
    return rate > 1 ? rate : kUnknownRate;
}

double refreshRateOf(const QWidget& widget)
{
    const QScreen* screen = widget.screen();
    return refreshRateOf(screen ? screen : QGuiApplication::primaryScreen());
}

} // namespace velm
