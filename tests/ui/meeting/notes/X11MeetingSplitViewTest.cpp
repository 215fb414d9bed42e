/*
 * Runs the split view of a live meeting in a real X11 window. The test first resizes the window
 * through the window system and checks on which side of the width limit the transcript panel sits
 * inline or in a side sheet. It then types its way from the title to the notes and into the panel,
 * and finally reads the typed text from the model. Each resize and focus change is waited for,
 * because the window system answers later.
 */
#include "ui/kit/SideSheet.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/meeting/notes/MeetingSplitView.h"
#include "ui/meeting/notes/MeetingTitleField.h"
#include "ui/meeting/notes/MeetingTranscriptPanel.h"

#include "MeetingDetailsServices.h"
#include "ui/meeting/MeetingViewModelFixture.h"

#include "velmomarkdown/MarkdownEditorBus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

using namespace velm;

namespace {

class X11MeetingSplitView : public test::MeetingViewModelFixture {
protected:
    // Skips before the fixture's own set-up, so nothing is built on other platforms. The skip also
    // returns from this method.
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X11 display";
        test::MeetingViewModelFixture::SetUp();
    }

    velmomarkdown::LocalCommandBus m_bus;
    // Built from the base fixture's m_history, which exists before this member is initialised.
    test::MeetingDetailsServices m_details{m_history};
};

} // namespace

// A live meeting in a managed window: the window manager's resizes move the
// panel between inline and the side sheet, and the keyboard walks from the
// title through the notes into the panel with the window really focused.
TEST_F(X11MeetingSplitView, ResizedByTheWindowManagerAndWalkedByKeyboard)
{
    auto& model = makeModel(true);
    model.setPhase(MeetingPhase::recording);
    model.setShowSpeakers(true);
    MeetingSplitView view(model, m_bus, m_details.dependencies());
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return view.isActiveWindow(); }));
    ASSERT_TRUE(test::waitUntil([&] { return view.width() == 900; }));
    EXPECT_TRUE(view.panelInline());

    // Goes through the native window, so the new size comes back as a resize event. The limit lies
    // between the two widths: 720 still gives the sheet, 721 the inline panel.
    view.windowHandle()->resize(720, 600);
    ASSERT_TRUE(test::waitUntil([&] { return view.width() == 720; }));
    EXPECT_TRUE(view.sheetShown());
    EXPECT_DOUBLE_EQ(view.sideSheet().presentedAmount(), 1.0);
    view.windowHandle()->resize(721, 600);
    ASSERT_TRUE(test::waitUntil([&] { return view.width() == 721; }));
    EXPECT_TRUE(view.panelInline());
    // Just above the limit the main pane has 360 of the 721 pixels.
    EXPECT_EQ(view.mainPaneGeometry().width(), 360);

    auto* notes = view.privateNotesPane();
    ASSERT_NE(notes, nullptr);
    QWidget* title = notes->titleField().editor();
    title->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == title; }));
    QTest::keyClicks(title, QStringLiteral("Standup"));
    QTest::keyClick(title, Qt::Key_Tab);
    MarkdownTextEdit& edit = notes->notesEditor().editor().textEdit();
    ASSERT_TRUE(test::waitUntil([&] { return edit.hasFocus(); }));
    QTest::keyClicks(&edit, QStringLiteral("ask Ann"));
    QTest::keyClick(&edit, Qt::Key_Tab, Qt::ControlModifier);
    // Any widget inside the panel will do; the test does not fix which one takes the focus first.
    EXPECT_TRUE(test::waitUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && view.transcriptPanel().isAncestorOf(focus);
    }));
    EXPECT_EQ(model.session().name, QStringLiteral("Standup"));
    EXPECT_EQ(model.session().privateNotes, QStringLiteral("ask Ann"));
}
