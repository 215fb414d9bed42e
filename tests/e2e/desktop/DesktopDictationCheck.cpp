// Runs inside a real desktop session (scripts/desktop-check brings it up):
// whole dictations through the program, started as the README says with the
// session's QT_QPA_PLATFORM=wayland exported, into a native Wayland and an
// XWayland text field. A dictation starts and stops by the command a desktop
// custom shortcut runs, and with "portal-shortcut" also by the program's
// portal shortcut pressed on the portal's keyboard; with "first-asks" the
// first dictation, where the desktop asks about the keyboard, is counted
// apart. A round lands when the field holds the sentence once and nothing
// else, kept the keyboard focus all along, and the user's clipboard came
// back. Prints one line per field and path, "<desktop> · <field> · <path>:
// landed N of M", and exits non-zero when any round did not land.
#include "DictationDesktop.h"
#include "DictationRun.h"
#include "ModeFixture.h"
#include "SpeechEndpoint.h"
#include "TextFieldApp.h"
#include "VelmorandineProcess.h"
#include "platform/linux/PortalKeyOutput.h"
#include "platform/linux/XcbSelectionReader.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>
#include <functional>
#include <memory>

using namespace velm;
using namespace velm::test;

namespace {

constexpr quint16 kVirtualKeySpace = 49;
constexpr int kControl = 4096;
constexpr int kOption = 2048;

void report(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

struct Check {
    QString desktopName;
    int rounds = 5;
    DictationDesktop desktop;
    std::unique_ptr<SpeechEndpoint> endpoint;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<PortalKeyOutput> keys;
    std::vector<int16_t> speech;

    QString start()
    {
        QString error = desktop.start(DictationDesktop::Session::hosted);
        if (!error.isEmpty())
            return error;
        endpoint = std::make_unique<SpeechEndpoint>(
            SpeechEndpoint::Expectation{QString::fromLatin1(DictationRun::kSentence), 1.5, 0.02});
        if (!endpoint->listen())
            return QStringLiteral("the speech endpoint could not listen");
        error = writeLoopbackSpeechMode(desktop, endpoint->port());
        if (!error.isEmpty())
            return error;
        speech = synthesiseSpeech(desktop.root(), QString::fromLatin1(DictationRun::kSentence),
                                  DictationDesktop::kMicrophoneRate);
        if (speech.size() < size_t(DictationDesktop::kMicrophoneRate))
            return QStringLiteral("espeak-ng or sox failed");
        speech.resize(speech.size() + DictationDesktop::kMicrophoneRate * 4 / 10, 0);
        if (!desktop.microphone().isOpen())
            return QStringLiteral("the microphone pipe could not be opened");
        app = std::make_unique<VelmorandineProcess>(desktop);
        if (!app->start(30000))
            return QStringLiteral("velmorandine did not start:\n") + app->log();
        if (!waitUntil([&] { return app->log().contains(QStringLiteral("Launch finished")); }, 30000))
            return QStringLiteral("the application never finished its launch\n") + app->log();
        return {};
    }

    /// Copies the user's text in the field, as the user would before a
    /// dictation; a compositor may drop a copy made right as the focus came.
    /// Empty once the copy is the desktop's, else what went wrong.
    static QString copyAsUser(TextFieldApp& field)
    {
        const QString copied = QString::fromLatin1(DictationRun::kClipboard);
        if (waitUntil(
                [&] { return field.setClipboard(copied) && field.readClipboard() == copied && desktopHolds(copied); },
                15000))
            return {};
        return QStringLiteral("the desktop never took the user's copy");
    }

    /// Whether the desktop's clipboard holds `text`, not just the field that
    /// copied it (a field reads its own copy back even when the compositor
    /// dropped it). Mutter hands a copy to XWayland, where the application
    /// runs, at once: read there. Elsewhere (KWin hands it over only while an
    /// XWayland window has the focus) the field's word is taken.
    static bool desktopHolds(const QString& text)
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariable("XDG_CURRENT_DESKTOP") != "GNOME")
            return true;
        XcbSelectionReader reader;
        const XcbSelectionReader::Result read =
            reader.read({QStringLiteral("UTF8_STRING")}, QDeadlineTimer(2000), 1024 * 1024);
        return !read.formats.isEmpty() && QString::fromUtf8(read.formats.constFirst().second) == text;
    }

    bool portalKeyboard(QString& note)
    {
        if (!keys) {
            keys = std::make_unique<PortalKeyOutput>(QDBusConnection::sessionBus());
            keys->start();
        }
        waitUntil([&] { return keys->state() != PortalKeyOutput::State::starting; }, 60000);
        if (keys->state() == PortalKeyOutput::State::ready)
            return true;
        note = QStringLiteral("no keyboard session of the check's own");
        return false;
    }

    /// One dictation started and stopped by `press`; empty when it landed,
    /// else what went wrong.
    QString dictate(TextFieldApp& field, const std::function<bool()>& press, bool keepsFocus = true)
    {
        const QString sentence = QString::fromLatin1(DictationRun::kSentence);
        if (!field.clear())
            return QStringLiteral("the field could not be cleared");
        if (!field.focus())
            return QStringLiteral("the field did not get the focus back");
        const int losses = field.focusLosses();
        if (!press())
            return QStringLiteral("the start press failed");
        if (!waitUntil([&] { return desktop.isCapturing(); }, 15000))
            return QStringLiteral("no recording started");
        desktop.microphone().play(speech);
        if (!waitUntil([&] { return !desktop.microphone().isPlaying(); }, 30000))
            return QStringLiteral("the microphone did not play");
        if (!press())
            return QStringLiteral("the stop press failed");
        if (!waitUntil([&] { return !desktop.isCapturing(); }, 15000))
            return QStringLiteral("the recording did not stop");
        const bool landed = waitUntil([&] { return field.text().contains(sentence); }, 30000);
        // The paste is over once the user's clipboard is back.
        std::optional<QString> clipboard;
        const bool restored = waitUntil(
            [&] {
                clipboard = field.readClipboard();
                return clipboard == QString::fromLatin1(DictationRun::kClipboard);
            },
            10000);
        if (keepsFocus && field.focusLosses() != losses)
            return QStringLiteral("the field lost the focus");
        if (!landed)
            return QStringLiteral("field held \"%1\"").arg(field.text().left(40));
        if (field.text().trimmed() != sentence)
            return QStringLiteral("field held \"%1\"").arg(field.text().left(80));
        if (!restored)
            return QStringLiteral("clipboard held \"%1\"").arg(clipboard.value_or(QStringLiteral("?")).left(40));
        return {};
    }

    /// The first dictation after the start, where the desktop asks whether
    /// the program may use the keyboard (GNOME), in a dialog that takes the
    /// focus; whoever runs the check answers it. Whether its text landed.
    bool firstDictation()
    {
        TextFieldApp field;
        QString problem = QStringLiteral("the field never had the focus");
        if (field.start(desktop, QStringLiteral("wayland")))
            problem = copyAsUser(field);
        if (problem.isEmpty())
            problem = dictate(
                field, [&] { return app->openLinkInSecondInstance(QStringLiteral("velmorandine://record")) == 0; },
                false);
        if (!problem.isEmpty())
            std::fprintf(stderr, "first dictation: %s\nvelmorandine log (end):\n%s\n", qPrintable(problem),
                         qPrintable(app->log()));
        report(QStringLiteral("%1 · Wayland field · first dictation, the desktop asks: landed %2 of 1%3")
                   .arg(desktopName)
                   .arg(problem.isEmpty() ? 1 : 0)
                   .arg(problem.isEmpty() ? QString() : QStringLiteral(" (") + problem + QLatin1Char(')')));
        return problem.isEmpty();
    }

    /// `rounds` dictations into a field on `platform` by each path: whether all landed.
    bool checkField(const QString& fieldName, const QString& platform, bool portalShortcut)
    {
        TextFieldApp field;
        struct Path {
            const char* name;
            std::function<bool()> press;
        };
        std::vector<Path> paths{{"custom shortcut", [&] {
                                     return app->openLinkInSecondInstance(QStringLiteral("velmorandine://record")) == 0;
                                 }}};
        if (portalShortcut)
            paths.push_back({"portal shortcut", [&] {
                                 QString note;
                                 return portalKeyboard(note) &&
                                        keys->postKeystroke(kVirtualKeySpace, kControl | kOption);
                             }});
        const QString startProblem =
            field.start(desktop, platform) ? copyAsUser(field) : QStringLiteral("the field never had the focus");
        const bool started = startProblem.isEmpty();
        if (!started)
            std::fprintf(stderr, "%s did not start: %s\n%s\n", qPrintable(fieldName), qPrintable(startProblem),
                         qPrintable(desktop.logOf(QStringLiteral("text-field-app"))));
        bool allLanded = true;
        for (const Path& path : paths) {
            int landed = 0;
            QString note = startProblem;
            if (started && QLatin1String(path.name) == QLatin1String("portal shortcut"))
                portalKeyboard(note);
            for (int round = 1; round <= rounds; ++round) {
                const QString problem = dictate(field, path.press);
                if (problem.isEmpty())
                    ++landed;
                else if (note.isEmpty()) {
                    note = QStringLiteral("round %1: %2").arg(round).arg(problem);
                    std::fprintf(stderr, "%s · %s · %s\nvelmorandine log (end):\n%s\n", qPrintable(fieldName),
                                 path.name, qPrintable(note), qPrintable(app->log()));
                }
                // A dictation still running would spoil the next round.
                if (desktop.isCapturing())
                    break;
            }
            report(QStringLiteral("%1 · %2 · %3: landed %4 of %5%6")
                       .arg(desktopName, fieldName, QLatin1String(path.name))
                       .arg(landed)
                       .arg(rounds)
                       .arg(note.isEmpty() ? QString() : QStringLiteral(" (") + note + QLatin1Char(')')));
            allLanded = allLanded && landed == rounds;
        }
        return allLanded;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: %s DESKTOP-NAME [portal-shortcut] [first-asks] [rounds N]\n", argv[0]);
        return 2;
    }
    Check check;
    check.desktopName = arguments[1];
    const qsizetype roundsAt = arguments.indexOf(QStringLiteral("rounds"));
    if (roundsAt > 0)
        check.rounds = qMax(1, arguments.value(roundsAt + 1).toInt());
    const bool portalShortcut = arguments.contains(QStringLiteral("portal-shortcut"));
    const QString error = check.start();
    if (!error.isEmpty()) {
        report(QStringLiteral("%1 · any field · dictation: landed 0 of 1 (%2)")
                   .arg(check.desktopName, error.section(QLatin1Char('\n'), 0, 0)));
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    bool allLanded = !arguments.contains(QStringLiteral("first-asks")) || check.firstDictation();
    allLanded =
        check.checkField(QStringLiteral("Wayland field"), QStringLiteral("wayland"), portalShortcut) && allLanded;
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        allLanded =
            check.checkField(QStringLiteral("XWayland field"), QStringLiteral("xcb"), portalShortcut) && allLanded;
    std::fprintf(stderr, "velmorandine log (end):\n%s\n", qPrintable(check.app->log()));
    check.app->stop();
    return allLanded ? 0 : 1;
}
