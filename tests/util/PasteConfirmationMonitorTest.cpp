/*
 * Tests a watch that looks at a text field at intervals until pasted text shows up, and the rule
 * that decides whether one look confirms it. ScriptedProvider supplies the looks and notes the
 * process id of each, while Outcome notes each completion call. Both hand out closures that share
 * their record with the test, so it can be read while the monitor runs and after it is gone. The
 * watch advances only while the event loop turns, so tests wait for a result and then spin on to
 * catch a late look or call.
 */
#include "util/PasteConfirmationMonitor.h"
#include "util/Logger.h"

#include "support/EventLoop.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <mutex>

using namespace velm;
using test::spinFor;
using test::waitUntil;

namespace {

// Takes info lines only, the level at which the monitor's confirmation message is expected.
class InfoLines final : public LogSink {
public:
    bool isEnabled(LogLevel level) const override { return level == LogLevel::info; }
    void write(LogLevel, const QString& line, bool) override
    {
        std::lock_guard lock(m_mutex);
        lines.append(line);
    }
    QStringList lines;

private:
    std::mutex m_mutex;
};

PasteConfirmationSnapshot field(const QString& value, const QString& role = "AXTextArea", bool editable = true)
{
    return PasteConfirmationSnapshot{role, value, editable};
}

/// Answers from a script, one entry per look; the last entry repeats.
struct ScriptedProvider {
    std::vector<std::optional<PasteConfirmationSnapshot>> script;
    std::shared_ptr<std::vector<qint32>> looks = std::make_shared<std::vector<qint32>>();

    // The closure gets its own copy of the script but shares the looks, so the test sees each call
    // the monitor makes.
    PasteConfirmationMonitor::SnapshotProvider provider() const
    {
        return [script = script, looks = looks](qint32 pid) {
            looks->push_back(pid);
            // The look is recorded first, so the size is the number of this look, counted from 1.
            // With three entries, look 1 reads index 0 and look 5 reads min(5, 3) - 1 = 2, the
            // last one. An empty script is handled apart because there is no entry to read.
            return script.empty() ? std::nullopt : script[std::min(looks->size(), script.size()) - 1];
        };
    }
};

struct Outcome {
    std::shared_ptr<std::vector<bool>> calls = std::make_shared<std::vector<bool>>();
    // The flag means "unconfirmed": a list holding one false is a single confirmed paste, one true
    // a watch that gave up, and an empty list no answer at all.
    std::function<void(bool)> completion() const
    {
        return [calls = calls](bool unconfirmed) { calls->push_back(unconfirmed); };
    }
};

// In seconds, so 25 ms between looks.
const auto kInterval = PasteConfirmationMonitor::Interval(0.025);
const auto never = [] { return false; };

class PasteConfirmationMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sink = std::make_shared<InfoLines>();
        Logger::shared().setSinks({sink});
    }
    void TearDown() override { Logger::shared().setSinks({}); }
    std::shared_ptr<InfoLines> sink;
};

} // namespace

TEST(PasteConfirmationSnapshot, WhatCountsAsTheTextShowingUp)
{
    struct Case {
        const char* name;
        std::optional<PasteConfirmationSnapshot> snapshot;
        const char* pasted;
        bool confirmed;
    };
    // Line endings and no-break spaces are treated as equal to their plain forms in either
    // direction, while letter case must match. The element must be editable or have one of the
    // text roles: "x" in a static text that is not editable does not count. Empty pasted text
    // never counts, though every value contains it.
    const Case cases[] = {
        {"substring of an editable field", field("before Hello there after"), "Hello there", true},
        {"CR LF pasted into LF field", field("one\ntwo\nthree"), "one\r\ntwo\r\nthree", true},
        {"CR pasted into LF field", field("one\ntwo"), "one\rtwo", true},
        {"no-break spaces pasted into plain spaces", field("a b c"), "a\u00A0b\u202Fc", true},
        {"plain spaces pasted into no-break spaces", field("a\u00A0b"), "a b", true},
        {"not there", field("something else"), "Hello", false},
        {"case differs", field("hello"), "Hello", false},
        {"empty pasted text", field("anything"), "", false},
        {"no value", PasteConfirmationSnapshot{"AXTextArea", std::nullopt, true}, "x", false},
        {"no snapshot", std::nullopt, "x", false},
        {"web area, not editable", field("x", "AXWebArea", false), "x", true},
        {"text field, not editable", field("x", "AXTextField", false), "x", true},
        {"combo box, not editable", field("x", "AXComboBox", false), "x", true},
        {"editable, any role", field("x", "AXGroup", true), "x", true},
        {"not editable, other role", field("x", "AXStaticText", false), "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapshotConfirmsPaste(c.snapshot, QString::fromUtf8(c.pasted)), c.confirmed) << c.name;
}

TEST_F(PasteConfirmationMonitorTest, ConfirmedAtTheThirdLookAfterMisses)
{
    // First a look without a readable element, then the old value, then the text.
    ScriptedProvider scripted{{std::nullopt, field("draft"), field("draft Hello")}};
    PasteConfirmationMonitor monitor(scripted.provider());
    Outcome outcome;
    // Forty attempts are allowed, so ending after three looks is due to the match and not to the
    // limit.
    monitor.start(4242, "Hello", 40, kInterval, never, outcome.completion());
    EXPECT_TRUE(monitor.isRunning());
    ASSERT_TRUE(waitUntil([&] { return !outcome.calls->empty(); }, 5000));
    // Four more intervals, enough for a surplus look or a second completion to show.
    spinFor(100);
    EXPECT_EQ(*outcome.calls, std::vector<bool>{false});
    EXPECT_EQ(*scripted.looks, (std::vector<qint32>{4242, 4242, 4242}));
    EXPECT_FALSE(monitor.isRunning());
    // The odd digits are what 3 x 0.025 gives in double arithmetic. The time is worked out from
    // the number of looks, not read from a clock, so the text can be compared exactly.
    EXPECT_TRUE(sink->lines.join('\n').contains("Confirmed redirected paste after 0.07500000000000001s"))
        << sink->lines.join('\n').toStdString();
}

TEST_F(PasteConfirmationMonitorTest, UnconfirmedAfterTheLastAttempt)
{
    struct Case {
        const char* name;
        std::optional<PasteConfirmationSnapshot> answer;
        QString text;
        int attempts;
        size_t looks;
    };
    // Looks normally equal the attempts. Empty text uses up all its attempts instead of failing at
    // once, and zero attempts still give one look.
    const Case cases[] = {
        {"text never shows up", field("other"), "Hello", 5, 5},
        {"element never readable", std::nullopt, "Hello", 3, 3},
        {"empty text is never confirmed", field("Hello"), "", 4, 4},
        {"at least one look", field("other"), "Hello", 0, 1},
    };
    for (const Case& c : cases) {
        ScriptedProvider scripted{{c.answer}};
        PasteConfirmationMonitor monitor(scripted.provider());
        Outcome outcome;
        monitor.start(7, c.text, c.attempts, PasteConfirmationMonitor::Interval(0.005), never, outcome.completion());
        ASSERT_TRUE(waitUntil([&] { return !outcome.calls->empty(); }, 5000)) << c.name;
        // Ten intervals of 5 ms, in which a watch that did not stop would look again.
        spinFor(50);
        EXPECT_EQ(*outcome.calls, std::vector<bool>{true}) << c.name;
        EXPECT_EQ(scripted.looks->size(), c.looks) << c.name;
    }
}

TEST_F(PasteConfirmationMonitorTest, StartingAgainCancelsTheRunningWatch)
{
    ScriptedProvider scripted{{field("nothing yet")}};
    PasteConfirmationMonitor monitor(scripted.provider());
    Outcome first;
    Outcome second;
    monitor.start(1, "Hello", 40, kInterval, never, first.completion());
    // Leaves the first watch time for a look or two but far from its 40 attempts, so it is still
    // running when the second start replaces it.
    spinFor(60);
    monitor.start(2, "Hello", 3, kInterval, never, second.completion());
    ASSERT_TRUE(waitUntil([&] { return !second.calls->empty(); }, 5000));
    spinFor(100);
    EXPECT_TRUE(first.calls->empty());
    EXPECT_EQ(*second.calls, std::vector<bool>{true});
    // Both watches write to the same list, so only looks for process 2 are counted; earlier ones
    // for process 1 are allowed.
    EXPECT_EQ(std::count(scripted.looks->begin(), scripted.looks->end(), 2), 3);
}

TEST_F(PasteConfirmationMonitorTest, CancelledOrStoppedWatchesNeverComplete)
{
    // The first look would confirm the paste, so a missing completion can only come from the
    // cancellation.
    ScriptedProvider scripted{{field("Hello")}};
    {
        PasteConfirmationMonitor monitor(scripted.provider());
        Outcome outcome;
        monitor.start(1, "Hello", 40, kInterval, never, outcome.completion());
        // Cancelled before the event loop has turned, so not even the first look may happen.
        monitor.cancel();
        spinFor(150);
        EXPECT_TRUE(outcome.calls->empty());
        EXPECT_TRUE(scripted.looks->empty()) << "no look after cancellation";
        EXPECT_FALSE(monitor.isRunning());
    }
    {
        ScriptedProvider missing{{field("not yet")}};
        PasteConfirmationMonitor monitor(missing.provider());
        Outcome outcome;
        int asked = 0;
        monitor.start(
            1, "Hello", 40, kInterval, [&] { return ++asked >= 2; }, outcome.completion());
        ASSERT_TRUE(waitUntil([&] { return asked >= 2; }, 5000));
        spinFor(100); // a look or an answer after the stop would come by now
        EXPECT_TRUE(outcome.calls->empty());
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(missing.looks->size(), 1u) << "no look once shouldStop answers true";
    }
    {
        Outcome outcome;
        auto monitor = std::make_unique<PasteConfirmationMonitor>(scripted.provider());
        monitor->start(1, "Hello", 40, kInterval, never, outcome.completion());
        // Destroying the monitor must also end its pending watch; a later step would otherwise
        // work on a destroyed object.
        monitor.reset(); // the application quits mid-watch
        spinFor(150);
        EXPECT_TRUE(outcome.calls->empty());
    }
}

TEST_F(PasteConfirmationMonitorTest, WithoutATargetProcessUnconfirmedAfterOneYield)
{
    ScriptedProvider scripted{{field("Hello")}};
    PasteConfirmationMonitor monitor(scripted.provider());
    Outcome outcome;
    monitor.start(std::nullopt, "Hello", 40, kInterval, never, outcome.completion());
    // The completion must come through the event loop even when the result is known at once, so a
    // caller can finish its own work after start returns.
    EXPECT_TRUE(outcome.calls->empty()) << "not called from inside start";
    ASSERT_TRUE(waitUntil([&] { return !outcome.calls->empty(); }, 1000));
    EXPECT_EQ(*outcome.calls, std::vector<bool>{true});
    // The script would have confirmed the paste, but without a process id there is nothing to look
    // at.
    EXPECT_TRUE(scripted.looks->empty());

    Outcome stopped;
    // Stopping takes precedence here too: no completion, not even an unconfirmed one.
    monitor.start(
        std::nullopt, "Hello", 40, kInterval, [] { return true; }, stopped.completion());
    spinFor(100);
    EXPECT_TRUE(stopped.calls->empty());
}

TEST_F(PasteConfirmationMonitorTest, AProviderThatThrowsCountsAsAMiss)
{
    // Declared before the monitor, whose provider refers to it, and so destroyed after it.
    int looks = 0;
    PasteConfirmationMonitor monitor([&](qint32) -> std::optional<PasteConfirmationSnapshot> {
        // Only the first look throws. The watch must survive that and confirm at the second, which
        // makes two looks in all.
        if (++looks == 1)
            throw std::runtime_error("bus gone");
        return field("Hello");
    });
    Outcome outcome;
    monitor.start(1, "Hello", 40, kInterval, never, outcome.completion());
    ASSERT_TRUE(waitUntil([&] { return !outcome.calls->empty(); }, 5000));
    EXPECT_EQ(*outcome.calls, std::vector<bool>{false});
    EXPECT_EQ(looks, 2);
}
