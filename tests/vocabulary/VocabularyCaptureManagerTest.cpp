/*
 * Drives the capture manager through whole sessions against fakes for the field, focus, spelling
 * and time, while settings are saved to a temporary folder. A test pastes by calling start,
 * changes the fake field's text, ends the session by a tick, Return or app switch, then checks the
 * log and the saved words. Nothing moves on its own: time passes only in the fake clock's advance,
 * and held reads are answered only by answerDeferred. The log grows through a test, so tests that
 * loop over rows compare counts or look for a line unique to the row.
 */
#include "vocabulary/VocabularyCaptureManager.h"

#include "SettingsOnDisk.h"
#include "support/LogCapture.h"
#include "vocabulary/JapaneseTokenizer.h"
#include "vocabulary/SpellChecker.h"

#include <QSet>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Both targets share the first string and differ in the path, so tests can move focus to another
// element without changing the rest.
const CaptureTarget field{":1.42", "/org/a11y/atspi/accessible/7", CaptureFieldRole::textField, "text"};
const CaptureTarget otherField{":1.42", "/org/a11y/atspi/accessible/9", CaptureFieldRole::textField, "text"};
const QString pasted = QStringLiteral("the Kubo Tech team");

/// Answers at once, or holds the answers back when `deferReads` is set.
class FakePlatform final : public CapturePlatform {
public:
    void readText(const CaptureTarget& target, std::function<void(std::optional<QString>)> done) override
    {
        ++textReads;
        // The answer is fixed when the read is asked for, not when it is delivered, so changing
        // fieldText later does not alter a held read. Any element other than field is unreadable.
        std::optional<QString> answer = target.sameElement(field) ? fieldText : std::nullopt;
        // Counts down on reads of any target, and turns even a readable field into one that gives
        // no answer.
        if (unansweredReads > 0) {
            --unansweredReads;
            answer.reset();
        }
        if (deferReads)
            deferred.append([done, answer] { done(answer); });
        else
            done(answer);
    }
    void readFocus(const CaptureTarget& target, std::function<void(bool)> done) override
    {
        done(focused && focused->sameElement(target));
    }
    void readJapaneseInputMode(std::function<void(bool)> done) override { done(japaneseInput); }
    std::optional<QString> dominantLanguage(const QString&) override { return dominant; }

    void answerDeferred()
    {
        // Empties the list before running the callbacks, because a callback may ask for another
        // read. That read lands in the fresh list and waits for the next call, so one call
        // delivers one round of answers.
        const auto pending = std::exchange(deferred, {});
        for (const auto& answer : pending)
            answer();
    }

    // An empty optional means the text cannot be read; an optional holding an empty string is a
    // readable field with nothing in it. Tests use both.
    std::optional<QString> fieldText = pasted;
    std::optional<CaptureTarget> focused = field;
    bool japaneseInput = false;
    std::optional<QString> dominant;
    bool deferReads = false;
    QList<std::function<void()>> deferred;
    int textReads = 0;
    /// Reads still to go unanswered (a field busy with the paste).
    int unansweredReads = 0;
};

class FakeClock final : public CaptureClock {
public:
    qint64 nowMilliseconds() const override { return now; }
    void startRepeating(int interval, std::function<void()> tick) override
    {
        repeatInterval = interval;
        repeating = std::move(tick);
        nextTick = now + interval;
    }
    void stopRepeating() override { repeating = nullptr; }
    void callAfter(int delay, std::function<void()> action) override { delayed.append({now + delay, action}); }

    // Jumps from one due moment to the next instead of counting milliseconds, so callbacks see the
    // exact time they were due. With now at 1000 and an interval of 400, advance(1000) ticks at
    // 1400 and 1800 and leaves now at 2000. Work due exactly at the end still runs. The repeat
    // interval must be above zero, or time would never move on.
    void advance(qint64 milliseconds)
    {
        const qint64 until = now + milliseconds;
        while (true) {
            // One past the end stands for nothing due, and stays that way unless a tick or delayed
            // action falls inside the span.
            qint64 next = until + 1;
            if (repeating)
                next = std::min(next, nextTick);
            for (const auto& entry : delayed)
                next = std::min(next, entry.first);
            if (next > until)
                break;
            now = next;
            // The next tick is set before the callback runs, so a callback that calls
            // startRepeating keeps its own new schedule.
            if (repeating && nextTick == now) {
                nextTick += repeatInterval;
                // Runs a copy, since the tick may call stopRepeating, which clears the stored
                // function while it would still be executing.
                auto tick = repeating;
                tick();
            }
            for (qsizetype i = 0; i < delayed.size(); ++i) {
                if (delayed[i].first == now) {
                    // Takes the entry out before running it, so the action can add new delayed
                    // calls and is not run twice. Stepping i back makes up for the entries that
                    // shift down by one.
                    auto action = delayed.takeAt(i--).second;
                    action();
                }
            }
        }
        now = until;
    }

    qint64 now = 1000;
    int repeatInterval = 0;
    qint64 nextTick = 0;
    std::function<void()> repeating;
    QList<std::pair<qint64, std::function<void()>>> delayed;
};

class EnglishSpelling final : public SpellChecker {
public:
    bool hasDictionary(const QString& language) override { return language == u"en"; }
    bool isPersonalWord(const QString&, const QString&) override { return false; }
    bool isCorrectlySpelled(const QString& word, const QString&) override { return known.contains(word); }
    // Lookup is case sensitive: "tech" is known but "Tech" is not, and neither "Kubo" nor
    // "KuboTech" is listed, which leaves the corrected name an unknown word.
    QSet<QString> known{"the", "team", "tech"};
};

class NoTokens final : public JapaneseTokenizer {
public:
    // Returns a single token covering the whole text, so no word boundaries are offered.
    QList<JapaneseToken> tokenize(const QString& text) override { return {{0, text.size(), {}}}; }
};

class CaptureSessions : public test::SettingsOnDisk {
public:
    CaptureSessions()
    {
        startWith({}, {});
        // The switch is passed as a function reading the enabled member, so a test can turn the
        // feature off after the manager is built.
        manager = std::make_unique<VocabularyCaptureManager>(VocabularyCaptureManager::Dependencies{
            platform, clock, spelling, tokenizer, settings, [this] { return enabled; }});
    }

    // The fake answers within the call unless deferReads is set, so a test can check hasSession
    // right after this returns.
    void start(const QString& language = QStringLiteral("en"), const CaptureTarget& target = field)
    {
        manager->startSession(pasted, target, language);
    }
    bool learnedKuboTech() const { return settings.activeSettings().vocabulary.contains(QStringLiteral("KuboTech")); }
    bool hasLine(const QString& text) const { return logs->count(text) > 0; }
    QString allLines() const { return logs.lines().join(u'\n'); }

    test::LogCapture logs;
    FakePlatform platform;
    FakeClock clock;
    EnglishSpelling spelling;
    NoTokens tokenizer;
    bool enabled = true;
    // Declared last so that it is destroyed first, while the fakes and the log it was built with
    // still exist.
    std::unique_ptr<VocabularyCaptureManager> manager;
};

TEST_F(CaptureSessions, FeatureOffStillEndsTheRunningSession)
{
    start();
    ASSERT_TRUE(manager->hasSession());
    // Switching off alone does not end the session; the next start does, before it stops at the
    // switch.
    enabled = false;
    start();
    EXPECT_FALSE(manager->hasSession());
    EXPECT_TRUE(hasLine("[VocabCapture] session ended: new session starting"));
    EXPECT_EQ(logs->count(QStringLiteral("startSession: pasted=")), 1) << "the second start stops at the switch";
}

TEST_F(CaptureSessions, RejectedStarts)
{
    struct Row {
        const char* language;
        std::optional<QString> dominant;
        CaptureTarget target;
        std::optional<QString> text;
        const char* line;
    };
    const CaptureTarget web{":1.5", "/w", CaptureFieldRole::webArea, "document web"};
    const CaptureTarget password{":1.5", "/p", CaptureFieldRole::password, "password text"};
    // Each row expects a different line, so a line left in the log by an earlier row cannot
    // satisfy a later one. The "auto" row is refused because no dominant language is reported.
    const Row rows[] = {
        {"zh", std::nullopt, field, pasted, "rejected: language 'zh' has no supported correction strategy"},
        {"nb", std::nullopt, field, pasted, "rejected: language 'nb' has no supported correction strategy"},
        {"auto", std::nullopt, field, pasted, "rejected: language 'auto' has no supported correction strategy"},
        {"en", std::nullopt, web, pasted, "rejected: element role 'document web' is not a readable input field"},
        {"en", std::nullopt, password, pasted, "rejected: element role 'password text' is not a readable input field"},
        {"en", std::nullopt, field, std::nullopt, "rejected: focused element text is unreadable"},
    };
    for (const auto& row : rows) {
        platform.dominant = row.dominant;
        platform.fieldText = row.text;
        const int readsBefore = platform.textReads;
        start(QString::fromLatin1(row.language), row.target);
        EXPECT_FALSE(manager->hasSession()) << row.line;
        EXPECT_TRUE(hasLine(QString::fromUtf8(row.line))) << row.line << "\n" << allLines().toStdString();
        // The role alone decides these rows, so a password field's content is never requested.
        if (row.target.role != CaptureFieldRole::textField) {
            EXPECT_EQ(platform.textReads, readsBefore) << "refused before any text is read";
        }
    }
}

// A field still busy with the paste misses the first reads: the session
// starts once it answers, and only a field that never does is refused.
TEST_F(CaptureSessions, AFieldThatAnswersLateRightAfterThePasteStillStartsASession)
{
    struct Row {
        int unanswered;
        bool starts;
    };
    for (const Row row : {Row{1, true}, Row{VocabularyCaptureManager::firstReadAttempts - 1, true},
                          Row{VocabularyCaptureManager::firstReadAttempts, false}}) {
        SCOPED_TRACE(row.unanswered);
        // Clears the session a previous row may have left, so hasSession speaks for this row
        // alone.
        manager->endSession();
        const QString refusal = QStringLiteral("rejected: focused element text is unreadable");
        const int refusalsBefore = logs->count(refusal);
        platform.fieldText = pasted;
        platform.unansweredReads = row.unanswered;
        const int readsBefore = platform.textReads;
        start();
        EXPECT_EQ(manager->hasSession(), row.starts);
        EXPECT_EQ(logs->count(refusal) - refusalsBefore, row.starts ? 0 : 1) << allLines().toStdString();
        // Each unanswered read costs one try and the answered one adds another, up to the limit.
        // One unanswered read gives two reads; a field that never answers gives exactly
        // firstReadAttempts.
        EXPECT_EQ(platform.textReads - readsBefore,
                  std::min(row.unanswered + 1, VocabularyCaptureManager::firstReadAttempts));
    }
}

// A read still asking again when the next dictation's session starts never
// revives the old one.
TEST_F(CaptureSessions, ARetryOfAReplacedStartIsDropped)
{
    platform.deferReads = true;
    platform.unansweredReads = 1;
    start();
    platform.answerDeferred(); // unanswered: asks again, held back
    start(QStringLiteral("en"), otherField);
    // The old retry carries readable text, so it would open a session if it were still accepted.
    platform.answerDeferred(); // the old retry answers, then the new start's read
    EXPECT_FALSE(manager->hasSession()) << "the other field is unreadable in this fake";
    EXPECT_EQ(logs->count(QStringLiteral("session started")), 0);
}

TEST_F(CaptureSessions, AutoLanguageAndEmptyField)
{
    platform.dominant = QStringLiteral("ja");
    // Readable but empty, unlike std::nullopt, so the session starts with 0 characters instead of
    // being refused.
    platform.fieldText = QString();
    start(QStringLiteral("auto"));
    ASSERT_TRUE(manager->hasSession());
    EXPECT_TRUE(hasLine("session started: role=text, initial field text 0 chars, strategy=JapaneseCorrectionStrategy"));
}

TEST_F(CaptureSessions, EndsAndEvaluates)
{
    struct Row {
        const char* name;
        std::function<void(CaptureSessions&)> act;
        const char* endLine;
        bool learns;
    };
    // The timeout row advances 30,400 ms: the 30 s limit plus 400 ms, the step other tests use to
    // let a tick run. Rows without an advance must finish within the call itself.
    const Row rows[] = {
        {"timeout", [](CaptureSessions& t) { t.clock.advance(30400); }, "session ended: 30s timeout", true},
        {"focus_left",
         [](CaptureSessions& t) {
             // A change of focus sends no event here; the manager finds out when a tick reads the
             // focus.
             t.platform.focused = otherField;
             t.clock.advance(400);
         },
         "session ended: focus left the field", true},
        {"app_switched", [](CaptureSessions& t) { t.manager->handleApplicationActivated(); },
         "session ended: app switched", true},
        {"plain_return", [](CaptureSessions& t) { t.manager->handleReturnKey(false); }, "session ended: submit", true},
        {"return_focus_elsewhere",
         [](CaptureSessions& t) {
             // Return in another element is not a submit of this field, so the session closes
             // without learning.
             t.platform.focused = otherField;
             t.manager->handleReturnKey(false);
         },
         "no capture: focus was not on the session field at submit", false},
        {"new_recording", [](CaptureSessions& t) { t.manager->endSession(QStringLiteral("new recording started")); },
         "session ended: new recording started", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        platform.focused = field;
        platform.fieldText = pasted;
        // Wipes what the previous row learned, otherwise learnedKuboTech would stay true for rows
        // that must not learn.
        ASSERT_TRUE(settings.saveSettings({}, {}, {}, {}));
        start();
        ASSERT_TRUE(manager->hasSession());
        // Edited only after the start, so the session has the uncorrected text to compare with.
        platform.fieldText = QStringLiteral("the KuboTech team");
        row.act(*this);
        EXPECT_FALSE(manager->hasSession());
        EXPECT_TRUE(hasLine(QString::fromUtf8(row.endLine))) << allLines().toStdString();
        EXPECT_EQ(learnedKuboTech(), row.learns);
    }
}

TEST_F(CaptureSessions, TicksKeepTheLastNonEmptySnapshot)
{
    start();
    platform.fieldText = QStringLiteral("the KuboTech team");
    clock.advance(400);
    EXPECT_TRUE(hasLine("snapshot updated: 17 chars"));
    platform.fieldText = QString(); // unreadable later: the snapshot stays
    // Several ticks now read an empty field, and none may overwrite the 17-character snapshot or
    // end the session.
    clock.advance(2000);
    EXPECT_TRUE(manager->hasSession());
    manager->handleApplicationActivated();
    EXPECT_TRUE(hasLine("evaluating text from snapshot fallback: 17 chars"));
    EXPECT_TRUE(learnedKuboTech());
    ASSERT_EQ(settings.activeSettings().replacements.size(), 1);
    EXPECT_EQ(settings.activeSettings().replacements.first().original, QStringLiteral("Kubo Tech"));
}

TEST_F(CaptureSessions, ModifiedReturnIsIgnored)
{
    start();
    manager->handleReturnKey(true);
    EXPECT_TRUE(manager->hasSession());
    EXPECT_TRUE(hasLine("ignored modified Return (newline, not submit)"));
}

TEST_F(CaptureSessions, ReturnUnderTheInputMethod)
{
    platform.japaneseInput = true;
    start();
    platform.fieldText = QStringLiteral("the Kubo Tech team more"); // a composition was committed
    // With Japanese input on, Return may only confirm a composition, so the manager waits and then
    // looks at the text. The added "more" shows typing went on, and the session stays open.
    manager->handleReturnKey(false);
    clock.advance(400);
    EXPECT_TRUE(manager->hasSession());
    EXPECT_TRUE(hasLine("session stays open"));

    platform.fieldText = QStringLiteral("the Kubo Tech team more\n"); // the last snapshot and a line feed
    manager->handleReturnKey(false);
    clock.advance(400);
    EXPECT_FALSE(manager->hasSession());
    EXPECT_TRUE(hasLine("session ended: submit (after IME settled)"));
}

TEST_F(CaptureSessions, InputMethodWaitDoesNotActOnANewerSession)
{
    platform.japaneseInput = true;
    start();
    manager->handleReturnKey(false);
    start(); // a new paste before the wait ends
    // The old wait ends during this span. The new session's text is unchanged, which would pass as
    // finalized, so a wait not tied to its own session would close the wrong one.
    clock.advance(400);
    EXPECT_TRUE(manager->hasSession());
}

TEST(CaptureFinalized, Table)
{
    using M = VocabularyCaptureManager;
    // A missing or empty second text counts as finalized, as does the same text with at most one
    // line feed added. Without a first text there is nothing to compare, so the result is false.
    EXPECT_TRUE(M::looksFinalized(QString("a"), std::nullopt));
    EXPECT_TRUE(M::looksFinalized(QString("a"), QString()));
    EXPECT_FALSE(M::looksFinalized(std::nullopt, QString("a")));
    EXPECT_TRUE(M::looksFinalized(QString("a"), QString("a")));
    EXPECT_TRUE(M::looksFinalized(QString("a"), QString("a\n")));
    EXPECT_FALSE(M::looksFinalized(QString("a"), QString("a\n\n")));
    EXPECT_FALSE(M::looksFinalized(QString("a"), QString("ab")));
}

TEST_F(CaptureSessions, LateStartReadDoesNotReviveAnEndedSession)
{
    platform.deferReads = true;
    start();
    // Ends the start while its first read is still held back; the readable answer that follows
    // must not open a session.
    manager->endSession(QStringLiteral("new recording started"));
    platform.answerDeferred();
    EXPECT_FALSE(manager->hasSession());
}

TEST_F(CaptureSessions, NeverLogsPastedOrFieldText)
{
    start();
    platform.fieldText = QStringLiteral("secret letter: the KuboTech team");
    manager->handleReturnKey(false);
    ASSERT_TRUE(learnedKuboTech());
    // "secret" occurs only in the field and "team" in both texts, so either word in a log line
    // means surrounding text got out. The learned pair itself may be logged.
    for (const auto& line : logs.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("team"))) << line.toStdString();
    }
    EXPECT_TRUE(hasLine("learned 'KuboTech' (was 'Kubo Tech') — saved vocab replacement"));
}

} // namespace
} // namespace velm
