/*
 * Compares JsonStringText with Qt's own JSON writer: `of` must give the same bytes, and `reads`
 * must tell whether stored bytes stand for a given text. The first test goes through texts that
 * are awkward to escape or encode, the second through forms that other writers use. There `reads`
 * has three answers: true, false, and no answer for bytes it leaves undecided.
 */
#include "history/JsonStringText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velm {
namespace {

// QJsonDocument is given an array around the string, and the brackets are cut off again: ["a"]
// becomes "a", quotes kept.
QByteArray qtText(const QString& text)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Built unit by unit, from 0 to 0x7f, because a literal would end at the zero.
QString everyAsciiUnit()
{
    QString text;
    for (char16_t u = 0; u < 0x80; ++u)
        text += QChar(u);
    return text;
}

TEST(JsonStringText, WritesAndReadsAStringAsQtsJsonDoes)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("plain notes"),
        everyAsciiUnit(),
        QStringLiteral("quote \" backslash \\ slash / tab\t cr\r lf\n"),
        QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 end"),
        QString(QChar(0x7f)) + QChar(0x80) + QChar(0x7ff) + QChar(0x800) + QChar(0xfffe) + QChar(0xffff),
        QString(QChar(0xd83d)) + QStringLiteral(" lone high, lone low ") + QChar(0xde00),
        QString(QChar(0xde00)) + QChar(0xd83d),
        QStringLiteral("ends with a high surrogate ") + QChar(0xd83d),
        QStringLiteral("a short line of notes\n").repeated(50'000),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        const QByteArray written = JsonStringText::of(text);
        EXPECT_EQ(written, qtText(text));
        EXPECT_EQ(JsonStringText::reads(written, text), true);
        // One unit more, or a different last unit, must give false: a matching beginning is not
        // enough.
        EXPECT_EQ(JsonStringText::reads(written, text + QLatin1Char('x')), false);
        if (!text.isEmpty()) {
            EXPECT_EQ(JsonStringText::reads(written, text.chopped(1) + QChar(0x2603)), false);
        }
    }
}

TEST(JsonStringText, OtherWritersFormsReadAsTheTextOrAreLeftToTheParser)
{
    const QString cafe = QString::fromUtf8("caf\xc3\xa9/\xf0\x9f\x98\x80");
    struct Case {
        QByteArray stored;
        std::optional<bool> reads;
    };
    // Escaped and plain forms of the same text read as true, and a well-formed other letter as
    // false. Malformed input gives std::nullopt rather than false, so a caller can tell
    // "different" from "cannot say".
    const Case cases[] = {
        {R"("caf\u00e9\/\ud83d\ude00")", true},
        {R"("caf\u00E9\/\uD83D\uDE00")", true},
        {"\"caf\xc3\xa9/\xf0\x9f\x98\x80\"", true},
        {"\"caf\xc3\xa8/\xf0\x9f\x98\x80\"", false},
        {R"("caf\x")", std::nullopt},
        {R"("caf\u00e")", std::nullopt},
        {"\"caf\xe9\"", std::nullopt},      // Latin-1, not UTF-8
        {"\"caf\xc0\xa9\"", std::nullopt},  // overlong
        {"\"\xed\xa0\xbd\"", std::nullopt}, // a surrogate in UTF-8
        {"\"caf\t\"", std::nullopt},        // raw control
        {"caf", std::nullopt},              // not a string
        {"1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(JsonStringText::reads(c.stored, cafe), c.reads);
    }
}

} // namespace
} // namespace velm
