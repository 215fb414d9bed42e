// The words a meeting was found by, marked in its notes' text.
#include "ui/meeting/notes/MeetingFoundWordsMarks.h"

#include "ui/history/SearchHighlighter.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Matching ignores case, but a mark selects the text as written, so "quokka" finds both "Quokka"
// and the first part of "quokka-proof".
TEST(MeetingFoundWordsMarksTest, MarksEachFoundWordOfTheText)
{
    QTextDocument document(QStringLiteral("Mine\nask legal about the Quokka venue, quokka-proof"));
    struct Case {
        const char* name;
        QString words;
        QStringList marked;
    };
    // A search of blanks only has to give no marks, just like a word the text lacks.
    const std::vector<Case> cases{
        {"one word, any case", QStringLiteral("quokka"), {QStringLiteral("Quokka"), QStringLiteral("quokka")}},
        {"two words", QStringLiteral("legal venue"), {QStringLiteral("legal"), QStringLiteral("venue")}},
        {"absent", QStringLiteral("walrus"), {}},
        {"no search", QStringLiteral("  "), {}},
    };
    for (const Case& c : cases) {
        QStringList marked;
        for (const QTextEdit::ExtraSelection& mark : MeetingFoundWordsMarks::marks(document, c.words)) {
            marked << mark.cursor.selectedText();
            EXPECT_EQ(mark.format.background().color(), SearchHighlighter::highlightColor()) << c.name;
        }
        // The lists are compared in order, so the marks have to come as the words stand in the
        // text.
        EXPECT_EQ(marked, c.marked) << c.name;
    }
}

} // namespace
} // namespace velm
