// A program with a terminal inside (Geany's terminal tab, a VTE widget) is
// no terminal emulator, and its editor is no terminal either: what kind of
// target a dictation has is told by the focused widget, not by the shell the
// program runs. The terminal pane gets its own paste chord and the text on
// one line; the editor beside it is left alone by that rule.
#include "DictationDesktop.h"
#include "DictationRun.h"
#include "KeyPresser.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "SpeechEndpoint.h"
#include "VelmorandineProcess.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

// A file that can't be opened reads as empty, the same as an empty file, so the polling checks
// below can call this at any moment without a separate test for existence.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// True only when the write took every byte. The QFile goes out of scope on return and closes the
// file, so Geany finds the script and the configuration complete.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The window id as xdotool prints it, trimmed of its newline so that it compares equal to the id
// found by the window search. A failed command gives an empty string, which can't match, because
// the search below only ends with a non-empty id.
QString activeWindow(const DictationDesktop& desktop)
{
    QByteArray output;
    if (desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &output) != 0)
        return {};
    return QString::fromLatin1(output).trimmed();
}

// Searches from the end, so after the second dictation the newest matching line is returned and
// not the one the first dictation left in the same log.
QString lastLine(const QString& log, const QString& text)
{
    const QStringList lines = log.split(QLatin1Char('\n'));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (line->contains(text))
            return *line;
    return {};
}

} // namespace

// Both dictations go to the same Geany window, and only the focused widget changes between them.
// The different results therefore can't come from the window or from the program that owns it.
TEST(TerminalWidgetTest, AnEditorsTerminalPaneIsATerminalByItsWidgetAndItsEditorIsNot)
{
    if (QStandardPaths::findExecutable(QStringLiteral("geany")).isEmpty())
        GTEST_SKIP() << "geany is not installed";
    DictationDesktop desktop;
    ASSERT_EQ(desktop.start(), QString());
    SpeechEndpoint endpoint(SpeechEndpoint::Expectation{QStringLiteral("First line.\nSecond line."), 1.0, 0.02});
    ASSERT_TRUE(endpoint.listen());
    ASSERT_EQ(writeLoopbackSpeechMode(desktop, endpoint.port()), QString());
    std::vector<int16_t> speech = synthesiseSpeech(desktop.root(), QString::fromLatin1(DictationRun::kSentence),
                                                   DictationDesktop::kMicrophoneRate);
    ASSERT_GE(speech.size(), size_t(DictationDesktop::kMicrophoneRate)) << "espeak-ng or sox failed";
    // Adds four tenths of a second of silence, so the key press that ends the recording, sent once
    // playback is over, doesn't fall right on the last word.
    speech.resize(speech.size() + DictationDesktop::kMicrophoneRate * 4 / 10, 0);

    // Geany with a configuration of its own: its terminal tab runs a shell
    // that keeps every byte it gets, unechoed.
    const QDir root(desktop.root());
    const QString received = root.filePath(QStringLiteral("geany-terminal-received"));
    const QString shell = root.filePath(QStringLiteral("keep.sh"));
    // Raw mode hands each byte to cat at once instead of holding it until a line ends, and leaves
    // a carriage return unconverted. The redirection creates the output file before any input
    // arrives, which is what the wait for the shell relies on.
    ASSERT_TRUE(
        writeFile(shell, QStringLiteral("#!/bin/sh\nstty raw -echo\nexec cat > '%1'\n").arg(received).toUtf8()));
    // Geany runs this script as its shell, so it needs the execute permission.
    QFile::setPermissions(shell, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString config = root.filePath(QStringLiteral("geany-config"));
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_TRUE(writeFile(
        QDir(config).filePath(QStringLiteral("geany.conf")),
        QStringLiteral("[geany]\nmsgwindow_visible=true\n[VTE]\nload_vte=true\nshell=%1\n").arg(shell).toUtf8()));
    QProcess geany;
    QProcessEnvironment environment = desktop.environment();
    // xdotool finds and activates X11 windows only, so Geany must not choose another backend.
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    // GTK 3 joins the accessibility bus only through its bridge module.
    environment.remove(QStringLiteral("NO_AT_BRIDGE"));
    geany.setProcessEnvironment(environment);
    geany.setStandardErrorFile(root.filePath(QStringLiteral("geany.log")));
    // The options give Geany its own configuration folder, a new instance, no splash screen and no
    // plugins. The separate process group lets the end of the test address Geany together with
    // what it started.
    ASSERT_TRUE(startInOwnGroup(
        geany, QStringLiteral("geany"),
        {QStringLiteral("-c"), config, QStringLiteral("-i"), QStringLiteral("-s"), QStringLiteral("-p")}));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(received); }, 30000))
        << "Geany's terminal never started its shell\n"
        << readAll(root.filePath(QStringLiteral("geany.log"))).toStdString();
    QString window;
    // The exit status is not looked at: an empty result simply means another try. The id stays in
    // `window`, which `activate` uses later.
    ASSERT_TRUE(waitUntil(
        [&] {
            QByteArray output;
            desktop.run(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                         QStringLiteral("geany")},
                        &output);
            window = QString::fromLatin1(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
            return !window.isEmpty();
        },
        20000));

    VelmorandineProcess app(desktop);
    ASSERT_TRUE(app.start()) << app.log().toStdString();
    KeyPresser keys(desktop.display());
    ASSERT_TRUE(keys.isConnected());
    ASSERT_TRUE(waitUntil([&] { return app.log().contains(QStringLiteral("Launch finished")); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return keys.isGrabbedElsewhere(DictationRun::kToggleKeys); }, 20000));

    // Runs one dictation from the first key press to the logged outcome. It returns no value only
    // when recording never starts; if a later wait times out it still returns the start time, and
    // the checks after the call decide.
    const auto dictate = [&](const QString& answer) {
        endpoint.setSentence(answer);
        // Taken before the key press, so an outcome line left by the earlier dictation can't end
        // the wait for this one.
        const qint64 sinceNs = monotonicNs();
        keys.press(DictationRun::kToggleKeys);
        if (!waitUntil([&] { return desktop.isCapturing(); }, 10000))
            return std::optional<qint64>();
        desktop.microphone().play(speech);
        waitUntil([&] { return !desktop.microphone().isPlaying(); }, 30000);
        keys.press(DictationRun::kToggleKeys);
        waitUntil([&] { return !desktop.isCapturing(); }, 10000);
        // Either outcome ends the wait, so a refused delivery reaches the checks without using up
        // the 20 seconds.
        waitUntil(
            [&] {
                return app.lineArrival(QStringLiteral("Dictation delivered"), sinceNs) ||
                       app.lineArrival(QStringLiteral("Dictation not delivered"), sinceNs);
            },
            20000);
        return std::optional(sinceNs);
    };
    // Asks again whenever the window hasn't become active within a second, for up to 15 seconds in
    // all, since a single request may not take effect.
    const auto activate = [&] {
        return waitUntil(
            [&] {
                desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
                return waitUntil([&] { return activeWindow(desktop) == window; }, 1000);
            },
            15000);
    };

    // The terminal tab (F4 focuses it): its paste chord, and one line.
    ASSERT_TRUE(activate());
    keys.press({QStringLiteral("F4")});
    ASSERT_TRUE(dictate(QStringLiteral("First line.\nSecond line.")));
    // The line break must arrive as one space. The whole file is compared, so a stray control byte
    // from a wrong paste chord would fail this as surely as missing text.
    EXPECT_TRUE(waitUntil([&] { return readAll(received) == QStringLiteral("First line. Second line."); }, 10000))
        << "the terminal pane got \"" << readAll(received).toStdString() << "\"\n"
        << lastLine(app.log(), QStringLiteral("Dictation target")).toStdString();
    EXPECT_TRUE(lastLine(app.log(), QStringLiteral("Dictation target")).contains(QStringLiteral("a terminal")))
        << lastLine(app.log(), QStringLiteral("Dictation target")).toStdString();

    // The editor (F2): no terminal, whatever its program runs; the pane
    // beside it gets nothing.
    ASSERT_TRUE(activate());
    keys.press({QStringLiteral("F2")});
    // The pane already holds the first dictation, so the later check compares with this copy
    // rather than with an empty file.
    const QString terminalBefore = readAll(received);
    ASSERT_TRUE(dictate(QStringLiteral("Third line.\nFourth line.")));
    const QString target = lastLine(app.log(), QStringLiteral("Dictation target"));
    EXPECT_FALSE(target.contains(QStringLiteral("a terminal"))) << target.toStdString();
    EXPECT_TRUE(target.contains(QStringLiteral("lines"))) << target.toStdString();
    EXPECT_EQ(readAll(received), terminalBefore) << "the editor's text went to its terminal pane";
    EXPECT_EQ(app.stop(), 0);
    endGroup(geany, 2000);
}
