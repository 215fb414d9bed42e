#include "velmomarkdown/ListEditing.h"
#include "FakeEditTarget.h"
#include "velmomarkdown/TextDocumentEditTarget.h"
#include "velmomarkdown/TokenBuilder.h"

#include <gtest/gtest.h>

#include <QTextDocument>

#include <functional>
#include <memory>

using namespace velmomarkdown;
using velmomarkdown::testing::FakeEditTarget;

namespace {

// One typed edit and what it leads to. A caret of -1 means the rules left
// the selection alone (the view's own edit places it).
struct TypingCase {
    const char16_t* text;
    TextRange selection;
    const char16_t* typed;
    const char16_t* expectedText;
    int expectedCaret;
    bool swallowed;
};

std::string describe(const TypingCase& c)
{
    return (QStringLiteral("text «") + QString::fromUtf16(c.text) + QStringLiteral("» at ") +
            QString::number(c.selection.location) + u'+' + QString::number(c.selection.length) +
            QStringLiteral(" typed «") + QString::fromUtf16(c.typed) + u'»')
        .toStdString();
}

// Runs `c` on a target made by `make` and checks the outcome; the view
// applies the typed text itself when the rules let it through.
void runCase(const TypingCase& c, EditTarget& target, const ListStyle& lists = ListStyle{})
{
    target.setSelection(c.selection);
    const QString typed = QString::fromUtf16(c.typed);
    const bool proceed = ListEditing::handleListEditing(target, c.selection, typed, lists);
    EXPECT_EQ(!proceed, c.swallowed) << describe(c);
    if (proceed) {
        target.replace(c.selection, typed);
        target.setSelection({c.selection.location + int(typed.size()), 0});
    }
    EXPECT_EQ(target.text(), QString::fromUtf16(c.expectedText)) << describe(c);
    if (c.expectedCaret >= 0) {
        EXPECT_EQ(target.selection(), (TextRange{c.expectedCaret, 0})) << describe(c);
    }
}

// Both targets: the plain buffer and a QTextDocument, as the view holds it.
void runOnBothTargets(const TypingCase& c, const ListStyle& lists = ListStyle{})
{
    FakeEditTarget fake(QString::fromUtf16(c.text));
    runCase(c, fake, lists);
    QTextDocument document;
    document.setPlainText(QString::fromUtf16(c.text));
    TextDocumentEditTarget documentTarget(document);
    runCase(c, documentTarget, lists);
}

TEST(ListEditing, TypingTable)
{
    const TypingCase cases[] = {
        // Return continues a bullet item; Return on the empty item ends the list.
        {u"- one", {5, 0}, u"\n", u"- one\n- ", 8, true},
        {u"- one\n- ", {8, 0}, u"\n", u"- one\n", 6, true},
        // Ordered task item: next number and an unchecked box.
        {u"3. [x] done", {11, 0}, u"\n", u"3. [x] done\n4. [ ] ", 19, true},
        {u"\u2022 dot", {5, 0}, u"\n", u"\u2022 dot\n- ", 8, true},
        {u"  - deep", {8, 0}, u"\n", u"  - deep\n  - ", 13, true},
        {u"* star", {6, 0}, u"\n", u"* star\n* ", 9, true},
        // Return in the middle of an item splits it after the marker.
        {u"- ab", {3, 0}, u"\n", u"- a\n- b", 6, true},
        // "1)" is not a marker of these rules; a number without successor goes on as text.
        {u"1) x", {4, 0}, u"\n", u"1) x\n", 5, false},
        {u"9223372036854775807. x", {22, 0}, u"\n", u"9223372036854775807. x\n9 ", 25, true},
        // Quotes: the prefix with one space; an empty quote line loses its prefix.
        {u"> > said", {8, 0}, u"\n", u"> > said\n> > ", 13, true},
        {u">   x", {5, 0}, u"\n", u">   x\n> ", 8, true},
        {u"x\n> >  ", {7, 0}, u"\n", u"x\n", 2, true},
        {u"plain", {5, 0}, u"\n", u"plain\n", 6, false},
        // Fences: an opening fence with none below gets its closing fence.
        {u"```swift", {8, 0}, u"\n", u"```swift\n\n```", 9, true},
        {u"```\na\n```\n```js", {15, 0}, u"\n", u"```\na\n```\n```js\n\n```", 16, true},
        {u"```js\n\n```", {5, 0}, u"\n", u"```js\n\n\n```", 6, false},
        {u"```js", {2, 0}, u"\n", u"``\n`js", 3, false},
        // Tab indents list lines up to the default depth.
        {u"- a", {3, 0}, u"\t", u"\t- a", 4, true},
        {u"-a", {2, 0}, u"\t", u"\t-a", 3, true},
        {u"\t\t\t- a", {6, 0}, u"\t", u"\t\t\t- a", 6, true},
        {u"      - a", {9, 0}, u"\t", u"      - a", 9, true},
        {u"    - a", {7, 0}, u"\t", u"\t    - a", 8, true},
        {u"text", {4, 0}, u"\t", u"text\t", 5, false},
        // Brackets, wiki brackets, arrows.
        {u"a", {1, 0}, u"(", u"a()", 2, true},
        {u"a", {1, 0}, u"{", u"a{}", 2, true},
        {u"a", {1, 0}, u"[", u"a[]", 2, true},
        {u"ab", {0, 1}, u"(", u"()b", 1, true},
        {u"a[", {2, 0}, u"[", u"a[[]]", 3, true},
        {u"a[]", {2, 0}, u"[", u"a[[]]", 3, true},
        // The closing character after the caret is stepped over when it
        // closes an opening before; a line break leaves the pending ones out.
        {u"[a]", {2, 0}, u"]", u"[a]", 3, true},
        {u"[[a]]", {3, 0}, u"]", u"[[a]]", 4, true},
        {u"[[a]]", {4, 0}, u"]", u"[[a]]", 5, true},
        {u"[a](u)", {5, 0}, u")", u"[a](u)", 6, true},
        {u"{a}", {2, 0}, u"}", u"{a}", 3, true},
        {u"a]", {1, 0}, u"]", u"a]]", 2, false},
        {u"[a]", {1, 1}, u"]", u"[]]", 2, false},
        {u"f(x)", {3, 0}, u"]", u"f(x])", 4, false},
        {u"- see (x)", {8, 0}, u"\n", u"- see (x\n- ", 11, true},
        {u"[b(u)]", {4, 0}, u"\n", u"[b(u\n", 5, false},
        {u"[b](u)]", {5, 0}, u"\n", u"[b](u\n)]", 6, false},
        {u"a (b) c", {4, 0}, u"\n", u"a (b\n) c", 5, false},
        {u"x)", {1, 0}, u"\n", u"x\n)", 2, false},
        {u"a-", {2, 0}, u">", u"a\u2192", 2, true},
        {u"`a-", {3, 0}, u">", u"`a\u2192", 3, true},
        {u"`a-` b-", {7, 0}, u">", u"`a-` b\u2192", 7, true},
        {u"`a-`", {3, 0}, u">", u"`a->`", 4, false},
        {u"a-", {1, 1}, u">", u"a>", 2, false},
        // Other text and deletions are never handled.
        {u"- a", {3, 0}, u"b", u"- ab", 4, false},
        {u"- a", {3, 0}, u" ", u"- a ", 4, false},
        {u"- a", {3, 0}, u"\n\n", u"- a\n\n", 5, false},
        {u"- a", {2, 1}, u"", u"- ", 2, false},
        // Odd input: lone surrogates and a selection beyond the text.
        {u"- \xD800", {3, 0}, u"\n", u"- \xD800\n- ", 6, true},
    };
    for (const TypingCase& c : cases) {
        runOnBothTargets(c);
    }
}

TEST(ListEditing, SwitchedOffHelpersAndPairs)
{
    ListStyle off;
    off.helpersEnabled = false;
    off.autoClosePairsEnabled = false;
    const TypingCase cases[] = {
        {u"- one", {5, 0}, u"\n", u"- one\n", 6, false}, {u"> q", {3, 0}, u"\n", u"> q\n", 4, false},
        {u"- a", {3, 0}, u"\t", u"- a\t", 4, false},     {u"```js", {5, 0}, u"\n", u"```js\n\n```", 6, true},
        {u"a", {1, 0}, u"[", u"a[", 2, false},           {u"a", {1, 0}, u"(", u"a(", 2, false},
        {u"[a]", {2, 0}, u"]", u"[a]]", 3, false},       {u"(a)", {2, 0}, u"\n", u"(a\n)", 3, false},
        {u"a[", {2, 0}, u"[", u"a[[]]", 3, true},        {u"a-", {2, 0}, u">", u"a\u2192", 2, true},
    };
    for (const TypingCase& c : cases) {
        runOnBothTargets(c, off);
    }
    // The Tab depth is the shared default's, whatever the editor's style says.
    ListStyle deeper;
    deeper.maximumNestingLevel = 10;
    runOnBothTargets({u"\t\t\t- a", {6, 0}, u"\t", u"\t\t\t- a", 6, true}, deeper);
}

TEST(ListEditing, RefusedChangeLeavesTheText)
{
    FakeEditTarget target(QStringLiteral("- one"), {5, 0});
    target.allowChanges = false;
    EXPECT_FALSE(ListEditing::handleListEditing(target, {5, 0}, QStringLiteral("\n")));
    EXPECT_EQ(target.text(), QStringLiteral("- one"));
    EXPECT_EQ(target.questions, 1);
    EXPECT_TRUE(ListEditing::handleListEditing(target, {5, 0}, std::nullopt));
}

TEST(ListEditing, BlockTokensKeepTheirLine)
{
    struct Case {
        const char16_t* text;
        int caret;
        const char16_t* typed;
        const char16_t* expected;
        int expectedCaret;
        bool handled;
    };
    const Case cases[] = {
        {u"a\n$$x$$\nb", 2, u"q", u"aq\n$$x$$\nb", 2, true},
        {u"$$x$$\nb", 0, u"q", u"q\n$$x$$\nb", 1, true},
        {u"a\n$$x$$\nb", 7, u"q", u"a\n$$x$$\nqb", 9, true},
        {u"a\n$$x$$", 7, u"q", u"a\n$$x$$\nq", 9, true},
        {u"a\n![[pic.png]]\nb", 2, u"xy", u"axy\n![[pic.png]]\nb", 3, true},
        {u"a\n$$x$$\nb", 4, u"q", u"a\n$$x$$\nb", -1, false},
        {u"a\n$$x$$\nb", 7, u"\n", u"a\n$$x$$\nb", -1, false},
        {u"a\n$$x$$\nb", 7, u"", u"a\n$$x$$\nb", -1, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        MarkdownTokens blocks;
        for (const MarkdownToken& token : TokenBuilder::markdownTokens(text)) {
            if (token.kind == MarkdownTokenKind::blockLatex || token.kind == MarkdownTokenKind::imageEmbed) {
                blocks.push_back(token);
            }
        }
        ASSERT_EQ(blocks.size(), 1u) << text.toStdString();
        std::vector<std::unique_ptr<EditTarget>> targets;
        targets.push_back(std::make_unique<FakeEditTarget>(text));
        auto document = std::make_unique<QTextDocument>();
        document->setPlainText(text);
        targets.push_back(std::make_unique<TextDocumentEditTarget>(*document));
        for (const auto& target : targets) {
            target->setSelection({c.caret, 0});
            EXPECT_EQ(ListEditing::insertAroundBlockToken(*target, {c.caret, 0}, QString::fromUtf16(c.typed), blocks),
                      c.handled)
                << text.toStdString() << c.caret;
            EXPECT_EQ(target->text(), QString::fromUtf16(c.expected)) << text.toStdString() << c.caret;
            if (c.expectedCaret >= 0) {
                EXPECT_EQ(target->selection(), (TextRange{c.expectedCaret, 0})) << text.toStdString() << c.caret;
            }
        }
    }
}

TEST(ListEditing, PasteTable)
{
    struct Case {
        const char16_t* pasted;
        const char16_t* text;
        int location;
        const char16_t* quoted;
        const char16_t* listed;
    };
    const Case cases[] = {
        {u"a\nb", u"> > q", 3, u"a\n> > b", u"a\nb"},
        {u"a\nb", u"- item", 6, u"a\nb", u"a\n- b"},
        {u"a\nb", u"  1. [x] item", 13, u"a\nb", u"a\n  1. b"},
        {u"a\nb", u"plain", 2, u"a\nb", u"a\nb"},
        {u"ab", u"> q", 3, u"ab", u"ab"},
        {u"a\nb", u"> q", 9, u"a\nb", u"a\nb"},
        {u"a\nb", u"- q", -1, u"a\nb", u"a\nb"},
    };
    for (const Case& c : cases) {
        const QString pasted = QString::fromUtf16(c.pasted);
        EXPECT_EQ(ListEditing::continueQuoteForPaste(pasted, QString::fromUtf16(c.text), c.location),
                  QString::fromUtf16(c.quoted))
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(ListEditing::continueListForPaste(pasted, QString::fromUtf16(c.text), c.location),
                  QString::fromUtf16(c.listed))
            << QString::fromUtf16(c.text).toStdString();
    }
    const std::pair<const char16_t*, const char16_t*> normalized[] = {
        {u"\u2022 one\n  \u2022\ttwo", u"- one\n  - two"},
        {u"\u00B7x and \u25E6 y", u"\u00B7x and \u25E6 y"},
        {u"\n\na\n\n\n\nb\n\n", u"a\n\nb"},
        {u"  \n\t ", u""},
        {u"words ", u"words "},
        {u"\n \n  indented, then a space \n\t\n", u"  indented, then a space "},
        {u"\r\n\r\nline\r\n", u"line"},
    };
    for (const auto& [in, out] : normalized) {
        EXPECT_EQ(ListEditing::normalizedPastedText(QString::fromUtf16(in)), QString::fromUtf16(out));
    }
    // A bullet or a run of blank lines anywhere in a long text, many units
    // of which are looked at together, is still found (after text: blank
    // lines at the start go).
    for (int at = 1; at < 40; ++at) {
        const QString head(at, u'x');
        EXPECT_EQ(ListEditing::normalizedPastedText(head + QString::fromUtf16(u"\n\n\n\ny") + QString(30, u'z')),
                  head + QString::fromUtf16(u"\n\ny") + QString(30, u'z'))
            << at;
        EXPECT_EQ(ListEditing::normalizedPastedText(head + QString::fromUtf16(u"\n\u2023 y") + QString(30, u'z')),
                  head + QString::fromUtf16(u"\n- y") + QString(30, u'z'))
            << at;
        EXPECT_EQ(ListEditing::normalizedPastedText(head + QString::fromUtf16(u"\n\ny") + QString(30, u'z')),
                  head + QString::fromUtf16(u"\n\ny") + QString(30, u'z'))
            << at;
    }
}

TEST(ListEditing, IndentableListLines)
{
    const std::pair<const char16_t*, bool> lines[] = {
        {u"- item", true},      {u"\t* item", true}, {u"12. item", true}, {u"- [ ] task", true},
        {u"\u2022 item", true}, {u"-", true},        {u"-item", true},    {u"plain - text", false},
        {u"", false},           {u"\tplain", false}, {u"12.5 kg", false}, {u"# heading", false},
    };
    for (const auto& [line, indentable] : lines) {
        EXPECT_EQ(ListEditing::isIndentableListLine(line), indentable) << QString::fromUtf16(line).toStdString();
    }
}

TEST(ListEditing, IndentLevel)
{
    EXPECT_EQ(ListEditing::indentLevel(u""), 0);
    EXPECT_EQ(ListEditing::indentLevel(u" "), 0);
    EXPECT_EQ(ListEditing::indentLevel(u"   \t"), 2);
    EXPECT_EQ(ListEditing::indentLevel(u"\t\t"), 2);
}

} // namespace
