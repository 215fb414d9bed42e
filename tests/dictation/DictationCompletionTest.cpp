/*
 * Drives the completion of a dictation against a rig of fakes and checks what came of it: pastes,
 * window closes, sounds, stored results, Return keys and notices. A typical test fills
 * rig.environment and rig.defaults, calls complete(), and reads back the lists and counters that
 * the same environment recorded. Setup must come before complete(), because the mode and focused
 * element are taken from there, and the event loop is spun wherever an effect may arrive on a
 * later turn. The script tests instead start real shell processes, through the completion or a
 * ModeScriptRunner, and look at the files and processes left behind.
 */
#include "CompletionFakes.h"
#include "UtilTestHelpers.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "util/NotificationNames.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Fields not set here keep their defaults. A test that needs a script or another autoPaste value
// changes it on its own copy.
Mode plainMode()
{
    Mode mode;
    mode.key = QStringLiteral("plain");
    mode.type = ModeType::voice;
    mode.language = QStringLiteral("en");
    return mode;
}

// Takes the mode from rig.environment, so a test must set it before the call. A processed text
// also carries "the prompt" and 42, which come back as prompt and ms in a stored result; an
// unprocessed one carries an empty prompt and 0.
void complete(test::CompletionRig& rig, const QString& text, bool processed = false)
{
    rig.completion.handleCompletion(text, rig.environment.mode, processed,
                                    processed ? QStringLiteral("the prompt") : QString(), processed ? 42 : 0);
}

} // namespace

// cleanedText is static and depends on the text and mode type alone, so the table needs no rig.
TEST(DictationCompletion, CleansTheFinalText)
{
    struct Case {
        const char* name;
        // The type decides about the response tags: the first two rows both carry them, and just
        // the velm row loses them.
        ModeType type;
        QString text;
        QString expected;
    };
    const std::vector<Case> cases{
        {"velm answer in tags", ModeType::velm, QStringLiteral("<vl_response_content>\nDone.\n</vl_response_content>"),
         QStringLiteral("Done.")},
        {"tags stay for other types", ModeType::message, QStringLiteral("<vl_response_content>x</vl_response_content>"),
         QStringLiteral("<vl_response_content>x</vl_response_content>")},
        {"reasoning blocks anywhere", ModeType::message, QStringLiteral("<think>a</think>One <think>\nb\n</think>two"),
         QStringLiteral("One two")},
        {"leading think lines", ModeType::message, QStringLiteral("Think\n  THOUGHT \nReal text"),
         QStringLiteral("Real text")},
        {"think later in the text stays", ModeType::message, QStringLiteral("I think\nso"),
         QStringLiteral("I think\nso")},
        {"trimmed", ModeType::voice, QStringLiteral("  \n hello \n"), QStringLiteral("hello")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DictationCompletion::cleanedText(c.text, c.type), c.expected) << c.name;
}

// With agent sessions present and the recording started in agent mode, the text goes to replies in
// place of the usual paste, window close and stored result.
TEST(DictationCompletion, AgentReplyTakesTheTextWhenTheRecordingStartedForIt)
{
    // The empty text takes the same route but sends no reply: it plays noResult and leaves the
    // agent's window open.
    for (const QString& text : {QStringLiteral("Reply to the agent"), QString()}) {
        test::LogCapture log;
        test::CompletionRig rig;
        rig.environment.mode = plainMode();
        // A focused text field is where an ordinary dictation would paste, so the empty pastes
        // list below shows that the agent route was taken.
        rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QString(), 0);
        rig.environment.agentSessions = true;
        rig.environment.wasAgentMode = true;
        // A session together with processed = true would normally store the result. Both are given
        // here so that the empty stored list means something.
        rig.environment.session = DictationSessionInfo{};

        complete(rig, text, true);
        // Gives queued turns a chance to run, so that a late paste or window close would still be
        // caught by the checks.
        test::spinFor(20);

        EXPECT_EQ(rig.environment.state, RecordingState::complete);
        EXPECT_FALSE(rig.environment.wasAgentMode) << "consumed";
        EXPECT_TRUE(rig.environment.pastes.empty());
        EXPECT_EQ(rig.environment.windowCloses, 0);
        EXPECT_TRUE(rig.environment.stored.empty());
        // No result of this dictation is on screen: the agent's next request
        // need not wait for the user to see one.
        EXPECT_FALSE(rig.state.lastCompletionTime.isValid());
        if (text.isEmpty()) {
            EXPECT_TRUE(rig.environment.replies.isEmpty());
            EXPECT_EQ(rig.environment.sounds, QStringList{QStringLiteral("noResult")});
            EXPECT_EQ(
                log.linesContaining(QStringLiteral("Empty transcription in agent mode, keeping agent UI open")).size(),
                1);
        } else {
            EXPECT_EQ(rig.environment.replies, QStringList{text});
            EXPECT_TRUE(rig.environment.sounds.isEmpty());
        }
    }
}

// Agent sessions alone do not redirect the text. Since wasAgentMode is not set here, the dictation
// is pasted as usual and the agent session has to wait its turn.
TEST(DictationCompletion, AgentSessionsWithoutAgentStartPasteAndQueueTheSession)
{
    test::CompletionRig rig;
    // Turning this off is not enough to keep the window open: a paste into a text field closes it
    // all the same. The AXGroup element, which is no text input, makes the difference.
    rig.defaults.setValue(QStringLiteral("closeRecordingViewEnabled"), false);
    rig.environment.mode = plainMode();
    rig.environment.element = test::focusedElement(QStringLiteral("AXGroup"));
    rig.environment.agentSessions = true;
    // The displayed session is also among the active ones. With the window still open after the
    // paste, it is marked to be shown when that window closes.
    rig.environment.displayedSession = QStringLiteral("s1");
    rig.environment.activeSessionIds = {QStringLiteral("s1")};

    complete(rig, QStringLiteral("Plain dictation"));

    ASSERT_EQ(rig.environment.pastes.size(), 1u);
    EXPECT_EQ(rig.environment.windowCloses, 0) << "not a text input, window kept open";
    EXPECT_TRUE(rig.environment.pendingShowOnWindowClose);
}

// A paste made before the final text is known must stand for the paste of the completion, while
// the window close and the shortcut change still happen.
TEST(DictationCompletion, EarlyPasteIsNotPastedTwice)
{
    test::CompletionRig rig;
    rig.environment.mode = plainMode();
    // Position 2 is right behind "Hi". The early text " there " is expected to arrive as " there":
    // the space that separates the words stays and the trailing one goes.
    rig.environment.element = test::focusedElement(QStringLiteral("AXTextArea"), QStringLiteral("Hi"), 2);
    // The context is fetched first and given a few turns to arrive, since performEarlyPaste is
    // expected to accept the text straight away.
    rig.insertion.prefetchPasteContext();
    test::spinFor(10);
    ASSERT_TRUE(rig.insertion.performEarlyPaste(QStringLiteral(" there ")));

    // The final text has no leading space, yet it must be recognised as the one already pasted. A
    // second entry in pastes would mean the text went in twice.
    complete(rig, QStringLiteral("there"));
    ASSERT_EQ(rig.environment.pastes.size(), 1u);
    EXPECT_EQ(rig.environment.pastes[0].text, QStringLiteral(" there"));
    EXPECT_EQ(rig.environment.windowCloses, 1);
    EXPECT_EQ(rig.environment.shortcutChanges, QStringList{QStringLiteral("cancelRecording=off")});
}

// Return is sent after the paste is reported as delivered, never merely after it was requested.
// Shift decides between submitting and starting a vocabulary session.
TEST(DictationCompletion, ReturnFollowsTheDeliveredPaste)
{
    struct Case {
        const char* name;
        bool shift;
        bool blocked;
        int returns;
        int vocabularySessions;
    };
    // With both preferences on, shift gives one Return and no vocabulary session, and no shift
    // gives the reverse. A blocked paste gives neither, even with shift held, because nothing
    // reached the field.
    const std::vector<Case> cases{
        {"shift held", true, false, 1, 0},
        {"no shift", false, false, 0, 1},
        {"paste blocked", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CompletionRig rig;
        rig.defaults.setValue(QStringLiteral("autoSubmitAfterPaste"), true);
        rig.defaults.setValue(QStringLiteral("autoVocabCaptureEnabled"), true);
        rig.environment.mode = plainMode();
        rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QString(), 0);
        rig.environment.shift = c.shift;
        rig.environment.pasteBlocked = c.blocked;
        // Holds back the delivery report until the test calls delivered() itself, which stands in
        // for a slow target.
        rig.environment.deliverPastesAtOnce = false;
        bool deliveredBeforeReturn = false;
        rig.environment.onReturnKey = [&] { deliveredBeforeReturn = rig.environment.pastes.size() == 1; };

        complete(rig, QStringLiteral("Send this"));
        ASSERT_EQ(rig.environment.pastes.size(), 1u);
        // The paste is slow: no Return may go out before it did.
        test::spinFor(400);
        EXPECT_EQ(rig.environment.returnKeys, 0);

        // Started before the delivery is reported, so the measured time covers the whole delay.
        // Had the delay begun at the request, the 400 ms already spun would have used it up and
        // Return would come too soon.
        QElapsedTimer sinceDelivery;
        sinceDelivery.start();
        rig.environment.pastes[0].delivered();
        if (c.returns) {
            ASSERT_TRUE(test::waitUntil([&] { return rig.environment.returnKeys == 1; }, 3000));
            EXPECT_GE(sinceDelivery.elapsed(), 100) << "the delay runs from the delivery";
            EXPECT_TRUE(deliveredBeforeReturn);
        } else {
            // A key that is not sent can be shown only by waiting, so this branch spins for a
            // fixed time instead of waiting for a condition.
            test::spinFor(300);
            EXPECT_EQ(rig.environment.returnKeys, 0);
        }
        EXPECT_EQ(rig.environment.vocabularySessions.size(), c.vocabularySessions);
        EXPECT_EQ(rig.environment.windowCloses, c.blocked ? 0 : 1);
    }
}

// Checks how the result stays in sight: either the window closes, or it remains and the pill may
// show the text. The outcome depends on the text, autoPaste, the close preference and how the
// paste ended.
TEST(DictationCompletion, WindowAndPillAfterThePaste)
{
    struct Case {
        const char* name;
        QString text;
        bool autoPaste;
        bool blocked;
        bool closeView;
        int closes;
        // Stands for two effects that must agree: the showAuxPanel notification and a display
        // state of resultText.
        bool pill;
        const char* sound;
        /// The paste ends at once with the text left on the clipboard, told.
        bool leftOnClipboard = false;
    };
    // A paste into a field closes the window although closeView is false. With auto paste off,
    // closeView decides: false keeps the window and shows the pill, true closes it. A blocked
    // paste overrides closeView = true and keeps the text in sight, and a text left on the
    // clipboard also keeps the window but shows no pill.
    const std::vector<Case> cases{
        {"empty result", QString(), true, false, false, 1, false, "noResult"},
        {"left on the clipboard, its notice in sight", QStringLiteral("Text"), true, false, true, 0, false, "stop", true},
        {"pasted into a field", QStringLiteral("Text"), true, false, false, 1, false, "stop"},
        {"blocked paste, minimised", QStringLiteral("Text"), true, true, true, 0, true, "stop"},
        {"auto paste off, keep window", QStringLiteral("Text"), false, false, false, 0, true, "stop"},
        {"auto paste off, close window", QStringLiteral("Text"), false, false, true, 1, false, "stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CompletionRig rig;
        rig.defaults.setValue(QStringLiteral("closeRecordingViewEnabled"), c.closeView);
        rig.state.setIsMinimized(true);
        rig.environment.mode = plainMode();
        rig.environment.mode.autoPaste = c.autoPaste;
        rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QString(), 0);
        rig.environment.pasteBlocked = c.blocked;
        if (c.leftOnClipboard)
            rig.environment.pasteOutcome = PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::targetLeft};
        int pillShown = 0;
        // Must be registered before complete(), or a notification posted during the completion
        // would be missed.
        rig.bus.addObserver(notifications::showAuxPanel, nullptr, [&](auto&) { ++pillShown; });

        complete(rig, c.text);
        test::spinFor(20);

        // Each non-empty text gives one entry, even with auto paste off or the paste blocked. The
        // count therefore says that the text was handed over, not that it reached the field.
        EXPECT_EQ(rig.environment.pastes.size(), c.text.isEmpty() ? 0u : 1u);
        EXPECT_EQ(rig.environment.windowCloses, c.closes);
        EXPECT_EQ(pillShown, c.pill ? 1 : 0);
        // Compares two booleans, so it also fails when resultText is shown in a case that expects
        // no pill.
        EXPECT_EQ(rig.state.displayState() == ApplicationState::DisplayState::resultText, c.pill);
        EXPECT_EQ(rig.environment.sounds, QStringList{QLatin1String(c.sound)});
        // Set even for an empty result, unlike an agent reply, which leaves it invalid.
        EXPECT_TRUE(rig.state.lastCompletionTime.isValid());
        // The recording is over whatever stays in sight: Escape is the user's again.
        EXPECT_EQ(rig.environment.shortcutChanges, QStringList{QStringLiteral("cancelRecording=off")});
    }
}

// Both conditions are needed: the text was processed and a session exists. One row has both and
// the others lack one each.
TEST(DictationCompletion, LanguageModelResultStoredOnlyWhenProcessedWithASession)
{
    struct Case {
        bool processed;
        bool session;
        size_t stored;
    };
    for (const Case& c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}}) {
        test::CompletionRig rig;
        rig.environment.mode = plainMode();
        if (c.session)
            rig.environment.session = DictationSessionInfo{};
        complete(rig, QStringLiteral(" Answer "), c.processed);
        ASSERT_EQ(rig.environment.stored.size(), c.stored);
        if (c.stored) {
            // The text went in as " Answer ", so the stored result is the cleaned one.
            EXPECT_EQ(rig.environment.stored[0].result, QStringLiteral("Answer"));
            EXPECT_EQ(rig.environment.stored[0].prompt, QStringLiteral("the prompt"));
            EXPECT_EQ(rig.environment.stored[0].ms, 42);
        }
    }
}

// The old on/off key is folded into clipboardBehaviour and removed, and outdated values of the
// newer key are replaced.
TEST(DictationCompletion, ClipboardPreferenceMigration)
{
    struct Case {
        const char* name;
        QVariantMap before;
        // Describes the whole end state of the three keys: one that is missing here must also be
        // missing from the store.
        QVariantMap after;
    };
    const QString behaviour = QStringLiteral("clipboardBehaviour");
    const QString legacy = QStringLiteral("restoreClipboardEnabled");
    const QString history = QStringLiteral("clipboardHistoryEnabled");
    // Legacy true becomes "bypass" and false becomes "default", also when false is stored as text,
    // where a plain check for a non-empty string would read it as on. An existing choice wins over
    // the legacy key. "restore" becomes "bypass" and switches the history on, an unknown value
    // falls back to "bypass", and an empty store stays empty.
    const std::vector<Case> cases{
        {"legacy on", {{legacy, true}}, {{behaviour, QStringLiteral("bypass")}}},
        {"legacy off", {{legacy, false}}, {{behaviour, QStringLiteral("default")}}},
        {"legacy off as INI text", {{legacy, QStringLiteral("false")}}, {{behaviour, QStringLiteral("default")}}},
        {"existing choice kept",
         {{legacy, true}, {behaviour, QStringLiteral("default")}},
         {{behaviour, QStringLiteral("default")}}},
        {"restore", {{behaviour, QStringLiteral("restore")}}, {{behaviour, QStringLiteral("bypass")}, {history, true}}},
        {"unknown value", {{behaviour, QStringLiteral("sometimes")}}, {{behaviour, QStringLiteral("bypass")}}},
        {"nothing stored", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
        for (auto it = c.before.begin(); it != c.before.end(); ++it)
            defaults.setValue(it.key(), it.value());
        DictationCompletion::migrateClipboardBehaviourPreference(defaults);
        DictationCompletion::migrateClipboardBehaviourPreference(defaults); // idempotent
        // Checks presence in both directions. The value loop below visits just the expected keys
        // and would not notice a legacy key left behind.
        for (const QString& key : {behaviour, legacy, history})
            EXPECT_EQ(defaults.contains(key), c.after.contains(key)) << key.toStdString();
        for (auto it = c.after.begin(); it != c.after.end(); ++it)
            EXPECT_EQ(defaults.value(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST(DictationCompletion, OpenHistoryShowsTheSettingsOnTheHistoryTab)
{
    test::CompletionRig rig;
    int opened = 0;
    rig.bus.addObserver(notifications::openSettingsWindow, nullptr, [&](auto&) { ++opened; });
    rig.completion.openHistory();
    // Checked before the event loop runs again, so a direct call from within openHistory would be
    // caught.
    EXPECT_EQ(rig.environment.settingsShown, 0) << "on a later turn";
    ASSERT_TRUE(test::waitUntil([&] { return opened == 1; }));
    EXPECT_EQ(rig.environment.settingsShown, 1);
    EXPECT_EQ(rig.state.pendingSettingsTab(), QStringLiteral("history"));
}

namespace {

// Returns an empty string when the file cannot be opened, the same as for an empty file. Callers
// compare the content or parse it, so a missing file still fails their checks.
QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The placeholder must expand to the dictated text as plain data, whatever quotes, substitutions
// or wildcards it holds.
TEST(ModeScript, DictatedTextIsDataNeverScript)
{
    test::TempDir folder;
    const QString out = folder.path() + QStringLiteral("/out");
    // Comes into being only if a touch command inside the dictated text is executed.
    const QString marker = folder.path() + QStringLiteral("/pwned");
    // Text that would run commands if it were spliced into the script.
    const QString text = QStringLiteral("it's \"$(touch %1)\" `touch %1`; touch %1 ${HOME} * \\n").arg(marker);
    test::CompletionRig rig;
    Mode mode = plainMode();
    mode.scriptEnabled = true;
    // printf writes the placeholder twice, each followed by a bar, and cat then appends standard
    // input to the same file. The file thus reads text|text|text, which covers both ways the
    // script receives the text. With %s, printf leaves the backslash and n at the end of the text
    // as they are.
    mode.script = QStringLiteral("printf '%s|%s|' \"{{user_message}}\" \"{{user_message}}\" > '") + out +
                  QStringLiteral("'; cat >> '") + out + QStringLiteral("'");

    // The lambda captures nothing and takes its values as parameters, because parameters live in
    // the coroutine frame while captures would be gone with the temporary lambda. The completion
    // is passed by reference and outlives the wait, since the rig is a local of the test.
    test::waitForValue([](DictationCompletion& completion, Mode m, QString t) -> QCoro::Task<bool> {
        auto running = completion.runModeScript(m, t);
        co_await running;
        co_return true;
    }(rig.completion, mode, text));

    EXPECT_EQ(readFile(out), text + QLatin1Char('|') + text + QLatin1Char('|') + text);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(ModeScript, FailuresAreLoggedTimeOutsAreNot)
{
    struct Case {
        const char* name;
        QString script;
        bool enabled;
        int errorLines;
        QString shell = QStringLiteral("/bin/sh");
    };
    // One line is logged for a non-zero exit and for a shell that cannot start. A script cut off
    // at the time limit logs no such line, and neither does a disabled one, whose exit 3 never
    // runs.
    const std::vector<Case> cases{
        {"failing script", QStringLiteral("exit 3"), true, 1},
        {"script off", QStringLiteral("exit 3"), false, 0},
        {"too slow", QStringLiteral("sleep 30"), true, 0},
        {"no shell", QStringLiteral("true"), true, 1, QStringLiteral("/nonexistent/velm-shell")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        // Limits a script to 0.3 seconds, which ends the sleep of 30 seconds early. The bound of
        // 5000 ms below would fail if the sleep ran to its end.
        test::CompletionRig rig({}, 0.3, c.shell);
        Mode mode = plainMode();
        mode.scriptEnabled = c.enabled;
        mode.script = c.script;
        QElapsedTimer timer;
        timer.start();
        test::waitForValue([](DictationCompletion& completion, Mode m) -> QCoro::Task<bool> {
            auto running = completion.runModeScript(m, QStringLiteral("secret words"));
            co_await running;
            co_return true;
        }(rig.completion, mode));
        EXPECT_LT(timer.elapsed(), 5000);
        const QStringList failures = log.linesContaining(QStringLiteral("Failed to run script: "));
        EXPECT_EQ(failures.size(), c.errorLines);
        EXPECT_TRUE(log.linesContaining(QStringLiteral("secret words")).isEmpty());
    }
}

TEST(DictationCompletion, DictatedTextStaysOutOfTheLog)
{
    test::LogCapture log;
    test::CompletionRig rig;
    // Switched on so that the vocabulary code, which deals with the field's content, is also
    // covered by the log checks.
    rig.defaults.setValue(QStringLiteral("autoVocabCaptureEnabled"), true);
    rig.environment.mode = plainMode();
    rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QStringLiteral("private note"), 12);
    rig.insertion.prefetchPasteContext();
    test::spinFor(10);
    complete(rig, QStringLiteral("my secret sentence"));
    test::spinFor(20);
    ASSERT_EQ(rig.environment.pastes.size(), 1u);
    // Without this, a capture that recorded nothing would let the two checks below pass.
    EXPECT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.linesContaining(QStringLiteral("secret sentence")).isEmpty());
    EXPECT_TRUE(log.linesContaining(QStringLiteral("private note")).isEmpty());
}

TEST(ModeScript, TimeLimitEndsTheScriptAndWhatItStarted)
{
    test::TempDir folder;
    const QString pidFile = folder.path() + QStringLiteral("/child");
    ModeScriptRunner runner(0.5);
    QElapsedTimer timer;
    timer.start();
    // The shell starts a sleep in the background, writes its process id to the file and then
    // waits. The shell is thus still running when the limit of 0.5 seconds strikes, and the id
    // leads to the child.
    const auto outcome = test::waitForValue(
        runner.run(QStringLiteral("sleep 30 & echo $! > '%1'; wait").arg(pidFile), QStringLiteral("text")));
    EXPECT_EQ(outcome.status, ModeScriptRunner::Outcome::Status::timedOut);
    // Slightly under the 500 ms limit, to leave room for timer inaccuracy.
    EXPECT_GE(timer.elapsed(), 450);
    EXPECT_LT(timer.elapsed(), 4000);
    const qint64 child = readFile(pidFile).trimmed().toLongLong();
    // A missing or unreadable id file parses as 0, which would make the process check below
    // meaningless.
    ASSERT_GT(child, 0);
    // An ended process either disappears from /proc or stays as a zombie until its parent collects
    // it. The state follows the name in parentheses, so ") Z " counts as ended too.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return !QFile::exists(QStringLiteral("/proc/%1").arg(child)) ||
                   readFile(QStringLiteral("/proc/%1/stat").arg(child)).contains(QStringLiteral(") Z "));
        },
        3000))
        << "the script's own child is ended too";
}

TEST(ModeScript, AShellThatCannotStartFailsAtOnce)
{
    // A limit far beyond the test's run: only the start failure itself can
    // end the wait early.
    ModeScriptRunner runner(120.0, QStringLiteral("/nonexistent/velm-shell"));
    QElapsedTimer timer;
    timer.start();
    const auto outcome = test::waitForValue(runner.run(QStringLiteral("true"), QStringLiteral("secret words")));
    // Well below the limit of 120 seconds, yet generous for a slow machine.
    EXPECT_LT(timer.elapsed(), 30000) << "the failed start ends the wait";
    EXPECT_EQ(outcome.status, ModeScriptRunner::Outcome::Status::failed);
    EXPECT_TRUE(outcome.failure.contains(QStringLiteral("could not be started"))) << outcome.failure.toStdString();
    EXPECT_FALSE(outcome.failure.contains(QStringLiteral("secret words")));
}

TEST(DictationCompletion, ATextLeftOnTheClipboardIsToldAndReturnOnlyFollowsKeysThatWentOut)
{
    struct Case {
        const char* name;
        PasteOutcome outcome;
        int notices;
        int returns;
    };
    // Return follows pasted, typed and sent. A text with characters missing gives a notice and no
    // Return, because submitting it would send it incomplete. A refused clipboard gives neither,
    // as there is no text on it to tell of.
    const Case cases[] = {
        {"pasted", {PasteDelivery::pasted, PasteShortfall::none}, 0, 1},
        {"typed", {PasteDelivery::typed, PasteShortfall::none}, 0, 1},
        // Keys that went out with no error count as delivered: no notice
        // that would have the user paste a second time.
        {"keys sent, field unreadable", {PasteDelivery::sent, PasteShortfall::unconfirmed}, 0, 1},
        {"typed, a character missing", {PasteDelivery::incomplete, PasteShortfall::charactersDropped}, 1, 0},
        {"one of our windows focused", {PasteDelivery::leftOnClipboard, PasteShortfall::ownWindow}, 1, 0},
        {"keys sent twice, field unchanged", {PasteDelivery::leftOnClipboard, PasteShortfall::missing}, 1, 0},
        {"keys held down", {PasteDelivery::leftOnClipboard, PasteShortfall::keysHeld}, 1, 0},
        {"no keys on this desktop", {PasteDelivery::leftOnClipboard, PasteShortfall::keysUnavailable}, 1, 0},
        {"no window focused", {PasteDelivery::leftOnClipboard, PasteShortfall::noFocusedWindow}, 1, 0},
        {"clipboard refused", {PasteDelivery::refused, PasteShortfall::none}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CompletionRig rig;
        rig.defaults.setValue(QStringLiteral("autoSubmitAfterPaste"), true);
        rig.environment.mode = plainMode();
        rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QString(), 0);
        // Return needs shift as well as the preference, so without this the rows expecting no
        // Return would prove nothing.
        rig.environment.shift = true;
        rig.environment.deliverPastesAtOnce = false;
        rig.environment.pasteOutcome = c.outcome;
        complete(rig, QStringLiteral("Send this"));
        ASSERT_EQ(rig.environment.pastes.size(), 1u);
        rig.environment.pastes[0].delivered();
        EXPECT_EQ(rig.environment.clipboardNotices, c.notices);
        if (c.notices) {
            EXPECT_EQ(rig.environment.lastClipboardShortfall, c.outcome.shortfall) << "the notice lost its reason";
        }
        // The positive wait ends as soon as the key is seen, while the negative one has to run its
        // full 400 ms.
        if (c.returns)
            EXPECT_TRUE(test::waitUntil([&] { return rig.environment.returnKeys == 1; }, 3000));
        else
            EXPECT_FALSE(test::waitUntil([&] { return rig.environment.returnKeys > 0; }, 400));
    }
}

// On a slow machine the paste can be judged before the dictation completes
// (an early paste, or one that ended before it waited for anything): a text
// left on the clipboard then keeps its notice in the recording window, as
// when the notice comes after the completion; a text that went in still
// closes the window.
TEST(DictationCompletion, ANoticeShownBeforeTheCompletionStaysInTheWindow)
{
    struct Case {
        const char* name;
        bool early;
        // True reports the outcome at the moment of the paste, before the completion has decided
        // about the window. False leaves it to the test to report it after complete().
        bool judgedBeforeCompletion;
        PasteOutcome outcome;
        int notices;
        int closes;
        int vocabularySessions;
    };
    const PasteOutcome left{PasteDelivery::leftOnClipboard, PasteShortfall::targetLeft};
    const PasteOutcome pasted{PasteDelivery::pasted, PasteShortfall::none};
    // The same shortfall ends differently by timing. Known beforehand, it keeps the window open
    // and starts no vocabulary session. If an early paste is judged afterwards, the completion has
    // already closed the window and started the session, and the notice still comes. A text that
    // went in closes the window either way.
    const Case cases[] = {
        {"early paste left on the clipboard first", true, true, left, 1, 0, 0},
        {"paste left on the clipboard at once", false, true, left, 1, 0, 0},
        {"early paste left on the clipboard later", true, false, left, 1, 1, 1},
        {"early paste pasted first", true, true, pasted, 0, 1, 1},
        {"paste pasted at once", false, true, pasted, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CompletionRig rig;
        rig.defaults.setValue(QStringLiteral("autoVocabCaptureEnabled"), true);
        rig.environment.mode = plainMode();
        rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QString(), 0);
        // The outcome and its timing are set before performEarlyPaste, since that call may already
        // report the result.
        rig.environment.pasteOutcome = c.outcome;
        rig.environment.deliverPastesAtOnce = c.judgedBeforeCompletion;
        if (c.early) {
            rig.insertion.prefetchPasteContext();
            test::spinFor(10);
            ASSERT_TRUE(rig.insertion.performEarlyPaste(QStringLiteral("Note")));
        }
        complete(rig, QStringLiteral("Note"));
        ASSERT_EQ(rig.environment.pastes.size(), 1u);
        if (!c.judgedBeforeCompletion)
            rig.environment.pastes[0].delivered();
        EXPECT_EQ(rig.environment.clipboardNotices, c.notices);
        EXPECT_EQ(rig.environment.windowCloses, c.closes);
        EXPECT_EQ(rig.environment.noticesClosed, 0) << "the completion took the notice away";
        EXPECT_EQ(rig.environment.vocabularySessions.size(), c.vocabularySessions);
    }
}
