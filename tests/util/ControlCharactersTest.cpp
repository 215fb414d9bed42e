#include "util/ControlCharacters.h"
#include "util/Graphemes.h"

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
// act in a terminal), tab and line feed stay, so do the characters around;
// a break of another kind (NEL, CR) is a line feed.
TEST(ControlCharacters, OnlyTabAndLineBreaksAreKept)
{
    EXPECT_EQ(withoutControlCharacters(QStringLiteral("a\x1b[201~b\x07\x7f\u0085\u009b2J\tc\nd\re")),
              QStringLiteral("a[201~b\n2J\tc\nd\ne"));
}

// Every unit, wherever it stands among the sixteen a long text is looked
// at in: one to drop goes, another break is a line feed, the rest stay.
TEST(ControlCharacters, EveryUnitAnywhereInALongTextIsKeptDroppedOrALineFeed)
{
    const auto dropped = [](char16_t u) {
        return (u < 0x20 && u != u'\t' && !isLineBreak(QChar(u))) || (u >= 0x7f && u <= 0x9f && u != 0x85) ||
               (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
    };
    const QString before(17, u'a');
    const QString after(20, u'b');
    int wrong = 0;
    for (char32_t scalar = 0; scalar <= 0xffff && wrong < 5; ++scalar) {
        const char16_t unit = char16_t(scalar);
        if (QChar::isSurrogate(unit))
            continue;
        const QString head = before.left(int(scalar % 17));
        const QString text = head + QChar(unit) + after;
        const QString kept = dropped(unit)              ? QString()
                             : isLineBreak(QChar(unit)) ? QStringLiteral("\n")
                                                        : QString(QChar(unit));
        const QString lines = isLineBreak(QChar(unit)) ? QStringLiteral("\n") : QString(QChar(unit));
        if (withoutControlCharacters(text) != head + kept + after || withLineFeeds(text) != head + lines + after) {
            ADD_FAILURE() << "unit " << int(unit);
            ++wrong;
        }
    }
}

// However a break is written, it stays a break between the words: a line
// feed where lines are kept, one space on a command line or in a field of
// one line (where a tab is text).
TEST(ControlCharacters, EveryKindOfLineBreakKeepsTheWordsApart)
{
    const char16_t* breaks[] = {u"\n", u"\r", u"\r\n", u"\v", u"\f", u"\u0085", u"\u2028", u"\u2029", u"\n\r\n"};
    for (const char16_t* lineBreak : breaks) {
        const QString text = QStringLiteral("echo one") + QString::fromUtf16(lineBreak) + QStringLiteral("echo two");
        SCOPED_TRACE(QString::number(text[8].unicode(), 16).toStdString());
        const QString clean = withoutControlCharacters(text);
        EXPECT_EQ(clean, QString::fromUtf16(lineBreak) == u"\n\r\n" ? QStringLiteral("echo one\n\necho two")
                                                                    : QStringLiteral("echo one\necho two"));
        EXPECT_EQ(onOneCommandLine(clean), QStringLiteral("echo one echo two"));
        EXPECT_EQ(onOneCommandLine(text), QStringLiteral("echo one echo two"));
        EXPECT_EQ(onOneLine(clean), QStringLiteral("echo one echo two"));
        EXPECT_EQ(onOneLine(text), QStringLiteral("echo one echo two"));
        // The same breaks where control characters are kept (a note's text).
        EXPECT_EQ(withLineFeeds(text), clean);
        EXPECT_TRUE(isLineBreakCharacter(QStringView(text).sliced(8, 1)));
    }
    EXPECT_EQ(withLineFeeds(QStringLiteral("a\tb\x1b")), QStringLiteral("a\tb\x1b")) << "only breaks change";
    EXPECT_EQ(onOneLine(QStringLiteral("\u2029a\tb \n c\r\n")), QStringLiteral("a\tb c"));
    EXPECT_EQ(onOneLine(QStringLiteral("keep  two\tspaces")), QStringLiteral("keep  two\tspaces"));
}
