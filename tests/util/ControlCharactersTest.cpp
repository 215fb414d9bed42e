#include "util/ControlCharacters.h"

#include <gtest/gtest.h>

using namespace velm;

// What a terminal's command line gets: no line break or tab acts as a key,
// the words stay apart, and nothing dangles at either end.
TEST(ControlCharacters, ATextForACommandLineIsOneLineWithItsWordsApart)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("echo one\necho two"), QStringLiteral("echo one echo two")},
        {QStringLiteral("a \n\t b"), QStringLiteral("a b")},
        {QStringLiteral("\n\nls -l\n"), QStringLiteral("ls -l")},
        {QStringLiteral("x\r\ny"), QStringLiteral("x y")},
        {QStringLiteral("keep  two spaces"), QStringLiteral("keep  two spaces")},
        {QStringLiteral("cut\tthis"), QStringLiteral("cut this")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onOneCommandLine(c.in), c.out) << c.in.toStdString();
}

// C0, DEL and C1 go (an ESC sequence or the end of a bracketed paste would
// act in a terminal), tab and line feed stay, so do the characters around.
TEST(ControlCharacters, OnlyTabAndLineFeedAreKept)
{
    EXPECT_EQ(withoutControlCharacters(QStringLiteral("a\x1b[201~b\x07\x7f\u0085\u009b2J\tc\nd\re")),
              QStringLiteral("a[201~b2J\tc\nde"));
}
