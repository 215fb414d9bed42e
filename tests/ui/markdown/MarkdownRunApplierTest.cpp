/*
 * Checks how planned Markdown styling ends up as character and block formats in a QTextDocument.
 * Most tests go through the fixture's restyle(), which tokenizes the whole text, plans styles for
 * the given ranges and caret, and lets a MarkdownRunApplier write them; the formats are then read
 * back, measured or compared with those of a second document. Two tests need no applier and check
 * the typed format properties and the mapping of paragraph geometry. The applier is passed in by
 * the test, so repeated calls on one document show what a restyle does over earlier styling.
 */
#include "ui/markdown/MarkdownRunApplier.h"
#include "ui/markdown/MarkdownFormatKeys.h"
#include "ui/markdown/MarkdownRestyler.h"
#include "ui/markdown/MarkdownTextFormats.h"

#include "velmomarkdown/EditorFonts.h"
#include "velmomarkdown/TokenBuilder.h"
#include "velmomarkdown/Utf16Text.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

const QString kFont = QStringLiteral("DejaVu Sans");

// Gives each test a fresh configuration and body style, plus helpers to style a document and read
// its formats back. Tests own their documents and appliers, and an applier must be used with the
// document it was constructed on.
class MarkdownSurfaceTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Regular, bold and monospaced faces are
    // registered because some tests compare the widths of body, bold and code text.
    static void SetUpTestSuite()
    {
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") +
                                              QLatin1String(file));
        }
    }

    MarkdownEditorConfiguration config;
    // Built from config, so it must stay declared after it: members are initialized in order of
    // declaration.
    BodyStyle body = MarkdownStyler::baseFontAndParagraphStyle(kFont, 13, config);

    // The text as the view keeps it, styled over `ranges` (all when empty).
    void restyle(QTextDocument& document, MarkdownRunApplier& applier, int caret, std::vector<TextRange> ranges = {})
    {
        // The raw text separates paragraphs with U+2029. Swapping it for a newline is one
        // character for one, so offsets in the text given to the tokenizer are also positions in
        // the document.
        QString text = document.toRawText();
        text.replace(QChar(0x2029), u'\n');
        if (ranges.empty()) {
            ranges = {{0, int(text.size())}};
        }
        MarkdownStyler::Request request;
        request.text = text;
        request.ranges = ranges;
        request.body = body;
        request.caret = caret;
        request.configuration = &config;
        // Tokens come from the whole text even when a small range is restyled, so a construct that
        // crosses the range's edge is still recognized.
        const auto tokens = TokenBuilder::sharedMarkdownTokens(text);
        request.tokens = tokens;
        // A negative caret stands for no caret, which the last argument passes on. Tokens active
        // at the caret are the ones whose markers get revealed.
        request.activeTokenIndices = TokenQueries::activeTokenIndices(caret, 0, *tokens, text, caret < 0);
        applier.apply(MarkdownStyler::plan(request), {body.font, body.paragraph, config.theme.bodyText}, config.theme,
                      Appearance::light);
    }

    static QTextCharFormat formatAt(QTextDocument& document, int position)
    {
        QTextCursor cursor(&document);
        // A cursor reports the format of the character before it, so reading the character at a
        // position needs the cursor one further. For a paragraph separator this lands at the start
        // of the next block, where Qt gives the format of the following character if there is one;
        // heldFormats() therefore reads separators from the block.
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }

    // Every format the document holds, in order: each block's format and
    // character format (its separator's), then each character's.
    static std::vector<QTextFormat> heldFormats(const QTextDocument& document)
    {
        std::vector<QTextFormat> formats;
        for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
            formats.push_back(block.blockFormat());
            formats.push_back(block.charFormat());
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                // One entry per character makes the result independent of how runs are split: the
                // same format over 6 characters gives 6 entries whether they form one fragment or
                // two.
                for (int i = 0; i < it.fragment().length(); ++i) {
                    formats.push_back(it.fragment().charFormat());
                }
            }
        }
        return formats;
    }

    static void expectSameFormats(const QTextDocument& actual, const QTextDocument& expected)
    {
        const std::vector<QTextFormat> a = heldFormats(actual);
        const std::vector<QTextFormat> e = heldFormats(expected);
        // Fatal so that indexing both lists with one counter stays in range. It ends this helper,
        // not the test that called it.
        ASSERT_EQ(a.size(), e.size());
        int differing = 0;
        // Stops after five differences, since one shifted run in a long text would otherwise
        // report thousands.
        for (size_t i = 0; i < a.size() && differing < 5; ++i) {
            if (a[i] != e[i]) {
                ++differing;
                ADD_FAILURE() << "format " << i << " differs";
            }
        }
    }

    static double lineWidth(QTextDocument& document, int blockNumber)
    {
        // Wide enough that the short test lines do not wrap, so the first layout line holds the
        // whole paragraph. Asking for the document size then makes the layout finish before the
        // line is read.
        document.setTextWidth(2000);
        (void)document.documentLayout()->documentSize();
        return document.findBlockByNumber(blockNumber).layout()->lineAt(0).naturalTextWidth();
    }
};

TEST_F(MarkdownSurfaceTest, PropertiesReadBackOnlyWithTheirOwnType)
{
    QTextCharFormat format;
    MarkdownFormat::set(format, MarkdownProperty::taskCheckbox, true);
    MarkdownFormat::set(format, MarkdownProperty::blockquoteLevel, 2);
    MarkdownFormat::set(format, MarkdownProperty::latexBlockOffsetY, 12.5);
    MarkdownFormat::set(format, MarkdownProperty::nodeLinkId, u"ID"_s);
    MarkdownFormat::set(format, MarkdownProperty::mentionChip, QColor(Qt::red));
    MarkdownFormat::set(format, MarkdownProperty::latexImageBounds, QRectF(0, 1, 2, 3));
    // A pair has no implicit conversion to QVariant, so it is wrapped explicitly, and it must be
    // read back as the same pair type.
    MarkdownFormat::set(format, MarkdownProperty::scrollableBlockFullRange,
                        QVariant::fromValue(std::pair<int, int>(4, 5)));
    EXPECT_EQ(MarkdownFormat::boolValue(format, MarkdownProperty::taskCheckbox), true);
    EXPECT_EQ(MarkdownFormat::intValue(format, MarkdownProperty::blockquoteLevel), 2);
    EXPECT_EQ(MarkdownFormat::doubleValue(format, MarkdownProperty::latexBlockOffsetY), 12.5);
    EXPECT_EQ(MarkdownFormat::stringValue(format, MarkdownProperty::nodeLinkId), u"ID"_s);
    EXPECT_EQ(MarkdownFormat::colorValue(format, MarkdownProperty::mentionChip), QColor(Qt::red));
    EXPECT_EQ(MarkdownFormat::rectValue(format, MarkdownProperty::latexImageBounds), QRectF(0, 1, 2, 3));
    EXPECT_EQ(MarkdownFormat::rangeValue(format, MarkdownProperty::scrollableBlockFullRange),
              (std::pair<int, int>(4, 5)));

    // Wrong types read as absent, never converted.
    QTextCharFormat wrong;
    // QVariant itself would turn this string into true and the 2.0 below into 2. The readers must
    // compare the stored type instead, and an int 3 is likewise not accepted where a double is
    // expected.
    MarkdownFormat::set(wrong, MarkdownProperty::taskCheckbox, u"true"_s);
    MarkdownFormat::set(wrong, MarkdownProperty::blockquoteLevel, 2.0);
    MarkdownFormat::set(wrong, MarkdownProperty::latexBlockOffsetY, 3);
    MarkdownFormat::set(wrong, MarkdownProperty::bulletListMarker, 1);
    MarkdownFormat::set(wrong, MarkdownProperty::latexRenderedImage, QColor(Qt::red));
    EXPECT_EQ(MarkdownFormat::boolValue(wrong, MarkdownProperty::taskCheckbox), std::nullopt);
    EXPECT_EQ(MarkdownFormat::intValue(wrong, MarkdownProperty::blockquoteLevel), std::nullopt);
    EXPECT_EQ(MarkdownFormat::doubleValue(wrong, MarkdownProperty::latexBlockOffsetY), std::nullopt);
    EXPECT_EQ(MarkdownFormat::boolValue(wrong, MarkdownProperty::bulletListMarker), std::nullopt);
    EXPECT_EQ(MarkdownFormat::imageValue(wrong, MarkdownProperty::latexRenderedImage), std::nullopt);
    EXPECT_EQ(MarkdownFormat::boolValue(wrong, MarkdownProperty::thematicBreak), std::nullopt) << "unset";
    // The name ends in a capital ID while the enumerator ends in Id, so it cannot be had by just
    // capitalizing the enumerator.
    EXPECT_EQ(markdownPropertyName(MarkdownProperty::scrollableBlockSourceId), u"ScrollableBlockSourceID"_s);
}

// A QTextBlockFormat holds one line height and one type, so a minimum and a maximum must be folded
// into them. Equal bounds, or a maximum alone, give a fixed height; a minimum below the maximum
// keeps the minimum and drops the cap, as 10 and 30 give a minimum of 10; no bounds give single
// height.
TEST_F(MarkdownSurfaceTest, ParagraphGeometryMapsToBlockFormats)
{
    struct Case {
        ParagraphGeometry geometry;
        QTextBlockFormat::LineHeightTypes heightType;
        double height;
    };
    ParagraphGeometry heading;
    heading.minimumLineHeight = heading.maximumLineHeight = 25;
    ParagraphGeometry body;
    body.minimumLineHeight = 18;
    ParagraphGeometry squeezed;
    squeezed.maximumLineHeight = 1;
    ParagraphGeometry capped;
    capped.minimumLineHeight = 10;
    capped.maximumLineHeight = 30;
    const Case cases[] = {{heading, QTextBlockFormat::FixedHeight, 25},
                          {body, QTextBlockFormat::MinimumHeight, 18},
                          {squeezed, QTextBlockFormat::FixedHeight, 1},
                          {capped, QTextBlockFormat::MinimumHeight, 10},
                          {ParagraphGeometry{}, QTextBlockFormat::SingleHeight, 0}};
    for (const Case& c : cases) {
        const QTextBlockFormat format = MarkdownTextFormats::blockFormat(c.geometry);
        EXPECT_EQ(format.lineHeightType(), int(c.heightType));
        EXPECT_EQ(format.lineHeight(), c.height);
    }
    ParagraphGeometry list;
    list.firstLineHeadIndent = 27.5;
    list.headIndent = 36.31;
    list.tailIndent = -12;
    list.spacingBefore = 4;
    list.spacingAfter = 5;
    list.tabStops = {27.5, 55};
    list.alignment = ParagraphGeometry::Alignment::center;
    list.lineBreak = ParagraphGeometry::LineBreak::clipping;
    const QTextBlockFormat format = MarkdownTextFormats::blockFormat(list);
    EXPECT_DOUBLE_EQ(format.leftMargin(), 36.31);
    // Qt's text indent is relative to the left margin, while the geometry gives both indents from
    // the same edge. Here 27.5 less 36.31 gives a text indent of -8.81, a hanging first line.
    EXPECT_DOUBLE_EQ(format.leftMargin() + format.textIndent(), 27.5) << "first line starts at its own indent";
    // The tail indent is negative when measured inward from the right edge, so -12 becomes a right
    // margin of 12.
    EXPECT_EQ(format.rightMargin(), 12);
    EXPECT_EQ(format.topMargin(), 4);
    EXPECT_EQ(format.bottomMargin(), 5);
    ASSERT_EQ(format.tabPositions().size(), 2);
    EXPECT_EQ(format.tabPositions()[1].position, 55);
    EXPECT_EQ(format.alignment(), Qt::AlignHCenter);
    EXPECT_TRUE(format.nonBreakableLines());
}

TEST_F(MarkdownSurfaceTest, HiddenMarkersTakeNoWidthUnlessTheCaretIsInside)
{
    QTextDocument styled;
    styled.setPlainText(u"a **bold** and [link](example.com) and `code` end"_s);
    MarkdownRunApplier applier(&styled);
    QTextDocument plain;
    // The backticks stay in this text too, so the code run is styled alike in both documents and
    // cancels out of the comparison. What remains is the width of the bold and link markers.
    plain.setPlainText(u"a bold and link and `code` end"_s);
    MarkdownRunApplier plainApplier(&plain);
    restyle(plain, plainApplier, -1);
    // The plain twin has no markers but the same bold, link and code fonts.
    QTextCursor bold(&plain);
    // Selects the four letters of the bold word at 2 to 5. The merge comes after the restyle,
    // because a restyle replaces formatting that its plan does not contain.
    bold.setPosition(2);
    bold.setPosition(6, QTextCursor::KeepAnchor);
    QTextCharFormat b;
    b.setFontWeight(QFont::Bold);
    bold.mergeCharFormat(b);

    restyle(styled, applier, -1);
    const double hidden = lineWidth(styled, 0);
    const double reference = lineWidth(plain, 0);
    EXPECT_LT(std::abs(hidden - reference), 0.5) << hidden << " vs " << reference;
    EXPECT_EQ(formatAt(styled, 2).fontLetterSpacing(), 0) << "no negative spacing on zero-width glyphs";

    // Position 5 lies in the bold word, whose opening markers are at 2 and 3. The bound below asks
    // for at least two asterisks' width, less the half pixel of tolerance used above.
    restyle(styled, applier, 5);
    EXPECT_GT(lineWidth(styled, 0) - reference, 2 * EditorFonts::width(body.font, u"*"_s) - 0.5)
        << "with the caret in the bold run its markers take room again";
}

// The four paragraphs start at 0, 8, 25 and 26. The first restyle covers them all, the second only
// the link line, and everything outside that line must keep its formats.
TEST_F(MarkdownSurfaceTest, RestylesTouchOnlyDirtyParagraphsAndNeverTheUndoHistory)
{
    QTextDocument document;
    document.setUndoRedoEnabled(true);
    document.setPlainText(u"# Title\n**b** [x](y.com)\n\n> quote"_s);
    MarkdownRunApplier applier(&document);
    restyle(document, applier, -1);
    // Setting the plain text clears the history, so a step counted here could only come from the
    // applier. Styling that could be undone would put itself between the user and the last edit.
    EXPECT_EQ(document.availableUndoSteps(), 0);
    EXPECT_EQ(applier.lastTouchedBlocks(), 4);

    QTextBlock heading = document.firstBlock();
    EXPECT_EQ(heading.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
    EXPECT_TRUE(formatAt(document, 2).font().bold());
    EXPECT_TRUE(formatAt(document, 10).font().bold());
    EXPECT_TRUE(formatAt(document, 15).isAnchor());
    EXPECT_EQ(formatAt(document, 15).anchorHref(), u"https://y.com"_s);
    EXPECT_EQ(MarkdownFormat::intValue(formatAt(document, 28), MarkdownProperty::blockquoteLevel), 1);
    EXPECT_EQ(MarkdownFormat::intValue(formatAt(document, 14), MarkdownProperty::spellingState), 0);

    // Collect every character's format, restyle the link line with the caret
    // on the link, and compare: only that line changes.
    const auto snapshot = [&] {
        std::vector<QTextFormat> formats;
        // The character count includes the final block's separator, which has no character to read
        // after it, hence one less.
        for (int i = 0; i < document.characterCount() - 1; ++i) {
            formats.push_back(formatAt(document, i));
        }
        return formats;
    };
    const auto before = snapshot();
    QTextBlock quote = document.findBlockByNumber(3);
    const QTextBlockFormat quoteFormat = quote.blockFormat();
    // The range starts at 8 and its 17 units take in the 16 characters of the line and its
    // separator, up to 24. The caret at 15 is on the link's text, and the comparison below skips
    // the same span, 8 to 24.
    restyle(document, applier, 15, {{8, 17}});
    EXPECT_EQ(applier.lastTouchedBlocks(), 1);
    const auto after = snapshot();
    for (int i = 0; i < int(before.size()); ++i) {
        if (i < 8 || i >= 25) {
            EXPECT_EQ(before[size_t(i)], after[size_t(i)]) << "position " << i;
        }
    }
    EXPECT_FALSE(formatAt(document, 15).isAnchor()) << "an active link carries no link";
    EXPECT_EQ(document.findBlockByNumber(3).blockFormat(), quoteFormat);
    EXPECT_EQ(document.availableUndoSteps(), 0);
    EXPECT_EQ(document.toPlainText(), u"# Title\n**b** [x](y.com)\n\n> quote"_s);
}

// A 100,000 character paragraph full of unclosed markers must not widen the work: a restyle of the
// short paragraph after it has to touch that one block.
TEST_F(MarkdownSurfaceTest, HostileTextStaysScoped)
{
    QString line(100000, u'x');
    for (int i = 0; i < line.size(); i += 7) {
        // Stepping by 7 changes the remainder modulo 4 each time: 0, 7, 14 and 21 pick the
        // asterisk, underscore, backtick and bracket, then the cycle repeats.
        line[i] = u"*[`_"[i % 4];
    }
    QTextDocument document;
    document.setPlainText(line + u"\nnext **b**"_s);
    MarkdownRunApplier applier(&document);
    restyle(document, applier, 10);
    EXPECT_EQ(applier.lastTouchedBlocks(), 2);
    // The separator of the long paragraph is at 100000, so the next one starts at 100001 and has
    // 10 characters.
    restyle(document, applier, 100003, {{100001, 10}});
    EXPECT_EQ(applier.lastTouchedBlocks(), 1);
    // The 12 is one separator, the 10 characters of the second paragraph and the final block's
    // separator; styling must not add or remove text.
    EXPECT_EQ(document.characterCount(), line.size() + 12);
}

} // namespace

// Scattered dirty paragraphs are written in a few edit blocks: the paragraphs
// between them keep what they had, and each dirty one gets its own runs.
TEST_F(MarkdownSurfaceTest, ScatteredRestylesLeaveTheParagraphsBetweenAlone)
{
    QString text;
    for (int i = 0; i < 40; ++i) {
        // The number is padded to two digits so that offsets are equal on all lines: the opening
        // markers are at 5 and 6, the digits at 7 and 8.
        text += u"line **%1** words\n"_s.arg(i, 2, 10, QChar(u'0'));
    }
    QTextDocument document;
    document.setPlainText(text);
    document.setDefaultFont(body.font);
    MarkdownRunApplier applier(&document);
    restyle(document, applier, -1);
    // A mark of the view's own on every line: a restyle of a line drops it.
    for (int line = 0; line < 40; ++line) {
        QTextCursor mark(document.findBlockByNumber(line));
        mark.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        QTextCharFormat italic;
        italic.setFontItalic(true);
        mark.mergeCharFormat(italic);
    }
    std::vector<TextRange> scattered;
    // Mixes neighbours, such as 1 and 2 or 17 and 18, with lines that stand alone, so both joined
    // and separate stretches are written.
    for (const int line : {1, 2, 9, 17, 18, 25, 33, 39}) {
        // An empty range at the line's start is widened to its whole paragraph, so the location
        // equals the block position. The check below relies on that to tell dirty lines from the
        // rest.
        scattered.push_back(utf16::paragraphRange(text, {int(document.findBlockByNumber(line).position()), 0}));
    }
    restyle(document, applier, -1, scattered);
    for (int line = 0; line < 40; ++line) {
        SCOPED_TRACE(line);
        const QTextBlock block = document.findBlockByNumber(line);
        const bool dirty = std::any_of(scattered.begin(), scattered.end(),
                                       [&](TextRange r) { return r.location == block.position(); });
        // The first word was made italic on all lines, so italics survive exactly where no restyle
        // wrote. Offset 8 on the next check is the second digit, bold on both kinds of line.
        EXPECT_EQ(formatAt(document, block.position()).font().italic(), !dirty);
        EXPECT_TRUE(formatAt(document, block.position() + 8).font().bold());
    }
    QString shown = document.toRawText();
    shown.replace(QChar(0x2029), u'\n');
    EXPECT_EQ(shown, text);
}

// Restyling over what an earlier caret left ends exactly as styling the text
// fresh: writing only what differs skips nothing that changed, separators and
// paragraph formats included.
TEST_F(MarkdownSurfaceTest, ARestyleOverStyledTextEndsAsAFreshOne)
{
    const QString texts[] = {
        u"# Title **b**\n**bold** [x](y.com) and `code`\n\n> quote _it_\n- [ ] task @Ann\n---\nwww.example.com end"_s,
        u"[a](https://a.org) [b](https://b.org) ~~s~~ ==h== *e*\n1. one\n   2. two"_s,
        u"```js\nconst a = 1;\n```\nafter **x**\n"_s,
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The same document goes through all these carets in turn, so each pass starts from what
        // the previous one revealed or hid. They cover no caret, one near the start, one in the
        // middle and one at the very end.
        const int carets[] = {-1, 2, 15, int(text.size()) / 2, int(text.size())};
        QTextDocument restyled;
        restyled.setPlainText(text);
        MarkdownRunApplier applier(&restyled);
        for (const int caret : carets) {
            restyle(restyled, applier, caret);
            QTextDocument fresh;
            fresh.setPlainText(text);
            MarkdownRunApplier freshApplier(&fresh);
            restyle(fresh, freshApplier, caret);
            SCOPED_TRACE(caret);
            expectSameFormats(restyled, fresh);
        }
    }
}

// A restyle that changes nothing leaves the document alone (no change for
// its layout to redo); ranges apart in one paragraph change it in one edit.
TEST_F(MarkdownSurfaceTest, ARestyleWritesOnlyWhatChanged)
{
    const QString text = u"[a](https://a.org) words [b](https://b.org) more words\nnext **b**"_s;
    QTextDocument document;
    document.setPlainText(text);
    (void)document.documentLayout(); // changes are told only once laid out
    MarkdownRunApplier applier(&document);
    restyle(document, applier, -1);
    // Attached after the first restyle, so the initial styling is not counted.
    QSignalSpy changes(&document, &QTextDocument::contentsChange);
    restyle(document, applier, -1);
    EXPECT_EQ(changes.count(), 0) << "an unchanged restyle wrote to the document";

    // Both links revealed: two ranges of the first paragraph, one edit.
    restyle(document, applier, 1, {{0, 18}, {25, 18}});
    // Each link is 18 units long and the second starts at 25. Ranges written in separate edit
    // blocks would announce a change apiece, so a count of one shows they were grouped.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(formatAt(document, 1).isAnchor());
    EXPECT_TRUE(formatAt(document, 26).isAnchor()) << "the caret is not on the second link";
}

// A long paragraph styled in pieces, each cut where the editor cuts them,
// ends as styling it whole: links, addresses and mentions across the cuts.
TEST_F(MarkdownSurfaceTest, ALongParagraphStyledInPiecesEndsAsStyledWhole)
{
    QString line;
    for (int i = 0; line.size() < 12'000; ++i) {
        line += u"[x%1](https://example.org/%1) **b %1** www.example%1.com @Ann `c` _e_ "_s.arg(i);
    }
    const QString text = line + u"\nafter"_s;
    // Lies inside the long paragraph and is the same for both documents, so the piece that holds
    // it must reveal what the whole restyle reveals.
    const int caret = 5000;
    QTextDocument whole;
    whole.setPlainText(text);
    MarkdownRunApplier wholeApplier(&whole);
    restyle(whole, wholeApplier, caret);

    QTextDocument pieces;
    pieces.setPlainText(text);
    MarkdownRunApplier piecesApplier(&pieces);
    int from = 0;
    while (from < int(line.size())) {
        // Aims about 700 units ahead and lets pieceBoundary() choose the actual cut, with the end
        // of the paragraph, separator included, as the limit.
        const int to = MarkdownRestyler::pieceBoundary(text, from + 700, int(line.size()) + 1);
        // The next piece starts at this cut, so a cut that did not advance would loop forever.
        ASSERT_GT(to, from);
        restyle(pieces, piecesApplier, caret, {{from, to - from}});
        from = to;
    }
    // The loop stops at the long paragraph, so the five characters of the last one are styled
    // separately; without this the comparison would find them plain.
    restyle(pieces, piecesApplier, caret, {{int(line.size()) + 1, 5}});
    expectSameFormats(pieces, whole);
}

// A huge paragraph goes without shaping only while all its text reads as
// well without: Qt bypasses shaping for Arabic when asked, and combining
// marks, joiners and emoji sequences need it too. Text written into one
// piece of the paragraph decides for all of it, and so does its removal.
TEST_F(MarkdownSurfaceTest, AHugeParagraphGoesWithoutShapingOnlyWhereItsTextAllows)
{
    struct Case {
        const char* name;
        QString text;
        bool needsShaping;
    };
    const std::vector<Case> cases{
        {"Greek, Cyrillic, CJK and Hangul syllables",
         u"\u03A9mega \u0416\u0443\u043A \u6F22\u5B57 \u304B\u306A \uD55C\uAD6D"_s, false},
        {"Arabic", u"\u0645\u0631\u062D\u0628\u0627"_s, true},
        {"Devanagari", u"\u0928\u092E\u0938\u094D\u0924\u0947"_s, true},
        {"Hebrew", u"\u05E9\u05DC\u05D5\u05DD"_s, true},
        {"Thai", u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"_s, true},
        {"a combining accent", u"e\u0301"_s, true},
        {"an emoji sequence", u"\U0001F469\u200D\U0001F4BB"_s, true},
    };
    // Each repeat is 12 units, so dividing the limit by 24 gives about half of it, and the 10
    // extra repeats push each half beyond that. Two halves therefore exceed the limit even without
    // the case's text, which the removal step at the end needs.
    const QString half = u"plain words "_s.repeated(MarkdownRunApplier::kLongestShapedParagraphUnits / 24 + 10) +
                         u"**bold** _italic_ "_s;
    // Counts the units of a block that skip shaping and those that are shaped. The pair starts at
    // zero, and the two counts add up to the block length less its separator, so a fully uniform
    // paragraph has a zero on one side.
    const auto shapingOf = [](const QTextBlock& block) {
        std::pair<int, int> unshapedAndShaped;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const bool skips = it.fragment().charFormat().fontStyleStrategy() & QFont::PreferNoShaping;
            (skips ? unshapedAndShaped.first : unshapedAndShaped.second) += it.fragment().length();
        }
        return unshapedAndShaped;
    };
    const auto unshaped = [](const QTextBlock& block) { return std::pair(block.length() - 1, 0); };
    const auto shaped = [](const QTextBlock& block) { return std::pair(0, block.length() - 1); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written whole.
        QTextDocument whole;
        whole.setPlainText(u"short\n"_s + half + c.text + half + u"\nshort"_s);
        MarkdownRunApplier wholeApplier(&whole);
        restyle(whole, wholeApplier, -1);
        const QTextBlock huge = whole.firstBlock().next();
        EXPECT_EQ(shapingOf(huge), c.needsShaping ? shaped(huge) : unshaped(huge));
        // The short neighbours stay shaped in all cases, as the decision is made per paragraph.
        EXPECT_EQ(shapingOf(whole.firstBlock()), shaped(whole.firstBlock()));
        EXPECT_EQ(shapingOf(huge.next()), shaped(huge.next()));

        // Typed into the middle of a paragraph without it, and only that piece restyled.
        QTextDocument edited;
        edited.setPlainText(u"short\n"_s + half + half + u"\nshort"_s);
        MarkdownRunApplier editedApplier(&edited);
        restyle(edited, editedApplier, -1);
        // The later checks mean something only if the paragraph starts out unshaped.
        ASSERT_EQ(shapingOf(edited.firstBlock().next()), unshaped(edited.firstBlock().next()));
        // Skips the 6 units of the short first line and its separator, then the first half.
        // Inserting here gives exactly the text of the document that was written whole.
        const int at = 6 + int(half.size());
        QTextCursor typing(&edited);
        typing.setPosition(at);
        typing.insertText(c.text, QTextCharFormat());
        // Covers the new text and 100 units either side, far less than the paragraph. For text
        // that needs shaping, the comparison can hold only if the applier also rewrites the runs
        // outside this range.
        restyle(edited, editedApplier, -1, {{at - 100, int(c.text.size()) + 200}});
        expectSameFormats(edited, whole);

        // And taken out again.
        typing.setPosition(at);
        typing.setPosition(at + int(c.text.size()), QTextCursor::KeepAnchor);
        typing.removeSelectedText();
        // With the text gone the paragraph must return to unshaped throughout, again from a
        // restyle of 200 units around the spot.
        restyle(edited, editedApplier, -1, {{at - 100, 200}});
        EXPECT_EQ(shapingOf(edited.firstBlock().next()), unshaped(edited.firstBlock().next()));
    }
}
