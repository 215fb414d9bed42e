// The chat surface above the recording window, with the real programs: a
// real hook program fed a recorded agent event, the running application
// showing the request above its recording window, and the user answering it
// by clicking, typing or dismissing, as a user would.
#include "ChatSurfaceEndToEnd.h"

#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

using namespace velm::test;

namespace {

// The basic round trip that the later tests build on: a hook process is started with a recorded
// event, the surface shows the request, a click answers it, and the hook's output is compared with
// the expected answer. ASSERT guards steps that later lines depend on, while EXPECT lets the test
// go on, so that the application is still stopped and its exit code checked.
TEST_F(ChatSurfaceEndToEnd, ClickingYesOnARequestWithoutSuggestionsAllowsIt)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    // The hook is dereferenced further down, so a failed start has to end the test here.
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("No"))) << "the default choices are not offered";
    EXPECT_TRUE(optionIsDrawn(QStringLiteral("Yes")));
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    // The window must also go away once the answer is out; a surface left standing would cover the
    // desktop with a request that is already settled.
    EXPECT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Agent")).waitViewable(false, 10000))
        << "the chat surface stayed after the answer";
    // A crash would take the surface away as well, so the process is checked before its
    // disappearance counts as a pass.
    ASSERT_TRUE(run.app->isRunning()) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// Changing from the Mini to the Classic window happens while the application runs, so this test
// covers a surface shown after the switch and not one set up at the start.
TEST_F(ChatSurfaceWithMiniWindowEndToEnd, AfterTheClassicWindowIsChosenARequestLeavesTheKeyboardWithTheTerminal)
{
    // The pill has to be seen first. Without this, the later wait for it to disappear would pass
    // at once even if it had never been there.
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Mini recorder")).waitViewable(true, 20000))
        << "the pill never showed\n"
        << run.diagnosis();
    // The user picks the Classic window in the settings.
    ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Settings")).waitViewable(true, 20000))
        << "the settings window never showed\n"
        << run.diagnosis();
    std::optional<AtspiNode> root;
    // Polls until the application's accessibility tree holds a control of that name with a
    // non-empty place on the screen. The root is fetched anew on each try, because the settings
    // window and its pages fill in while the test waits. The result is empty if no such control
    // turns up.
    const auto control = [&](const QString& name) {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                root = accessibility->application(run.app->processId());
                return root && (found = accessibility->findControl(*root, name)).has_value() &&
                       !accessibility->screenExtents(*found).isEmpty();
            },
            20000);
        return found;
    };
    const auto configuration = control(QStringLiteral("Configuration"));
    ASSERT_TRUE(configuration) << "no Configuration entry in the settings window\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*configuration, QStringLiteral("Press")));
    const auto classic = control(QStringLiteral("Recording window Classic"));
    ASSERT_TRUE(classic) << "no Classic tile on the Configuration page";
    // The click below goes to a screen position, not to the control itself, so a tile that is
    // still moving would be missed.
    ASSERT_TRUE(accessibility->waitUntilStill(*classic));
    ASSERT_TRUE(run.keys->click(accessibility->screenExtents(*classic).center()));
    // The pill's disappearance shows that the choice has taken effect; a request sent earlier
    // could still meet the Mini window.
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Mini recorder")).waitViewable(false, 10000))
        << "the pill stayed after Classic was chosen";
    // The user goes back to the terminal; a request arrives, and the user
    // types on without a click.
    ASSERT_TRUE(run.field->focus());
    // The text field stands in for the terminal. It is emptied so that what it holds later comes
    // from the keys typed in this test.
    ASSERT_TRUE(run.field->clear());
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    // The keys must be typed while there is something to answer. Typed before the options are up,
    // they could not show whether the surface takes them.
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    QString typed;
    EXPECT_TRUE(keysReachTheTerminal(typed));
    // The hook process lives as long as its request is open, so a hook that is still running means
    // no key was taken as an answer. Its output is read for the message, to show which answer it
    // got.
    EXPECT_EQ(hook->state(), QProcess::Running)
        << "keys meant for the terminal answered the request: " << hook->readAllStandardOutput().toStdString();
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// The panel for a long command is large, and the pill sits on the same screen. The test compares
// what each one draws, since the window frames include see-through areas that may overlap without
// harm.
TEST_F(ChatSurfaceWithMiniWindowEndToEnd, ALongRequestLeavesThePillUncovered)
{
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Mini recorder")).waitViewable(true, 20000))
        << "the pill never showed\n"
        << run.diagnosis();
    // What the pill draws; the rest of its window is see-through.
    std::optional<QRect> pill;
    // Measured before the request arrives, so the pill's usual place is what the panel is held
    // against.
    ASSERT_TRUE(waitUntil([&] { return (pill = pillDrawnFrame()).has_value(); }, 10000)) << "the pill draws nothing";
    auto hook = startLongRequest();
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    std::optional<QRect> panel, shown;
    // The shown part is given relative to the panel's window, so it is moved by the panel's corner
    // to get screen coordinates: a panel at y 100 that shows from 40 on starts at y 140. The width
    // of 560 is part of the condition because a panel that has not yet grown could clear the pill
    // and end the wait too early.
    EXPECT_TRUE(waitUntil(
        [&] {
            panel = windowFrame(run.desktop, QStringLiteral("Agent"));
            shown = shownPart(QStringLiteral("Agent"));
            return panel && shown && panel->width() == 560 && !shown->translated(panel->topLeft()).intersects(*pill);
        },
        10000))
        << "the panel at " << (panel ? panel->y() : -1) << " shows from "
        << (panel && shown ? panel->y() + shown->y() : -1) << " on, over the pill drawn from " << pill->y() << ", "
        << pill->height() << " tall";
    // Hiding the pill would also keep it from being covered, so it must still be on the screen.
    EXPECT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Mini recorder")).isViewable());
    // This request is left unanswered, so its hook would go on waiting. It is ended here and
    // waited for, so that the QProcess is not destroyed while its program runs.
    hook->kill();
    hook->waitForFinished();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// The same round trip as with the Classic window, run with the Mini window's fixture, where the
// surface has to appear without the full recording window.
TEST_F(ChatSurfaceWithMiniWindowEndToEnd, APermissionRequestShowsAndClickingYesAllowsIt)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown()) << run.app->log().toStdString();
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Agent")).waitViewable(false, 10000))
        << "the chat surface stayed after the answer";
    ASSERT_TRUE(run.app->isRunning()) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, ARequestWithACodeBlockNeverDrawsItOverTheOptions)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    // There is no wait for the surface before this check, unlike in most tests here, since such a
    // wait would let the first moments of drawing go by unobserved.
    EXPECT_TRUE(codeBlockStaysAboveTheOptions(QStringLiteral("npm test --watch")));
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, ALongRequestAfterAShortOneNeverDrawsItsCodeOverTheOptions)
{
    auto first = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*first, kAllow)) << run.diagnosis();
    // The surface must be gone before the next request, so that the long one opens it again. A
    // long request that takes over a panel still on show is the case of the next test.
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Agent")).waitViewable(false, 10000))
        << "the chat surface stayed after the answer";
    auto hook = startLongRequest();
    ASSERT_TRUE(hook);
    EXPECT_TRUE(codeBlockStaysAboveTheOptions(QStringLiteral("step-59")));
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// Two sessions wait at once, and the long request follows the short one without the surface
// closing in between, so the panel has to change size while it is visible.
TEST_F(ChatSurfaceEndToEnd, TheNextSessionsLongRequestGrowsWithItsCodeAboveTheOptions)
{
    auto first = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    // The second hook gets a session id of its own, which also serves as the text to look for in
    // the application's output.
    auto second = startLongRequest(QStringLiteral("c0ffee-3"));
    ASSERT_TRUE(second);
    // The second request must have reached the application before the first is answered. Otherwise
    // the surface could close in between, and the panel would open afresh instead of growing.
    ASSERT_TRUE(waitUntil([&] { return run.app->lineArrival(QStringLiteral("c0ffee-3"), 0).has_value(); }, 20000));
    // Answered, the short request gives way to the long one in the panel
    // already shown: the bubble grows to it.
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    // Checked right after the click, ahead of the first hook's answer, because the growth under
    // test begins with that click.
    EXPECT_TRUE(codeBlockStaysAboveTheOptions(QStringLiteral("step-59")));
    EXPECT_TRUE(answered(*first, kAllow)) << run.diagnosis();
    // This Yes belongs to the second request; the first click already settled the other one.
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*second, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// A reply that matches none of the choices comes back as a denial with the typed text as its
// message. The capitals in "Use" and "Docs" would reveal a reply that was lower-cased on its way.
TEST_F(ChatSurfaceEndToEnd, ATypedReplyDeniesWithTheMessageInItsLetterCase)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    // Keys go to whatever has the focus, and the surface leaves that with the user's window, so
    // the reply field has to be focused before typing.
    ASSERT_TRUE(focusReplyField());
    ASSERT_TRUE(typeReply(QStringLiteral("Use the Docs folder")));
    ASSERT_TRUE(pressSubmit());
    EXPECT_TRUE(answered(
        *hook,
        R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Use the Docs folder"},"hookEventName":"PermissionRequest"}})"))
        << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, KeysTypedIntoAnotherApplicationNeverAnswerTheRequest)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    // The field is looked up now and kept, so that its text and focus can be read after the keys
    // have gone elsewhere.
    const auto field = replyField();
    ASSERT_TRUE(field);
    // The user goes on typing in their own window: a command, then a "1",
    // each ended with Return, as into a terminal.
    ASSERT_TRUE(run.field->focus());
    ASSERT_TRUE(run.field->clear());
    ASSERT_TRUE(run.keys->type(QStringLiteral("ls -la")));
    ASSERT_TRUE(run.keys->press({QStringLiteral("Return")}));
    ASSERT_TRUE(run.keys->type(QStringLiteral("1")));
    ASSERT_TRUE(run.keys->press({QStringLiteral("Return")}));
    // Return adds no text to this field, so "ls -la" and "1" join up as "ls -la1". Waiting for the
    // full text also shows that the keys have been delivered, without which the checks below for
    // nothing having happened could run too soon.
    EXPECT_TRUE(run.field->waitForText(QStringLiteral("ls -la1"), 20000))
        << "the text field got \"" << run.field->text().toStdString() << "\"";
    EXPECT_EQ(accessibility->text(*field), QString()) << "keys typed elsewhere reached the reply field";
    // An empty reply field is not enough: it could hold the focus and still have received nothing.
    EXPECT_FALSE(accessibility->hasState(*field, AtspiClient::State::focused));
    EXPECT_EQ(hook->state(), QProcess::Running)
        << "the request was answered by keys typed elsewhere: " << hook->readAllStandardOutput().toStdString();
    // A grab on Return would take the key from the terminal whichever window has the focus, so
    // none may be left while the request is pending.
    EXPECT_FALSE(run.keys->isGrabbedElsewhere({QStringLiteral("Return")}));
    // Still pending and answerable.
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// Placing a caret and pressing Copy are clicks inside the surface that do not answer anything.
// Each is followed by typing, to show that neither click moved the keyboard focus or settled the
// request.
TEST_F(ChatSurfaceEndToEnd, ClicksThatReadOrCopyTheRequestLeaveTheKeyboardWithTheTerminal)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    const QString command = QStringLiteral("npm test --watch");
    const auto message = messageView(command);
    ASSERT_TRUE(message) << "no message view showing the command";
    // Positions in this text are used below as character offsets, to find where on the screen a
    // given letter is drawn.
    const QString shown = accessibility->text(*message);
    ASSERT_TRUE(run.field->focus());
    ASSERT_TRUE(run.field->clear());
    // A known value goes in first, so that finding the command on the clipboard later can only be
    // the work of the Copy click.
    ASSERT_TRUE(run.field->setClipboard(QStringLiteral("before")));

    QString typed;
    // A click into the command: the view places its caret there.
    const int inCommand = int(shown.indexOf(command)) + 4;
    // Four characters into "npm test --watch" is the first letter of "test", well inside the
    // command. If the command starts at offset 20, the click lands on character 24.
    ASSERT_TRUE(run.keys->click(accessibility->characterExtents(*message, inCommand).center()));
    // The caret's move proves that the click reached the message. If it had missed, the keyboard
    // would have stayed with the terminal for the wrong reason.
    ASSERT_TRUE(waitUntil([&] { return accessibility->caretOffset(*message) == inCommand; }, 10000))
        << "the click into the command never reached the message";
    EXPECT_TRUE(keysReachTheTerminal(typed));
    EXPECT_EQ(hook->state(), QProcess::Running)
        << "keys meant for the terminal answered the request: " << hook->readAllStandardOutput().toStdString();

    // A click on the code block's Copy: the command goes to the clipboard.
    const int copyLabel = int(shown.indexOf(QStringLiteral("Copy")));
    // The label is part of the message's text, so it is found like any other word. One character
    // further is the "o", which keeps the click off the label's edge.
    ASSERT_TRUE(run.keys->click(accessibility->characterExtents(*message, copyLabel + 1).center()));
    std::optional<QString> copied;
    // The copy may take a moment, so the clipboard is read until it matches. Trimming allows for a
    // line end after the command.
    ASSERT_TRUE(waitUntil(
        [&] {
            copied = run.field->readClipboard();
            return copied && copied->trimmed() == command;
        },
        10000))
        << "Copy put \"" << copied.value_or(QStringLiteral("(nothing)")).toStdString() << "\" on the clipboard";
    // The same string is passed as in the first check, as the field is not cleared here between
    // the two.
    EXPECT_TRUE(keysReachTheTerminal(typed));
    EXPECT_EQ(hook->state(), QProcess::Running)
        << "keys meant for the terminal answered the request: " << hook->readAllStandardOutput().toStdString();

    // Still pending and answerable by a click.
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, AShortMessageAfterALongOneShowsNoMoreThanItself)
{
    // A long command first: the large panel.
    auto hook = startLongRequest();
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    // The large panel has to be closed first, so that any size it leaves behind would show up when
    // the next message opens it.
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Agent")).waitViewable(false, 10000))
        << "the chat surface stayed after the answer";

    // The agent stops with a one-line message: only that shows, at the
    // small panel's width.
    auto stop = startHook(QStringLiteral("claude"), QStringLiteral("claude/stop.json"));
    ASSERT_TRUE(stop);
    ASSERT_TRUE(surfaceShown());
    std::optional<QRect> panel, shown;
    // The shown part is relative to the panel's window and must reach its lower edge. QRect's
    // bottom() is the last row inside, hence the + 1: a part from y 250 with a height of 160 has
    // its bottom at 409, which fits a panel 410 tall. The result is kept so that the message below
    // can print the last sizes measured.
    const bool small = waitUntil(
        [&] {
            panel = windowFrame(run.desktop, QStringLiteral("Agent"));
            shown = shownPart(QStringLiteral("Agent"));
            // A one-line message, its header pill and the gap above: far
            // less than the small panel's largest height (410).
            return panel && shown && panel->width() == 429 && shown->width() <= 429 && shown->height() < 250 &&
                   shown->bottom() + 1 == panel->height();
        },
        10000);
    EXPECT_TRUE(small) << "the panel is "
                       << (panel ? QStringLiteral("%1x%2").arg(panel->width()).arg(panel->height()).toStdString()
                                 : std::string("not found"))
                       << " and shows "
                       << (shown ? QStringLiteral("%1x%2+%3+%4")
                                       .arg(shown->width())
                                       .arg(shown->height())
                                       .arg(shown->x())
                                       .arg(shown->y())
                                       .toStdString()
                                 : std::string("nothing known"));
    stop->kill();
    stop->waitForFinished();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// The window's width alone would not prove that its contents followed, so the place of the Send
// button inside it is measured too.
TEST_F(ChatSurfaceEndToEnd, AWideMessageWidensTheRecordingWindowWithItsBar)
{
    auto hook = startLongRequest();
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    std::optional<QRect> panel, recording;
    QRect send;
    const bool reaches = waitUntil(
        [&] {
            panel = windowFrame(run.desktop, QStringLiteral("Agent"));
            recording = windowFrame(run.desktop, QStringLiteral("Recording"));
            const auto root = accessibility->application(run.app->processId());
            // The button must have the showing state as well as the name, since the tree can also
            // list controls that are not on display.
            const auto node =
                root ? accessibility->find(*root,
                                           [&](const AtspiNode& found) {
                                               return accessibility->name(found) == QStringLiteral("Send") &&
                                                      accessibility->hasState(found, AtspiClient::State::showing);
                                           })
                     : std::nullopt;
            // An empty rectangle stands for a button not found and fails the condition below. The
            // two margins make 14 points, so at one pixel per point a stretched bar leaves Send 14
            // pixels short of the edge, 10 within the limit of 24. A bar that kept a narrower
            // width would leave a larger gap.
            send = node ? accessibility->screenExtents(*node) : QRect();
            // The bar ends 6 points inside the window, Send 8 points inside the bar.
            return panel && recording && panel->width() == 560 && recording->width() == 560 && !send.isEmpty() &&
                   recording->right() - send.right() <= 24;
        },
        10000);
    EXPECT_TRUE(reaches) << "the recording window is " << (recording ? recording->width() : 0)
                         << " wide and its Send ends " << (recording ? recording->right() - send.right() : 0)
                         << " pixels short of its right edge";
    hook->kill();
    hook->waitForFinished();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, TheSecondOfTwoWaitingSessionsShowsItsWholeCommandAboveTheOptions)
{
    // The event is kept as bytes because the second session uses the same one under another id.
    QByteArray event = fixture(QStringLiteral("claude/permission-bash-no-suggestions.json"));
    auto first = startHookWith(QStringLiteral("claude"), event);
    ASSERT_TRUE(first);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    // The replacement changes the event in place, which is fine here because the first hook has
    // already been started with the old id. Both sessions then ask for the same command.
    auto second = startHookWith(QStringLiteral("claude"), event.replace("c0ffee-2", "c0ffee-3"));
    ASSERT_TRUE(second);
    // As long as the second request has not arrived, answering the first would leave nothing to
    // take its place.
    ASSERT_TRUE(waitUntil([&] { return run.app->lineArrival(QStringLiteral("c0ffee-3"), 0).has_value(); }, 20000))
        << "the second session never arrived\n"
        << run.diagnosis();
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*first, kAllow)) << run.diagnosis();

    // The second session's request: its command's last line sits above the Yes row.
    const QString command = QStringLiteral("npm test --watch");
    QRect lastCharacter, yes;
    // Both places are read again on each try, as the layout may still be settling. The command has
    // 16 characters, so its last letter is 15 after its start, and that letter must end above the
    // top of the Yes row. The second hook must still be running, so that the layout measured
    // belongs to an open request.
    const bool clear = waitUntil(
        [&] {
            const auto message = messageView(command);
            const auto row = option(QStringLiteral("Yes"));
            if (!message || !row)
                return false;
            const QString shown = accessibility->text(*message);
            lastCharacter = accessibility->characterExtents(*message, int(shown.indexOf(command) + command.size() - 1));
            yes = accessibility->screenExtents(*row);
            return !lastCharacter.isEmpty() && !yes.isEmpty() && lastCharacter.bottom() < yes.top() &&
                   second->state() == QProcess::Running;
        },
        10000);
    EXPECT_TRUE(clear) << "the command ends at y " << lastCharacter.bottom() << ", the Yes row starts at y "
                       << yes.top();
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*second, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// Typed text is not denied in every case: "always" is taken as a choice, and the hook gets the
// same plain allow as from a click on Yes.
TEST_F(ChatSurfaceEndToEnd, ACodexRequestAnsweredAlwaysIsAllowed)
{
    auto hook = startHook(QStringLiteral("codex"), QStringLiteral("codex/permission-bash.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    ASSERT_TRUE(focusReplyField());
    ASSERT_TRUE(typeReply(QStringLiteral("always")));
    ASSERT_TRUE(pressSubmit());
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, TwoQuestionsAnsweredOneByOneReturnBothAnswers)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/question.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    // This settles the first question but not the request; the hook's output is checked after both
    // questions have been answered.
    ASSERT_TRUE(clickOption(QStringLiteral("SQLite")));
    // The second question replaces the first in the same surface.
    ASSERT_TRUE(option(QStringLiteral("No")));
    ASSERT_TRUE(clickOption(QStringLiteral("No")));
    // The expected output repeats the questions as they were asked and adds the answers, each
    // under the text of its question.
    EXPECT_TRUE(answered(
        *hook,
        R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","updatedInput":{"answers":{"Add tests?":"No","Which database?":"SQLite"},"questions":[{"header":"DB","multiSelect":false,"options":[{"description":"A file","label":"SQLite"},{"label":"Postgres"}],"question":"Which database?"},{"options":[{"label":"Yes"},{"label":"No"}],"question":"Add tests?"}]}}})"))
        << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, AnAgentDismissTakesTheSurfaceAway)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    // The user answered in the agent's own terminal: the agent's next event dismisses.
    auto prompt = startHook(QStringLiteral("claude"), QStringLiteral("claude/prompt-submit.json"));
    // The second hook brings no request of its own here; its event alone has to close the surface,
    // without a click on it.
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Agent")).waitViewable(false, 15000))
        << "the chat surface stayed after the dismiss\n"
        << run.diagnosis();
    // What the dismissed hook returns is not checked, so it is simply ended, whether or not it is
    // still running.
    hook->kill();
    hook->waitForFinished();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, TheWakeLinkStartsTheApplicationAndTheRequestIsShown)
{
    // The link can start the application only if a handler is registered, and that has to happen
    // before the application is stopped.
    ASSERT_TRUE(waitUntil([&] { return run.linkHandlerRegistered(); }, 10000))
        << "the application registered no handler for its links";
    // The application must be gone before the hook starts, or the hook would reach it directly and
    // not need the link.
    ASSERT_EQ(run.app->stop(), 0) << run.diagnosis();
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    // The hook finds no application and opens velmorandine://agent-wake through the desktop.
    WindowWatcher surface(run.desktop, QStringLiteral("Agent"));
    // The application has to start before it can show anything, hence the longer wait. The result
    // is checked after the process id has been read.
    const bool shown = surface.waitViewable(true, 40000);
    QByteArray pidText;
    // The pattern is anchored at both ends, so it matches the title "Recording" with or without
    // the application's name after it, and not other titles that merely contain the word.
    run.desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--name"),
                     QStringLiteral("^Recording( \u2014 Velmorandine)?$"), QStringLiteral("getwindowpid")},
                    &pidText);
    // The first line is taken if there are several windows. With no output the text is empty and
    // converts to 0, which the check below rejects.
    const qint64 woken = pidText.split('\n').value(0).trimmed().toLongLong();
    ASSERT_TRUE(shown) << "the woken application never showed the request\n"
                       << hook->readAllStandardError().toStdString();
    ASSERT_GT(woken, 0) << "no process owns the recording window";
    EXPECT_NE(woken, run.app->processId());
    // The woken application answers as the first one would.
    const auto root = accessibility->application(woken);
    ASSERT_TRUE(root) << "the woken application is not on the accessibility bus";
    std::optional<AtspiNode> yes;
    ASSERT_TRUE(waitUntil(
        [&] {
            yes = accessibility->findControl(*root, QStringLiteral("Yes"));
            return yes && !accessibility->screenExtents(*yes).isEmpty();
        },
        10000));
    ASSERT_TRUE(run.keys->click(accessibility->screenExtents(*yes).center()));
    EXPECT_TRUE(answered(*hook, kAllow));
    ::kill(pid_t(woken), SIGTERM);
    // Signal 0 delivers nothing and merely asks whether the process exists; a non-zero result here
    // means that it has gone. The wait gives it time to leave the desktop before the test ends,
    // and running out of time does not fail the test.
    waitUntil([&] { return ::kill(pid_t(woken), 0) != 0; }, 10000);
}

} // namespace
