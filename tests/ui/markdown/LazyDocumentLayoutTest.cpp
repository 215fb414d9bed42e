// The lazy document layout places, draws and hits every block of a small
// document as Qt's own layout does: two text edits of the same size and font,
// one on each layout, show the same geometry, pixels, caret and hit
// positions, before and after a line is typed and deleted in the middle.

#include "ui/markdown/LazyDocumentLayout.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

// Contains no '|', so it can be appended to a text that is split into formatted pieces without
// adding a piece of its own.
const QString kLong = u"a paragraph long enough to wrap over several lines of the editor at its width, "
                      u"with words of some length and a few short ones too"_s;
// Strongly right-to-left characters, so a block that sets no layout direction takes right-to-left
// from its text.
const QString kHebrew = u"שלום עולם זוהי שורה בעברית שגם היא ארוכה מספיק כדי לגלוש לשורה הבאה בעורך"_s;

// One block of a test document. makeEdit() turns it into the block's format, then its text, the
// same way for both edits.
struct Paragraph {
    QString text;
    // The default does nothing but is still callable: makeEdit() calls it for every paragraph, and
    // an empty std::function would throw there.
    std::function<void(QTextBlockFormat&)> format = [](QTextBlockFormat&) {};
    // Given, the pieces of the text between '|' take it in turns with the
    // plain format, and an empty block takes it as its own.
    std::optional<QTextCharFormat> characters = std::nullopt;
};

// Builds the character format of the special pieces. The colour differs from the plain text, so a
// piece drawn with the wrong format shows in the pixel comparison even where its width is right.
QTextCharFormat characters(qreal pixelSize, bool bold, bool italic, QColor colour = Qt::darkRed)
{
    QTextCharFormat format;
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(int(pixelSize));
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Only the properties set above go into the format; everything else about the font still comes
    // from the document's default font.
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(colour);
    return format;
}

// The name becomes the suffix of the test's name, so it must be unique among the cases and hold
// only letters and digits.
struct Case {
    const char* name;
    std::vector<Paragraph> paragraphs;
};

// The closure captures height and type by value, since makeEdit() calls it long after this
// function has returned.
auto lineHeight(qreal height, QTextBlockFormat::LineHeightTypes type)
{
    return [=](QTextBlockFormat& f) { f.setLineHeight(height, type); };
}

// Fills the format's place where a paragraph gives characters: the members are initialised in
// order, so the third cannot be given without the second.
void keepFormat(QTextBlockFormat&) {}

std::vector<Case> cases()
{
    return {
        {"PlainLines", {{u"first line"_s}, {u"second"_s}, {u"third line of notes"_s}, {u"fourth"_s}}},
        {"Margins",
         {{u"top margin on the first block"_s, [](QTextBlockFormat& f) { f.setTopMargin(6); }},
          {u"all four"_s,
           [](QTextBlockFormat& f) {
               // The bottom margin of 7 meets the next block's top margin of 3, so the case covers
               // how two unequal margins between neighbours combine.
               f.setTopMargin(5);
               f.setBottomMargin(7);
               f.setLeftMargin(11);
               f.setRightMargin(23);
           }},
          {kLong,
           [](QTextBlockFormat& f) {
               f.setLeftMargin(30);
               // Half a pixel of margin leaves a fractional width to wrap in.
               f.setRightMargin(17.5);
               f.setTopMargin(3);
           }},
          {u"bottom margin on the last block"_s, [](QTextBlockFormat& f) { f.setBottomMargin(13); }}}},
        {"TextIndent",
         {{kLong, [](QTextBlockFormat& f) { f.setTextIndent(24); }},
          {kLong,
           [](QTextBlockFormat& f) {
               // With Qt's default indent width of 40, the first line starts at 40 + 12 - 8 = 44
               // from the block's edge and the wrapped lines at 52: a hanging indent.
               f.setIndent(1);
               f.setTextIndent(-8);
               f.setLeftMargin(12);
           }},
          {u"indent level two"_s, [](QTextBlockFormat& f) { f.setIndent(2); }}}},
        {"Alignments",
         {{kLong, [](QTextBlockFormat& f) { f.setAlignment(Qt::AlignLeft); }},
          {kLong,
           [](QTextBlockFormat& f) {
               f.setAlignment(Qt::AlignRight);
               f.setTextIndent(10);
           }},
          {kLong,
           [](QTextBlockFormat& f) {
               f.setAlignment(Qt::AlignHCenter);
               f.setLeftMargin(9);
           }},
          {kLong, [](QTextBlockFormat& f) { f.setAlignment(Qt::AlignJustify); }},
          {u"short centred"_s, [](QTextBlockFormat& f) { f.setAlignment(Qt::AlignCenter); }}}},
        {"RightToLeft",
         {{kHebrew},
          {kHebrew,
           [](QTextBlockFormat& f) {
               // The left and right margins differ, so swapping the sides for right-to-left text
               // would move the lines.
               f.setTextIndent(15);
               f.setLeftMargin(4);
               f.setRightMargin(21);
           }},
          {kHebrew,
           [](QTextBlockFormat& f) {
               f.setIndent(1);
               // AlignLeading has the value of AlignLeft, which without AlignAbsolute means the
               // right edge in a right-to-left block.
               f.setAlignment(Qt::AlignLeading);
           }},
          {kLong, [](QTextBlockFormat& f) { f.setLayoutDirection(Qt::RightToLeft); }}}},
        {"LineHeights",
         {{kLong, lineHeight(100, QTextBlockFormat::SingleHeight)},
          {kLong, lineHeight(150, QTextBlockFormat::ProportionalHeight)},
          {kLong, lineHeight(70, QTextBlockFormat::ProportionalHeight)},
          {kLong, lineHeight(30, QTextBlockFormat::FixedHeight)},
          {kLong, lineHeight(10, QTextBlockFormat::FixedHeight)},
          // Four fifths of 18 fall between two text units; below a margin
          // of a fraction of a pixel the baseline's rounding shows.
          {kLong,
           [](QTextBlockFormat& f) {
               // Qt lays text out in units of 1/64 pixel: 14.4 * 64 = 921.6 and 9.1 * 64 = 582.4,
               // so neither the baseline nor the margin is a whole number of units.
               f.setTopMargin(9.1);
               f.setLineHeight(18, QTextBlockFormat::FixedHeight);
           }},
          {kLong, lineHeight(27.5, QTextBlockFormat::MinimumHeight)},
          {kLong, lineHeight(10, QTextBlockFormat::MinimumHeight)},
          {kLong, lineHeight(6, QTextBlockFormat::LineDistanceHeight)}}},
        {"WrappedParagraph", {{kLong.repeated(6)}}},
        {"EmptyBlocks", {{QString()}, {u"between empty ones"_s}, {QString()}, {QString()}, {u"last"_s}, {QString()}}},
        {"Tabs",
         {{u"name\towner\tdue"_s,
           [](QTextBlockFormat& f) {
               // "owner" starts at 90, while "due" ends at 240, because a right tab places the
               // text before its stop.
               f.setTabPositions(
                   {QTextOption::Tab(90, QTextOption::LeftTab), QTextOption::Tab(240, QTextOption::RightTab)});
           }},
          {u"\tindented by a tab\tand another"_s},
          {u"no tab stops\there"_s}}},
        {"CharacterFormats",
         {{u"a |bold| word and |an italic one| in a line"_s, keepFormat, characters(13, true, false)},
          {u"# |A heading in a larger font that wraps over the width of the editor"_s, keepFormat,
           characters(24, true, false)},
          {QString(), keepFormat, characters(30, false, false)},
          {u"small| and |small again, with a "_s + kLong, keepFormat, characters(9, false, true, Qt::darkBlue)},
          {QString()}}},
    };
}

// The helpers are public and static so that LazyDocumentLayoutLongTest can call them by qualified
// name without being parameterised itself.
class LazyDocumentLayoutTest : public ::testing::TestWithParam<Case> {
public:
    static void SetUpTestSuite()
    {
        // The edits and characters() ask for this family by name. Registering the file makes the
        // name resolve whatever fonts the platform lists; it needs the application object to exist
        // already.
        QFontDatabase::addApplicationFont(u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s);
    }

    // Builds a shown edit whose only difference between lazy and not lazy is the document's
    // layout, so any mismatch found later comes from the layout. An empty list leaves the single
    // empty block of a new document.
    static std::unique_ptr<QTextEdit> makeEdit(bool lazy, const std::vector<Paragraph>& paragraphs)
    {
        auto edit = std::make_unique<QTextEdit>();
        QFont font(u"DejaVu Sans"_s);
        font.setPixelSize(13);
        font.setHintingPreference(QFont::PreferNoHinting);
        edit->setFont(font);
        // The width decides where lines wrap, so both edits need the same one.
        edit->resize(360, 700);
        // Installed before any text goes in, so the layout hears of each insertion as a change to
        // its document. The document takes the layout over and deletes it.
        if (lazy)
            edit->document()->setDocumentLayout(new LazyDocumentLayout(edit->document()));
        QTextCursor cursor(edit->document());
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            // A new document already holds one block, so four paragraphs need three insertions.
            // Inserting before the first as well would put an empty block on top.
            if (i > 0)
                cursor.insertBlock();
            // A fresh format for each paragraph: insertBlock() carries the previous block's format
            // over, and its margins would otherwise leak into this one.
            QTextBlockFormat format;
            paragraphs[i].format(format);
            cursor.setBlockFormat(format);
            const std::optional<QTextCharFormat>& special = paragraphs[i].characters;
            if (!special) {
                cursor.insertText(paragraphs[i].text);
            } else if (paragraphs[i].text.isEmpty()) {
                // An empty block has no text to hold the format, so the block's own character
                // format has to give its line the height of the font.
                cursor.setBlockCharFormat(*special);
            } else {
                // "a |bold| word" splits into "a ", "bold" and " word"; the odd piece, number 1,
                // takes the special format. The others get an explicit empty format, or they would
                // go on in the special one.
                const QStringList pieces = paragraphs[i].text.split(u'|');
                for (int p = 0; p < pieces.size(); ++p)
                    cursor.insertText(pieces[p], p % 2 ? *special : QTextCharFormat());
            }
        }
        // Processing the events delivers the show and resize, so the viewport has its final width
        // before anything is compared.
        edit->show();
        QApplication::processEvents();
        return edit;
    }

    // Rectangles are compared as text, so a failure prints the position and size of both in one
    // line.
    static std::string rect(const QRectF& r)
    {
        return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    }

    // The layout drawn on its own, with a selection and the caret, so that
    // both show without focus or blinking.
    static QImage drawn(QTextEdit& edit, int selectionStart, int selectionEnd, int caret)
    {
        QAbstractTextDocumentLayout* layout = edit.document()->documentLayout();
        const QSizeF size = layout->documentSize();
        // toSize() rounds, so a height of 300.4 gives 300; the extra pixel keeps the last partly
        // covered row and column in the picture.
        QImage image(size.toSize() + QSize(1, 1), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so without the fill two equal drawings could differ
        // where nothing is painted.
        image.fill(Qt::white);
        QPainter painter(&image);
        QAbstractTextDocumentLayout::PaintContext context;
        context.cursorPosition = caret;
        context.palette.setColor(QPalette::Text, Qt::black);
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(edit.document());
        selection.cursor.setPosition(selectionStart);
        selection.cursor.setPosition(selectionEnd, QTextCursor::KeepAnchor);
        selection.format.setBackground(Qt::blue);
        selection.format.setForeground(Qt::yellow);
        context.selections.append(selection);
        QAbstractTextDocumentLayout::Selection line;
        line.cursor = QTextCursor(edit.document());
        line.cursor.setPosition(caret);
        line.format.setBackground(QColor(200, 255, 200));
        // With this property the background spans the whole width of the caret's line, although
        // the cursor selects nothing.
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        // Selections are painted in list order. The caret's line goes first so that the blue
        // selection, which can cover the same line, is painted over it.
        context.selections.prepend(line);
        layout->draw(&painter, context);
        return image;
    }

    // Returns an empty string for equal images, so that a failed EXPECT_EQ against "" prints what
    // differs. With LAZY_LAYOUT_DUMP set, each comparison overwrites the two files, which
    // therefore hold the last pair compared; callers pass the lazy edit's image first.
    static std::string differingPixels(const QImage& a, const QImage& b)
    {
        if (qEnvironmentVariableIsSet("LAZY_LAYOUT_DUMP")) {
            a.save(u"/tmp/lazylayout-a.png"_s);
            b.save(u"/tmp/lazylayout-b.png"_s);
        }
        return differing(a, b).toStdString();
    }

    static QString differing(const QImage& a, const QImage& b)
    {
        // Images of different sizes are reported at once, because the loop below reads both by the
        // coordinates of the first.
        if (a.size() != b.size())
            return u"sizes %1x%2 and %3x%4"_s.arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
        // The count goes up only where pixels differ, and the first such pixel, row by row from
        // the top, is kept as the place to look.
        int count = 0;
        QPoint firstAt;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                    firstAt = QPoint(x, y);
        return count == 0 ? QString() : u"%1 pixels, first at %2,%3"_s.arg(count).arg(firstAt.x()).arg(firstAt.y());
    }

    // Everything a user or the editor's code reads of the layout.
    static void expectSame(QTextEdit& lazy, QTextEdit& qt, const char* when)
    {
        SCOPED_TRACE(when);
        QTextDocument* a = lazy.document();
        QTextDocument* b = qt.document();
        // The assertions stop this comparison where going on makes no sense: the loop over the
        // blocks walks both documents in step and tests only the first one's block for validity.
        ASSERT_EQ(a->toPlainText(), b->toPlainText());
        ASSERT_EQ(a->blockCount(), b->blockCount());
        // characterCount() includes the final block separator, so this is the last position a
        // cursor can take: 44 for the PlainLines case.
        const int end = a->characterCount() - 1;
        EXPECT_EQ(a->documentLayout()->documentSize(), b->documentLayout()->documentSize());
        // Drawn first: what is drawn is laid out on its own, what is asked
        // about below in the blocks' own layouts.
        EXPECT_EQ(differingPixels(lazy.grab().toImage(), qt.grab().toImage()), "") << "the edit as shown";
        // With an end of 44 the selection runs from 11 to 33 and the caret stands at 22, inside
        // it.
        const int caret = end / 2;
        EXPECT_EQ(differingPixels(drawn(lazy, end / 4, (3 * end) / 4, caret), drawn(qt, end / 4, (3 * end) / 4, caret)),
                  "")
            << "drawn with a selection and the caret";
        for (QTextBlock x = a->begin(), y = b->begin(); x.isValid(); x = x.next(), y = y.next()) {
            // The rectangle is asked for before the lines are read: QTextBlock::layout() only
            // hands out the block's own QTextLayout and does not ask the document layout to fill
            // it.
            EXPECT_EQ(rect(a->documentLayout()->blockBoundingRect(x)), rect(b->documentLayout()->blockBoundingRect(y)))
                << "block " << x.blockNumber();
            // Where each line's baseline falls, to the text unit: a unit
            // apart rounds to another pixel where the block stands between two.
            ASSERT_EQ(x.layout()->lineCount(), y.layout()->lineCount()) << "block " << x.blockNumber();
            for (int i = 0; i < x.layout()->lineCount(); ++i)
                EXPECT_EQ(x.layout()->lineAt(i).position(), y.layout()->lineAt(i).position())
                    << "block " << x.blockNumber() << " line " << i;
        }
        // Both ends and some places between: an end of 44 gives 0, 8, 14, 22, 29 and 44.
        for (int position : {0, end / 5, end / 3, end / 2, (2 * end) / 3, end}) {
            QTextCursor ca(a);
            ca.setPosition(position);
            QTextCursor cb(b);
            cb.setPosition(position);
            EXPECT_EQ(lazy.cursorRect(ca), qt.cursorRect(cb)) << "caret at " << position;
        }

        const QSizeF size = b->documentLayout()->documentSize();
        QString hits;
        // The grid starts outside the document and runs past its far edges, and its fractional
        // steps also land between whole pixels.
        for (qreal y = -3; y < size.height() + 6; y += 3.5) {
            for (qreal x = -2; x < size.width() + 4; x += 6.5) {
                // A fuzzy hit gives the nearest position, an exact one gives -1 away from the
                // text, so the two can fail separately.
                for (Qt::HitTestAccuracy accuracy : {Qt::FuzzyHit, Qt::ExactHit}) {
                    const int got = a->documentLayout()->hitTest(QPointF(x, y), accuracy);
                    const int want = b->documentLayout()->hitTest(QPointF(x, y), accuracy);
                    // Mismatches are gathered into one message and cut off near 400 characters, as
                    // a shifted line could otherwise report thousands of points.
                    if (got != want && hits.size() < 400)
                        hits += u"(%1,%2 %3: %4 not %5) "_s.arg(x).arg(y).arg(accuracy).arg(got).arg(want);
                }
            }
        }
        EXPECT_EQ(hits.toStdString(), "");
    }
};

class LazyDocumentLayoutLongTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LazyDocumentLayoutTest::SetUpTestSuite(); }
};

TEST_P(LazyDocumentLayoutTest, LaysOutDrawsAndHitsAsQtsOwnLayout)
{
    const Case& c = GetParam();
    auto lazy = makeEdit(true, c.paragraphs);
    auto qt = makeEdit(false, c.paragraphs);
    // Without this check, a layout that failed to install would leave Qt's layout compared with
    // itself, and the test would pass.
    ASSERT_NE(qobject_cast<LazyDocumentLayout*>(lazy->document()->documentLayout()), nullptr);
    expectSame(*lazy, *qt, "as opened");

    // A line typed in the middle, then deleted again.
    const int middle = lazy->document()->blockCount() / 2;
    for (QTextEdit* edit : {lazy.get(), qt.get()}) {
        QTextCursor cursor(edit->document()->findBlockByNumber(middle));
        cursor.movePosition(QTextCursor::EndOfBlock);
        edit->setTextCursor(cursor);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, u"a typed line"_s);
        QApplication::processEvents();
    }
    expectSame(*lazy, *qt, "after typing a line");

    for (QTextEdit* edit : {lazy.get(), qt.get()}) {
        // The caret stands after the typed text. Selecting back to the block's start and one
        // character more takes in the separator before it, 12 + 1 characters, so Backspace removes
        // the line and its break together.
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QApplication::processEvents();
    }
    expectSame(*lazy, *qt, "after deleting it");

    for (QTextEdit* edit : {lazy.get(), qt.get()}) {
        // A new width makes the wrapped paragraphs break elsewhere, including those laid out
        // before the edits.
        edit->resize(290, 640);
        QApplication::processEvents();
    }
    expectSame(*lazy, *qt, "narrower");

    for (QTextEdit* edit : {lazy.get(), qt.get()}) {
        QFont font = edit->font();
        // This changes the document's default font; pieces with their own pixel size from
        // characters() keep it, so only part of the text grows.
        font.setPixelSize(16);
        edit->setFont(font);
        QApplication::processEvents();
    }
    expectSame(*lazy, *qt, "in a larger font");
}

// A long note of short lines: only what is shown is laid out, the lines of
// what was shown before are let go, and the end looks as under Qt's layout,
// whose heights the estimates of one-line blocks match.
TEST_F(LazyDocumentLayoutLongTest, ALongNoteIsLaidOutOnlyWhereShown)
{
    constexpr int kLines = 20'000;
    QString text;
    // One digit at the end keeps every line about the same length and short enough not to wrap.
    // The final newline makes 20,001 blocks, the last one empty.
    for (int i = 0; i < kLines; ++i)
        text += u"a short line of notes %1\n"_s.arg(i % 10);
    auto lazy = LazyDocumentLayoutTest::makeEdit(true, {});
    auto qt = LazyDocumentLayoutTest::makeEdit(false, {});
    for (QTextEdit* edit : {lazy.get(), qt.get()}) {
        edit->setPlainText(text);
        QApplication::processEvents();
    }
    auto* layout = qobject_cast<LazyDocumentLayout*>(lazy->document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    (void)lazy->grab();
    // An edit 700 pixels high shows at most about 54 lines of 13 pixel text, so the bound leaves
    // room around the view but fails if the whole note is measured.
    EXPECT_LT(layout->measuredBlockCount(), 200);
    EXPECT_EQ(layout->documentSize(), qt->document()->documentLayout()->documentSize());

    const auto showEnd = [](QTextEdit& edit) {
        edit.moveCursor(QTextCursor::End);
        // Moving the cursor only brings the caret into view; setting the maximum also shows what
        // lies below it, so both edits end at the same offset.
        edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
        QApplication::processEvents();
    };
    showEnd(*lazy);
    showEnd(*qt);
    EXPECT_EQ(lazy->verticalScrollBar()->value(), qt->verticalScrollBar()->value());
    EXPECT_EQ(LazyDocumentLayoutTest::differingPixels(lazy->grab().toImage(), qt->grab().toImage()), "");
    EXPECT_EQ(lazy->cursorRect(), qt->cursorRect());
    for (const QPoint at : {QPoint(5, 5), QPoint(60, 100), QPoint(200, 300)})
        EXPECT_EQ(lazy->cursorForPosition(at).position(), qt->cursorForPosition(at).position());
    EXPECT_LT(layout->measuredBlockCount(), 400);

    // Lines typed and joined again a screen above the end, where the
    // blocks around move and take their new numbers.
    for (QTextEdit* edit : {lazy.get(), qt.get()}) {
        // Block 19,988 of 0 to 20,000. The cursor is at its start, so Return pushes the line down,
        // the typed text goes in before it, and the second Return parts them again.
        QTextCursor cursor(edit->document()->findBlockByNumber(kLines - 12));
        edit->setTextCursor(cursor);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, u"a typed paragraph long enough to wrap in the narrow editor, twice over"_s);
        QTest::keyClick(edit, Qt::Key_Return);
        // Up and Home go by laid-out lines, so what Backspace deletes depends on where each layout
        // wrapped the paragraph; the texts compared below would show a difference.
        QTest::keyClick(edit, Qt::Key_Up);
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QApplication::processEvents();
    }
    EXPECT_EQ(lazy->document()->toPlainText(), qt->document()->toPlainText());
    EXPECT_EQ(layout->documentSize(), qt->document()->documentLayout()->documentSize());
    EXPECT_EQ(lazy->verticalScrollBar()->value(), qt->verticalScrollBar()->value());
    EXPECT_EQ(LazyDocumentLayoutTest::differingPixels(lazy->grab().toImage(), qt->grab().toImage()), "");
    EXPECT_EQ(lazy->cursorRect(), qt->cursorRect());

    lazy->moveCursor(QTextCursor::Start);
    lazy->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    (void)lazy->grab();
    // The bound is fixed and does not grow with the length of the note.
    EXPECT_LE(layout->heldBlockCount(), 2 * LazyDocumentLayout::kHeldMargin + 100);
    EXPECT_FALSE(layout->holdsLinesOf(lazy->document()->lastBlock()))
        << "the lines of the end, no longer shown, are let go";
}

// Names each test after its case instead of its index, so a failure reads as PlainLines or Tabs.
INSTANTIATE_TEST_SUITE_P(Documents, LazyDocumentLayoutTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
