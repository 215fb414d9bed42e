#include "app/ApplicationLifecycle.h"
#include "app/UnixSignalWatcher.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/ShutdownParticipant.h"

#include <QCoroTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace velm;
using namespace velm::test;

namespace {

/// A dictation that needs a moment to close its audio and write its files.
class RunningDictation : public ShutdownParticipant {
public:
    explicit RunningDictation(QString metaPath) : m_metaPath(std::move(metaPath)) {}
    QCoro::Task<void> finishForQuit() override
    {
        ++finishes;
        QTimer timer;
        timer.start(50);
        co_await timer;
        QFile meta(m_metaPath);
        if (meta.open(QIODevice::WriteOnly))
            meta.write("{\"finished\": true}");
    }
    int finishes = 0;

private:
    QString m_metaPath;
};

/// Counts how it is finished; its quit waits until `release` is called.
class HeldParticipant : public ShutdownParticipant {
public:
    QCoro::Task<void> finishForQuit() override
    {
        ++finishes;
        if (held) {
            m_gate.setSingleShot(true);
            m_gate.start(3600 * 1000);
            co_await m_gate;
        }
        ++finished;
    }
    void finishAtOnce() override { ++finishesAtOnce; }
    void release() { m_gate.start(0); }

    bool held = false;
    int finishes = 0;
    int finished = 0;
    int finishesAtOnce = 0;

private:
    QTimer m_gate;
};

} // namespace

// The composition root removes its participants before it destroys them; the
// lifecycle outlives them, and a display lost during the teardown still ends
// the process through finishAtOnce.
TEST(ApplicationLifecycle, ARemovedParticipantIsNeverCalledAgain)
{
    HeldParticipant first;
    HeldParticipant removedBeforeTheQuit;
    HeldParticipant removedDuringTheQuit;
    first.held = true;
    int exits = 0;
    ApplicationLifecycle lifecycle([&] { ++exits; });
    lifecycle.addParticipant(first);
    lifecycle.addParticipant(removedBeforeTheQuit);
    lifecycle.addParticipant(removedDuringTheQuit);
    lifecycle.removeParticipant(removedBeforeTheQuit);

    lifecycle.quit();
    ASSERT_EQ(first.finishes, 1);
    lifecycle.removeParticipant(removedDuringTheQuit);
    first.release();
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_EQ(first.finished, 1);
    EXPECT_EQ(removedBeforeTheQuit.finishes, 0);
    EXPECT_EQ(removedDuringTheQuit.finishes, 0);

    lifecycle.finishAtOnce();
    EXPECT_EQ(first.finishesAtOnce, 1);
    EXPECT_EQ(removedBeforeTheQuit.finishesAtOnce, 0);
    EXPECT_EQ(removedDuringTheQuit.finishesAtOnce, 0);
}

// Past the limit the loop ends and the services are destroyed; what the
// awaited participant waited on may come only then (a reply aborted by its
// owner's destructor). The quit must not go on to the next participant,
// gone by then.
TEST(ApplicationLifecycle, AQuitPastItsLimitCallsNoParticipantAfterTheLoopEnded)
{
    HeldParticipant slow;
    HeldParticipant next;
    slow.held = true;
    int exits = 0;
    int finishedSignals = 0;
    ApplicationLifecycle lifecycle([&] { ++exits; }, 20);
    QObject::connect(&lifecycle, &ApplicationLifecycle::finished, [&] { ++finishedSignals; });
    lifecycle.addParticipant(slow);
    lifecycle.addParticipant(next);

    lifecycle.quit();
    ASSERT_TRUE(waitUntil([&] { return exits == 1; })) << "the limit never ended the loop";
    slow.release();
    ASSERT_TRUE(waitUntil([&] { return slow.finished == 1; }));
    EXPECT_EQ(next.finishes, 0);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(finishedSignals, 0);
}

TEST(ApplicationLifecycle, SigtermFinishesTheDictationBeforeTheLoopEnds)
{
    TempDir folder;
    const QString metaPath = folder.filePath("meta.json");
    RunningDictation dictation(metaPath);
    bool metaWrittenWhenLoopEnded = false;
    int exits = 0;
    ApplicationLifecycle lifecycle([&] {
        ++exits;
        metaWrittenWhenLoopEnded = QFile::exists(metaPath);
    });
    lifecycle.addParticipant(dictation);
    UnixSignalWatcher watcher;
    QObject::connect(&watcher, &UnixSignalWatcher::terminationRequested, &lifecycle, [&] { lifecycle.quit(); });

    std::raise(SIGTERM);
    std::raise(SIGINT); // a second request while the first runs changes nothing
    ASSERT_TRUE(waitUntil([&] { return exits > 0; }));
    EXPECT_TRUE(metaWrittenWhenLoopEnded);
    EXPECT_EQ(dictation.finishes, 1);
    spinFor(50);
    EXPECT_EQ(exits, 1);
}

TEST(ApplicationLifecycle, SaysItIsQuittingBeforeAnyParticipantFinishes)
{
    struct Participant final : ShutdownParticipant {
        bool quittingSeen = false;
        bool* quitting = nullptr;
        QCoro::Task<void> finishForQuit() override
        {
            quittingSeen = *quitting;
            co_return;
        }
    } participant;
    bool quitting = false;
    participant.quitting = &quitting;
    int exits = 0;
    ApplicationLifecycle lifecycle([&] { ++exits; });
    lifecycle.addParticipant(participant);
    QObject::connect(&lifecycle, &ApplicationLifecycle::quitting, [&] { quitting = true; });
    lifecycle.quit();
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_TRUE(participant.quittingSeen);
}

namespace {

/// Records, in one list for all, when its two ends ran.
class RecordingParticipant : public ShutdownParticipant {
public:
    RecordingParticipant(QString name, QStringList& events) : m_name(std::move(name)), m_events(events) {}
    QCoro::Task<void> finishForQuit() override
    {
        m_events << m_name + ": quit";
        co_return;
    }
    void storeAtSessionEnd() override { m_events << m_name + ": at once"; }
    void storeAtSaveRequest() override { m_events << m_name + ": saved"; }

private:
    QString m_name;
    QStringList& m_events;
};

} // namespace

// The session's end (SIGTERM, the session manager, logind) stores what each
// participant holds before the event loop turns again (the display may be
// gone then), in order and once, and the quit follows.
TEST(ApplicationLifecycle, TheSessionsEndStoresEverythingBeforeTheLoopTurnsThenQuits)
{
    QStringList events;
    RecordingParticipant dictation(QStringLiteral("dictation"), events);
    RecordingParticipant meeting(QStringLiteral("meeting"), events);
    int exits = 0;
    ApplicationLifecycle lifecycle([&] { ++exits; });
    lifecycle.addParticipant(dictation);
    lifecycle.addParticipant(meeting);
    bool loopTurned = false;
    QTimer::singleShot(0, [&] { loopTurned = true; });

    lifecycle.endSession(QStringLiteral("signal 15"));
    EXPECT_FALSE(loopTurned);
    ASSERT_GE(events.size(), 2);
    EXPECT_EQ(events.mid(0, 2), (QStringList{"dictation: at once", "meeting: at once"}));
    // A second word of the end (logind after SIGTERM) stores nothing twice.
    lifecycle.endSession(QStringLiteral("the system shuts down"));
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_EQ(events, (QStringList{"dictation: at once", "meeting: at once", "dictation: quit", "meeting: quit"}));
    spinFor(50);
    EXPECT_EQ(exits, 1);
}

// The session manager's save request comes before a logout the user may
// still cancel: what each participant holds is stored, and nothing ends; the
// session's end, when it comes, stores and quits as always.
TEST(ApplicationLifecycle, ASaveRequestStoresWithoutEndingAndTheSessionsEndStillQuits)
{
    QStringList events;
    RecordingParticipant dictation(QStringLiteral("dictation"), events);
    RecordingParticipant meeting(QStringLiteral("meeting"), events);
    int exits = 0;
    ApplicationLifecycle lifecycle([&] { ++exits; });
    lifecycle.addParticipant(dictation);
    lifecycle.addParticipant(meeting);

    lifecycle.storeAtSaveRequest(QStringLiteral("the session manager asked to save"));
    EXPECT_EQ(events, (QStringList{"dictation: saved", "meeting: saved"}));
    spinFor(50);
    EXPECT_FALSE(lifecycle.isQuitting());
    EXPECT_EQ(exits, 0);

    // The logout was cancelled; a later one goes through.
    lifecycle.storeAtSaveRequest(QStringLiteral("the session manager asked to save"));
    lifecycle.endSession(QStringLiteral("the session manager ends the session"));
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_EQ(events, (QStringList{"dictation: saved", "meeting: saved", "dictation: saved", "meeting: saved",
                                   "dictation: at once", "meeting: at once", "dictation: quit", "meeting: quit"}));
}
