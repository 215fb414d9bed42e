#pragma once

#include "audio/AlertSound.h"
#include "ui/kit/ColorScheme.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <atomic>

namespace velm::test {

/// Counts the alerts instead of playing them.
class CountingAlertSound final : public AlertSound {
public:
    void play() override { ++plays; }
    std::atomic<int> plays{0};
};

/// The bundled font the width rule is pinned to in tests, at 13 pixels.
inline QFont pinnedFont()
{
    static const int id =
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0, QStringLiteral("DejaVu Sans")));
    font.setPixelSize(13);
    return font;
}

inline QPalette paletteFor(ColorScheme scheme)
{
    QPalette palette;
    const bool dark = scheme == ColorScheme::dark;
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(236, 236, 236));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Base, dark ? QColor(40, 40, 40) : Qt::white);
    palette.setColor(QPalette::Text, dark ? Qt::white : Qt::black);
    return palette;
}

/// The widget as painted, on a transparent background, at one pixel a point.
inline QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace velm::test
