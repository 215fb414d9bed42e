// One table through the real program: each kind of field gets the same
// sequence of dictations, as a user does them (a first one, one right after,
// one after the user emptied the field, one after Return, text with line
// breaks, and one whose window closes before the text comes), and each cell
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
};

bool isTerminal(SoakTargetKind kind)
{
    return SoakTarget::isTerminal(kind);
}

/// Selects the whole field and deletes it, with the field's own keys.
void emptyField(KeyPresser& keys, SoakTargetKind kind)
{
    // A Tk entry selects all with Control+/; GTK and Qt with Control+A.
    if (kind == SoakTargetKind::tk)
        keys.press({QStringLiteral("Control_L"), QStringLiteral("slash")});
    else
        keys.press({QStringLiteral("Control_L"), QStringLiteral("a")});
    keys.press({QStringLiteral("BackSpace")});
}

const QString kFirst = QStringLiteral("Note one went here.");
const QString kSecond = QStringLiteral("Note two went here.");
const QString kThird = QStringLiteral("Note three went here.");
const QString kFourth = QStringLiteral("Note four went here.");

std::vector<Cell> cells()
{
    return {
        {"first-dictation", kFirst, {}, [](const QString& before, SoakTargetKind) { return before + kFirst; }},
        // A typist's one space, except in a terminal: it never joins.
        {"back-to-back", kSecond, {},
         [](const QString& before, SoakTargetKind kind) {
             return before + (isTerminal(kind) ? QString() : QStringLiteral(" ")) + kSecond;
         }},
        // A terminal's line is left alone (nothing to empty there).
        {"after-emptying", kThird,
         [](KeyPresser& keys, SoakTargetKind kind) {
             if (!isTerminal(kind))
                 emptyField(keys, kind);
         },
         [](const QString& before, SoakTargetKind kind) { return isTerminal(kind) ? before + kThird : kThird; }},
        // In a terminal Return runs the line: the next one starts fresh. A
        // one-line field does nothing with it: the text goes on with a space.
        {"after-return", kFourth, [](KeyPresser& keys, SoakTargetKind) { keys.press({QStringLiteral("Return")}); },
         [](const QString& before, SoakTargetKind kind) {
             return isTerminal(kind) ? before + kFourth : before + QStringLiteral(" ") + kFourth;
         }},
        // A field of one line and a terminal get each break as a space.
        {"line-breaks", QStringLiteral("First line.\nSecond line."),
         [](KeyPresser& keys, SoakTargetKind kind) {
             if (isTerminal(kind))
                 keys.press({QStringLiteral("Return")});
             else
                 emptyField(keys, kind);
         },
         [](const QString& before, SoakTargetKind kind) {
             const QString line = QStringLiteral("First line. Second line.");
             return isTerminal(kind) ? before + line : line;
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

    for (const Cell& cell : cells()) {
        const std::string name = kindName + " x " + cell.sequence;
        SCOPED_TRACE(name);
        ASSERT_TRUE(activate(desktop, target.window())) << name;
        if (cell.before) {
            const QString shown = target.text();
            cell.before(keys, kind);
            // What the user did shows before they go on (a Return in a one-line field shows nothing).
            const bool pressesReturn = cell.sequence == std::string("after-return") ||
                                       (isTerminal(kind) && cell.sequence == std::string("line-breaks"));
            if (isTerminal(kind) && pressesReturn)
                EXPECT_TRUE(waitUntil([&] { return target.text().endsWith(QLatin1Char('\n')); }, 5000))
                    << name << ": the terminal never got the Return";
            else if (!isTerminal(kind) && !pressesReturn)
                waitUntil([&] { return target.text() != shown; }, 5000);
        }
        const QString before = target.text();
        const QString expected = cell.expected(before, kind);
        const qint64 sinceNs = monotonicNs();
        const QString problem = dictate(cell.answer, {});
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
    }

    // The window the user dictated into closes after the stop key, before
    // the (slow) engine's text comes: the text goes nowhere else, is never
    // logged as delivered, and the user is told it waits on the clipboard.
    {
        const std::string name = kindName + " x window-closed-before-text";
        SCOPED_TRACE(name);
        ASSERT_TRUE(activate(desktop, target.window())) << name;
        const QString bystanderBefore = bystander.text();
        const qsizetype noticesBefore = notifications.notices().size();
        endpoint.setAnswerDelayMs(1500);
        const qint64 sinceNs = monotonicNs();
        const QString problem = dictate(kFirst, [&] { target.stop(); });
        ASSERT_EQ(problem, QString()) << name;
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
    }
    EXPECT_EQ(app.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fields, InsertionTableTest,
                         ::testing::Values(SoakTargetKind::gtk, SoakTargetKind::qt, SoakTargetKind::tk,
                                           SoakTargetKind::xterm, SoakTargetKind::urxvt, SoakTargetKind::vte,
                                           SoakTargetKind::kitty, SoakTargetKind::alacritty, SoakTargetKind::tmux),
                         [](const ::testing::TestParamInfo<SoakTargetKind>& info) {
                             QString name = SoakTarget::kindName(info.param);
                             name.remove(QLatin1Char('-'));
                             return name.toStdString();
                         });
