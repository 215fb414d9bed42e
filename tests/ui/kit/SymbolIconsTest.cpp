#include "ui/kit/SymbolIcons.h"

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
