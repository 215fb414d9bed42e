#include "ui/kit/SymbolIcons.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velm;

TEST(SymbolIcons, EveryTableEntryLoadsAndTakesTheTint)
{
    ASSERT_FALSE(SymbolIcons::knownSymbols().isEmpty());
    for (const QString& name : SymbolIcons::knownSymbols()) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = SymbolIcons::image(name, 16, QColor(200, 30, 40), 2);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(32, 32));
        // Some pixel is drawn, and drawn pixels carry the tint.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255) {
                    ++drawn;
                    EXPECT_EQ(c.rgb(), QColor(200, 30, 40).rgb());
                }
            }
        }
        EXPECT_GT(drawn, 4);
    }
}

TEST(SymbolIcons, UnknownSymbolsDrawNothing)
{
    EXPECT_TRUE(SymbolIcons::resourcePath("no.such.symbol").isEmpty());
    EXPECT_TRUE(SymbolIcons::image("no.such.symbol", 12, Qt::black).isNull());
}

namespace {

/// A widget that draws one symbol through `SymbolIcons::paint`.
class SymbolWidget : public QWidget {
public:
    SymbolWidget() { resize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SymbolIcons::paint(painter, QRectF(2, 2, 16, 16), QStringLiteral("star.fill"), QColor(200, 30, 40));
    }
};

} // namespace

TEST(SymbolIcons, AWidgetRenderedIntoA2xImageDrawsThe2xPicture)
{
    // The painter of a widget rendered into an image reports the widget as
    // its device, at 1x: the symbol must still be drawn at the image's 2x.
    SymbolWidget widget;
    QImage image(QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    const QImage symbol = SymbolIcons::image(QStringLiteral("star.fill"), 16, QColor(200, 30, 40), 2);
    ASSERT_EQ(symbol.size(), QSize(32, 32));
    QImage drawn = image.copy(4, 4, 32, 32);
    drawn.setDevicePixelRatio(2);
    EXPECT_EQ(drawn, symbol);
}
