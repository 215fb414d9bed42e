/*
 * Checks that the focused browser page is read on a worker thread and that the answer arrives on
 * the thread that asked. The finder takes the front application's process, makes its reader on the
 * worker through the factory from makeFinder, and sends the result back through the event loop.
 * Tests therefore keep that loop turning with waitUntil or spinFor while they wait. The reader
 * reports to a probe shared by both threads, whose gate can hold a read open while the test
 * destroys the context or the finder.
 */
#include "ui/stats/FocusedDocumentFinder.h"

#include "platform/FocusedElementReader.h"
#include "platform/fake/ScriptedAccessibleElement.h"
#include "platform/fake/ScriptedFrontmostApplication.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velm;
using velm::test::spinFor;
using velm::test::waitUntil;

namespace {

constexpr qint32 kBrowserProcess = 4242;
const QString kComposeUrl = QStringLiteral("https://x.com/compose/post");

/// What the worker's reader saw, shared with the test.
struct ReaderProbe {
    // These fields are written on the worker and read by the test while the worker may still be
    // running, hence the atomics.
    std::atomic<Qt::HANDLE> madeOn{nullptr};
    std::atomic<Qt::HANDLE> readOn{nullptr};
    std::atomic<int> reads{0};
    std::atomic<qint32> askedProcess{0};
    /// Released by the test to let a read finish; unused unless `gated`.
    QSemaphore gate;
    std::atomic<bool> gated{false};
};

/// A browser whose focused element is a web area showing the composer.
class BrowserReader final : public FocusedElementReader {
public:
    // The constructor notes its thread as well, which shows where the factory was called.
    explicit BrowserReader(ReaderProbe& probe) : m_probe(probe) { m_probe.madeOn = QThread::currentThreadId(); }

    std::shared_ptr<AccessibleElement> focusedAXElement(std::optional<qint32> processIdentifier) override
    {
        m_probe.readOn = QThread::currentThreadId();
        // -1 marks a read that was asked for no process at all, which keeps it apart from the
        // initial 0.
        m_probe.askedProcess = processIdentifier.value_or(-1);
        // Counted before the gate, so a test that sees one read knows the worker has entered it
        // and will stay there until released.
        ++m_probe.reads;
        if (m_probe.gated)
            m_probe.gate.acquire();
        auto area = std::make_shared<ScriptedAccessibleElement>();
        area->setAttribute(kAXRoleAttribute, QStringLiteral("AXWebArea"));
        area->setAttribute(QStringLiteral("AXURL"), kComposeUrl);
        return area;
    }

private:
    ReaderProbe& m_probe;
};

RunningApplication application(qint32 processIdentifier)
{
    RunningApplication running;
    running.processIdentifier = processIdentifier;
    return running;
}

class FocusedDocumentFinderTest : public ::testing::Test {
protected:
    FocusedDocumentFinderTest() { frontmost.setFrontmost(application(kBrowserProcess)); }

    std::unique_ptr<FocusedDocumentFinder> makeFinder()
    {
        // The factory refers to the fixture's probe. The finder is local to each test and so is
        // gone before the probe is.
        return std::make_unique<FocusedDocumentFinder>(frontmost,
                                                       [this] { return std::make_unique<BrowserReader>(probe); });
    }

    ScriptedFrontmostApplication frontmost;
    ReaderProbe probe;
};

} // namespace

TEST_F(FocusedDocumentFinderTest, ReadsOnAWorkerAndAnswersOnTheMainThread)
{
    auto finder = makeFinder();
    QObject context;
    std::optional<QVector<BrowserDocument>> found;
    Qt::HANDLE answeredOn = nullptr;
    finder->findDocuments(&context, [&](QVector<BrowserDocument> documents) {
        answeredOn = QThread::currentThreadId();
        found = documents;
    });
    // The call returns before the answer: the main thread never waits for the bus.
    EXPECT_FALSE(found);
    // The answer needs the event loop of this thread, so the wait has to process events; simply
    // blocking would never let it through.
    ASSERT_TRUE(waitUntil([&] { return found.has_value(); }));

    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ(found->front().address, kComposeUrl);
    EXPECT_TRUE(found->front().focusedInActiveWindow);
    EXPECT_EQ(answeredOn, QThread::currentThreadId());
    EXPECT_NE(probe.readOn.load(), QThread::currentThreadId());
    EXPECT_EQ(probe.madeOn.load(), probe.readOn.load()) << "the reader is made where it reads";
    EXPECT_EQ(probe.askedProcess.load(), kBrowserProcess);

    // Later checks reuse the worker's reader.
    found.reset();
    finder->findDocuments(&context, [&](QVector<BrowserDocument> documents) { found = documents; });
    ASSERT_TRUE(waitUntil([&] { return found.has_value(); }));
    EXPECT_EQ(probe.reads.load(), 2);
}

TEST_F(FocusedDocumentFinderTest, NothingIsReadWithoutAnotherApplicationInFront)
{
    // A process of 0 counts as no process, and our own process is left out so that the finder
    // never asks itself.
    const struct {
        const char* name;
        std::optional<RunningApplication> front;
    } cases[] = {
        {"no active window", std::nullopt},
        {"a window without a process", application(0)},
        {"our own window", application(qint32(QCoreApplication::applicationPid()))},
    };
    for (const auto& check : cases) {
        SCOPED_TRACE(check.name);
        frontmost.setFrontmost(check.front);
        auto finder = makeFinder();
        std::optional<QVector<BrowserDocument>> found;
        // No context is needed because the empty answer is given inside the call. That is also why
        // the next check does not wait.
        finder->findDocuments(nullptr, [&](QVector<BrowserDocument> documents) { found = documents; });
        ASSERT_TRUE(found);
        EXPECT_TRUE(found->isEmpty());
        // Gives a read that was wrongly started time to show up in the counter.
        spinFor(20);
        EXPECT_EQ(probe.reads.load(), 0);
    }
}

TEST_F(FocusedDocumentFinderTest, AnAnswerForAWatchThatIsGoneIsDropped)
{
    // Set before the first request, so the very first read already stops at the gate.
    probe.gated = true;
    auto finder = makeFinder();
    auto context = std::make_unique<QObject>();
    bool answered = false;
    finder->findDocuments(context.get(), [&](QVector<BrowserDocument>) { answered = true; });
    // The context may only go once the read has begun, or the test would not cover an answer that
    // is already under way.
    ASSERT_TRUE(waitUntil([&] { return probe.reads.load() == 1; }));
    context.reset();
    // The worker must be let go before the test ends, because destroying the finder waits for the
    // running read.
    probe.gate.release();
    // Leaves time for an answer to arrive, so its absence means it was dropped and not merely
    // late.
    spinFor(100);
    EXPECT_FALSE(answered);
}

TEST_F(FocusedDocumentFinderTest, AFinderDestroyedDuringAReadWaitsForItAndAnswersNothing)
{
    probe.gated = true;
    auto finder = makeFinder();
    QObject context;
    bool answered = false;
    finder->findDocuments(&context, [&](QVector<BrowserDocument>) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return probe.reads.load() == 1; }));
    // Another thread has to open the gate, since reset() below blocks this one until the read is
    // over. The 50 ms give reset() time to start waiting first.
    std::thread releaser([&] {
        QThread::msleep(50);
        probe.gate.release();
    });
    finder.reset();
    releaser.join();
    // Turns the event loop once more, so that an answer queued during the shutdown would be
    // noticed.
    spinFor(50);
    EXPECT_FALSE(answered);
}
