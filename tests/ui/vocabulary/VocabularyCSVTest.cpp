/*
 * Checks how vocabulary CSV bytes and files become words and replacements, and how the outcome is
 * worded for the user. A parse yields a variant holding either content or a failure with an error
 * and a line, and the tests check which one they got before comparing its parts. Most of the
 * coverage sits in tables, so a new format rule usually means a new row. The last tests turn
 * errors and counts into notices, and notices into the configuration of a warning overlay.
 */
#include "ui/vocabulary/VocabularyCSV.h"
#include "ui/vocabulary/ImportNotice.h"

#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velm {
namespace {

using test::TempDir;

// One row of the parser table. If error is set, only the error and its line are compared;
// otherwise both lists and both counts are, so a row that leaves a count out expects 0.
struct CSVCase {
    const char* name;
    QByteArray bytes;
    QStringList words;
    QList<std::pair<QString, QString>> replacements;
    int malformed = 0;
    // A bare error code converts to a failure with the default line, so rows such as E::empty also
    // check that no particular line is reported.
    std::optional<VocabularyCSVFailure> error;
    int tooLong = 0;
};

// Drops the ids, which are new on each parse and could not be written into a table.
QList<std::pair<QString, QString>> pairs(const QList<Replacement>& rules)
{
    QList<std::pair<QString, QString>> result;
    for (const Replacement& rule : rules)
        result.append({rule.original, rule.with});
    return result;
}

// Writes the mark FF FE and then each code unit with its low byte first: 'w' (0x0077) becomes 77
// 00. The parser must refuse this as unreadable rather than decode it.
QByteArray utf16WithMark(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

using E = VocabularyCSVImportError;
using F = VocabularyCSVFailure;

// Takes the character first and the count second, the reverse of the QByteArray constructor.
QByteArray repeated(char c, int count)
{
    return QByteArray(count, c);
}

TEST(VocabularyCSV, ParsesTheFormatsEdgeCases)
{
    // Limits are inclusive: 200 characters make a valid word, while 201 add 1 to the too-long
    // count and the next row is still read. A row with both cells over their limits also counts
    // once. The row with a NUL needs QByteArrayLiteral, because a QByteArray made from a plain C
    // string would end at that byte. Dropping ESC removes just that character, so the "[31m" after
    // it stays in the word.
    const QList<CSVCase> cases{
        {"empty file", "", {}, {}, 0, E::empty},
        {"byte-order mark alone", "\xEF\xBB\xBF", {}, {}, 0, E::empty},
        {"line ends alone", "\n\r\n\n", {}, {}, 0, E::empty},
        {"UTF-16 with its mark", utf16WithMark("word\nhello\n"), {}, {}, 0, E::unreadable},
        {"invalid UTF-8", "word\nh\xC3\x28llo\n", {}, {}, 0, E::unreadable},
        {"mark then header", "\xEF\xBB\xBFword\nAcme\n", {"Acme"}, {}},
        {"only one mark is dropped", "\xEF\xBB\xBF\xEF\xBB\xBFword\nAcme\n", {}, {}, 0, E::missingWordHeader},
        {"header in capitals with spaces", " WORD ,\tReplacement \nbtw,by the way\n", {}, {{"btw", "by the way"}}},
        {"columns swapped", "replacement,word\nby the way,btw\nfoo\n", {}, {{"btw", "by the way"}}, 1},
        {"word plus trailing comma", "word,\nAcme\n", {}, {}, 0, E::tooManyColumns},
        {"two word cells", "word,word\nAcme\n", {}, {}, 0, E::tooManyColumns},
        {"word and another name", "word,notes\nAcme\n", {}, {}, 0, E::tooManyColumns},
        {"three cells with both names", "word,replacement,x\nAcme\n", {}, {}, 0, E::tooManyColumns},
        {"replacement alone", "replacement\nAcme\n", {}, {}, 0, E::missingWordHeader},
        {"one other name", "term\nAcme\n", {}, {}, 0, E::missingWordHeader},
        {"semicolon is no delimiter", "word;replacement\nAcme\n", {}, {}, 0, E::missingWordHeader},
        {"CR-only line ends", "word,replacement\rAcme\rbtw,by the way\r", {"Acme"}, {{"btw", "by the way"}}},
        {"CR, LF and CR LF mixed", "word\rAcme\r\nZed\nOkapi", {"Acme", "Zed", "Okapi"}, {}},
        {"CR LF inside quotes is a space in a word", "word\n\"Ac\r\nme\"\n", {"Ac me"}, {}},
        {"CR LF ends rows", "word,replacement\r\nAcme,\r\nbtw,by the way\r\n", {"Acme"}, {{"btw", "by the way"}}},
        {"no final line end", "word\nAcme", {"Acme"}, {}},
        {"longer row ignores the rest", "word\nAcme,extra,more\n", {"Acme"}, {}},
        {"shorter row is a word", "word,replacement\nAcme\n", {"Acme"}, {}},
        {"empty replacement is a word", "word,replacement\nAcme,  \n", {"Acme"}, {}},
        {"empty word with content is malformed", "word,replacement\n,by the way\n , \n", {}, {}, 1},
        {"commas and spaces count as nothing", "word,replacement\n,,,\n   \n", {}, {}, 0},
        {"quoted comma", "word\n\"Acme, Inc.\"\n", {"Acme, Inc."}, {}},
        {"doubled quote", "word\n\"say \"\"hi\"\"\"\n", {"say \"hi\""}, {}},
        {"quote inside an unquoted field is text", "word\n5\" pipe,c\"d\n", {"5\" pipe"}, {}},
        {"blanks around a quoted field", "word,replacement\n  \"Acme, Inc.\" ,x\n", {}, {{"Acme, Inc.", "x"}}},
        {"empty quoted field", "word,replacement\nAcme,\"\"\n", {"Acme"}, {}},
        {"inner line break is a space in a word", "word\n\"two\nlines\"\n", {"two lines"}, {}},
        {"line break trimmed from word, kept in replacement",
         "word,replacement\n\"sig\n\",\"Best,\nMe\n\"\n",
         {},
         {{"sig", "Best,\nMe\n"}}},
        {"unclosed quote: the line it opens on", "word\nAcme\n\"Zed\nOkapi\nYak\n", {}, {}, 0, F{E::unclosedQuote, 3}},
        {"unclosed quote after a multi-line field", "word\n\"a\r\nb\"\r\n\"c\r\n", {}, {}, 0, F{E::unclosedQuote, 4}},
        {"unclosed quote in the header", "\"word\n", {}, {}, 0, F{E::unclosedQuote, 1}},
        {"text after a closing quote", "word\nAcme\n\"Zed\"s\n", {}, {}, 0, F{E::textAfterQuote, 3}},
        {"NUL, ESC and other controls dropped",
         QByteArrayLiteral("word,replacement\nA\0cme\n\x1b[31mRed\nbel\x07l,\"Best\x01\r\nMe\"\n"),
         {"Acme", "[31mRed"},
         {{"bell", "Best\nMe"}}},
        {"bidi and zero-width characters dropped",
         "word\nabc\u202Edef\nzero\u200Bwidth\n\u2066iso\u2069\n\uFEFFmark\n",
         {"abcdef", "zerowidth", "iso", "mark"},
         {}},
        {"joiners kept",
         "word\n\U0001F468\u200D\U0001F469\nmi\u200Cxed\n",
         {QString::fromUtf8("\U0001F468\u200D\U0001F469"), QString::fromUtf8("mi\u200Cxed")},
         {}},
        {"a word of only controls is malformed", "word,replacement\n\x01\x02,x\n", {}, {}, 1},
        {"tab in a word is a space", "word\n\"a\tb\"\n", {"a b"}, {}},
        {"word at the length limit", "word\n" + repeated('w', 200) + "\n", {QString(200, u'w')}, {}},
        {"word over the length limit", "word\n" + repeated('w', 201) + "\nAcme\n", {"Acme"}, {}, 0, {}, 1},
        {"replacement over its limit",
         "word,replacement\nsig," + repeated('r', 1001) + "\nok," + repeated('r', 1000),
         {},
         {{"ok", QString(1000, u'r')}},
         0,
         {},
         1},
        {"one 200 KB row",
         "word,replacement\n" + repeated('w', 200000) + "," + repeated('r', 200000) + "\n",
         {},
         {},
         0,
         {},
         1},
        {"cells keep their case; repeats kept", "word\nacme\nAcme\nacme\n", {"acme", "Acme", "acme"}, {}},
        {"header alone", "word,replacement\n", {}, {}, 0},
        {"semicolon in data is text", "word\na;b\n", {"a;b"}, {}},
    };
    for (const CSVCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VocabularyCSVParse result = VocabularyCSV::parse(c.bytes);
        if (c.error) {
            // A failed ASSERT leaves the whole test, so std::get below is never reached with the
            // wrong alternative, where it would throw. The rows after the failing one are then not
            // run.
            ASSERT_TRUE(std::holds_alternative<F>(result));
            EXPECT_EQ(std::get<F>(result).error, c.error->error);
            EXPECT_EQ(std::get<F>(result).line, c.error->line);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<VocabularyCSVContent>(result));
        const auto& content = std::get<VocabularyCSVContent>(result);
        EXPECT_EQ(content.words, c.words);
        // Order matters in both lists, and repeats stay in: removing duplicates is not the
        // parser's task.
        EXPECT_EQ(pairs(content.replacements), c.replacements);
        EXPECT_EQ(content.malformedRows, c.malformed);
        EXPECT_EQ(content.tooLongRows, c.tooLong);
    }
}

TEST(VocabularyCSV, ReplacementsGetFreshUpperCaseIds)
{
    const auto content = std::get<VocabularyCSVContent>(VocabularyCSV::parse("word,replacement\na,b\nc,d\n"));
    ASSERT_EQ(content.replacements.size(), 2);
    for (const Replacement& rule : content.replacements) {
        EXPECT_EQ(rule.id.size(), 36);
        // Equal to its own upper-case form means that the id holds no lower-case letter.
        EXPECT_EQ(rule.id, rule.id.toUpper());
    }
    EXPECT_NE(content.replacements[0].id, content.replacements[1].id);
}

TEST(VocabularyCSV, ErrorMessagesUseTypographicQuotes)
{
    const QList<std::pair<E, QString>> cases{
        {E::unreadable, "Could not read the CSV file."},
        {E::empty, "The CSV file is empty."},
        {E::missingWordHeader, QString::fromUtf8("The CSV must include a \u201Cword\u201D column.")},
        {E::tooManyColumns,
         QString::fromUtf8("The CSV can only have \u201Cword\u201D and \u201Creplacement\u201D columns.")},
    };
    for (const auto& [error, text] : cases) {
        // These errors concern the file or its header as a whole, so the bare code is enough and
        // the message names no line.
        const ImportNotice notice = ImportNotice::forError(error);
        EXPECT_EQ(notice, (ImportNotice{"Import failed", text, ImportNoticeStyle::warning}));
    }
    // The quoting errors name the line, so the user can find it.
    for (const E error : {E::unclosedQuote, E::textAfterQuote}) {
        const ImportNotice notice = ImportNotice::forError(F{error, 1234});
        EXPECT_EQ(notice.title, "Import failed");
        // Only the start is compared, so the rest of the wording can change without touching this
        // test.
        EXPECT_TRUE(notice.message.startsWith("Line 1234: ")) << notice.message.toStdString();
    }
}

// Parses the example the program offers, so a change to the format that the example does not
// follow fails here. It covers both kinds of row, one plain word and one replacement.
TEST(VocabularyCSV, ExampleIsItsOwnFormat)
{
    const QString example = VocabularyCSV::exampleContent();
    EXPECT_EQ(example.size(), 51);
    const auto content = std::get<VocabularyCSVContent>(VocabularyCSV::parse(example.toUtf8()));
    EXPECT_EQ(content.words, QStringList{"OpenAI"});
    EXPECT_EQ(pairs(content.replacements), (QList<std::pair<QString, QString>>{{"velmo randine", "Velmorandine"}}));
}

TEST(VocabularyCSVFile, RefusesWhatIsNoSmallRegularFile)
{
    TempDir dir;
    const QString small = dir.path() + "/small.csv";
    QFile smallFile(small);
    ASSERT_TRUE(smallFile.open(QIODevice::WriteOnly));
    smallFile.write("word\nAcme\n");
    smallFile.close();
    // Shows that an ordinary file in this folder parses, so the refusals below come from the kind
    // or size of the path and not from the folder.
    EXPECT_TRUE(std::holds_alternative<VocabularyCSVContent>(VocabularyCSV::parseFile(small)));

    // Just over the limit: refused without being parsed.
    const QString big = dir.path() + "/big.csv";
    QFile bigFile(big);
    ASSERT_TRUE(bigFile.open(QIODevice::WriteOnly));
    bigFile.write("word\n");
    // Resizing stretches the file to one byte over the limit without the test having to build that
    // much data. The file still begins with a valid header, so its size is the reason to refuse
    // it.
    bigFile.resize(VocabularyCSV::kMaxFileBytes + 1);
    bigFile.close();

    const QString fifo = dir.path() + "/pipe.csv";
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // parser that opened the path without checking its kind would hang this test rather than fail
    // it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Too big, a FIFO, a folder, a missing file and an empty path must all end in the same error,
    // so the caller needs no separate handling for them.
    for (const QString& path : {big, fifo, dir.path(), dir.path() + "/missing.csv", QString()}) {
        SCOPED_TRACE(path.toStdString());
        const VocabularyCSVParse result = VocabularyCSV::parseFile(path);
        ASSERT_TRUE(std::holds_alternative<F>(result));
        EXPECT_EQ(std::get<F>(result).error, E::unreadable);
    }
}

// Title and style follow from the counts. Anything imported gives success, even with rows left
// out: 3 imported, 1 skipped and 2 malformed is still "Import complete". With nothing imported,
// duplicates alone give info, while malformed or too-long rows give a warning. Four zeros get a
// text of their own. The line for imported items appears even at 0; the other lines are left out
// when their count is 0.
TEST(ImportNotices, CountLinesTitlesAndStyles)
{
    struct Case {
        int imported, skipped, malformed;
        ImportNotice expected;
        // Comes after the expected notice so that rows without too-long entries can omit it and
        // get 0.
        int tooLong = 0;
    };
    const QList<Case> cases{
        {0, 0, 0, {"Nothing to import", "The CSV had no valid rows.", ImportNoticeStyle::info}},
        {2, 0, 0, {"Import complete", "Imported 2 items", ImportNoticeStyle::success}},
        {3,
         1,
         2,
         {"Import complete", "Imported 3 items\nSkipped 1 duplicates\n2 malformed rows", ImportNoticeStyle::success}},
        {0, 2, 0, {"Nothing imported", "Imported 0 items\nSkipped 2 duplicates", ImportNoticeStyle::info}},
        {0, 0, 4, {"Nothing imported", "Imported 0 items\n4 malformed rows", ImportNoticeStyle::warning}},
        {1, 1, 0, {"Import complete", "Imported 1 items\nSkipped 1 duplicates", ImportNoticeStyle::success}},
        {2,
         0,
         0,
         {"Import complete", "Imported 2 items\n3 rows too long (words up to 200 characters, replacements up to 1000)",
          ImportNoticeStyle::success},
         3},
        {0,
         0,
         0,
         {"Nothing imported", "Imported 0 items\n1 rows too long (words up to 200 characters, replacements up to 1000)",
          ImportNoticeStyle::warning},
         1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImportNotice::forCounts(c.imported, c.skipped, c.malformed, c.tooLong), c.expected);
}

// The style changes only the symbol among the values checked here; button, alignment and width are
// the same for the three styles.
TEST(ImportNotices, WarningOverlayContent)
{
    const QList<std::pair<ImportNoticeStyle, QString>> symbols{
        {ImportNoticeStyle::success, "checkmark.circle.fill"},
        {ImportNoticeStyle::warning, "exclamationmark.triangle.fill"},
        {ImportNoticeStyle::info, "doc.text"},
    };
    for (const auto& [style, symbol] : symbols) {
        const WarningConfig config = ImportNotice{"T", "M", style}.warningConfig();
        EXPECT_EQ(config.iconSpec.name, symbol);
        EXPECT_EQ(config.primaryButtonText, "OK");
        // A notice only informs, so there is no second choice to offer.
        EXPECT_FALSE(config.secondaryButtonText.has_value());
        EXPECT_EQ(config.contentAlignment, ContentAlignment::leading);
        EXPECT_EQ(config.width, 280);
    }
}

} // namespace
} // namespace velm
