// One table through the real program: each kind of field gets the same
// sequence of dictations, as a user does them (a first one, one right after,
// one after the user emptied the field, one after Return, text with line
// breaks, one after Tab into the next field of a form, one with the user's
// copy as the text comes, and one whose window closes before the text
// comes), and each cell
// names the exact text the field must hold afterwards. One launch per kind
// of field; the loopback engine answers every dictation with a scripted text.
#include "DictationDesktop.h"
#include "DictationRun.h"
#include "KeyPresser.h"
#include "ModeFixture.h"
#include "NotificationServer.h"
#include "SoakTarget.h"
#include "SpeechEndpoint.h"
#include "VelmorandineProcess.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velm::test;

namespace {

QString activeWindow(const DictationDesktop& desktop)
{
    QByteArray output;
    if (desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &output) != 0)
        return {};
    return QString::fromLatin1(output).trimmed();
}

bool activate(const DictationDesktop& desktop, const QString& window)
{
    return waitUntil(
        [&] {
            desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
            return waitUntil([&] { return activeWindow(desktop) == window; }, 1000);
        },
        15000);
}

/// What the user does before a dictation, and what the field holds after it.
struct Cell {
    const char* sequence;
    QString answer; ///< What the engine answers.
    /// What the user does with the field before pressing the start key.
    std::function<void(KeyPresser&, SoakTargetKind)> before;
    /// The field's whole text afterwards, from what it held before.
    std::function<QString(const QString& before, SoakTargetKind)> expected;
    /// Before that, the user clicks into another window and comes back.
    bool visitsAnotherWindow = false;
    /// What the user does as the text comes (the engine's answer is held
    /// until then), or at once after the stop key where the engine is quick.
    std::function<void(KeyPresser&, SoakTargetKind)> asTextComes = {};
    /// What the clipboard holds once the paste is over, from what the field
    /// held before; unset: not looked at.
    std::function<std::optional<QString>(const QString& before, SoakTargetKind)> clipboardAfter = {};
    /// The kinds of field the sequence is for; unset: every kind.
    std::function<bool(SoakTargetKind)> appliesTo = {};
};

bool isTerminal(SoakTargetKind kind)
{
    return SoakTarget::isTerminal(kind);
}

/// Selects the whole field and deletes it, with the field's own keys.
void emptyField(KeyPresser& keys, SoakTargetKind kind)
{
    // Tk selects all with Control+/; GTK and Qt with Control+A.
    if (kind == SoakTargetKind::tk || kind == SoakTargetKind::tkText)
        keys.press({QStringLiteral("Control_L"), QStringLiteral("slash")});
    else
        keys.press({QStringLiteral("Control_L"), QStringLiteral("a")});
    keys.press({QStringLiteral("BackSpace")});
}

/// Selects the whole field with the field's own keys.
void selectField(KeyPresser& keys, SoakTargetKind kind)
{
    if (kind == SoakTargetKind::tk || kind == SoakTargetKind::tkText)
        keys.press({QStringLiteral("Control_L"), QStringLiteral("slash")});
    else
        keys.press({QStringLiteral("Control_L"), QStringLiteral("a")});
}

std::optional<QString> readClipboard(const DictationDesktop& desktop)
{
    QByteArray output;
    if (desktop.run(QStringLiteral("xclip"),
                    {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, &output,
                    3000) != 0)
        return std::nullopt;
    return QString::fromUtf8(output);
}

/// A field of one line that says so (GTK's entry, Qt's line edit).
bool saysOneLine(SoakTargetKind kind)
{
    return kind == SoakTargetKind::gtk || kind == SoakTargetKind::qt;
}

const QString kFirst = QStringLiteral("Note one went here.");
const QString kSecond = QStringLiteral("Note two went here.");
const QString kThird = QStringLiteral("Note three went here.");
const QString kFourth = QStringLiteral("Note four went here.");
const QString kLines = QStringLiteral("First line.\nSecond line.");

std::vector<Cell> cells(SoakTargetKind kind)
{
    if (kind == SoakTargetKind::tkForm)
        return {
            // The form reports its second entry: the first one's text is not in it.
            {"first-dictation", kFirst, {}, [](const QString& before, SoakTargetKind) { return before; }},
            // Tab into the next field, which is empty: no space before the text.
            {"after-tab", kSecond, [](KeyPresser& keys, SoakTargetKind) { keys.press({QStringLiteral("Tab")}); },
             [](const QString& before, SoakTargetKind) { return before + kSecond; }},
        };
    return {
        {"first-dictation", kFirst, {}, [](const QString& before, SoakTargetKind) { return before + kFirst; }},
        // A typist's one space, in a terminal too (nothing was typed there since).
        {"back-to-back", kSecond, {},
         [](const QString& before, SoakTargetKind) { return before + QStringLiteral(" ") + kSecond; }},
        // A terminal's line is left alone (nothing to empty there): the text
        // goes on with a space.
        {"after-emptying", kThird,
         [](KeyPresser& keys, SoakTargetKind kind) {
             if (!isTerminal(kind))
                 emptyField(keys, kind);
         },
         [](const QString& before, SoakTargetKind kind) {
             return isTerminal(kind) ? before + QStringLiteral(" ") + kThird : kThird;
         }},
        // Return runs a terminal's line and breaks a field of several lines:
        // the next text starts fresh. A one-line field does nothing with it:
        // the text goes on with a space.
        {"after-return", kFourth, [](KeyPresser& keys, SoakTargetKind) { keys.press({QStringLiteral("Return")}); },
         [](const QString& before, SoakTargetKind kind) {
             return isTerminal(kind) || SoakTarget::holdsLines(kind) ? before + kFourth
                                                                     : before + QStringLiteral(" ") + kFourth;
         }},
        // Away in another window and back: the caret is where it was.
        {"after-click-elsewhere", kThird, {},
         [](const QString& before, SoakTargetKind) { return before + QStringLiteral(" ") + kThird; }, true},
        // The user copies the field's text (selected before) as the text
        // comes: the dictation replaces it, and the user's copy is what the
        // clipboard holds afterwards. Where the field can be read back: a
        // terminal's Control+C is no copy, and a Tk field pastes beside its
        // selection on X11.
        {"copy-as-text-comes", kFirst, [](KeyPresser& keys, SoakTargetKind kind) { selectField(keys, kind); },
         [](const QString&, SoakTargetKind) { return kFirst; }, false,
         [](KeyPresser& keys, SoakTargetKind) { keys.press({QStringLiteral("Control_L"), QStringLiteral("c")}); },
         [](const QString& before, SoakTargetKind) { return std::optional(before); },
         [](SoakTargetKind kind) { return kind == SoakTargetKind::gtk || kind == SoakTargetKind::qt ||
                                          kind == SoakTargetKind::gtkTextView || kind == SoakTargetKind::qtTextEdit; }},
        // A field of one line that says so and a terminal get each break as
        // a space; a field of several lines keeps them, and so does one that
        // cannot be read (a Tk entry cannot say what it holds).
        {"line-breaks", kLines,
         [](KeyPresser& keys, SoakTargetKind kind) {
             if (isTerminal(kind))
                 keys.press({QStringLiteral("Return")});
             else
                 emptyField(keys, kind);
         },
         [](const QString& before, SoakTargetKind kind) {
             const QString line = QStringLiteral("First line. Second line.");
             if (isTerminal(kind))
                 return before + line;
             return saysOneLine(kind) ? line : kLines;
         }},
    };
}

/// The application's last log line holding `text`, for a failure message.
QString lastLine(const QString& log, const QString& text)
{
    const QStringList lines = log.split(QLatin1Char('\n'));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (line->contains(text))
            return *line;
    return {};
}

class InsertionTableTest : public ::testing::TestWithParam<SoakTargetKind> {};

} // namespace

TEST_P(InsertionTableTest, EachSequenceLeavesTheExactText)
{
    const SoakTargetKind kind = GetParam();
    if (isTerminal(kind)) {
        const auto installed = SoakTarget::installedTerminals();
        if (std::find(installed.begin(), installed.end(), kind) == installed.end())
            GTEST_SKIP() << "not installed";
    }
    const std::string kindName = SoakTarget::kindName(kind).toStdString();
    DictationDesktop desktop;
    ASSERT_EQ(desktop.start(), QString()) << kindName;
    SpeechEndpoint endpoint(SpeechEndpoint::Expectation{kFirst, 1.0, 0.02});
    ASSERT_TRUE(endpoint.listen());
    ASSERT_EQ(writeLoopbackSpeechMode(desktop, endpoint.port()), QString());
    std::vector<int16_t> speech = synthesiseSpeech(desktop.root(), QString::fromLatin1(DictationRun::kSentence),
                                                   DictationDesktop::kMicrophoneRate);
    ASSERT_GE(speech.size(), size_t(DictationDesktop::kMicrophoneRate)) << "espeak-ng or sox failed";
    speech.resize(speech.size() + DictationDesktop::kMicrophoneRate * 4 / 10, 0);
    NotificationServer notifications(desktop);
    ASSERT_TRUE(notifications.start());

    SoakTarget target(kind);
    ASSERT_EQ(target.start(desktop), QString()) << kindName;
    // Where the window manager puts the focus once the target's window closes.
    SoakTarget bystander(kind == SoakTargetKind::qt ? SoakTargetKind::tk : SoakTargetKind::qt);
    ASSERT_EQ(bystander.start(desktop), QString());
    // Below the top of the screen, where the recording window shows: the
    // field in sight of the stop key as a user's usually is.
    desktop.run(QStringLiteral("xdotool"),
                {QStringLiteral("windowmove"), target.window(), QStringLiteral("0"), QStringLiteral("300")});
    desktop.run(QStringLiteral("xdotool"),
                {QStringLiteral("windowmove"), bystander.window(), QStringLiteral("0"), QStringLiteral("700")});
    VelmorandineProcess app(desktop);
    ASSERT_TRUE(app.start()) << app.log().toStdString();
    KeyPresser keys(desktop.display());
    ASSERT_TRUE(keys.isConnected());
    ASSERT_TRUE(waitUntil([&] { return app.log().contains(QStringLiteral("Launch finished")); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return keys.isGrabbedElsewhere(DictationRun::kToggleKeys); }, 20000));

    // One dictation: start key, speech, stop key; `afterStop` runs at once
    // after the stop key. The arrival of the delivery's log line, if any.
    const auto dictate = [&](const QString& answer, const std::function<void()>& afterStop) {
        endpoint.setSentence(answer);
        keys.press(DictationRun::kToggleKeys);
        if (!waitUntil([&] { return desktop.isCapturing(); }, 10000))
            return QStringLiteral("the start key started no recording");
        desktop.microphone().play(speech);
        waitUntil([&] { return !desktop.microphone().isPlaying(); }, 30000);
        keys.press(DictationRun::kToggleKeys);
        if (afterStop)
            afterStop();
        if (!waitUntil([&] { return !desktop.isCapturing(); }, 10000))
            return QStringLiteral("the stop key did not stop the recording");
        return QString();
    };

    for (const Cell& cell : cells(kind)) {
        if (cell.appliesTo && !cell.appliesTo(kind))
            continue;
        const std::string name = kindName + " x " + cell.sequence;
        SCOPED_TRACE(name);
        if (cell.visitsAnotherWindow) {
            ASSERT_TRUE(activate(desktop, bystander.window())) << name;
        }
        ASSERT_TRUE(activate(desktop, target.window())) << name;
        if (cell.before) {
            const QString shown = target.text();
            cell.before(keys, kind);
            // What the user did shows before they go on (a Return in a one-line field shows nothing).
            const bool pressesReturn = cell.sequence == std::string("after-return") ||
                                       (isTerminal(kind) && cell.sequence == std::string("line-breaks"));
            const bool returnShows = isTerminal(kind) || SoakTarget::holdsLines(kind);
            if (pressesReturn && returnShows) {
                EXPECT_TRUE(waitUntil([&] { return target.text().endsWith(QLatin1Char('\n')); }, 5000))
                    << name << ": the field never got the Return";
            } else if (!isTerminal(kind) && !pressesReturn && kind != SoakTargetKind::tkForm &&
                       cell.sequence != std::string("copy-as-text-comes")) {
                waitUntil([&] { return target.text() != shown; }, 5000);
            }
        }
        const QString before = target.text();
        const QString expected = cell.expected(before, kind);
        const qint64 sinceNs = monotonicNs();
        if (cell.asTextComes)
            endpoint.holdAnswers(true);
        const QString problem = dictate(cell.answer, {});
        if (cell.asTextComes) {
            ASSERT_TRUE(waitUntil([&] { return endpoint.heldAnswers() > 0; }, 15000)) << name << ": nothing was sent";
            endpoint.holdAnswers(false);
            endpoint.releaseHeldAnswers();
            cell.asTextComes(keys, kind);
        }
        ASSERT_EQ(problem, QString()) << name;
        std::optional<qint64> delivered;
        ASSERT_TRUE(waitUntil(
            [&] {
                delivered = app.lineArrival(QStringLiteral("Dictation delivered"), sinceNs);
                return delivered || app.lineArrival(QStringLiteral("Dictation not delivered"), sinceNs);
            },
            20000))
            << name << ": no delivery logged\n"
            << app.log().right(3000).toStdString();
        EXPECT_TRUE(delivered) << name << ": not delivered\n" << app.log().right(3000).toStdString();
        const bool exact = waitUntil([&] { return target.text() == expected; }, 10000);
        EXPECT_TRUE(exact) << name << ": the field holds \"" << target.text().toStdString() << "\", expected \""
                           << expected.toStdString() << "\"\n"
                           << lastLine(app.log(), QStringLiteral("Dictation target")).toStdString() << "\n"
                           << lastLine(app.log(), QStringLiteral("after the last paste")).toStdString();
        if (const auto clipboard = cell.clipboardAfter ? cell.clipboardAfter(before, kind) : std::nullopt) {
            // Once the paste put back what it saved, if anything.
            EXPECT_TRUE(waitUntil([&] { return readClipboard(desktop) == clipboard; }, 10000))
                << name << ": the clipboard holds \"" << readClipboard(desktop).value_or(QString()).toStdString()
                << "\", expected the user's copy \"" << clipboard->toStdString() << "\"";
        }
        // Escape (in another program's dialog, say) is the user's again.
        EXPECT_TRUE(waitUntil([&] { return !keys.isGrabbedElsewhere({QStringLiteral("Escape")}); }, 10000))
            << name << ": the cancel key is still held by the program after the dictation";
    }

    // The window a text went into closes, and a new window of the same
    // program opens (on X11 it often gets the closed one's id): its field is
    // another one, and its first text goes as it is, joining nothing.
    SoakTarget* current = &target;
    std::unique_ptr<SoakTarget> reopened;
    if (kind == SoakTargetKind::tk || kind == SoakTargetKind::tkText) {
        const std::string name = kindName + " x reopened-window";
        SCOPED_TRACE(name);
        ASSERT_TRUE(activate(desktop, target.window())) << name;
        const qint64 sinceNs = monotonicNs();
        ASSERT_EQ(dictate(kSecond, {}), QString()) << name;
        ASSERT_TRUE(waitUntil([&] { return app.lineArrival(QStringLiteral("Dictation delivered"), sinceNs).has_value(); },
                              20000))
            << name << ": the text for the first window was not delivered\n"
            << app.log().right(3000).toStdString();
        EXPECT_TRUE(waitUntil([&] { return target.text().endsWith(kSecond); }, 10000)) << name;
        const QString closedWindow = target.window();
        target.stop();
        reopened = std::make_unique<SoakTarget>(kind);
        ASSERT_EQ(reopened->start(desktop), QString()) << name;
        current = reopened.get();
        RecordProperty("reopenedWindowHasTheClosedOnesId", reopened->window() == closedWindow ? "yes" : "no");
        desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("windowmove"), reopened->window(), QStringLiteral("0"), QStringLiteral("300")});
        ASSERT_TRUE(activate(desktop, reopened->window())) << name;
        const qint64 reopenedNs = monotonicNs();
        ASSERT_EQ(dictate(kThird, {}), QString()) << name;
        ASSERT_TRUE(waitUntil(
            [&] { return app.lineArrival(QStringLiteral("Dictation delivered"), reopenedNs).has_value(); }, 20000))
            << name << ": not delivered\n"
            << app.log().right(3000).toStdString();
        EXPECT_TRUE(waitUntil([&] { return reopened->text() == kThird; }, 10000))
            << name << ": the new window's field holds \"" << reopened->text().toStdString() << "\", expected \""
            << kThird.toStdString() << "\"";
    }

    // The window the user dictated into closes after the stop key, before
    // the (slow) engine's text comes: the text goes nowhere else, is never
    // logged as delivered, and the user is told it waits on the clipboard.
    {
        const std::string name = kindName + " x window-closed-before-text";
        SCOPED_TRACE(name);
        SoakTarget& target = *current;
        ASSERT_TRUE(activate(desktop, target.window())) << name;
        const QString bystanderBefore = bystander.text();
        const qsizetype noticesBefore = notifications.notices().size();
        // The engine's answer is held until the window is gone, however long
        // its end takes on a busy machine.
        endpoint.holdAnswers(true);
        const qint64 sinceNs = monotonicNs();
        const QString problem = dictate(kFirst, [&] { target.stop(); });
        ASSERT_EQ(problem, QString()) << name;
        ASSERT_TRUE(waitUntil([&] { return endpoint.heldAnswers() > 0; }, 15000)) << name << ": nothing was sent";
        endpoint.holdAnswers(false);
        endpoint.releaseHeldAnswers();
        std::optional<qint64> notDelivered;
        ASSERT_TRUE(waitUntil(
            [&] {
                notDelivered = app.lineArrival(QStringLiteral("Dictation not delivered"), sinceNs);
                return notDelivered || app.lineArrival(QStringLiteral("Dictation delivered"), sinceNs);
            },
            20000))
            << name << ": no delivery logged\n"
            << app.log().right(3000).toStdString();
        EXPECT_TRUE(notDelivered) << name << ": logged as delivered\n" << app.log().right(3000).toStdString();
        EXPECT_EQ(bystander.text(), bystanderBefore) << name << ": the text went into another window";
        ASSERT_TRUE(waitUntil([&] { return notifications.notices().size() > noticesBefore; }, 10000)) << name;
        const NotificationServer::Notice notice = notifications.notices().back();
        EXPECT_TRUE(notice.body.contains(QStringLiteral("lost the keyboard focus"))) << notice.body.toStdString();
        // The recording is over: Escape is the user's again, in every window.
        EXPECT_TRUE(waitUntil([&] { return !keys.isGrabbedElsewhere({QStringLiteral("Escape")}); }, 10000))
            << name << ": the cancel key is still held by the program after the dictation\n"
            << app.log().right(3000).toStdString();
    }
    EXPECT_EQ(app.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fields, InsertionTableTest,
                         ::testing::Values(SoakTargetKind::gtk, SoakTargetKind::gtkTextView, SoakTargetKind::qt,
                                           SoakTargetKind::qtTextEdit, SoakTargetKind::tk, SoakTargetKind::tkText,
                                           SoakTargetKind::tkForm, SoakTargetKind::xterm, SoakTargetKind::urxvt,
                                           SoakTargetKind::vte, SoakTargetKind::kitty, SoakTargetKind::alacritty,
                                           SoakTargetKind::tmux),
                         [](const ::testing::TestParamInfo<SoakTargetKind>& info) {
                             QString name = SoakTarget::kindName(info.param);
                             name.remove(QLatin1Char('-'));
                             return name.toStdString();
                         });
