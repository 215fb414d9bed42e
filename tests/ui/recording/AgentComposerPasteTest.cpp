// Ctrl+V, Shift+Insert and the context menu's Paste in the agent reply's
// field with the application's pasteboard: the clipboard is read without
// holding the GUI thread, and what it held is pasted as the field's own
// paste would have pasted it.
#include "FakeAgentComposerPort.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "platform/linux/QtClipboardPasteboard.h"
#include "support/EventLoop.h"
#include "support/GuiThreadWatchdog.h"
#include "support/TempDir.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/recording/AgentComposerField.h"
#include "ui/recording/AgentReplyComposer.h"
#include "ui/recording/ComposerPasteInterceptor.h"
#include "ui/recording/PastedImageFolder.h"
#include "ui/recording/RecordingViewAgentPendingSend.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace velm {
namespace {

using test::FakeAgentComposerPort;

enum class PasteWay { ctrlV, shiftInsert, contextMenu };

const char* nameOf(PasteWay way)
{
    switch (way) {
    case PasteWay::ctrlV: return "Ctrl+V";
    case PasteWay::shiftInsert: return "Shift+Insert";
    case PasteWay::contextMenu: return "the context menu";
    }
    return "";
}

struct PasteFixture {
    explicit PasteFixture(Pasteboard& pasteboard)
        : folder(std::make_shared<PastedImageFolder>(runtime.path(), scheduler)),
          view(new RecordingViewAgentPendingSend(agent, nullptr, folder, scheduler, &pasteboard, &window))
    {
        window.resize(429, 200);
        view->setFixedWidth(427);
        window.show();
        window.activateWindow();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        field().setFocus();
    }
    AgentComposerField& field() const { return view->field(); }
    /// Ctrl+V, then the events until what it read is pasted.
    void paste() const { paste(PasteWay::ctrlV); }
    void paste(PasteWay way) const
    {
        switch (way) {
        case PasteWay::ctrlV: QTest::keyClick(&field(), Qt::Key_V, Qt::ControlModifier); break;
        case PasteWay::shiftInsert: QTest::keyClick(&field(), Qt::Key_Insert, Qt::ShiftModifier); break;
        case PasteWay::contextMenu: pasteFromContextMenu(); break;
        }
        EXPECT_TRUE(test::waitUntil([&] { return !view->pasteInterceptor().isReading(); }, 10000));
    }
    /// The context menu opened by the pointer over the text, and its Paste chosen.
    void pasteFromContextMenu() const
    {
        QWidget* viewport = field().viewport();
        const QPoint at = viewport->rect().center();
        QContextMenuEvent open(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &open);
        ASSERT_TRUE(test::waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 5000))
            << "no context menu opened";
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* paste = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text().remove(u'&').startsWith(u"Paste"_s))
                paste = action;
        }
        ASSERT_TRUE(paste) << "the context menu has no Paste";
        EXPECT_TRUE(paste->isEnabled());
        paste->trigger();
        menu->close();
    }

    test::TempDir runtime;
    FakeAgentComposerPort agent;
    test::ManualScheduler scheduler;
    std::shared_ptr<PastedImageStore> folder;
    QWidget window;
    RecordingViewAgentPendingSend* view;
};

/// What the field makes of `text` pasted from the toolkit's clipboard.
QString pastedByTheFieldItself(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    AgentComposerField field;
    field.paste();
    return field.toPlainText();
}

// Line breaks of every kind, a tab, letters beyond ASCII and beyond the BMP.
const QString kCopied = u"na\u00efve \u2713 \U0001D11E\r\nsecond\tline\rthird\n"_s;

TEST(AgentComposerPaste, CtrlVPastesWhatThePasteboardHoldsAsTheFieldsOwnPasteWould)
{
    InMemoryPasteboard pasteboard;
    PasteFixture f(pasteboard);
    QTest::keyClicks(&f.field(), u"ab"_s);
    QTextCursor caret = f.field().textCursor();
    caret.setPosition(1);
    f.field().setTextCursor(caret);

    pasteboard.setForeignItems({textPasteboardItem(kCopied)});
    f.paste();
    const QString expected = u"a"_s + pastedByTheFieldItself(kCopied) + u"b"_s;
    EXPECT_EQ(f.field().toPlainText(), expected);
    EXPECT_EQ(f.view->composer().editedMessage(), expected) << "the paste was not the user's edit";
    EXPECT_TRUE(f.agent.attached.isEmpty());

    // Files held become attachments, and no text.
    pasteboard.setForeignItems(
        {PasteboardItem{{{u"text/uri-list"_s, QByteArrayLiteral("file:///tmp/x/shot.png\r\n")}}}});
    f.paste();
    EXPECT_EQ(f.agent.attached, QStringList{u"/tmp/x/shot.png"_s});
    EXPECT_EQ(f.field().toPlainText(), expected);
    EXPECT_TRUE(f.view->pasteFailure().isHidden());

    // An owner that hands nothing over: the user is told, nothing is pasted.
    pasteboard.failBackups = true;
    f.paste();
    EXPECT_FALSE(f.view->pasteFailure().isHidden()) << "a paste that read nothing was not told";
    EXPECT_EQ(f.field().toPlainText(), expected);
}

TEST(AgentComposerPaste, ShiftInsertAndTheContextMenuPasteThroughThePasteboardAsCtrlVDoes)
{
    for (const PasteWay way : {PasteWay::shiftInsert, PasteWay::contextMenu}) {
        SCOPED_TRACE(nameOf(way));
        InMemoryPasteboard pasteboard;
        PasteFixture f(pasteboard);
        // What the toolkit's clipboard holds is not what is pasted.
        QGuiApplication::clipboard()->setText(u"the toolkit's own"_s);
        pasteboard.setForeignItems({textPasteboardItem(kCopied)});
        f.paste(way);
        const QString expected = pastedByTheFieldItself(kCopied);
        EXPECT_EQ(f.field().toPlainText(), expected);
        EXPECT_EQ(f.view->composer().editedMessage(), expected) << "the paste was not the user's edit";

        pasteboard.setForeignItems(
            {PasteboardItem{{{u"text/uri-list"_s, QByteArrayLiteral("file:///tmp/x/shot.png\r\n")}}}});
        f.paste(way);
        EXPECT_EQ(f.agent.attached, QStringList{u"/tmp/x/shot.png"_s});
        EXPECT_EQ(f.field().toPlainText(), expected);

        pasteboard.failBackups = true;
        f.paste(way);
        EXPECT_FALSE(f.view->pasteFailure().isHidden()) << "a paste that read nothing was not told";
        EXPECT_EQ(f.field().toPlainText(), expected);
    }
}

/// Another program holding the clipboard: xclip in the foreground, serving
/// `text` until it is ended.
std::unique_ptr<QProcess> holdClipboard(Pasteboard& pasteboard, const QString& text)
{
    const qint64 before = pasteboard.changeCount();
    auto owner = std::make_unique<QProcess>();
    owner->start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"clipboard"_s, u"-i"_s, u"-t"_s, u"UTF8_STRING"_s});
    owner->write(text.toUtf8());
    owner->closeWriteChannel();
    if (!test::waitUntil([&] { return pasteboard.changeCount() != before; }, 5000))
        return nullptr;
    return owner;
}

void endOwner(QProcess& owner)
{
    ::kill(pid_t(owner.processId()), SIGKILL);
    owner.waitForFinished(5000);
}

TEST(X11AgentComposerPaste, AnOwnerThatNeverAnswersNeitherStopsTheGuiThreadNorPastes)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(u"xclip"_s).isEmpty())
        GTEST_SKIP() << "needs xclip";
    QtClipboardPasteboard pasteboard;
    PasteFixture f(pasteboard);

    // Another program's text arrives whole.
    std::unique_ptr<QProcess> owner = holdClipboard(pasteboard, kCopied);
    ASSERT_TRUE(owner) << "xclip did not take the clipboard";
    f.paste();
    EXPECT_EQ(f.field().toPlainText(), pastedByTheFieldItself(kCopied));
    EXPECT_TRUE(f.view->pasteFailure().isHidden());
    endOwner(*owner);

    // A stopped owner: the GUI thread goes on answering, the user is told,
    // whichever way the paste was asked for.
    owner = holdClipboard(pasteboard, u"never handed over"_s);
    ASSERT_TRUE(owner) << "xclip did not take the clipboard";
    ASSERT_EQ(::kill(pid_t(owner->processId()), SIGSTOP), 0);
    for (const PasteWay way : {PasteWay::ctrlV, PasteWay::shiftInsert, PasteWay::contextMenu}) {
        SCOPED_TRACE(nameOf(way));
        f.view->pasteFailure().hide();
        const QString before = f.field().toPlainText();
        test::GuiThreadWatchdog watchdog;
        f.paste(way);
        f.window.grab();
        EXPECT_FALSE(watchdog.stalled()) << "the GUI thread did not answer for " << watchdog.worstStall().count()
                                         << " ms";
        EXPECT_EQ(f.field().toPlainText(), before);
        EXPECT_FALSE(f.view->pasteFailure().isHidden()) << "the paste that read nothing was not told";
    }
    endOwner(*owner);
}

} // namespace
} // namespace velm
