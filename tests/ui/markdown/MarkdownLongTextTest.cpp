// Notes that once froze the editor: enormous lines, deep quotes and notes
// too large to style. The GUI thread is watched while each is opened,
// pasted and shown, and must keep answering.
#include "support/EventLoop.h"
#include "support/GuiThreadWatchdog.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "velmomarkdown/MarkdownLimits.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

MarkdownEditorInputs noteInputs(const QString& text, const QString& id)
{
    MarkdownEditorInputs in;
    in.text = text;
    in.documentId = id;
    in.fontName = u"DejaVu Sans"_s;
    in.fontSize = 13;
    return in;
}

/// Shows the note, then its end and its start again, as a reader scrolls.
void showThroughout(MarkdownEditorWidget& widget)
{
    widget.resize(800, 600);
    widget.show();
    widget.grab();
    widget.textEdit().moveCursor(QTextCursor::End);
    widget.grab();
    widget.textEdit().moveCursor(QTextCursor::Start);
    test::spinFor(20);
}

std::string stallMessage(const test::GuiThreadWatchdog& watchdog)
{
    return "the GUI thread did not answer for " + std::to_string(watchdog.worstStall().count()) + " ms";
}

} // namespace

TEST(MarkdownLongText, HostileNotesOpenWithoutStoppingTheGuiThread)
{
    struct Case {
        const char* name;
        QString text;
    };
    const std::vector<Case> cases{
        {"a 30 KB line without a space", QString(30'000, u'x')},
        {"a 100 KB line without a space", QString(100'000, u'y')},
        {"20,000 nested quotes on one line", u"> "_s.repeated(20'000) + u"deep"_s},
        {"a long line among words", u"some words\n"_s + QString(50'000, u'z') + u"\nmore words"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GuiThreadWatchdog watchdog;
        {
            MarkdownEditorWidget widget(noteInputs(c.text, QString::fromUtf8(c.name)));
            showThroughout(widget);
            EXPECT_EQ(widget.inputs().text, c.text) << "opening changed the note";
        }
        test::spinFor(10);
        EXPECT_FALSE(watchdog.stalled()) << stallMessage(watchdog);
    }
}

TEST(MarkdownLongText, PastingAHugeLineWithoutSpacesKeepsTheGuiThreadAnswering)
{
    MarkdownEditorWidget widget(noteInputs(u"# Summary\nWe met.\n"_s, u"paste"_s));
    widget.resize(800, 600);
    widget.show();
    widget.grab();
    QTextCursor cursor(widget.textEdit().document());
    cursor.movePosition(QTextCursor::End);
    widget.textEdit().setTextCursor(cursor);
    const QString pasted(200'000, u'p');
    test::GuiThreadWatchdog watchdog;
    QMimeData data;
    data.setText(pasted);
    widget.coordinator().insertMimeData(&data);
    widget.grab();
    test::spinFor(20);
    EXPECT_FALSE(watchdog.stalled()) << stallMessage(watchdog);
    EXPECT_EQ(widget.inputs().text, u"# Summary\nWe met.\n"_s + pasted) << "the pasted text was not kept whole";
}

// A note past the styling limit is shown as it is written, every character
// kept, with no Markdown styling; one within it is styled.
TEST(MarkdownLongText, ANoteTooLargeToStyleShowsAsPlainText)
{
    const QString unit = u"**bold** words "_s;
    const QString large = unit.repeated(velmomarkdown::kMostStyledUnits / unit.size() + 1);
    for (const bool tooLarge : {false, true}) {
        SCOPED_TRACE(tooLarge ? "too large" : "small");
        const QString text = tooLarge ? large : unit.repeated(10);
        MarkdownEditorWidget widget(noteInputs(text, u"plain"_s));
        widget.resize(800, 600);
        widget.show();
        const QTextBlock first = widget.textEdit().document()->firstBlock();
        QTextCursor inBold(first);
        inBold.setPosition(first.position() + 4);
        EXPECT_EQ(inBold.charFormat().font().bold(), !tooLarge);
        EXPECT_EQ(widget.inputs().text, text);
    }
}
