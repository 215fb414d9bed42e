/*
 * Runs the watch that pastes a card image into a focused post composer, with fakes for time,
 * browser, clipboard and paste keys, so two minutes of checks pass at once. Control comes from the
 * fake timer: the watch schedules its checks and pastes there, and runNext carries them out one at
 * a time. The finder answers each check from a script, and the keys note the timer's time for each
 * paste. The later tests cover the bare step rules and the sharer, which fills the clipboard,
 * opens the page and starts a watch. The image must still be on the clipboard for a paste to go
 * out.
 */
#include "ui/stats/ComposerPasteWatch.h"
#include "ui/stats/SocialPostSharer.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <deque>

using namespace velm;
using namespace std::chrono_literals;

namespace {

const QString kComposer = QStringLiteral("https://x.com/intent/post?text=hi");

/// A clock advanced by hand: calls run when their time comes.
class FakeWatchTimer final : public WatchTimer {
public:
    // Calls are kept in the order they were scheduled and are not sorted by time, so a later call
    // must not be due before an earlier one. The context object plays no part here: a queued call
    // runs even if its watch has stopped.
    void schedule(QObject*, std::chrono::milliseconds delay, std::function<void()> call) override
    {
        m_queue.push_back({m_now + delay, std::move(call)});
    }
    /// Runs the next due call; false when nothing is scheduled.
    bool runNext()
    {
        if (m_queue.empty())
            return false;
        // The entry leaves the queue before it runs, because the call may schedule the next one.
        auto entry = std::move(m_queue.front());
        m_queue.pop_front();
        // Time moves first, so a delay requested inside the call counts from the moment that call
        // was due.
        m_now = entry.at;
        entry.call();
        return true;
    }
    std::chrono::milliseconds now() const { return m_now; }

private:
    struct Entry {
        std::chrono::milliseconds at;
        std::function<void()> call;
    };
    std::deque<Entry> m_queue;
    std::chrono::milliseconds m_now{0};
};

/// Answers each check from a script indexed by check number (1-based);
/// checks past the script see what the last entry saw.
class ScriptedFinder final : public BrowserDocumentFinder {
public:
    std::function<QVector<BrowserDocument>(int check)> script = [](int) { return QVector<BrowserDocument>{}; };
    int calls = 0;
    // The answer comes inside the call, so a check and its result fall on the same fake time. The
    // counter rises first, which gives the first check number 1.
    void findDocuments(QObject*, std::function<void(QVector<BrowserDocument>)> done) override { done(script(++calls)); }
};

class FakePasteboard final : public ImagePasteboard {
public:
    QByteArray content;
    bool putImage(const QByteArray& png) override
    {
        content = png;
        return true;
    }
    // Compares the whole content, so a test can play a user copying something else by assigning
    // `content`.
    bool holdsImage(const QByteArray& png) const override { return content == png; }
};

class FakeKeys final : public PasteChordOutput {
public:
    std::vector<std::chrono::milliseconds> sentAt;
    // Must be set before the first paste, since sendPasteChord reads the time from it. makeWatch
    // does so, and tests that build their objects themselves set it on their own.
    FakeWatchTimer* timer = nullptr;
    bool sendPasteChord() override
    {
        sentAt.push_back(timer->now());
        return true;
    }
};

QVector<BrowserDocument> composerFocused()
{
    return {{kComposer, true}};
}

struct WatchFixture : ::testing::Test {
    FakeWatchTimer timer;
    ScriptedFinder finder;
    FakePasteboard pasteboard;
    FakeKeys keys;
    QByteArray png = QByteArrayLiteral("\x89PNG card");

    std::unique_ptr<ComposerPasteWatch> makeWatch(QByteArray image)
    {
        keys.timer = &timer;
        // Stands in for the sharer, which puts the image on the clipboard before its watch begins.
        pasteboard.content = image;
        return std::make_unique<ComposerPasteWatch>(
            ComposerPasteWatch::Dependencies{finder, pasteboard, keys, timer, {}}, image);
    }
    void runToEnd()
    {
        // Ends when nothing more is scheduled, so a watch that never stopped checking would keep
        // this loop running for good.
        while (timer.runNext()) {
        }
    }
};

} // namespace

TEST_F(WatchFixture, ComposerAtFirstCheckIsPastedAfterOneAndAHalfSeconds)
{
    finder.script = [](int check) { return check == 1 ? composerFocused() : QVector<BrowserDocument>{}; };
    auto watch = makeWatch(png);
    watch->start();
    runToEnd();
    ASSERT_EQ(keys.sentAt.size(), 1u);
    // The first check falls at 500 ms and the paste follows one second after the composer was
    // found.
    EXPECT_EQ(keys.sentAt[0], 1500ms);
    EXPECT_FALSE(watch->isRunning());
}

TEST_F(WatchFixture, NoComposerEndsAfter240Checks)
{
    auto watch = makeWatch(png);
    watch->start();
    runToEnd();
    // Checks come every 500 ms, so 240 of them take the 120 seconds expected below.
    EXPECT_EQ(finder.calls, 240);
    EXPECT_TRUE(keys.sentAt.empty());
    EXPECT_EQ(timer.now(), 120s);
}

TEST_F(WatchFixture, ComposerThatStaysIsPastedOnce)
{
    finder.script = [](int) { return composerFocused(); };
    auto watch = makeWatch(png);
    watch->start();
    runToEnd();
    EXPECT_EQ(keys.sentAt.size(), 1u);
    // The paste came after check 1; ten more checks fill the five-second window.
    EXPECT_EQ(finder.calls, 11);
}

TEST_F(WatchFixture, ReloadedComposerGetsASecondPasteThenTheWatchEnds)
{
    // Check 1 finds the composer at 500 ms and the paste goes out at 1500 ms. Checks 2 to 5 follow
    // from 2000 to 3500 ms; the composer is gone at check 4 and back at check 5, so the second
    // paste comes at 4500 ms, 3000 ms after the first. One more check ends the watch.
    finder.script = [](int check) { return check == 4 ? QVector<BrowserDocument>{} : composerFocused(); };
    auto watch = makeWatch(png);
    watch->start();
    runToEnd();
    ASSERT_EQ(keys.sentAt.size(), 2u);
    EXPECT_EQ(keys.sentAt[1] - keys.sentAt[0], 3000ms);
    EXPECT_EQ(finder.calls, 6);
}

TEST_F(WatchFixture, ComposerAtTheLastCheckIsStillPasted)
{
    // The composer appears at the very last check allowed. The paste is still carried out, but no
    // further check follows it.
    finder.script = [](int check) { return check == 240 ? composerFocused() : QVector<BrowserDocument>{}; };
    auto watch = makeWatch(png);
    watch->start();
    runToEnd();
    EXPECT_EQ(keys.sentAt.size(), 1u);
    EXPECT_EQ(finder.calls, 240);
}

TEST_F(WatchFixture, WithoutImageNothingIsEverPasted)
{
    finder.script = [](int) { return composerFocused(); };
    pasteboard.content = QByteArrayLiteral("the user's password");
    auto watch = makeWatch({});
    // makeWatch has put the empty image on the clipboard, so the foreign content is set once more
    // before the watch starts.
    pasteboard.content = QByteArrayLiteral("the user's password");
    watch->start();
    runToEnd();
    EXPECT_TRUE(keys.sentAt.empty());
    // Without an image the watch ends at the start and does not look at the browser even once.
    EXPECT_EQ(finder.calls, 0);
    EXPECT_FALSE(watch->isRunning());
    EXPECT_EQ(pasteboard.content, QByteArrayLiteral("the user's password"));
}

TEST_F(WatchFixture, ClipboardChangedByTheUserIsNotPasted)
{
    // The clipboard changes during the same check that first reports the composer, so the change
    // comes before the paste is due. The watch then ends instead of waiting for the image to
    // return.
    finder.script = [this](int check) {
        if (check == 2)
            pasteboard.content = QByteArrayLiteral("copied meanwhile");
        return check >= 2 ? composerFocused() : QVector<BrowserDocument>{};
    };
    auto watch = makeWatch(png);
    watch->start();
    runToEnd();
    EXPECT_TRUE(keys.sentAt.empty());
    EXPECT_EQ(pasteboard.content, QByteArrayLiteral("copied meanwhile"));
    EXPECT_FALSE(watch->isRunning());
}

TEST_F(WatchFixture, OnlyTheFocusedDocumentOfTheActiveWindowCounts)
{
    // The address and the focus flag must hold for the same document. A composer without focus
    // does not count because another page has it, while a focused composer counts at whatever
    // place in the list.
    const struct {
        const char* name;
        QVector<BrowserDocument> documents;
        size_t pastes;
    } cases[] = {
        {"composer in an inactive window", {{kComposer, false}}, 0},
        {"marker only in the query", {{QStringLiteral("https://search.example/?q=x.com/intent/post"), true}}, 0},
        {"inactive composer beside a focused other page",
         {{kComposer, false}, {QStringLiteral("https://news.example/"), true}},
         0},
        {"focused composer", {{QStringLiteral("https://news.example/"), false}, {kComposer, true}}, 1},
    };
    // Each case has fakes of its own, so its check numbers, times and paste count start from zero.
    for (const auto& c : cases) {
        FakeWatchTimer caseTimer;
        ScriptedFinder caseFinder;
        FakeKeys caseKeys;
        caseKeys.timer = &caseTimer;
        const QVector<BrowserDocument> documents = c.documents;
        caseFinder.script = [documents](int) { return documents; };
        FakePasteboard board;
        board.content = png;
        ComposerPasteWatch watch({caseFinder, board, caseKeys, caseTimer, {}}, png);
        watch.start();
        while (caseTimer.runNext()) {
        }
        EXPECT_EQ(caseKeys.sentAt.size(), c.pastes) << c.name;
    }
}

TEST_F(WatchFixture, StoppedWatchNeverPastes)
{
    finder.script = [](int) { return composerFocused(); };
    auto watch = makeWatch(png);
    watch->start();
    timer.runNext(); // the check that finds the composer; the paste is now due
    // The paste stays in the fake timer's queue after stop() and is run by runToEnd, so the call
    // itself has to notice that the watch has ended.
    watch->stop();
    runToEnd();
    EXPECT_TRUE(keys.sentAt.empty());
}

// Goes through the decisions without any time. A paste needs the composer to come into view anew:
// staying on the page brings none, and it must be missed once before the next. After the first
// paste a missing composer means looking further, but after the second it ends the watch.
TEST(ComposerWatchSteps, TableOfTransitions)
{
    using Next = ComposerWatchSteps::Next;
    ComposerWatchSteps steps;
    EXPECT_EQ(steps.afterCheck(false), Next::CheckAgain);
    EXPECT_EQ(steps.afterCheck(true), Next::Paste);
    EXPECT_EQ(steps.afterPaste(), Next::CheckAgain);
    EXPECT_EQ(steps.afterCheck(true), Next::CheckAgain); // still on the page: no second paste
    EXPECT_EQ(steps.afterCheck(false), Next::CheckAgain);
    EXPECT_EQ(steps.afterCheck(true), Next::Paste);
    EXPECT_EQ(steps.afterPaste(), Next::CheckAgain);
    EXPECT_EQ(steps.afterCheck(false), Next::End);
    EXPECT_EQ(steps.pasteCount(), 2);
}

namespace {

// Notes each address and reports success, so no browser is opened.
class RecordingOpener final : public UrlOpener {
public:
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};

} // namespace

TEST_F(WatchFixture, ASecondShareEndsTheFirstWatch)
{
    RecordingOpener opener;
    // The sharer makes its own watches without makeWatch, so the keys need their timer here.
    keys.timer = &timer;
    finder.script = [](int) { return composerFocused(); };
    SocialPostSharer sharer({finder, pasteboard, keys, timer, opener, {}});
    ASSERT_TRUE(sharer.share(png, true));
    QPointer<ComposerPasteWatch> first = sharer.currentWatch();
    EXPECT_EQ(pasteboard.content, png);
    ASSERT_TRUE(sharer.share(png, false));
    // The sharer may delete the first watch or only stop it. The QPointer turns null on deletion,
    // so both outcomes pass.
    EXPECT_TRUE(!first || !first->isRunning());
    EXPECT_EQ(opener.opened.size(), 2);
    runToEnd();
    // Only the second watch pastes, once.
    EXPECT_EQ(keys.sentAt.size(), 1u);
}

TEST_F(WatchFixture, ShareWithoutImageOpensThePageButNeverPastes)
{
    RecordingOpener opener;
    keys.timer = &timer;
    finder.script = [](int) { return composerFocused(); };
    // Without an image the sharer must leave the clipboard alone, so this text has to survive the
    // share.
    pasteboard.content = QByteArrayLiteral("private text");
    SocialPostSharer sharer({finder, pasteboard, keys, timer, opener, {}});
    ASSERT_TRUE(sharer.share({}, true));
    runToEnd();
    EXPECT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(keys.sentAt.empty());
    EXPECT_EQ(pasteboard.content, QByteArrayLiteral("private text"));
}

TEST_F(WatchFixture, AnAddressThatCannotBeFormedDoesNothing)
{
    RecordingOpener opener;
    stats::SocialPostEndpoints broken;
    // Spaces are not allowed in a host name, so no valid address comes out. The share must find
    // this out before it touches the clipboard or opens anything, as the checks below require.
    broken.intentHost = QStringLiteral("bad host name");
    SocialPostSharer sharer({finder, pasteboard, keys, timer, opener, broken});
    pasteboard.content = QByteArrayLiteral("kept");
    EXPECT_FALSE(sharer.share(png, true));
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(pasteboard.content, QByteArrayLiteral("kept"));
}
