/*
 * Pins down how a raw transcript is cleaned before use. Most tests go through the filtered helper,
 * which builds the options for an English mode and runs the whole chain, so an expected text shows
 * the combined effect of the filters. Language mapping for formatters and the replacement rules
 * are also called directly, to test them without the other steps.
 */
#include "transcription/TranscriptPostFilters.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// Runs the full chain with everything optional left off, so a test switches on just what it
// checks. The replacements are taken by value because they are moved into the options.
QString filtered(const QString& text, bool literalPunctuation = false, QList<Replacement> replacements = {},
                 const TranscriptFormatter& formatter = {})
{
    PostFilterOptions options;
    options.literalPunctuation = literalPunctuation;
    options.modeLanguage = QStringLiteral("en");
    options.replacements = std::move(replacements);
    return TranscriptPostFilters::apply(text, options, formatter);
}

TEST(TranscriptPostFilters, DropsWholeTranscriptHallucinationsOnly)
{
    // Pins the size, since the loop below would pass without checking anything if the list were
    // empty.
    ASSERT_EQ(TranscriptPostFilters::commonHallucinations().size(), 7);
    for (const QString& phrase : TranscriptPostFilters::commonHallucinations()) {
        // Surrounding spaces and tabs do not save a phrase that is the whole transcript, but words
        // before it do, as the next check shows.
        EXPECT_EQ(filtered(QStringLiteral("  ") + phrase + QStringLiteral("\t")), QString()) << phrase.toStdString();
        const QString longer = QStringLiteral("She said ") + phrase;
        EXPECT_EQ(filtered(longer), longer);
    }
}

TEST(TranscriptPostFilters, RemovesSoundDescriptionsButKeepsDictatedBrackets)
{
    // Brackets alone do not decide: "(laughs)" goes while "(after lunch)" and "[1]" stay. A
    // bracket that spans a line break is left alone, and a dash is dropped at the start of the
    // text but not between words.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("[Music] hello (laughs) *coughs*"), QStringLiteral("hello")},
        {QStringLiteral("[BLANK_AUDIO]"), QString()},
        {QStringLiteral("(upbeat music playing)"), QString()},
        {QStringLiteral("- hello"), QStringLiteral("hello")},
        {QStringLiteral("call me (after lunch) please"), QStringLiteral("call me (after lunch) please")},
        {QStringLiteral("see [1] and [the appendix]"), QStringLiteral("see [1] and [the appendix]")},
        {QStringLiteral("this is *really* important"), QStringLiteral("this is *really* important")},
        {QStringLiteral("a [Music\nstill] b"), QStringLiteral("a [Music\nstill] b")},
        {QStringLiteral("a - b"), QStringLiteral("a - b")},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(filtered(input), expected) << input.toStdString();
}

TEST(TranscriptPostFilters, LiteralPunctuationTurnsSpokenWordsIntoSymbols)
{
    // A symbol joins the word before it, and a new line takes the spaces on both sides with it. In
    // the second case the recogniser has already punctuated around the spoken words, and the marks
    // must merge: "Hello, comma, world." becomes "Hello, world." without doubled commas.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("hello comma world period"), QStringLiteral("hello, world.")},
        {QStringLiteral("Hello, comma, world. Period."), QStringLiteral("Hello, world.")},
        {QStringLiteral("first new line second"), QStringLiteral("first\nsecond")},
        {QStringLiteral("really question mark"), QStringLiteral("really?")},
        {QStringLiteral("wow exclamation mark"), QStringLiteral("wow!")},
        {QStringLiteral("a semicolon b"), QStringLiteral("a; b")},
        {QStringLiteral("and or slash"), QStringLiteral("and or/")},
        // Numbers, dates and addresses keep their marks.
        {QStringLiteral("version 3.5 costs 1,000 dollars"), QStringLiteral("version 3.5 costs 1,000 dollars")},
        {QStringLiteral("due 12/05/2026 at example.com/docs"), QStringLiteral("due 12/05/2026 at example.com/docs")},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(filtered(input, true), expected) << input.toStdString();
    // The same sentence with the option off keeps its words, so the option is what causes the
    // change.
    EXPECT_EQ(filtered(QStringLiteral("hello comma world period"), false), QStringLiteral("hello comma world period"));
}

TEST(TranscriptPostFilters, FormatterRunsOnNonEmptyTextWithTheModesLanguage)
{
    // Automatic detection gives the formatter no language. Regional codes are shortened, and in
    // these rows the flag is set for English alone.
    const struct {
        QString language;
        FormatterRequest expected;
    } cases[] = {
        {QStringLiteral("auto"), {false, std::nullopt}},
        {QStringLiteral("en-UK"), {true, QStringLiteral("en")}},
        {QStringLiteral("zh-TW"), {false, QStringLiteral("zh")}},
        {QStringLiteral("de"), {false, QStringLiteral("de")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptPostFilters::formatterRequest(c.language), c.expected) << c.language.toStdString();

    // Counts calls, because an empty result by itself would not show whether the formatter ran.
    int calls = 0;
    const TranscriptFormatter formatter = [&calls](const QString& text, const FormatterRequest&) {
        ++calls;
        return text.toUpper();
    };
    EXPECT_EQ(filtered(QStringLiteral("um hi"), false, {}, formatter), QStringLiteral("UM HI"));
    EXPECT_EQ(calls, 1);
    // The first rule has an empty search text. It must not match inside the emptied transcript and
    // put "x" there.
    const QList<Replacement> rules{{QStringLiteral("1"), QStringLiteral(""), QStringLiteral("x")},
                                   {QStringLiteral("2"), QStringLiteral("gonna"), QStringLiteral("going to")}};
    // The sound description is removed before the formatter's turn, so nothing is left to format
    // and the count stays at 1.
    EXPECT_EQ(filtered(QStringLiteral("[Music]"), false, rules, formatter), QString());
    EXPECT_EQ(calls, 1) << "empty text skips the formatters";
}

TEST(ApplyReplacements, WholeWordsCaseInsensitiveAndLiteral)
{
    // Search and replacement texts are plain text, not patterns: "$1 \1" is inserted as written,
    // and "a.b" does not match "axb". Rules run in order on each other's result, so "one" becomes
    // "two" and then "three". A rule with an empty search text does nothing.
    const struct {
        QList<Replacement> rules;
        QString input;
        QString expected;
    } cases[] = {
        {{{QString(), QStringLiteral("gonna"), QStringLiteral("going to")}},
         QStringLiteral("Gonna go, gonnabe"),
         QStringLiteral("going to go, gonnabe")},
        {{{QString(), QStringLiteral("price"), QStringLiteral("$1 \\1 cost")}},
         QStringLiteral("the price"),
         QStringLiteral("the $1 \\1 cost")},
        {{{QString(), QStringLiteral("c++"), QStringLiteral("C++")}},
         QStringLiteral("I like c++."),
         QStringLiteral("I like c++.")}, // "\b" after "+" needs a word character next
        {{{QString(), QStringLiteral("a.b"), QStringLiteral("X")}}, QStringLiteral("a.b axb"), QStringLiteral("X axb")},
        {{{QString(), QStringLiteral("one"), QStringLiteral("two")},
          {QString(), QStringLiteral("two"), QStringLiteral("three")}},
         QStringLiteral("one"),
         QStringLiteral("three")},
        {{{QString(), QString(), QStringLiteral("junk")}}, QStringLiteral("kept"), QStringLiteral("kept")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applyReplacements(c.rules, c.input), c.expected) << c.input.toStdString();
}

} // namespace
} // namespace velm
