// The token rebuild from an edit's range: after any edit, described any valid
// way, the list equals the full build of the new text.

#include "velmomarkdown/BlockScanner.h"
#include "velmomarkdown/TokenBuilder.h"

#include <gtest/gtest.h>

#include "RandomNotes.h"

#include <random>

using namespace velmomarkdown;

namespace {

// Does by hand what editedMarkdownTokens is only told about. edit.added is not read here, so the
// caller has to keep it equal to inserted.size(). The replacement works on a copy, so the text
// before the edit stays available.
QString applied(const QString& text, TextEdit edit, const QString& inserted)
{
    QString result = text;
    result.replace(edit.position, edit.removed, inserted);
    return result;
}

// Draws pieces with repetition. Raw engine output is reduced by modulo, not through a
// distribution, whose results may differ between standard libraries, so a seed gives the same note
// everywhere while the piece list and its order stay. The list must not be empty, as the modulo
// divides by its size.
QString randomNote(std::mt19937& random, int pieceCount)
{
    const std::vector<QString> pieces = randomNotePieces();
    QString text;
    for (int i = 0; i < pieceCount; ++i) {
        text += pieces[random() % pieces.size()];
    }
    return text;
}

// Everything a reader of the list can see, against the full build.
void expectFullBuild(const MarkdownTokenList& list, const QString& text, const std::string& where)
{
    // The reference is scanned anew from the text alone and takes nothing from the list under
    // test. A failing ASSERT below leaves only this function, not the test that called it.
    const std::vector<Block> blocks = BlockScanner::scanBlocks(text);
    const MarkdownTokens tokens = TokenBuilder::buildTokens(blocks, text);
    ASSERT_EQ(list.blocks(), blocks) << where;
    ASSERT_EQ(list.toVector(), tokens) << where;
    ASSERT_TRUE(list == tokens) << where;
    ASSERT_EQ(list.size(), tokens.size()) << where;
    // The step is larger than a seventh of the size, so at most seven indexes are probed: 20
    // tokens give step 3 and the indexes 0, 3 and so on to 18.
    for (size_t i = 0; i < tokens.size(); i += 1 + tokens.size() / 7) {
        ASSERT_EQ(list[i], tokens[i]) << where << " token " << i;
    }
    // The iterator walks the whole list, where the loop above only samples. The size comparison
    // has to come first, or a list that is too long would read past the end of tokens.
    size_t index = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++index) {
        ASSERT_EQ(it.index(), index) << where;
        ASSERT_EQ(it.kind(), tokens[index].kind) << where << " token " << index;
        ASSERT_EQ(it.range(), tokens[index].range) << where << " token " << index;
    }
    // A text of 12 units is tried at carets 0, 3, 6, 9 and 12, the last being the place after the
    // final unit. The length of 40 in the second query may reach past the end of the text.
    for (int caret = 0; caret <= int(text.size()); caret += 1 + int(text.size()) / 5) {
        ASSERT_EQ(TokenQueries::activeTokenIndices(caret, 0, list, text, false),
                  TokenQueries::activeTokenIndices(caret, 0, tokens, text, false))
            << where << " caret " << caret;
        ASSERT_EQ(TokenQueries::activeTokenIndices(caret, 40, list, text, false),
                  TokenQueries::activeTokenIndices(caret, 40, tokens, text, false))
            << where << " selection " << caret;
    }
    // Lookup is tried at both edges of a block. The range end is exclusive, so end() - 1 is the
    // last unit and must still give b, not the block after it.
    for (size_t b = 0; b < blocks.size(); b += 1 + blocks.size() / 7) {
        ASSERT_EQ(list.block(b), blocks[b]) << where << " block " << b;
        ASSERT_EQ(list.blockIndexAt(blocks[b].range.location), b) << where;
        ASSERT_EQ(list.blockIndexAt(blocks[b].range.end() - 1), b) << where;
    }
}

// A long mixed note: its list spans many chunks.
QString longNote()
{
    std::mt19937 random(99u);
    return randomNote(random, 400);
}

// The same without fences and formulas, whose delimiters a large deletion
// would meet (such an edit takes the full build).
QString longNoteWithoutFences()
{
    std::vector<QString> pieces;
    for (const QString& piece : randomNotePieces()) {
        // Looks anywhere in the piece, not just at its start, so a delimiter after other text also
        // rules the piece out.
        if (!piece.contains(u"```") && !piece.contains(u"$$")) {
            pieces.push_back(piece);
        }
    }
    std::mt19937 random(17u);
    QString text;
    for (int i = 0; i < 400; ++i) {
        text += pieces[random() % pieces.size()];
    }
    return text;
}

// Position and removed count QString units. The added count is not stored: the test takes it from
// inserted.size(), so the two cannot disagree.
struct EditCase {
    const char* name;
    QString text;
    int position;
    int removed;
    QString inserted;
};

std::vector<EditCase> editCases()
{
    const QString note = longNote();
    // These searches rely on the note holding the wanted piece after the starting point. Without
    // it indexOf gives -1, and the case would edit another place than its name tells.
    const int middle = note.indexOf(u"Plain paragraph", int(note.size()) / 2);
    // The + 1 points between the two newlines. In "ab\n\ncd" the search gives 2 and blank is 3:
    // removing two units from blank - 1 leaves "abcd", and typing x at blank gives "ab\nx\ncd".
    const int blank = note.indexOf(u"\n\n", int(note.size()) / 3) + 1;
    const int fence = note.indexOf(u"```python", int(note.size()) / 2);
    const int table = note.indexOf(u"| a | b |", int(note.size()) / 2);
    const int quote = note.indexOf(u"> quoted", int(note.size()) / 2);
    const int wideRow = note.indexOf(u"\n", middle);
    const QString plain = longNoteWithoutFences();
    const int p = int(plain.size());
    // Deletions up to the end are written as p minus the start, so rounding cannot leave a unit
    // over: for p = 1010 the start is 979 and 31 units go, where p * 3 / 100 would give only 30.
    return {
        {"type at the very start", note, 0, 0, QStringLiteral("a")},
        {"heading at the very start", note, 0, 0, QStringLiteral("# ")},
        {"type at the very end", note, int(note.size()), 0, QStringLiteral("x")},
        {"new line at the very end", note, int(note.size()), 0, QStringLiteral("\n- item\n")},
        {"delete the last unit", note, int(note.size()) - 1, 1, QString()},
        {"type in a paragraph", note, middle + 5, 0, QStringLiteral("e")},
        {"split a paragraph", note, middle + 5, 0, QStringLiteral("\n\n")},
        {"split a line", note, middle + 5, 0, QStringLiteral("\n")},
        {"join a paragraph with the next block", note, wideRow, 1, QString()},
        {"join across a blank line", note, blank - 1, 2, QString()},
        {"type at a block seam", note, blank, 0, QStringLiteral("x")},
        {"type just before a block seam", note, blank - 1, 0, QStringLiteral("x")},
        {"turn a table row into text", note, table, 1, QString()},
        {"make a line a quote", note, middle, 0, QStringLiteral("> ")},
        {"leave a quote", note, quote, 1, QString()},
        {"type inside a fenced block", note, fence + 12, 0, QStringLiteral("y")},
        {"open a fence", note, middle, 0, QStringLiteral("```\n")},
        {"close a formula", note, middle, 0, QStringLiteral("$$\n")},
        {"paste several blocks", note, middle + 3, 0,
         QStringLiteral("one\n\n# two\n\n- three\n- four\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nfive **six**\n")},
        {"replace a run of blocks", note, middle, int(note.size()) / 5, QStringLiteral("short\n")},
        {"replace text by itself", note, middle, 10, note.mid(middle, 10)},
        {"delete everything", note, 0, int(note.size()), QString()},
        // Chunks left small are merged with their neighbours.
        {"delete the end of the note", plain, p * 97 / 100, p - p * 97 / 100, QString()},
        {"delete more of the end", plain, p * 92 / 100, p - p * 92 / 100, QString()},
        {"delete the end but a line", plain, p * 74 / 100, p - p * 74 / 100 - 10, QStringLiteral("x")},
        {"delete the start of the note", plain, 0, p / 10, QString()},
        {"delete a run in the middle", plain, p / 3, p / 5, QStringLiteral("\n")},
        {"type into an empty note", QString(), 0, 0, QStringLiteral("a")},
        {"paste into an empty note", QString(), 0, 0, note.left(2000)},
        {"type into a one-line note", QStringLiteral("abc"), 3, 0, QStringLiteral("\n\n*d*")},
    };
}

} // namespace

TEST(TokenEdit, EachKindOfEditGivesTheFullBuild)
{
    for (const EditCase& c : editCases()) {
        SCOPED_TRACE(c.name);
        // Without the reset, a list cached by an earlier case for the same note could answer here,
        // and the edit would not start from a fresh build.
        TokenBuilder::resetCaches();
        const auto before = TokenBuilder::sharedMarkdownTokens(c.text);
        const MarkdownTokens beforeTokens = before->toVector();
        const TextEdit edit{c.position, c.removed, int(c.inserted.size())};
        const QString after = applied(c.text, edit, c.inserted);
        const auto edited = TokenBuilder::editedMarkdownTokens(c.text, before, after, edit);
        expectFullBuild(*edited, after, c.name);
        // The list before is shared, never changed.
        EXPECT_EQ(before->toVector(), beforeTokens);
        // Undo: the reverse edit gives the first list back.
        const TextEdit undo{c.position, int(c.inserted.size()), c.removed};
        // Swapping the removed and added counts reverses an edit at the same position: {5, 0, 1}
        // is undone by {5, 1, 0}.
        const auto undone = TokenBuilder::editedMarkdownTokens(after, edited, c.text, undo);
        EXPECT_TRUE(*undone == beforeTokens);
        expectFullBuild(*undone, c.text, std::string(c.name) + " undone");
        // What the text-only call finds next is the edited list.
        EXPECT_EQ(TokenBuilder::sharedMarkdownTokens(c.text).get(), undone.get());
    }
}

// Chains of random edits over long and short notes, each handed over as
// the edit's range, sometimes wider than the change: every list equals the
// full build.
TEST(TokenEdit, RandomEditChainsGiveTheFullBuild)
{
    const std::vector<QString> inserts = randomEditInserts();
    const std::vector<QString> pieces = randomNotePieces();
    TokenBuilder::resetCaches();
    for (const unsigned seed : {3u, 11u, 2024u}) {
        std::mt19937 random(seed);
        for (int document = 0; document < 6; ++document) {
            // Even documents are long, odd ones have 1 to 12 pieces, so edits near both ends of a
            // short text come up often.
            const int pieceCount = document % 2 == 0 ? 300 : 1 + int(random() % 12);
            QString text = randomNote(random, pieceCount);
            std::shared_ptr<const MarkdownTokenList> tokens = TokenBuilder::sharedMarkdownTokens(text);
            for (int step = 0; step < 60; ++step) {
                const int size = int(text.size());
                TextEdit edit{int(random() % (size + 1)), 0, 0};
                // Kind 0 only deletes, up to 4 units; 1 replaces up to 200; 2 and 3 insert; 4
                // inserts but is told wider; 5 inserts two note pieces. On an empty text kind 0
                // leaves an edit that changes nothing.
                const int kind = int(random() % 6);
                QString inserted;
                if (kind <= 1 && size > 0) {
                    // The clamp keeps the range inside the text: with size 10, position 8 and a
                    // drawn count of 4, only 2 units are removed.
                    edit.removed = std::min(1 + int(random() % (kind == 0 ? 4 : 200)), size - edit.position);
                }
                if (kind != 0) {
                    inserted = kind == 5 ? pieces[random() % pieces.size()] + pieces[random() % pieces.size()]
                                         : inserts[random() % inserts.size()];
                }
                // The same change told as a wider one: the units around it
                // removed and put back.
                if (kind == 4) {
                    // In "abcdef" with x inserted at 3, before 2 and after 1, the edit becomes:
                    // remove "bcd" at 1 and insert "bcxd". The result is still "abcxdef". The new
                    // insert is put together before position and removed change, as it is cut out
                    // with the old values.
                    const int before = std::min(edit.position, int(random() % 5));
                    const int after = std::min(size - edit.position - edit.removed, int(random() % 5));
                    inserted = text.mid(edit.position - before, before) + inserted +
                               text.mid(edit.position + edit.removed, after);
                    edit.position -= before;
                    edit.removed += before + after;
                }
                edit.added = int(inserted.size());
                const QString next = applied(text, edit, inserted);
                // Each step starts from the list the last step returned, so damage that one edit
                // leaves behind can also show in a later one.
                tokens = TokenBuilder::editedMarkdownTokens(text, tokens, next, edit);
                text = next;
                expectFullBuild(*tokens, text,
                                "seed " + std::to_string(seed) + " document " + std::to_string(document) + " step " +
                                    std::to_string(step));
                // The helper's failed ASSERT does not end this loop. Going on would edit a list
                // already known to be wrong and bury the first failure.
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
    }
    // Most edits are rebuilt around the edit; only those that meet a fence
    // or a formula take the full scan.
    const TokenBuilder::CacheStatistics statistics = TokenBuilder::cacheStatistics();
    // The comparisons above would still pass if each edit fell back to a full build, so this count
    // is what shows that the rebuild around the edit is really used.
    EXPECT_GT(statistics.incrementalBuilds, 2 * statistics.fullBuilds);
}

// A caller's previous list or text that does not fit the edit gives the full
// build, never a wrong list.
TEST(TokenEdit, EditThatDoesNotFitGivesTheFullBuild)
{
    const QString text = longNote();
    const auto tokens = TokenBuilder::sharedMarkdownTokens(text);
    // The tail is 9 units long, so the true edit is {text.size(), 0, 9}. The first two edits below
    // each break one part of it: the added length, then the position.
    const QString longer = text + QStringLiteral("tail *x*\n");
    const TextEdit wrongLength{0, 0, 3};
    expectFullBuild(*TokenBuilder::editedMarkdownTokens(text, tokens, longer, wrongLength), longer, "wrong length");
    const TextEdit beyond{int(text.size()) + 4, 0, 9};
    expectFullBuild(*TokenBuilder::editedMarkdownTokens(text, tokens, longer, beyond), longer, "beyond the end");
    expectFullBuild(*TokenBuilder::editedMarkdownTokens(text, nullptr, longer, {int(text.size()), 0, 9}), longer,
                    "no list before");
    const auto none = std::make_shared<const MarkdownTokenList>();
    expectFullBuild(*TokenBuilder::editedMarkdownTokens(text, none, longer, {int(text.size()), 0, 9}), longer,
                    "a list of another text");
}

// Two edits told as one do what the two do, on any text.
TEST(TokenEdit, EditsFollowedByEachOtherMakeOneEdit)
{
    std::mt19937 random(5u);
    for (int round = 0; round < 2000; ++round) {
        const QString start = QString(int(random() % 12), u'a') + QString(int(random() % 12), u'b');
        const auto randomEdit = [&](const QString& text, QString& inserted) {
            const int size = int(text.size());
            TextEdit edit{int(random() % (size + 1)), 0, 0};
            // Position and removed count are drawn so that the edit always fits its text, with
            // deletion up to the very end and an edit of nothing both possible.
            edit.removed = int(random() % (size - edit.position + 1));
            inserted = QString(int(random() % 4), QChar(u'x' + int(random() % 3)));
            edit.added = int(inserted.size());
            return edit;
        };
        QString first;
        QString second;
        const TextEdit a = randomEdit(start, first);
        const QString middle = applied(start, a, first);
        const TextEdit b = randomEdit(middle, second);
        const QString end = applied(middle, b, second);
        // b is given in positions of the middle text, a in those of start. The length of start is
        // passed along because neither edit holds it.
        const TextEdit both = a.followedBy(b, int(start.size()));
        ASSERT_TRUE(BlockScanner::isValidEdit(both, int(start.size()), int(end.size()))) << round;
        // The combined edit carries no text, so what it inserts is read out of end at its own
        // range. The exact range is left open, as long as the replacement works.
        ASSERT_EQ(applied(start, both, end.mid(both.position, both.added)), end) << round;
        // Outside the edit both texts agree.
        ASSERT_EQ(start.left(both.position), end.left(both.position)) << round;
        ASSERT_EQ(start.right(int(start.size()) - both.position - both.removed),
                  end.right(int(end.size()) - both.position - both.added))
            << round;
    }
}

// A list a caller still holds never changes under it, and the lists before
// and after an edit share what the edit left.
TEST(TokenEdit, HeldListStaysAsItWas)
{
    TokenBuilder::resetCaches();
    QString text;
    for (int i = 0; i < 400; ++i) {
        text += QStringLiteral("Line %1 with *em* and `code`\n\n").arg(i);
    }
    // Insertion falls well inside the list, so there are blocks both before and after it. The
    // insert "**new** " is 8 units long, which is the added count given below.
    const int middle = text.indexOf(u"Line 200");
    const auto held = TokenBuilder::sharedMarkdownTokens(text);
    // A copy by value is needed here: comparing held with another pointer to the same list could
    // not show a change.
    const MarkdownTokens heldCopy = held->toVector();

    const QString edited = applied(text, {middle, 0, 8}, QStringLiteral("**new** "));
    const auto next = TokenBuilder::editedMarkdownTokens(text, held, edited, {middle, 0, 8});
    EXPECT_EQ(held->toVector(), heldCopy);
    expectFullBuild(*next, edited, "edited");
    // Through the text alone, as a second reader of the same note would.
    const auto again = TokenBuilder::sharedMarkdownTokens(text);
    EXPECT_TRUE(*again == heldCopy);
    EXPECT_EQ(held->toVector(), heldCopy);
}
