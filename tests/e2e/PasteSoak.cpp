/*
 * Drives the dictation application end to end on a test desktop and measures what becomes of the
 * dictated text. runSoakLaunch first brings up the desktop, loopback speech and chat endpoints,
 * settings, optional notification and tray hosts and target windows, and then the application,
 * which has to find all of them in place. Its loop then plays the user: it sets clipboard and
 * selection, focuses a field, records, stops, and compares field, log, clipboard, notice and tray
 * with what that dictation should give. A failure during setup ends the launch with an empty list,
 * whereas trouble inside the loop is gathered in SoakDictation::problem and the loop goes on. The
 * expected text of each target carries over between dictations, so their order matters.
 */
#include "PasteSoak.h"

#include "DictationDesktop.h"
#include "DictationRun.h"
#include "KeyPresser.h"
#include "MeetingNotesServer.h"
#include "ModeFixture.h"
#include "NotificationServer.h"
#include "SpeechEndpoint.h"
#include "StatusNotifierWatcher.h"
#include "TrayIconWatch.h"
#include "VelmorandineProcess.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <memory>
#include <utility>

namespace velm::test {

namespace {

/// How long a person's finger stays on the stop chord.
constexpr int kChordHoldMs = 150;
/// Past the six seconds after which the notice of a text not pasted used to
/// go by itself.
constexpr int kNoticeLookAwayMs = 8000;

// Spelled-out numbers make neighbouring answers differ by a word, so a lost, repeated or swapped
// dictation shows in the field's text.
const QStringList kNumbers{QStringLiteral("one"),   QStringLiteral("two"),    QStringLiteral("three"),
                           QStringLiteral("four"),  QStringLiteral("five"),   QStringLiteral("six"),
                           QStringLiteral("seven"), QStringLiteral("eight"),  QStringLiteral("nine"),
                           QStringLiteral("ten"),   QStringLiteral("eleven"), QStringLiteral("twelve")};

// Counts from 1: answerFor(2) reads entry 1 and gives "Note two of the day went here." A number
// past the list falls back to digits, so 13 gives "Note 13 of the day went here."
QString answerFor(int number)
{
    const QString word = kNumbers.value(number - 1, QString::number(number));
    return QStringLiteral("Note %1 of the day went here.").arg(word);
}

// Lets the landing check compare the characters alone. Whether the joining space is right is
// judged apart from it, through SoakDictation::joined.
QString withoutWhitespace(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

/// The desktop's active window as a window manager's pager reads it.
QString activeWindow(const DictationDesktop& desktop)
{
    QByteArray output;
    // An empty result stands for a failed query and for no active window alike. runSoakLaunch
    // relies on this: its arranged focus is the empty string when the user is away from every
    // window.
    if (desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &output) != 0)
        return {};
    return QString::fromLatin1(output).trimmed();
}

// The exit status is not looked at, so the name is empty when xdotool prints nothing. Callers use
// it for messages and for prefix checks, where an empty name simply does not match.
QString windowName(const DictationDesktop& desktop, const QString& window)
{
    QByteArray output;
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}, &output);
    return QString::fromUtf8(output).trimmed();
}

/// Whether the window named `name` tells the window manager it takes no
/// keyboard input (WM_HINTS input false); none when there is no such window.
/// The recording window's X name: its title, then the application's.
const QString kRecordingWindowName = QStringLiteral("^Recording( \u2014 Velmorandine)?$");

// Three outcomes: true when the hints refuse input, false when they could be read and do not say
// so, none when no window matched or a tool failed. The search is not limited to visible windows,
// so a hidden recording window is examined too.
std::optional<bool> declinesInput(const DictationDesktop& desktop, const QString& namePattern)
{
    QByteArray found;
    if (desktop.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), namePattern},
                    &found) != 0)
        return std::nullopt;
    // xdotool prints one window id per line; the first is taken, and value(0) gives an empty
    // string rather than failing when there is no line.
    const QString window = QString::fromLatin1(found).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
    QByteArray output;
    if (window.isEmpty() ||
        desktop.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_HINTS")}, &output) != 0)
        return std::nullopt;
    return output.contains("accepts input or input focus: False");
}

/// The first visible window whose name matches `pattern`; empty when there is none.
QString findWindowNamed(const DictationDesktop& desktop, const QString& pattern)
{
    QByteArray output;
    if (desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern},
                    &output) != 0)
        return {};
    return QString::fromLatin1(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
}

/// Activates the window as a click on its task-bar entry does, and waits
/// until the window manager made it the active one.
bool activate(const DictationDesktop& desktop, const QString& window)
{
    // The inner wait gives the window manager a second to react, then the outer one sends the
    // request again, until about 15 seconds are gone. A single request could be lost while a
    // window is still being mapped.
    return waitUntil(
        [&] {
            desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
            return waitUntil([&] { return activeWindow(desktop) == window; }, 1000);
        },
        15000);
}

// None means xclip failed, for instance because nobody owns the selection. That stays distinct
// from a selection that was read and holds empty text.
std::optional<QString> readSelection(const DictationDesktop& desktop, const QString& selection)
{
    QByteArray output;
    if (desktop.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), selection}, &output,
                    3000) != 0)
        return std::nullopt;
    return QString::fromUtf8(output);
}

std::optional<QString> readClipboard(const DictationDesktop& desktop)
{
    return readSelection(desktop, QStringLiteral("clipboard"));
}

/// Puts `text` on the clipboard (or PRIMARY) as another program's copy
/// (xclip serves it until someone else takes the selection).
bool setSelection(const DictationDesktop& desktop, const QString& selection, const QString& text)
{
    // The selection's name is part of the file name ("user-clipboard", "user-primary"), so setting
    // one does not overwrite the text of the other.
    const QString file = QDir(desktop.root()).filePath(QStringLiteral("user-") + selection);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0)
        return false;
    // Closing flushes the buffered text to disk; xclip opens the file by name and could otherwise
    // read it short.
    out.close();
    desktop.run(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection, QStringLiteral("-i"), file});
    // Success is judged by reading the selection back, not by xclip's exit status, so the text is
    // known to be served before a dictation starts.
    return waitUntil([&] { return readSelection(desktop, selection) == text; }, 5000);
}

bool setClipboard(const DictationDesktop& desktop, const QString& text)
{
    return setSelection(desktop, QStringLiteral("clipboard"), text);
}

// Returns an empty string on success and the reason otherwise. It writes files and settings, so it
// has to run after the desktop has its folders and before the application starts and reads them.
// The chat port is used only when the launch has a language model answer.
QString launchSetUp(const SoakLaunch& launch, DictationDesktop& desktop, quint16 port, quint16 chatPort)
{
    QString error = writeLoopbackSpeechMode(desktop, port);
    if (!error.isEmpty())
        return error;
    if (!launch.languageModelAnswer.isEmpty()) {
        // The user's mode turns the dictation into a note with a chat model of their own.
        const QString folder = userDataFolder(desktop);
        error = writeJsonFile(QDir(folder).filePath(QStringLiteral("models/E2E-CHAT.json")),
                              loopbackModel(QStringLiteral("E2E-CHAT"), QStringLiteral("Loopback chat"),
                                            QStringLiteral("loopback-chat"), chatPort));
        if (!error.isEmpty())
            return error;
        // languageModelID has to match the id given to the model file above, as that is what ties
        // the mode to the loopback chat endpoint. The mode is written after
        // writeLoopbackSpeechMode, so this definition is the one left in modes/e2e.json.
        const QJsonObject mode{
            {QStringLiteral("key"), QStringLiteral("e2e")},
            {QStringLiteral("name"), QStringLiteral("Loopback")},
            {QStringLiteral("type"), QStringLiteral("note")},
            {QStringLiteral("voiceModelID"), QStringLiteral("E2E-VOICE")},
            {QStringLiteral("languageModelID"), QStringLiteral("E2E-CHAT")},
            {QStringLiteral("language"), QStringLiteral("en")},
        };
        error = writeJsonFile(QDir(folder).filePath(QStringLiteral("modes/e2e.json")), mode);
        if (!error.isEmpty())
            return error;
    }
    if (launch.typeInsteadOfPaste) {
        QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                           QSettings::IniFormat);
        defaults.setValue(QStringLiteral("simulateKeypressesEnabled"), true);
        // Writes the setting to the ini file now; the application is another process and sees
        // nothing of what QSettings still holds in memory.
        defaults.sync();
    }
    if (!launch.keyboardLayout.isEmpty() && desktop.run(QStringLiteral("setxkbmap"), {launch.keyboardLayout}) != 0)
        return QStringLiteral("setxkbmap %1 failed").arg(launch.keyboardLayout);
    if (launch.onboardingDone)
        return {};
    // A first launch: the onboarding opens over the desktop.
    QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                       QSettings::IniFormat);
    // Both flags are cleared only for launches that ask for the onboarding; the others have
    // returned above with these settings untouched.
    defaults.setValue(QStringLiteral("hasLaunchedBefore"), false);
    defaults.setValue(QStringLiteral("completedOnboarding"), false);
    defaults.sync();
    return {};
}

} // namespace

// Once the loop has begun nothing returns early, so a launch gives dictationsPerTarget times the
// number of targets entries, in the order they were dictated. An empty list with setupError filled
// means that setup stopped before the first one.
std::vector<SoakDictation> runSoakLaunch(const SoakLaunch& launch, QString* setupError)
{
    // Callers may pass a null setupError; the empty list alone then tells them that setup failed.
    const auto fail = [&](const QString& why) {
        if (setupError)
            *setupError = why;
        return std::vector<SoakDictation>{};
    };
    DictationDesktop desktop;
    // The choice has to be made before start(), which brings the desktop up.
    if (!launch.withTray)
        desktop.leaveOutTray();
    QString error = desktop.start();
    if (!error.isEmpty())
        return fail(error);
    // The sentence given here is a starting value: the loop calls setSentence before each
    // recording.
    SpeechEndpoint endpoint(SpeechEndpoint::Expectation{answerFor(1), 1.5, 0.02});
    if (!endpoint.listen())
        return fail(QStringLiteral("the speech endpoint could not listen"));
    // The server object exists in any case so that its port can be passed on below, but it listens
    // only when the launch has a language model.
    MeetingNotesServer chat(launch.languageModelAnswer);
    if (!launch.languageModelAnswer.isEmpty() && !chat.listen())
        return fail(QStringLiteral("the chat endpoint could not listen"));
    error = launchSetUp(launch, desktop, endpoint.port(), chat.port());
    if (!error.isEmpty())
        return fail(error);
    std::vector<int16_t> speech = synthesiseSpeech(desktop.root(), QString::fromLatin1(DictationRun::kSentence),
                                                   DictationDesktop::kMicrophoneRate);
    // Less than one second of samples counts as a failed synthesis, because a recording of it
    // would say nothing about pasting.
    if (speech.size() < size_t(DictationDesktop::kMicrophoneRate))
        return fail(QStringLiteral("espeak-ng or sox failed"));
    // Appends 0.4 seconds of silence, so the last word is not cut off by the stop key. At 16000
    // samples a second that would be 6400 zeros.
    speech.resize(speech.size() + DictationDesktop::kMicrophoneRate * 4 / 10, 0);
    if (!desktop.microphone().isOpen())
        return fail(QStringLiteral("the microphone pipe could not be opened"));

    NotificationServer notifications(desktop);
    if (launch.notificationServer && !notifications.start())
        return fail(QStringLiteral("the notification server did not start"));

    // Before the application starts: its tray item goes to the first host it finds.
    std::unique_ptr<StatusNotifierWatcher> trayHost;
    // Declared after the host it watches, so it is destroyed first and does not outlive it.
    std::unique_ptr<TrayIconWatch> tray;
    if (launch.watchTray) {
        trayHost = std::make_unique<StatusNotifierWatcher>(
            desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        if (!trayHost->isRunning())
            return fail(QStringLiteral("the status notifier host did not start"));
        tray = std::make_unique<TrayIconWatch>(*trayHost);
    }

    // Targets start before the application, so the loop can read their opening text and window ids
    // straight away.
    std::vector<std::unique_ptr<SoakTarget>> targets;
    for (SoakTargetKind kind : launch.targets) {
        targets.push_back(std::make_unique<SoakTarget>(kind));
        error = targets.back()->start(desktop);
        if (!error.isEmpty())
            return fail(error);
        // Stacks the windows at the left edge, 80 pixels apart: the first at y 330, the second at
        // 410, the third at 490.
        if (launch.fieldsInSight)
            desktop.run(QStringLiteral("xdotool"),
                        {QStringLiteral("windowmove"), targets.back()->window(), QStringLiteral("0"),
                         QString::number(330 + 80 * int(targets.size() - 1))});
    }
    VelmorandineProcess app(desktop);
    if (!app.start())
        return fail(QStringLiteral("velmorandine did not start:\n") + app.log());
    KeyPresser keys(desktop.display());
    if (!keys.isConnected())
        return fail(QStringLiteral("XTest is not available on the display"));
    // The log line and the key grab are waited for separately. A chord pressed before the grab
    // exists would go to the focused window instead of starting a recording.
    if (!waitUntil([&] { return app.log().contains(QStringLiteral("Launch finished")); }, 20000))
        return fail(QStringLiteral("the application never finished its launch\n") + app.log());
    if (!waitUntil([&] { return keys.isGrabbedElsewhere(DictationRun::kToggleKeys); }, 20000))
        return fail(QStringLiteral("the application never took its global shortcuts\n") + app.log());

    // Waiting here keeps a late main window from taking the focus in the middle of the first
    // dictation.
    if (launch.waitForMainWindow) {
        const bool mainWindowActive = waitUntil(
            [&] { return windowName(desktop, activeWindow(desktop)).startsWith(QStringLiteral("Settings")); }, 20000);
        if (!mainWindowActive)
            return fail(QStringLiteral("no main window came up at launch without a tray\n") + app.log());
    }

    std::vector<SoakDictation> dictations;
    // What each field should hold by now, starting from its own opening text. The loop adds a
    // sentence only when it can land, so the comparison also catches text from an earlier
    // dictation arriving twice.
    std::vector<QString> expected;
    for (const auto& target : targets)
        expected.push_back(target->text());
    const int total = launch.dictationsPerTarget * int(targets.size());
    std::optional<size_t> previousTarget;
    for (int number = 1; number <= total; ++number) {
        // With two targets and three dictations each, inARow gives the indexes 0, 0, 0, 1, 1, 1;
        // otherwise the division remainder gives 0, 1, 0, 1, 0, 1.
        const size_t targetIndex = launch.inARow ? size_t(number - 1) / size_t(launch.dictationsPerTarget)
                                                 : size_t(number - 1) % targets.size();
        SoakTarget& target = *targets[targetIndex];
        QString& expectedText = expected[targetIndex];
        // Right after a dictation into the same field.
        const bool backToBack = std::exchange(previousTarget, targetIndex) == std::optional(targetIndex);
        SoakDictation dictation;
        dictation.target = target.kind();
        dictation.number = number;
        // Collects reasons separated by "; " without leaving the dictation, so one entry can
        // report several symptoms of the same trouble.
        const auto problem = [&](const QString& why) {
            dictation.problem += (dictation.problem.isEmpty() ? QString() : QStringLiteral("; ")) + why;
        };
        // The number makes the text unique, so a restore that brings back the clipboard of an
        // earlier dictation is told apart from a correct one.
        const QString userClipboard = QStringLiteral("Copied by the user before dictation %1").arg(number);
        if (!setClipboard(desktop, userClipboard))
            problem(QStringLiteral("the user's clipboard could not be set"));
        // Text the user selected somewhere: what Shift+Insert and a middle click paste.
        const QString userSelection = QStringLiteral("Selected by the user before dictation %1").arg(number);
        if (!setSelection(desktop, QStringLiteral("primary"), userSelection))
            problem(QStringLiteral("the user's selection could not be set"));
        // The user clicks into their field, then presses the shortcut.
        if (!activate(desktop, target.window()))
            problem(QStringLiteral("the target could not be activated"));
        // Activating the window does not settle which of its two fields has the keyboard, so the
        // wanted one is focused explicitly.
        if (SoakTarget::hasDecoy(target.kind()) && !target.focusField())
            problem(QStringLiteral("the field did not take the focus"));
        const QString spoken = answerFor(number) + launch.answerSuffix;
        endpoint.setSentence(spoken);
        // The speech endpoint returns `spoken` in any case. With a language model the field gets
        // what remains of that model's answer, so this is the text to expect there.
        const QString sentence = launch.languageModelAnswer.isEmpty() ? spoken : launch.languageModelLands;
        // The user leaves the field for a desktop where no window has the keyboard.
        dictation.away =
            launch.away.empty() ? SoakAway::inTheField : launch.away[size_t(number - 1) % launch.away.size()];
        switch (dictation.away) {
        case SoakAway::inTheField: break;
        case SoakAway::bareDesktop:
            desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), target.window()});
            break;
        case SoakAway::emptyWorkspace:
            desktop.run(QStringLiteral("xdotool"), {QStringLiteral("set_desktop"), QStringLiteral("1")});
            break;
        }
        // Empty stands for no active window, which is also what activeWindow returns then. The
        // same value is compared again at the start key and after the text.
        const QString arranged = dictation.away == SoakAway::inTheField ? target.window() : QString();
        if (!waitUntil([&] { return activeWindow(desktop) == arranged; }, 10000))
            problem(QStringLiteral("the desktop did not come to the arranged focus"));
        // Both counts are taken before the start key, so that later only the answers and notices
        // of this dictation are reported.
        const int answeredBefore = endpoint.answered();
        const qsizetype noticesBefore = launch.notificationServer ? notifications.notices().size() : 0;

        const QString activeBefore = activeWindow(desktop);
        dictation.targetActiveBefore = activeBefore == arranged;
        if (!dictation.targetActiveBefore)
            problem(QStringLiteral("\"%1\" was active at the start key").arg(windowName(desktop, activeBefore)));
        // Kept for the spacing check, which needs the field as it was before any of the new text.
        const QString fieldBefore = target.text();
        dictation.afterStop = launch.afterStop.empty() ? SoakAfterStop::staysInTheField
                                                       : launch.afterStop[size_t(number - 1) % launch.afterStop.size()];
        const bool wanders = dictation.afterStop != SoakAfterStop::staysInTheField;
        // Has to be set before the recording: an answer that came back at once would leave no time
        // to move the focus. The call is made in every round, so a round in which the user stays
        // also clears the hold.
        endpoint.holdAnswers(wanders);
        keys.press(DictationRun::kToggleKeys);
        if (!waitUntil([&] { return desktop.isCapturing(); }, 10000))
            problem(QStringLiteral("the start key started no recording"));
        desktop.microphone().play(speech);
        // The stop key comes after the whole clip has been fed in; stopping sooner would record
        // part of the sentence.
        waitUntil([&] { return !desktop.microphone().isPlaying(); }, 30000);
        // A person holds the chord for a tenth of a second or so; the text
        // may well be back before the keys are up.
        keys.hold(DictationRun::kToggleKeys);
        // The moment the stop chord went down. The log searches below take it as their starting
        // point, so lines written for earlier dictations do not count for this one.
        const qint64 stopNs = keys.lastEventNs();
        if (tray)
            tray->start();
        // A user who leans on the keys: no key of ours may join them, and the
        // text cannot be pasted.
        const bool keysHeld = launch.keysHeldOn == std::optional<SoakTargetKind>(target.kind());
        // The keys stay down until the application logs that it gave up, or for 15 seconds at
        // most. Letting go earlier would allow the paste this case means to rule out.
        if (keysHeld)
            waitUntil([&] { return app.lineArrival(QStringLiteral("Dictation not delivered"), stopNs).has_value(); },
                      15000);
        else
            spinFor(kChordHoldMs);
        keys.release();
        const qint64 releaseNs = keys.lastEventNs();
        if (!waitUntil([&] { return !desktop.isCapturing(); }, 10000))
            problem(QStringLiteral("the stop key did not stop the recording"));
        if (wanders) {
            // The stop key saw the field, and the text is being transcribed:
            // the user clicks into the other field of the window.
            const bool read =
                waitUntil([&] { return app.lineArrival(QStringLiteral(", readable"), stopNs).has_value(); }, 10000);
            if (!read)
                problem(QStringLiteral("the stop key read no field"));
            if (!waitUntil([&] { return endpoint.heldAnswers() > 0; }, 15000))
                problem(QStringLiteral("the speech server was never asked"));
            if (!target.focusDecoy())
                problem(QStringLiteral("the decoy did not take the focus"));
            if (dictation.afterStop == SoakAfterStop::clicksTheDecoyAndBack && !target.focusField())
                problem(QStringLiteral("the field did not take the focus back"));
            // The hold is lifted before the waiting answers go out, so a request that comes in
            // between is not caught by it.
            endpoint.holdAnswers(false);
            endpoint.releaseHeldAnswers();
        }

        // Text is expected only if the chord was let go, the field takes text, the user was in it
        // at the start and did not end up in the decoy. Clicking the decoy and then back still
        // counts as landing.
        const bool canLand = !keysHeld && target.acceptsText() && dictation.away == SoakAway::inTheField &&
                             dictation.afterStop != SoakAfterStop::clicksTheDecoy;
        if (canLand)
            expectedText += sentence;
        const QString textBefore = target.text();
        std::optional<qint64> beganNs;
        bool asked = false;
        // Where nothing can land, the expected text is unchanged, so an untouched field satisfies
        // this at the first look and `landed` means that it gained nothing. The wait for the log
        // below then gives the application its time.
        const bool landed = waitUntil(
            [&] {
                const QString now = target.text();
                const bool whole = withoutWhitespace(now) == withoutWhitespace(expectedText);
                // Marks the first poll that sees a change, so it can be later than the change
                // itself by up to one polling interval.
                if (!beganNs && now != textBefore)
                    beganNs = monotonicNs();
                // Milliseconds are turned into nanoseconds: a setting of 200 waits for 200000000
                // ns after the first change. `asked` keeps the link from being opened again by
                // later polls.
                if (launch.settingsAskedAfterTextBeganMs > 0 && beganNs && !asked &&
                    monotonicNs() - *beganNs >= qint64(launch.settingsAskedAfterTextBeganMs) * 1000000) {
                    asked = true;
                    // False when the text was already complete at this poll; the window was then
                    // asked for too late to test an interruption.
                    dictation.askedWhileArriving = !whole;
                    app.openLinkInSecondInstance(QStringLiteral("velmorandine://settings"));
                }
                return whole;
            },
            30000);
        dictation.landed = landed;
        // A typist puts one space between a text that ends in a visible
        // character and the next one, in a terminal too, where nothing was
        // typed between the two.
        if (landed && canLand && backToBack && !fieldBefore.isEmpty() && !fieldBefore.back().isSpace()) {
            const QString added = target.text().mid(fieldBefore.size());
            // The old text also has to be intact, or cutting at its former length would compare
            // the wrong characters.
            dictation.joined = target.text().startsWith(fieldBefore) &&
                               added.startsWith(QLatin1Char(' ') + sentence.trimmed().left(1));
            if (!*dictation.joined)
                problem(QStringLiteral("\"%1\" followed \"%2\" without the one space a typist puts")
                            .arg(added, fieldBefore.right(20)));
        }
        if (landed) {
            // Both times come from the moment the target changed, not from when this loop noticed
            // it, so the polling interval does not add to them. Dividing nanoseconds by 1e6 gives
            // milliseconds.
            dictation.stopToTextMs = double(target.changedAtNs() - stopNs) / 1e6;
            dictation.releaseToTextMs = double(target.changedAtNs() - releaseNs) / 1e6;
            dictation.engineMs = endpoint.lastServerMs();
        } else {
            problem(QStringLiteral("the field holds \"%1\" (%2 transcriptions answered)")
                        .arg(target.text())
                        .arg(endpoint.answered() - answeredBefore));
            // Later dictations are judged on their own.
            expectedText = target.text();
        }
        // For a user who was away `arranged` is empty, so this holds when there is still no active
        // window.
        dictation.targetActiveAfter = activeWindow(desktop) == arranged;
        // A window the user asked for while the text came takes the keyboard
        // once the text is in: the field is the one it leaves then.
        if (asked && !dictation.targetActiveAfter &&
            windowName(desktop, activeWindow(desktop)).startsWith(QStringLiteral("Settings")))
            dictation.targetActiveAfter = true;
        if (SoakTarget::isTerminal(target.kind()))
            dictation.controlCharacterArrived = target.receivedControlCharacter();
        // Read while the recording window may still exist; after it is gone the result can be
        // none.
        dictation.recordingWindowDeclinesInput = declinesInput(desktop, kRecordingWindowName);
        if (!dictation.targetActiveAfter)
            problem(QStringLiteral("the active window was \"%1\" instead of the target")
                        .arg(windowName(desktop, activeWindow(desktop))));

        // Every delivery is logged. A delivered text (seen in the field, or
        // keys sent with no error to a field that cannot be read back) gives
        // the user's clipboard and selection back after the restore delay;
        // one not delivered leaves the text on the clipboard (and says so).
        std::optional<qint64> seen;
        std::optional<qint64> delivered;
        std::optional<qint64> notDelivered;
        // All three searches run in each poll. `seen` looks for the more specific wording of a
        // delivery, while `delivered` accepts that wording and the one for fields that cannot be
        // read back.
        const bool logged = waitUntil(
            [&] {
                seen = app.lineArrival(QStringLiteral("Dictation delivered: paste keys sent, the text is in"), stopNs);
                delivered = app.lineArrival(QStringLiteral("Dictation delivered"), stopNs);
                notDelivered = app.lineArrival(QStringLiteral("Dictation not delivered"), stopNs);
                if (!notDelivered) // Typed in part: the whole text waits on the clipboard.
                    notDelivered = app.lineArrival(QStringLiteral("Dictation incomplete"), stopNs);
                return delivered || notDelivered;
            },
            10000);
        dictation.pasteSeen = bool(seen);
        // Stays at -1 for readable fields, whose deliveries are logged with other words.
        if (const std::optional<qint64> keysSent = app.lineArrival(
                QStringLiteral("Dictation delivered: paste keys sent to a field that cannot be read back"), stopNs))
            dictation.releaseToKeysMs = double(*keysSent - releaseNs) / 1e6;
        dictation.delivered = bool(delivered);
        if (!logged)
            problem(QStringLiteral("no delivery was logged"));
        dictation.decoyChanged = !target.decoyText().isEmpty();
        if (dictation.decoyChanged)
            problem(QStringLiteral("the decoy field got \"%1\"").arg(target.decoyText()));
        // This check and those after it compare the log with the facts: the application must not
        // claim a sighting it could not have had, nor report failure for text that arrived.
        if (seen && !target.readableField())
            problem(QStringLiteral("a paste into a field that cannot be read back was logged as seen"));
        if (landed && canLand && notDelivered)
            problem(QStringLiteral("the text landed, yet the user was told it was not pasted"));
        if (!target.acceptsText() && delivered)
            problem(QStringLiteral("a field that takes no text was logged as delivered"));
        if (keysHeld && delivered)
            problem(QStringLiteral("keys were sent while the user held the keyboard"));
        std::optional<QString> clipboard;
        std::optional<QString> selection;
        const bool terminal = SoakTarget::isTerminal(target.kind());
        // Polled because the clipboard is given back after a delay. After a delivery to dictation
        // 3 it has to read "Copied by the user before dictation 3"; without one it has to hold the
        // trimmed sentence. PRIMARY is checked only after a delivery to a terminal.
        const bool promised =
            logged && waitUntil(
                          [&] {
                              clipboard = readClipboard(desktop);
                              // A text left for the user is the one dictated, with no
                              // space that would have joined it to the field's text.
                              if (!clipboard || (delivered ? *clipboard != userClipboard
                                                           : *clipboard != sentence.trimmed()))
                                  return false;
                              if (!terminal || !delivered)
                                  return true;
                              selection = readSelection(desktop, QStringLiteral("primary"));
                              return selection == userSelection;
                          },
                          5000);
        dictation.clipboardAsPromised = promised;
        // The selection prints as <not read> when the clipboard already failed or when PRIMARY did
        // not matter for this target.
        if (!promised)
            problem(QStringLiteral("the clipboard holds \"%1\", the selection \"%2\"")
                        .arg(clipboard.value_or(QStringLiteral("<nothing>")),
                             selection.value_or(QStringLiteral("<not read>"))));
        // xdotool search exits with 0 when at least one window matches, so the status alone
        // answers the question.
        const auto recordingWindowShown = [&] {
            return desktop.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--name"), kRecordingWindowName}) == 0;
        };
        if (delivered)
            dictation.recordingWindowWentAway = waitUntil([&] { return !recordingWindowShown(); }, 10000);
        if (notDelivered) {
            // The user looks away and back: the notice is still there.
            spinFor(kNoticeLookAwayMs);
            dictation.noticeStayed = recordingWindowShown();
            // The user dismisses it.
            const AtspiClient accessibility(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
            const std::optional<AtspiNode> application = accessibility.application(app.processId());
            // A missing application or button leaves this empty, and noticeDismissed then becomes
            // false without an action being tried.
            const std::optional<AtspiNode> dismiss =
                application ? accessibility.findControl(*application, QStringLiteral("Dismiss")) : std::nullopt;
            dictation.noticeDismissed = dismiss && accessibility.doAction(*dismiss, QStringLiteral("Press")) &&
                                        waitUntil([&] { return !recordingWindowShown(); }, 10000);
        }
        if (launch.notificationServer) {
            // Waits only for a text that was not delivered, since that is when a notification may
            // be due; otherwise it returns at once and the loop below takes what has come so far.
            waitUntil([&] { return !notDelivered || notifications.notices().size() > noticesBefore; }, 5000);
            const QList<NotificationServer::Notice> all = notifications.notices();
            for (qsizetype index = noticesBefore; index < all.size(); ++index)
                dictation.notices << all[index].title + QStringLiteral(": ") + all[index].body;
        }
        if (asked) {
            dictation.askedWindowTookFocusOnceIn = waitUntil(
                [&] { return windowName(desktop, activeWindow(desktop)).startsWith(QStringLiteral("Settings")); },
                10000);
            // The user closes the window that came up, goes back to the
            // field, and asks for the window again.
            const QString settings = findWindowNamed(desktop, QStringLiteral("^Settings"));
            // The window has to be in front before Alt+F4 is sent, because the chord goes to
            // whichever window is active and could close the target instead.
            if (settings.isEmpty() || !activate(desktop, settings))
                problem(QStringLiteral("the settings window asked for during the typing never came up"));
            keys.press({QStringLiteral("Alt_L"), QStringLiteral("F4")});
            if (!waitUntil([&] { return findWindowNamed(desktop, QStringLiteral("^Settings")).isEmpty(); }, 10000))
                problem(QStringLiteral("the settings window did not close"));
            if (!activate(desktop, target.window()))
                problem(QStringLiteral("the target could not be activated again"));
            // Nothing is being typed any more, so this second request shows whether an ordinary
            // one brings the window up with the keyboard.
            app.openLinkInSecondInstance(QStringLiteral("velmorandine://settings"));
            dictation.laterShowTookFocus = waitUntil(
                [&] { return windowName(desktop, activeWindow(desktop)).startsWith(QStringLiteral("Settings")); },
                10000);
        }
        if (tray) {
            // The text's fate shows in the tray: a tick once it landed, a warning where it did not.
            const QString fate = delivered ? QStringLiteral("tick") : QStringLiteral("warning");
            if (!waitUntil([&] { return tray->seen().contains(fate); }, 10000))
                problem(QStringLiteral("the tray never showed a %1").arg(fate));
            // Watching ends before the states are copied, so the list belongs to this dictation;
            // the next stop key starts it again.
            tray->stop();
            dictation.trayStates = tray->seen();
        }
        // Logs are attached last, after all checks have had their chance to add a reason, and only
        // to failed dictations so that passing ones stay small.
        if (!dictation.problem.isEmpty() && terminal)
            dictation.problem += QStringLiteral("\nterminal log:\n") + target.log();
        if (!dictation.problem.isEmpty())
            dictation.problem += QStringLiteral("\napplication log (end):\n") + app.log().right(3000);
        dictations.push_back(dictation);
    }
    // The exit status is known only after the loop, so a bad ending is put down to the last
    // dictation.
    if (app.stop() != 0)
        dictations.back().problem += QStringLiteral("; the application did not end cleanly");
    return dictations;
}

// Gives an empty string when no dictation has a problem, so a caller can test for that and use the
// text as its message.
QString describeFailures(const std::vector<SoakDictation>& dictations)
{
    QString text;
    for (const SoakDictation& dictation : dictations) {
        if (dictation.problem.isEmpty())
            continue;
        // The problem text is filled in last: it quotes logs and field contents, and a "%2" within
        // them would be replaced by any later arg call.
        text += QStringLiteral("%1 #%2: %3\n")
                    .arg(SoakTarget::kindName(dictation.target))
                    .arg(dictation.number)
                    .arg(dictation.problem);
    }
    return text;
}

} // namespace velm::test
