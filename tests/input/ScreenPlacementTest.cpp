/*
 * Checks two pieces of input support: choosing a screen frame and an origin for a window, and
 * turning keyboard layout names into language codes. The placement tests are tables of plain
 * rectangles, so no real screen is needed. The language test parses a small registry from memory,
 * then passes the result to the lookup, because layouts are found by their description and not by
 * their short name.
 */
#include "input/ScreenPlacement.h"
#include "input/InputSourceLanguages.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using namespace velm;

namespace {

TEST(ScreenPlacement, TheFrameWithTheLargestOverlapWinsAndTiesGoToTheEarlier)
{
    const QList<QRectF> frames{QRectF(0, 0, 1000, 800), QRectF(1000, 0, 1000, 800)};
    struct Case {
        QRectF rect;
        std::optional<qsizetype> index;
    };
    // The frames meet at x = 1000. The first rectangle spans 900 to 1150, so 100 lies on the first
    // frame and 150 on the second. A rectangle that touches no frame still gets index 0; only an
    // empty frame list gives no index.
    const Case cases[] = {
        {QRectF(900, 100, 250, 100), 1}, // 60 % on the second
        {QRectF(850, 100, 250, 100), 0}, // 60 % on the first
        {QRectF(950, 100, 100, 100), 0}, // a tie
        {QRectF(5000, 5000, 10, 10), 0}, // on no screen
        {QRectF(1500, 500, 10, 10), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenPlacement::indexOfFrameContaining(c.rect, frames), c.index) << c.rect.x();
    EXPECT_EQ(ScreenPlacement::indexOfFrameContaining(QRectF(0, 0, 1, 1), {}), std::nullopt);
}

TEST(ScreenPlacement, CentredOverTheTargetAndKeptInsideTheVisibleFrame)
{
    const QRectF visible(100, 50, 1000, 700);
    struct Case {
        const char* what;
        QRectF window, target;
        QPointF origin;
    };
    // The visible frame spans x 100 to 1100 and y 50 to 750. Near the right edge the target's
    // centre is 1050, which puts the origin at 950, and it is pulled back to 1100 - 200 = 900. A
    // window too large for the frame cannot satisfy both edges: horizontally the right edge wins
    // (1100 - 1200 = -100), vertically the top edge wins (50).
    const Case cases[] = {
        {"centred", QRectF(0, 0, 200, 100), QRectF(400, 300, 400, 200), QPointF(500, 350)},
        {"near the left edge", QRectF(0, 0, 200, 100), QRectF(100, 300, 100, 200), QPointF(100, 350)},
        {"near the right edge", QRectF(0, 0, 200, 100), QRectF(1000, 300, 100, 200), QPointF(900, 350)},
        {"near the top", QRectF(0, 0, 200, 100), QRectF(400, 0, 400, 100), QPointF(500, 50)},
        {"near the bottom", QRectF(0, 0, 200, 100), QRectF(400, 700, 400, 100), QPointF(500, 650)},
        {"larger than the frame", QRectF(0, 0, 1200, 900), QRectF(400, 300, 400, 200), QPointF(-100, 50)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenPlacement::centeredOrigin(c.window, c.target, visible), c.origin) << c.what;
}

TEST(InputSourceLanguages, FirstLanguageOfEveryLayoutAsTwoLetters)
{
    // The dvorak variant has no language list and must inherit "eng" from its layout, while the
    // Cherokee variant has its own list, which replaces the inherited one.
    QByteArray xml = R"(<xkbConfigRegistry><layoutList>
      <layout><configItem><name>us</name><description>English (US)</description>
        <languageList><iso639Id>eng</iso639Id></languageList></configItem>
        <variantList><variant><configItem><name>chr</name><description>Cherokee</description>
          <languageList><iso639Id>chr</iso639Id></languageList></configItem></variant>
        <variant><configItem><name>dvorak</name><description>English (Dvorak)</description></configItem></variant>
        </variantList></layout>
      <layout><configItem><name>de</name><description>German</description>
        <languageList><iso639Id>deu</iso639Id><iso639Id>eng</iso639Id></languageList></configItem></layout>
      <layout><configItem><name>custom</name><description>A</description>
        <languageList><iso639Id>x</iso639Id></languageList></configItem></layout>
      <layout><configItem><name>none</name><description>No language</description></configItem></layout>
    </layoutList></xkbConfigRegistry>)";
    // The buffer reads from xml through a pointer, so xml has to outlive it.
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    const auto registry = InputSourceLanguages::readRegistry(buffer);

    EXPECT_EQ(registry.value(QStringLiteral("English (Dvorak)")), QStringList{QStringLiteral("en")});
    EXPECT_EQ(registry.value(QStringLiteral("Cherokee")), QStringList{QStringLiteral("chr")});
    EXPECT_EQ(registry.value(QStringLiteral("German")), (QStringList{QStringLiteral("de"), QStringLiteral("en")}));

    using Codes = QSet<QString>;
    const QStringList layouts{QStringLiteral("German"), QStringLiteral("English (Dvorak)"), QStringLiteral("Cherokee"),
                              QStringLiteral("A"),      QStringLiteral("No language"),      QStringLiteral("Unknown")};
    // Codes are cut to two letters here, so "chr", kept whole in the registry, becomes "ch". The
    // one-letter "x", the empty language list and the unknown name add nothing.
    EXPECT_EQ(InputSourceLanguages::keyboardLanguageCodes(layouts, registry),
              (Codes{QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("ch")}));
    EXPECT_EQ(InputSourceLanguages::keyboardLanguageCodes(QStringList{}, registry), Codes{});

    // This part depends on the machine's own registry and is skipped where the file is absent.
    if (QFile::exists(QStringLiteral("/usr/share/X11/xkb/rules/evdev.xml"))) {
        EXPECT_EQ(
            InputSourceLanguages::keyboardLanguageCodes({QStringLiteral("English (US)"), QStringLiteral("French")},
                                                        InputSourceLanguages::systemRegistry()),
            (Codes{QStringLiteral("en"), QStringLiteral("fr")}));
    }
}

} // namespace
