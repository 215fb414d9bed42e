#include "ui/meeting/notes/MeetingCompletedInk.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

/// The layout-format foreground drawn at `position`, or an invalid colour.
QColor drawn(QTextDocument& doc, int position)
{
    const QTextBlock block = doc.findBlock(position);
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        const int at = position - block.position();
        if (at >= r.start && at < r.start + r.length)
            return r.format.foreground().color();
    }
    return {};
}

void format(QTextDocument& doc, int from, int to, bool struck, const std::optional<QColor>& colour)
{
    QTextCursor c(&doc);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setFontStrikeOut(struck);
    if (colour)
        f.setForeground(*colour);
    c.mergeCharFormat(f);
}

} // namespace

TEST(MeetingCompletedInk, RecoloursStruckRunsOnly)
{
    const QColor ink(0, 0, 0, 77);
    QTextDocument doc;
    doc.setPlainText(u"plain done hidden inked red\nsecond struck"_s);
    format(doc, 6, 10, true, std::nullopt);          // "done": struck, theme colour
    format(doc, 11, 17, true, QColor(0, 0, 0, 0));   // "hidden": a transparent marker
    format(doc, 18, 23, true, ink);                  // "inked": already in the ink
    format(doc, 24, 27, false, QColor(Qt::red));     // "red": not struck
    format(doc, 35, 41, true, QColor(Qt::blue));     // "struck" on the second line
    doc.clearUndoRedoStacks();
    const int revision = doc.revision();

    MeetingCompletedInk::apply(doc, ink);
    const struct {
        int position;
        bool inked;
    } cases[] = {{0, false}, {7, true}, {12, false}, {19, false}, {25, false}, {36, true}};
    for (const auto& c : cases)
        EXPECT_EQ(drawn(doc, c.position) == ink, c.inked) << c.position;

    // Un-striking a run takes its ink away again; the text never changes.
    format(doc, 35, 41, false, std::nullopt);
    MeetingCompletedInk::apply(doc, 35, 0, ink);
    EXPECT_NE(drawn(doc, 36), ink);
    EXPECT_EQ(drawn(doc, 7), ink);
    EXPECT_EQ(doc.toPlainText(), u"plain done hidden inked red\nsecond struck"_s);
    EXPECT_GT(doc.revision(), revision); // only the test's own format change
}
