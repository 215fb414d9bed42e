#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownFindController.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <gtest/gtest.h>

#include "support/EventLoop.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

class TitleResolver final : public WikiLinkResolver {
public:
    std::optional<WikiLinkResolution> resolve(const QString&, TextRange) const override { return std::nullopt; }
    std::optional<QString> title(const QString&) const override { return std::nullopt; }
    Fingerprint fingerprint() const override { return Fingerprint(1); }
};

class MarkdownEditorWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    }

    MarkdownEditorInputs inputs(const QString& text, const QString& documentId = u"a"_s)
    {
        MarkdownEditorInputs in;
        in.text = text;
        in.documentId = documentId;
        in.fontName = u"DejaVu Sans"_s;
        in.fontSize = 13;
        in.keptDocumentLayouts = kept;
        return in;
    }

    std::unique_ptr<MarkdownEditorWidget> make(const QString& text)
    {
        auto widget = std::make_unique<MarkdownEditorWidget>(inputs(text));
        widget->resize(500, 300);
        widget->show();
        return widget;
    }

    static void placeCaret(MarkdownEditorWidget& widget, int location, int length = 0)
    {
        QTextCursor cursor(widget.textEdit().document());
        cursor.setPosition(location);
        cursor.setPosition(location + length, QTextCursor::KeepAnchor);
        widget.textEdit().setTextCursor(cursor);
    }
    static TextRange selectionOf(MarkdownEditorWidget& widget)
    {
        const QTextCursor cursor = widget.textEdit().textCursor();
        return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    }
    static QString shown(MarkdownEditorWidget& widget) { return widget.coordinator().displayText(); }
    // Key events carrying any text (QTest types ASCII only).
    static void typeText(QWidget& target, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&target, &press);
        }
    }

    int kept = 0; // documents left that keep their laid-out text edit
};

// Document switches behave the same whether documents left keep their text
// edit or only their styled text.
class MarkdownEditorSwitchTest : public MarkdownEditorWidgetTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { kept = GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(KeptLayouts, MarkdownEditorSwitchTest, ::testing::Values(0, 3));

TEST_F(MarkdownEditorWidgetTest, TypingRestylesOnlyTheCaretParagraphAndItsNeighbours)
{
    QStringList lines;
    for (int i = 0; i < 60; ++i) {
        lines << u"Paragraph %1 with **bold** words"_s.arg(i);
    }
    auto widget = make(lines.join(u'\n'));
    const int before = widget->coordinator().restyleCount();
    const int at = int(lines.mid(0, 30).join(u'\n').size()) + 1 + 4; // inside paragraph 30
    placeCaret(*widget, at);
    QTest::keyClicks(&widget->textEdit(), u"xyz"_s);
    EXPECT_EQ(widget->coordinator().restyleCount() - before, 3);
    // Previous, current and next paragraph: three blocks of sixty.
    EXPECT_LE(widget->coordinator().lastRestyledBlocks(), 3);
    EXPECT_TRUE(shown(*widget).contains(u"Paraxyzgraph 30"_s));

    // A third backtick opens a fence: everything is restyled once.
    placeCaret(*widget, 0);
    QTest::keyClicks(&widget->textEdit(), u"```"_s);
    EXPECT_EQ(widget->coordinator().lastRestyledBlocks(), 60);
}

TEST_F(MarkdownEditorWidgetTest, ReturnAndTabFollowTheListRules)
{
    struct Case {
        QString text;
        int caret;
        std::vector<Qt::Key> keys;
        QString expected;
    };
    const std::vector<Case> cases{
        {u"- one"_s, 5, {Qt::Key_Return}, u"- one\n- "_s},
        {u"- one"_s, 5, {Qt::Key_Return, Qt::Key_Return}, u"- one\n"_s},
        {u"1. one"_s, 6, {Qt::Key_Return}, u"1. one\n2. "_s},
        {u"- a\n- b"_s, 7, {Qt::Key_Tab}, u"- a\n\t- b"_s},
        {u"- a\n- b"_s, 7, {Qt::Key_Tab, Qt::Key_Backtab}, u"- a\n- b"_s},
        {u"- a\n  - b"_s, 9, {Qt::Key_Backtab}, u"- a\n- b"_s},
        {u"plain"_s, 5, {Qt::Key_Return}, u"plain\n"_s},
    };
    for (const Case& c : cases) {
        auto widget = make(c.text);
        placeCaret(*widget, c.caret);
        for (const Qt::Key key : c.keys) {
            QTest::keyClick(&widget->textEdit(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        }
        EXPECT_EQ(shown(*widget), c.expected) << c.text.toStdString();
        EXPECT_EQ(widget->inputs().text, c.expected) << c.text.toStdString();
    }
}

TEST_F(MarkdownEditorWidgetTest, StoredTextIsSignalledOncePerEditWithWikiIdsKept)
{
    auto widget = make(u"See [[Plan|node-7]] soon"_s);
    EXPECT_EQ(shown(*widget), u"See [[Plan]] soon"_s);
    QSignalSpy stored(widget.get(), &MarkdownEditorWidget::storedTextChanged);
    placeCaret(*widget, int(shown(*widget).size()));
    QTest::keyClick(&widget->textEdit(), Qt::Key_Exclam, Qt::NoModifier);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).at(0).toString(), u"See [[Plan|node-7]] soon!"_s);
    // Typing before the link moves it; its id stays with it.
    placeCaret(*widget, 0);
    QTest::keyClicks(&widget->textEdit(), u">"_s);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(1).at(0).toString(), u">See [[Plan|node-7]] soon!"_s);
    // A caret move is no edit.
    QTest::keyClick(&widget->textEdit(), Qt::Key_Right);
    EXPECT_EQ(stored.size(), 2);

    // Every link of a longer note keeps its id, several to a line and on later lines.
    const QString note = u"[[A|a-1]] and **[[B|b-2]]**\n\n- [[C|c-3]]\n\ntext\n[[D|d-4]][[E|e-5]]"_s;
    MarkdownEditorInputs in = inputs(note, u"links"_s);
    widget->applyInputs(in);
    placeCaret(*widget, int(shown(*widget).size()));
    QTest::keyClick(&widget->textEdit(), Qt::Key_Exclam, Qt::NoModifier);
    EXPECT_EQ(widget->inputs().text, note + u"!"_s);
}

TEST_P(MarkdownEditorSwitchTest, UndoIsKeptPerDocumentAndRestoresTheSelection)
{
    auto widget = make(u"alpha"_s);
    MarkdownEditorWidget& w = *widget;
    placeCaret(w, 5);
    QTest::keyClicks(&w.textEdit(), u" one"_s);
    QTest::keyClick(&w.textEdit(), Qt::Key_Return);
    QTest::keyClicks(&w.textEdit(), u"two"_s);
    ASSERT_EQ(shown(w), u"alpha one\ntwo"_s);

    // Switch to b, edit there, come back: a's history is a's.
    MarkdownEditorInputs b = inputs(u"beta"_s, u"b"_s);
    w.applyInputs(b);
    EXPECT_EQ(shown(w), u"beta"_s);
    EXPECT_FALSE(w.coordinator().undoStackForCurrentDocument().canUndo());
    placeCaret(w, 0, 4);
    QTest::keyClicks(&w.textEdit(), u"B"_s);
    w.applyInputs(inputs(u"alpha one\ntwo"_s, u"a"_s));
    ASSERT_EQ(shown(w), u"alpha one\ntwo"_s);

    QTest::keyClick(&w.textEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(w), u"alpha one\n"_s);
    QTest::keyClick(&w.textEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(w), u"alpha one"_s);
    QTest::keyClick(&w.textEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(w), u"alpha"_s);
    EXPECT_EQ(selectionOf(w), (TextRange{5, 0}));
    EXPECT_EQ(w.inputs().text, u"alpha"_s);
    QTest::keyClick(&w.textEdit(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown(w), u"alpha one"_s);
    EXPECT_EQ(selectionOf(w), (TextRange{9, 0}));

    // b's replacement of a selection undoes to the selection.
    w.applyInputs(inputs(u"B"_s, u"b"_s));
    QTest::keyClick(&w.textEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(w), u"beta"_s);
    EXPECT_EQ(selectionOf(w), (TextRange{0, 4}));
    // Restyles never entered a history: nothing is left to undo.
    EXPECT_FALSE(w.coordinator().undoStackForCurrentDocument().canUndo());
}

TEST_P(MarkdownEditorSwitchTest, TextChangedWhileAwayDropsTheHistory)
{
    auto widget = make(u"alpha"_s);
    placeCaret(*widget, 5);
    QTest::keyClicks(&widget->textEdit(), u"!"_s);
    widget->applyInputs(inputs(u"beta"_s, u"b"_s));
    widget->applyInputs(inputs(u"changed elsewhere"_s, u"a"_s));
    EXPECT_FALSE(widget->coordinator().undoStackForCurrentDocument().canUndo());
}

TEST_P(MarkdownEditorSwitchTest, UpdatePassDoesOnlyTheWorkTheChangeNeeds)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i) {
        lines << u"line %1"_s.arg(i);
    }
    auto widget = make(lines.join(u'\n'));
    MarkdownEditorWidget& w = *widget;
    MarkdownEditorCoordinator& c = w.coordinator();

    // The echo of the editor's own edit does no text work.
    placeCaret(w, 3);
    QTest::keyClicks(&w.textEdit(), u"x"_s);
    const int formatting = c.fullFormattingCount();
    const int writes = c.textWriteCount();
    const TextRange selection = selectionOf(w);
    MarkdownEditorInputs echo = inputs(w.inputs().text);
    w.applyInputs(echo);
    EXPECT_EQ(c.fullFormattingCount(), formatting);
    EXPECT_EQ(c.textWriteCount(), writes);
    EXPECT_EQ(selectionOf(w), selection);
    EXPECT_TRUE(c.undoStackForCurrentDocument().canUndo());

    // A document switch keeps the offset of the one left; a new one opens at the top.
    w.setOffset(400);
    ASSERT_NEAR(w.offset(), 400, 1);
    w.applyInputs(inputs(u"short"_s, u"b"_s));
    EXPECT_NEAR(w.offset(), 0, 1);
    w.applyInputs(echo);
    EXPECT_NEAR(w.offset(), 400, 1);

    // Retaining only b drops a's memory when b is shown; the default history survives.
    MarkdownEditorInputs b = inputs(u"short"_s, u"b"_s);
    b.retainedScrollDocumentIds = QSet<QString>{u"b"_s};
    w.applyInputs(b);
    EXPECT_FALSE(c.scrollOffsets.contains(u"a"_s));
    EXPECT_EQ(c.undoStack(u"a"_s), nullptr);
}

TEST_F(MarkdownEditorWidgetTest, EachParagraphRunsInTheDirectionOfItsOwnText)
{
    auto widget = make(u"plain words\n\nשלום עולם\n\n- item"_s);
    MarkdownEditorWidget& w = *widget;
    const auto direction = [&](int block) { return w.textEdit().document()->findBlockByNumber(block).textDirection(); };
    EXPECT_EQ(direction(0), Qt::LeftToRight);
    EXPECT_EQ(direction(2), Qt::RightToLeft);
    EXPECT_EQ(direction(4), Qt::LeftToRight);

    // Right-to-left words typed at the start of a paragraph turn it.
    placeCaret(w, 0);
    typeText(w.textEdit(), u"עברית "_s);
    EXPECT_EQ(direction(0), Qt::RightToLeft);
    // A paragraph begun after a right-to-left one follows its own text.
    placeCaret(w, int(w.textEdit().document()->findBlockByNumber(2).position() + 9));
    QTest::keyClick(&w.textEdit(), Qt::Key_Return);
    QTest::keyClicks(&w.textEdit(), u"abc"_s);
    EXPECT_EQ(direction(3), Qt::LeftToRight);
    EXPECT_EQ(direction(2), Qt::RightToLeft);
    // Undone, the paragraph turns back.
    for (int i = 0; i < 20 && !shown(w).startsWith(u"plain words"_s); ++i) {
        QTest::keyClick(&w.textEdit(), Qt::Key_Z, Qt::ControlModifier);
    }
    ASSERT_TRUE(shown(w).startsWith(u"plain words"_s));
    EXPECT_EQ(direction(0), Qt::LeftToRight);

    // Raw source is not restyled as it is typed: its paragraphs find their direction themselves.
    MarkdownEditorInputs raw = inputs(w.inputs().text);
    raw.configuration.rawSourceMode = true;
    w.applyInputs(raw);
    placeCaret(w, 0);
    typeText(w.textEdit(), u"עב "_s);
    EXPECT_EQ(direction(0), Qt::RightToLeft);
}

TEST_F(MarkdownEditorWidgetTest, KeptLayoutsShowADocumentLeftAsItWasLaidOut)
{
    kept = 2;
    QStringList lines;
    for (int i = 0; i < 300; ++i) {
        lines << u"- item %1 with **bold** text"_s.arg(i);
    }
    const QString a = lines.join(u'\n');
    auto widget = make(a);
    MarkdownEditorWidget& w = *widget;
    MarkdownEditorCoordinator& c = w.coordinator();
    MarkdownTextEdit* first = &w.textEdit();
    first->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return first->hasFocus(); }));
    int changed = 0;
    QObject::connect(&w, &MarkdownEditorWidget::textEditChanged, &w, [&] { ++changed; });

    // A new document gets a text edit of its own, which takes the focus.
    MarkdownEditorInputs b = inputs(u"beta"_s, u"b"_s);
    w.applyInputs(b);
    ASSERT_EQ(changed, 1);
    MarkdownTextEdit* second = &w.textEdit();
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(second->toPlainText(), u"beta"_s);

    // Coming back shows the first edit again: no formatting, no layout.
    placeCaret(w, 4);
    QSignalSpy relayout(first->document()->documentLayout(), &QAbstractTextDocumentLayout::update);
    const int formatting = c.fullFormattingCount();
    w.applyInputs(inputs(a));
    EXPECT_EQ(&w.textEdit(), first);
    EXPECT_EQ(c.fullFormattingCount(), formatting);
    EXPECT_EQ(relayout.size(), 0);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(second->isVisible());
    // Typing there goes through the list rules.
    placeCaret(w, int(lines.front().size()));
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(shown(w).startsWith(lines.front() + u"\n- \n"_s)) << qPrintable(shown(w).left(60));
    // Find marks the shown document.
    EXPECT_EQ(w.find().runQuery(u"item 12"_s, 0), 11);
    EXPECT_EQ(first->marks(MarkdownTextEdit::MarkLayer::find).size(), 11);

    // Only the last two documents left keep their edits.
    MarkdownEditorInputs empty = inputs(QString(), u"c"_s);
    empty.placeholder = u"Write here"_s;
    w.applyInputs(empty);
    EXPECT_TRUE(w.placeholderLabel()->isVisible());
    EXPECT_EQ(w.placeholderLabel()->parentWidget(), w.textEdit().viewport());
    w.applyInputs(inputs(u"delta"_s, u"d"_s));
    w.applyInputs(inputs(u"echo"_s, u"e"_s));
    EXPECT_FALSE(c.hasParkedDocument(u"a"_s));
    EXPECT_FALSE(c.hasParkedDocument(u"b"_s));
    EXPECT_TRUE(c.hasParkedDocument(u"c"_s));
    EXPECT_TRUE(c.hasParkedDocument(u"d"_s));
    // a was edited and left meanwhile; it comes back as it was stored.
    const QString stored = c.undoContentSnapshots.value(u"a"_s);
    w.applyInputs(inputs(stored, u"a"_s));
    EXPECT_EQ(shown(w), stored);
    EXPECT_EQ(c.fullFormattingCount(), formatting + 4);
    // The edits of documents no longer kept go.
    test::waitUntil(
        [&] { return int(w.container()->findChildren<MarkdownTextEdit*>(Qt::FindDirectChildrenOnly).size()) == 3; });
    ASSERT_EQ(int(w.container()->findChildren<MarkdownTextEdit*>(Qt::FindDirectChildrenOnly).size()), 3);
}

TEST_F(MarkdownEditorWidgetTest, KeptLayoutsOutliveTheHistoryOfDocumentsNotRetained)
{
    // An owner that keeps only the shown document's history (its scroll
    // offset and undo) still gets the documents left back in their edits.
    kept = 2;
    const auto only = [this](const QString& text, const QString& id) {
        MarkdownEditorInputs in = inputs(text, id);
        in.retainedScrollDocumentIds = QSet<QString>{id};
        return in;
    };
    auto widget = make(u"- alpha"_s);
    MarkdownEditorWidget& w = *widget;
    MarkdownEditorCoordinator& c = w.coordinator();
    w.applyInputs(only(u"- alpha"_s, u"a"_s));
    MarkdownTextEdit* first = &w.textEdit();
    placeCaret(w, 7);
    QTest::keyClick(first, Qt::Key_X);
    ASSERT_EQ(w.inputs().text, u"- alphax"_s);
    const QString stored = w.inputs().text;

    w.applyInputs(only(u"beta"_s, u"b"_s));
    w.applyInputs(only(u"beta"_s, u"b"_s)); // the owner's next pass forgets a's history
    EXPECT_EQ(c.undoStack(u"a"_s), nullptr);
    EXPECT_TRUE(c.hasParkedDocument(u"a"_s));

    const int formatting = c.fullFormattingCount();
    w.applyInputs(only(stored, u"a"_s));
    EXPECT_EQ(&w.textEdit(), first);
    EXPECT_EQ(c.fullFormattingCount(), formatting);
    EXPECT_FALSE(c.undoStackForCurrentDocument().canUndo());
}

TEST_F(MarkdownEditorWidgetTest, PendingReplacementIsAppliedOnceAndAcknowledged)
{
    auto widget = make(u"See [[Pl]] now"_s);
    MarkdownEditorWidget& w = *widget;
    QSignalSpy consumed(&w, &MarkdownEditorWidget::inlineReplacementConsumed);
    QSignalSpy stored(&w, &MarkdownEditorWidget::storedTextChanged);
    InlineReplacementRequest request;
    request.id = QUuid::createUuid();
    request.documentId = u"a"_s;
    request.selection.displayRange = {4, 6};
    request.storageFragment = u"[[Plan|node-9]]"_s;
    MarkdownEditorInputs in = inputs(w.inputs().text);
    in.pendingInlineReplacement = request;
    w.applyInputs(in);
    w.applyInputs(in); // delivered twice before the owner cleared it
    EXPECT_EQ(shown(w), u"See [[Plan]] now"_s);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).at(0).toString(), u"See [[Plan|node-9]] now"_s);
    EXPECT_EQ(selectionOf(w), (TextRange{12, 0}));
    EXPECT_TRUE(consumed.wait(5000) || consumed.size() > 0);
    EXPECT_EQ(consumed.at(0).at(0).value<QUuid>(), request.id);
    EXPECT_EQ(w.coordinator().undoStackForCurrentDocument().undoText(), u"Insert Link"_s);
    QTest::keyClick(&w.textEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(w), u"See [[Pl]] now"_s);

    // A request for another document is acknowledged without an edit.
    InlineReplacementRequest other = request;
    other.id = QUuid::createUuid();
    other.documentId = u"b"_s;
    in.pendingInlineReplacement = other;
    const int acknowledged = int(consumed.size());
    w.applyInputs(in);
    test::waitUntil([&] { return int(consumed.size()) == acknowledged + 1; });
    ASSERT_EQ(int(consumed.size()), acknowledged + 1);
    EXPECT_EQ(shown(w), u"See [[Pl]] now"_s);
}

TEST_F(MarkdownEditorWidgetTest, FitContentSizesToTheTextAndThePlaceholderShowsWhileEmpty)
{
    MarkdownEditorInputs in = inputs(QString());
    in.placeholder = u"Write notes"_s;
    in.configuration.heightBehavior = MarkdownEditorConfiguration::HeightBehavior::fitsContent;
    MarkdownEditorWidget w(in);
    w.resize(400, 200);
    w.show();
    EXPECT_TRUE(w.placeholderLabel()->isVisible());
    const int empty = w.sizeHint().height();
    QTest::keyClicks(&w.textEdit(), u"a"_s);
    EXPECT_FALSE(w.placeholderLabel()->isVisible());
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(&w.textEdit(), Qt::Key_Return);
        QTest::keyClicks(&w.textEdit(), u"more"_s);
    }
    EXPECT_GT(w.sizeHint().height(), empty + 50);
    EXPECT_EQ(w.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

} // namespace

namespace {

TEST(MarkdownInputMethod, ComposingWritesNothingAndTheCommitIsOneEdit)
{
    MarkdownEditorInputs in;
    in.text = u"- item"_s;
    in.documentId = u"a"_s;
    MarkdownEditorWidget widget(in);
    widget.resize(400, 200);
    widget.show();
    QSignalSpy stored(&widget, &MarkdownEditorWidget::storedTextChanged);
    QTextCursor cursor(widget.textEdit().document());
    cursor.setPosition(6);
    widget.textEdit().setTextCursor(cursor);
    // Marked text with a surrogate pair and a lone surrogate.
    QInputMethodEvent composing(u"\U0001F600x\xD800"_s, {});
    QCoreApplication::sendEvent(&widget.textEdit(), &composing);
    EXPECT_EQ(widget.textEdit().preeditText(), u"\U0001F600x\xD800"_s);
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(widget.coordinator().displayText(), u"- item"_s);

    QInputMethodEvent commit;
    commit.setCommitString(u" \U0001F600"_s);
    QCoreApplication::sendEvent(&widget.textEdit(), &commit);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).at(0).toString(), u"- item \U0001F600"_s);
    EXPECT_TRUE(widget.textEdit().preeditText().isEmpty());
    QTest::keyClick(&widget.textEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(widget.inputs().text, u"- item"_s);
}

} // namespace

namespace {

class RenamingResolver final : public WikiLinkResolver {
public:
    std::optional<WikiLinkResolution> resolve(const QString& target, TextRange) const override
    {
        return WikiLinkResolution{target, true};
    }
    std::optional<QString> title(const QString& id) const override
    {
        return titles.contains(id) ? std::optional(titles.value(id)) : std::nullopt;
    }
    Fingerprint fingerprint() const override { return Fingerprint(2); }
    QHash<QString, QString> titles;
};

TEST(MarkdownLinkNames, LeavingALinkShowsItsNotesCurrentNameAsOneUndoStep)
{
    auto resolver = std::make_shared<RenamingResolver>();
    MarkdownEditorInputs in;
    in.text = u"See [[Plan|node-7]] and [[Old|node-8]] x"_s;
    in.documentId = u"a"_s;
    in.configuration.services.wikiLinks = resolver;
    MarkdownEditorWidget widget(in);
    ASSERT_EQ(widget.coordinator().displayText(), u"See [[Plan]] and [[Old]] x"_s);
    resolver->titles.insert(u"node-7"_s, u"Plan B"_s);
    resolver->titles.insert(u"node-8"_s, u"bad|name"_s);
    // Arrowing into the link and out of it again.
    QTextCursor cursor(widget.textEdit().document());
    cursor.setPosition(6);
    widget.textEdit().setTextCursor(cursor);
    QTest::keyClick(&widget.textEdit(), Qt::Key_Right);
    QTest::keyClick(&widget.textEdit(), Qt::Key_End);
    EXPECT_EQ(widget.coordinator().displayText(), u"See [[Plan B]] and [[Old]] x"_s);
    EXPECT_EQ(widget.inputs().text, u"See [[Plan B|node-7]] and [[Old|node-8]] x"_s);
    EXPECT_EQ(widget.coordinator().selectionRange(), (TextRange{28, 0}));
    QUndoStack& undo = widget.coordinator().undoStackForCurrentDocument();
    EXPECT_EQ(undo.undoText(), u"Update Link Name"_s);
    // An unsafe title is never written; leaving that link changes nothing.
    cursor.setPosition(23);
    widget.textEdit().setTextCursor(cursor);
    QTest::keyClick(&widget.textEdit(), Qt::Key_Right);
    QTest::keyClick(&widget.textEdit(), Qt::Key_Home);
    EXPECT_EQ(widget.inputs().text, u"See [[Plan B|node-7]] and [[Old|node-8]] x"_s);
}

} // namespace

namespace {

TEST(MarkdownUndoLinks, UndoingADeletedWikiLinkBringsBackItsId)
{
    MarkdownEditorInputs in;
    in.text = u"See [[Plan|node-7]] x"_s;
    in.documentId = u"a"_s;
    MarkdownEditorWidget widget(in);
    QTextCursor cursor(widget.textEdit().document());
    cursor.setPosition(4);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    widget.textEdit().setTextCursor(cursor);
    QTest::keyClick(&widget.textEdit(), Qt::Key_Backspace);
    ASSERT_EQ(widget.inputs().text, u"See  x"_s);
    QTest::keyClick(&widget.textEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(widget.inputs().text, u"See [[Plan|node-7]] x"_s);
    QTest::keyClick(&widget.textEdit(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(widget.inputs().text, u"See  x"_s);
    QTest::keyClick(&widget.textEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(widget.inputs().text, u"See [[Plan|node-7]] x"_s);
}

} // namespace

namespace {

TEST(MarkdownInlinePreview, KeysGoToTheOwnersPreviewWhileAWikiLinkIsSelected)
{
    std::vector<InlinePreviewKey> keys;
    bool consume = true;
    MarkdownEditorInputs in;
    in.text = u"See [[Pla]] x"_s;
    in.documentId = u"a"_s;
    in.inlinePreviewKey = [&](InlinePreviewKey key) {
        keys.push_back(key);
        return consume;
    };
    MarkdownEditorWidget widget(in);
    widget.resize(400, 200);
    widget.show();
    QSignalSpy active(&widget, &MarkdownEditorWidget::wikiLinkActiveChanged);
    QSignalSpy selections(&widget, &MarkdownEditorWidget::inlineSelectionChanged);
    QTextCursor cursor(widget.textEdit().document());
    cursor.setPosition(6);
    widget.textEdit().setTextCursor(cursor);
    QTest::keyClick(&widget.textEdit(), Qt::Key_Right); // arrowing in: a key-down selection
    ASSERT_FALSE(active.isEmpty());
    EXPECT_TRUE(active.last().at(0).toBool());
    const auto state = selections.last().at(0).value<std::optional<InlineSelectionState>>();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->selection.displayRange, (TextRange{4, 7}));
    EXPECT_EQ(state->selection.placeholder, u"[[Pla]]"_s);

    QTest::keyClick(&widget.textEdit(), Qt::Key_Down);
    QTest::keyClick(&widget.textEdit(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(&widget.textEdit(), Qt::Key_Escape);
    EXPECT_EQ(keys, (std::vector<InlinePreviewKey>{InlinePreviewKey::moveDown, InlinePreviewKey::confirmAndOpen,
                                                   InlinePreviewKey::cancel}));
    EXPECT_EQ(widget.inputs().text, u"See [[Pla]] x"_s);
    // When the owner declines Return, it is a line break as usual.
    consume = false;
    QTest::keyClick(&widget.textEdit(), Qt::Key_Return);
    EXPECT_EQ(keys.back(), InlinePreviewKey::confirm);
    EXPECT_EQ(widget.inputs().text, u"See [[P\nla]] x"_s);
}

} // namespace

TEST_F(MarkdownEditorWidgetTest, TablesAreDrawnAgainForANewWidthAndNothingElseIs)
{
    auto widget = make(u"intro\n\n| Owner | Task |\n|---|---|\n| Ana | Deck |\n\nafter"_s);
    MarkdownTextEdit& edit = widget->textEdit();
    // Made before its width was known, shown at 500 pixels: the table fits in place.
    ASSERT_TRUE(test::waitUntil([&] { return edit.wideTableOverlays().isEmpty(); }));
    // Narrower than the table: it scrolls sideways in its overlay; wide again, it is drawn in place.
    widget->resize(90, 300);
    EXPECT_TRUE(test::waitUntil([&] { return !edit.wideTableOverlays().isEmpty(); }));
    widget->resize(500, 300);
    EXPECT_TRUE(test::waitUntil([&] { return edit.wideTableOverlays().isEmpty(); }));

    auto plain = make(u"no tables\n\n- nor pictures"_s);
    const int restyles = plain->coordinator().restyleCount();
    plain->resize(200, 300);
    EXPECT_EQ(plain->textEdit().viewport()->width(), 200);
    EXPECT_EQ(plain->coordinator().restyleCount(), restyles);
}
