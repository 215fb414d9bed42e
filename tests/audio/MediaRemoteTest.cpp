// The rules for reading the media adapter's answers, with a scripted adapter.
#include "audio/MediaRemote.h"

#include "platform/fake/ScriptedMediaRemoteAdapter.h"
#include "support/LogCapture.h"
#include "support/TaskOutcome.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// Puts a MediaRemote on top of the scripted adapter: a test queues outcomes, calls the remote,
// then looks at the commands in adapter.runs and at the captured log. The adapter is declared
// before the remote, which holds a pointer to it, so it is created first and destroyed last.
class MediaRemoteTest : public ::testing::Test {
protected:
    bool isPlaying() { return test::waitForValue(remote.isPlaying()); }
    void run(QCoro::Task<void> task)
    {
        // Waiting needs a value, so the void task is wrapped in one that returns true. The task
        // goes in as a parameter rather than a capture: parameters are kept in the coroutine's
        // frame, while captures would die with the temporary lambda if the coroutine were still
        // suspended.
        test::waitForValue([](QCoro::Task<void> task) -> QCoro::Task<bool> {
            co_await std::move(task);
            co_return true;
        }(std::move(task)));
    }

    test::LogCapture log;
    ScriptedMediaRemoteAdapter adapter;
    MediaRemote remote{&adapter};
};

TEST_F(MediaRemoteTest, IsPlayingReadsTheAdaptersAnswer)
{
    struct Case {
        MediaAdapterOutcome outcome;
        bool playing;
        QString logged;
    };
    // Each outcome is an exit status, the output and the error text. Space around the JSON is
    // fine, but playing must be a real boolean: the string "yes" is a decode failure. In the row
    // with status 1 the status wins over output that says true.
    const Case cases[] = {
        {{0, "{\"playing\":true}\n", {}}, true, "isPlayingMedia status: MediaStatus(playing: true)"},
        {{0, "  {\"playing\": false}  ", {}}, false, "isPlayingMedia status: MediaStatus(playing: false)"},
        {{0, "", {}}, false, "isPlayingMedia: no JSON output"},
        {{0, " \n\t", {}}, false, "isPlayingMedia: no JSON output"},
        {{0, "playing", {}}, false, "isPlayingMedia decode failed:"},
        {{0, "{\"playing\":\"yes\"}", {}}, false, "isPlayingMedia decode failed:"},
        {{0, "[true]", {}}, false, "isPlayingMedia decode failed:"},
        {{0, "{}", {}}, false, "isPlayingMedia decode failed:"},
        {{1, "{\"playing\":true}", " bus gone\n"}, false, "MR error: 1 err=bus gone"},
        {{-1, {}, "launch failed: no session bus"}, false, "MR error: -1 err=launch failed: no session bus"},
    };
    for (const Case& c : cases) {
        adapter.outcomes = {c.outcome};
        adapter.runs.clear();
        // The log is kept across the rows and several expect the same text, so the count is
        // compared with the one before the call: the second "no JSON output" row goes from 1 to 2.
        const int before = log->count(c.logged);
        EXPECT_EQ(isPlaying(), c.playing) << c.outcome.output.toStdString();
        EXPECT_EQ(adapter.runs, QStringList{QStringLiteral("get")});
        EXPECT_EQ(log->count(c.logged), before + 1) << c.logged.toStdString();
    }
    // Four rows end in a decode failure, and two of them carry this particular error.
    EXPECT_EQ(log->count(QStringLiteral("isPlayingMedia decode failed: runtimeErr")), 2);
}

TEST_F(MediaRemoteTest, WithoutAnAdapterNothingRunsAndTheAnswerIsNo)
{
    adapter.available = false;
    EXPECT_FALSE(isPlaying());
    const QStringList lines = log->lines();
    // Exactly two lines in this order: first the lookup that found no script, then the answer that
    // gave up because of it.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("MR: Could not find script")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("isPlayingMedia decode failed: noScript")));
    // Both tasks must end normally, with the failure going to the log instead of the caller.
    run(remote.pause());
    run(remote.play());
    EXPECT_TRUE(adapter.runs.isEmpty());
    EXPECT_EQ(log->count(QStringLiteral("Could not pause media")), 1);
    EXPECT_EQ(log->count(QStringLiteral("Could not play media")), 1);

    // No adapter object at all gives the same answer as one that is unavailable.
    MediaRemote none(nullptr);
    EXPECT_FALSE(test::waitForValue(none.isPlaying()));
}

TEST_F(MediaRemoteTest, PauseAndPlaySendTheirWordsAndSwallowFailures)
{
    // Used up in order, one for each call: pause and play succeed, then the second pause fails
    // with 3 and the second play with 1.
    adapter.outcomes = {{0, {}, {}}, {0, {}, {}}, {3, {}, "player hung"}, {1, {}, {}}};
    run(remote.pause());
    run(remote.play());
    // Success leaves no trace in the log, so the counts below come from the two failing calls
    // alone.
    EXPECT_EQ(log->size(), 0);
    run(remote.pause());
    run(remote.play());
    // Four calls, four runs: a failed command is not sent again.
    EXPECT_EQ(adapter.runs, (QStringList{"send 1", "send 0", "send 1", "send 0"}));
    EXPECT_EQ(log->count(QStringLiteral("MR error: 3 err=player hung")), 1);
    EXPECT_EQ(log->count(QStringLiteral("Could not pause media")), 1);
    EXPECT_EQ(log->count(QStringLiteral("Could not play media")), 1);
}

} // namespace
} // namespace velm
