/*
 * Feeds Markdown to the converter and checks the HTML that comes out. A table of small cases pins
 * the exact fragment for each construct, byte for byte. The tests after it check properties
 * instead: hostile input yields no markup of its own, the processor time grows in step with the
 * length, and a table past the column bound is kept as text without losing a cell. Each conversion
 * is made on its own, so the cases can be reordered or extended freely.
 */
#include "ui/content/HTMLConverter.h"

#include <gtest/gtest.h>

#include <limits>

#include <time.h>

using velm::HTMLConverter;

namespace {

// `html` is the whole expected output, not a part of it. `lineBreaks` goes to the converter's
// constructor and may be left out of a row, which then runs with it on.
struct Case {
    const char* name;
    const char* markdown;
    const char* html;
    bool lineBreaks = true;
};

// Neighbouring rows often differ in one point to fix a rule. With `lineBreaks` a heading gets a
// <br> before it unless it comes first; the <br> after an outermost list is written either way,
// and a nested list gets none. Raw HTML is dropped but the text between inline tags stays. A link
// with a script or data address keeps its text and points to "#". Header cells of a table come out
// as ordinary cells in bold.
const Case kCases[] = {
    {"empty", "", ""},
    {"heading first has no break", "# Title\n\nText", "<h1>Title</h1><p>Text</p>"},
    {"heading after text gets a break", "Text\n\n## Sub", "<p>Text</p><br><h2>Sub</h2>"},
    {"heading after text without lineBreaks", "Text\n\n## Sub", "<p>Text</p><h2>Sub</h2>", false},
    {"all six heading levels", "###### Six", "<h6>Six</h6>"},
    {"list then paragraph", "- a\n- b\n\nAfter", "<ul><li>a</li><li>b</li></ul><br><p>After</p>"},
    {"list ending the document keeps its break", "1. one\n2. two", "<ol><li>one</li><li>two</li></ol><br>"},
    {"break after a list stays without lineBreaks", "- a\n\nAfter", "<ul><li>a</li></ul><br><p>After</p>", false},
    {"ordered list start is not written", "3. three\n4. four", "<ol><li>three</li><li>four</li></ol><br>"},
    {"nested list is not followed by a break", "- a\n  - b", "<ul><li>a<ul><li>b</li></ul></li></ul><br>"},
    {"soft break inside a paragraph", "one\ntwo", "<p>one<br>two</p>"},
    {"hard break with two spaces", "one  \ntwo", "<p>one<br>two</p>"},
    {"hard break with a backslash", "one\\\ntwo", "<p>one<br>two</p>"},
    {"loose list items lose their paragraphs", "- a\n\n- b", "<ul><li>a</li><li>b</li></ul><br>"},
    {"checked task item", "- [x] done", "<ul><li>done</li></ul><br>"},
    {"open task item", "- [ ] todo", "<ul><li>todo</li></ul><br>"},
    {"text starting with empty brackets", "[] todo", "<p>todo</p>"},
    {"bracket with space outside a list stays", "[ ] todo", "<p>[ ] todo</p>"},
    {"code block with a language", "```sh\na < b && c\n```",
     "<pre><code class=\"language-sh\">a &lt; b &amp;&amp; c\n</code></pre>"},
    {"code block without a language", "```\nx\n```", "<pre><code class=\"\">x\n</code></pre>"},
    {"language is attribute-escaped", "```a\"b\nx\n```", "<pre><code class=\"language-a&quot;b\">x\n</code></pre>"},
    {"indented code block", "    code", "<pre><code class=\"\">code\n</code></pre>"},
    {"inline code is escaped", "use `<b>` here", "<p>use <code>&lt;b&gt;</code> here</p>"},
    {"entity stays escaped", "a &lt; b", "<p>a &lt; b</p>"},
    {"ampersand entity", "fish &amp; chips", "<p>fish &amp; chips</p>"},
    {"thematic break", "***", ""},
    {"comment", "<!-- secret -->", ""},
    {"html block", "<div>\nboom\n</div>", ""},
    {"script block", "<script>alert(1)</script>", ""},
    {"inline html dropped, text kept", "a <b>bold</b> c", "<p>a bold c</p>"},
    {"inline span dropped", "x <span onclick=\"f()\">y</span>", "<p>x y</p>"},
    {"image becomes its alt text", "![logo](x.png)", "<p>logo</p>"},
    {"emphasis, strong, strike", "*i* **b** ~~s~~", "<p><i>i</i> <b>b</b> <strike>s</strike></p>"},
    {"block quote", "> quoted", "<blockquote><p>quoted</p></blockquote>"},
    {"link with title drops the title", "[x](https://a.example \"t\")", "<p><a href=\"https://a.example\">x</a></p>"},
    {"link without destination", "[x]()", "<p><a href=\"#\">x</a></p>"},
    {"destination quote is escaped", "[x](<https://a.example/\"q>)",
     "<p><a href=\"https://a.example/&quot;q\">x</a></p>"},
    {"script link is not written", "[x](javascript:alert(1))", "<p><a href=\"#\">x</a></p>"},
    {"script link with odd case and tab", "[x](<JavaScript\t:alert(1)>)", "<p><a href=\"#\">x</a></p>"},
    {"data link is not written", "[x](data:text/html,hi)", "<p><a href=\"#\">x</a></p>"},
    {"autolink with ampersand", "<https://a.example/?a=1&b=2>",
     "<p><a href=\"https://a.example/?a=1&amp;b=2\">https://a.example/?a=1&amp;b=2</a></p>"},
    {"bare address stays text", "see https://a.example now", "<p>see https://a.example now</p>"},
    {"straight quotes and dashes stay", "\"a\" -- b...", "<p>\"a\" -- b...</p>"},
    {"table", "a | b\n--|--\n1 | 2",
     "<div class=\"table-wrap\"><table><tbody><tr><td><b>a</b></td><td><b>b</b></td></tr><tr><td>1</td><td>2</td>"
     "</tr></tbody></table></div>"},
    {"setext heading", "a\n-\n", "<h2>a</h2>"},
    {"table after text", "x\n\n| h |\n|---|\n| *v* |",
     "<p>x</p><div class=\"table-wrap\"><table><tbody><tr><td><b>h</b></td></tr><tr><td><i>v</i></td></tr>"
     "</tbody></table></div>"},
    {"non-ASCII is written as is", "Grüße – 日本", "<p>Grüße – 日本</p>"},
};

} // namespace

TEST(HTMLConverterTest, RendersEachCaseAsTheFlatFragment)
{
    for (const Case& c : kCases) {
        // Adds the row's name to a failure message. Because the checks are EXPECT and not ASSERT,
        // one bad row does not hide the rows after it.
        SCOPED_TRACE(c.name);
        const HTMLConverter converter{c.lineBreaks};
        // Both sides are compared as UTF-8 std::string, which gtest prints readably when they
        // differ.
        EXPECT_EQ(converter.convert(QString::fromUtf8(c.markdown)).toStdString(), std::string(c.html));
    }
}

TEST(HTMLConverterTest, OutsideInputNeverBecomesMarkup)
{
    // Controls, NUL, unpaired surrogates and deep nesting: no markup from the
    // source, no crash.
    QString hostile = QStringLiteral("<img src=x onerror=alert(1)>\n\n");
    // Appended as single characters, since a NUL inside a literal is easily cut off and a lone
    // surrogate is no valid text. The " tail" after them shows whether conversion stops at either
    // one.
    hostile += QChar(0);
    hostile += QChar(0xD800);
    hostile += QStringLiteral(" tail");
    const QString html = HTMLConverter{true}.convert(hostile);
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    // Each of the two bad characters must turn into exactly one replacement character: neither
    // dropped nor doubled.
    EXPECT_EQ(html.count(QChar(0xFFFD)), 2) << "NUL and the lone surrogate";
    // The input has no question mark, so one in the output would mean that a lossy encoding put it
    // in place of a character.
    EXPECT_FALSE(html.contains(QLatin1Char('?')));
    EXPECT_TRUE(html.endsWith(QStringLiteral(" tail</p>")));

    // 20,000 nested quotes would exhaust the stack of a writer that recursed without a limit. Only
    // the start of the result is checked, so the test does not fix how deep the nesting is written
    // out.
    const QString deep = QString(20000, QLatin1Char('>')) + QStringLiteral(" x");
    const QString quoted = HTMLConverter{true}.convert(deep);
    EXPECT_TRUE(quoted.startsWith(QStringLiteral("<blockquote><blockquote>")));
}

namespace {

// Counts the calling thread alone. If the converter handed work to another thread, that work would
// be missing from the figure and the growth test would no longer measure it.
qint64 threadProcessorNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

TEST(HTMLConverterTest, SeveralMegabytesConvertInLinearTime)
{
    QString block;
    // One block mixes the common constructs, so that a slow path in any of them shows up once it
    // is repeated. Both %1 in the line are replaced by the same number.
    for (int i = 0; i < 40; ++i)
        block += QStringLiteral("Line %1 with **bold**, `code` and a [link](https://a.example/%1).\n\n").arg(i);
    block += QStringLiteral("```cpp\nint main() { return 0; }\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n");
    auto timeFor = [&](int copies) {
        const QString text = block.repeated(copies);
        qint64 best = std::numeric_limits<qint64>::max();
        // This thread's processor time: the other work of a busy machine
        // does not count.
        for (int run = 0; run < 3; ++run) {
            const qint64 start = threadProcessorNanoseconds();
            const QString html = HTMLConverter{true}.convert(text);
            // The fastest of three runs, and at least 1: a coarse clock could report 0, and the
            // limit computed from it would then be 0 as well.
            best = std::min(best, std::max<qint64>(1, threadProcessorNanoseconds() - start));
            EXPECT_FALSE(html.isEmpty());
        }
        return best;
    };
    timeFor(50);                       // warm up
    const qint64 small = timeFor(100); // about 0.35 MB
    const qint64 large = timeFor(800); // about 2.8 MB
    // Linear: eight times the text costs far less than sixty-four times the time.
    EXPECT_LT(large, small * 32);
}

// A row of n cells costs the parser n squared: a table wider than the
// bound is kept as text, every cell of it, in order.
TEST(HTMLConverterTest, ATableWiderThanTheBoundStaysTextWithEveryCell)
{
    // Cells are numbered by row and column ("h0", "r0c0", "r0c1" and so on), so the test can look
    // for a given cell and compare positions in the output.
    auto table = [](int columns, int rows) {
        QString text;
        auto row = [&](const QString& prefix) {
            QStringList cells;
            for (int c = 0; c < columns; ++c)
                cells << prefix + QString::number(c);
            return QStringLiteral("|") + cells.join(u'|') + QStringLiteral("|\n");
        };
        text += row(QStringLiteral("h"));
        // The delimiter row needs as many cells as the header; otherwise the text is not a table
        // at all and the narrow widths would fail for the wrong reason.
        text += QStringLiteral("|") + QStringList(columns, QStringLiteral("-")).join(u'|') + QStringLiteral("|\n");
        for (int r = 0; r < rows; ++r)
            text += row(QStringLiteral("r%1c").arg(r));
        return text;
    };
    // The bound is inclusive: exactly kMostTableColumns is still a table, one more is not. Written
    // in terms of the constant, the two rows follow it when it changes.
    struct Width {
        int columns;
        bool table;
    } widths[] = {{2, true},
                  {HTMLConverter::kMostTableColumns, true},
                  {HTMLConverter::kMostTableColumns + 1, false},
                  {10'000, false}};
    for (const Width& width : widths) {
        SCOPED_TRACE(width.columns);
        const QString html = HTMLConverter{true}.convert(table(width.columns, 20));
        EXPECT_EQ(html.contains(QStringLiteral("<table>")), width.table);
        // The last cell of the last row, counted from 0: for 2 columns it is "r19c1". Its column
        // number is the highest, so the match cannot be the beginning of a longer cell name.
        const QString last = QStringLiteral("r19c%1").arg(width.columns - 1);
        EXPECT_TRUE(html.contains(last));
        // The first header cell before the last body cell: a check that the text kept its order
        // from one end to the other.
        EXPECT_LT(html.indexOf(QStringLiteral("h0")), html.indexOf(last));
    }
    // A wide line elsewhere leaves no other table behind either, the same
    // for the text shown in every view.
    const QString mixed = QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\n") + QString(100, u'|');
    // The small table would convert by itself, as the two-column case above does. The line of 100
    // pipes elsewhere in the text is what turns tables off for the whole document.
    EXPECT_FALSE(HTMLConverter{true}.convert(mixed).contains(QStringLiteral("<table>")));
}
