// What a full disk held of a meeting after the program ended on it: put
// back at the next start or while it runs once there is room, never over
// what was typed since, and named when it was held in memory only.
#include "meeting/MeetingManagerFixture.h"

#include "history/RecordingSession.h"
#include "meeting/MeetingHeldWritesRestore.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

class MeetingHeldWritesRestoreTest : public MeetingManagerTest {
protected:
    /// Fake time on in tenths, the microphone delivering.
    void record(double seconds, bool microphoneDelivers)
    {
        for (int step = 0; step < int(seconds * 10); ++step) {
            m_scheduler.advance(0.1);
            if (microphoneDelivers)
                m_microphone.deliver(std::vector<float>(1600, 0.2f));
        }
        QCoreApplication::processEvents();
    }
};

// Notes "A", the disk fills, "B", End, killed; started again on the full
// disk; space freed while it runs; "C" typed in the meeting; quit; started
// again: C is there, whichever came first, the put-back or C.
TEST_F(MeetingHeldWritesRestoreTest, HeldNotesGoBackOnceThereIsRoomAndNeverOverWhatWasTypedSince)
{
    const auto shown = [&](const QString& title) {
        return std::count_if(m_notices.shown.begin(), m_notices.shown.end(),
                             [&](const auto& notice) { return notice.notice.title == title; });
    };
    for (const bool putBackFirst : {true, false}) {
        SCOPED_TRACE(putBackFirst ? "put back, then C" : "C, then the put-back");
        m_heldWritesFolder = m_dir.filePath(putBackFirst ? "held-a" : "held-b");
        m_failMetadataWrites = false;
        m_failAudioWrites = false;
        m_notices.shown.clear();
        ASSERT_TRUE(start(QStringLiteral("Planning")));
        record(2, true);
        const std::weak_ptr<RecordingSession> session = manager().session();
        const QString folder = *manager().session()->folderPath();
        manager().session()->updateNotes(QStringLiteral("Planning"), QStringLiteral("A"), std::nullopt);
        manager().session()->waitForWrites();
        m_failMetadataWrites = true;
        m_failAudioWrites = true;
        manager().session()->updateNotes(QStringLiteral("Planning"), QStringLiteral("A B"), std::nullopt);
        record(2, true);
        m_live.final = {QStringLiteral("We agreed on the plan."), {}};
        manager().stopMeeting();
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(test::waitUntil([&] {
            QCoreApplication::processEvents();
            return shown(QStringLiteral("The meeting is not saved yet")) == 1;
        }));
        // Killed with the disk full.
        m_manager.reset();
        if (const auto left = session.lock())
            left->waitForWrites();
        // The registry lets the ended meeting's session go at the next start
        // (here at once discarded): nothing of the killed run holds the record.
        ASSERT_TRUE(m_registry.startMeetingSession());
        m_registry.discardMeeting();
        ASSERT_TRUE(session.expired());
        const auto notes = [&] { return RecordingMetadataWriter::read(folder).privateNotes.value_or(QString()); };
        ASSERT_EQ(notes(), QStringLiteral("A"));
        const auto typeC = [&] {
            m_writer.update(folder, [](RecordingMetadata& record) {
                record.privateNotes = record.privateNotes.value_or(QString()) + QStringLiteral(" C");
            });
        };
        {
            MeetingHeldWritesRestore::Dependencies deps{
                {m_heldWritesFolder}, [this] { return m_recordings; }, m_writer, &m_notices, m_scheduler, &m_center,
                &m_heldFiles};
            // The history is told of the folder once, when something went back into it.
            QStringList told;
            deps.putBackStored = [&](const QString& folderPath) { told << folderPath; };
            MeetingHeldWritesRestore restore(std::move(deps));
            restore.restore();
            EXPECT_TRUE(told.isEmpty()) << "told while the disk still refuses the copy";
            EXPECT_EQ(notes(), QStringLiteral("A")) << "the disk is still full";
            ASSERT_EQ(shown(QStringLiteral("A meeting is not saved yet")), 1);
            EXPECT_TRUE(m_notices.shown.back().notice.body.contains(QStringLiteral("still full")));
            ASSERT_TRUE(restore.holdsCopies());

            m_failMetadataWrites = false;
            m_failAudioWrites = false;
            if (!putBackFirst)
                typeC();
            ASSERT_TRUE(test::waitUntil([&] {
                m_scheduler.advance(0.5);
                return !restore.holdsCopies();
            })) << "tried again while it runs, once there is room";
            if (putBackFirst) {
                EXPECT_EQ(notes(), QStringLiteral("A B"));
                EXPECT_EQ(shown(QStringLiteral("The meeting is saved again")), 1);
                typeC();
            } else {
                EXPECT_EQ(notes(), QStringLiteral("A C")) << "what was typed since is never written over";
                ASSERT_EQ(shown(QStringLiteral("Part of a meeting was kept aside")), 1);
                const QString body = m_notices.shown.back().notice.body;
                const QString kept = QDir(m_heldWritesFolder).filePath(QFileInfo(folder).fileName() + ".kept-1");
                EXPECT_TRUE(body.contains(QDir(kept).filePath("meta.json"))) << body.toStdString();
                EXPECT_EQ(RecordingMetadataWriter::read(kept).privateNotes, QStringLiteral("A B"))
                    << "the held notes are offered";
            }
            EXPECT_EQ(m_scheduler.timerCount(), 0) << "the retries stop";
            EXPECT_EQ(told, QStringList{folder});
        }
        // Quit, and started again.
        const qsizetype before = m_notices.shown.size();
        MeetingHeldWritesRestore again({{m_heldWritesFolder},
                                        [this] { return m_recordings; },
                                        m_writer,
                                        &m_notices,
                                        m_scheduler,
                                        &m_center,
                                        &m_heldFiles});
        again.restore();
        EXPECT_EQ(notes(), putBackFirst ? QStringLiteral("A B C") : QStringLiteral("A C"));
        EXPECT_EQ(m_notices.shown.size(), before) << "nothing more to say";
        EXPECT_FALSE(again.holdsCopies());
    }
}

// Held in memory only (no other disk, or only the runtime folder's tmpfs,
// lost at logout or restart): the screen says so, and the next start names
// what was lost from the reserve written on the meeting's own disk.
TEST_F(MeetingHeldWritesRestoreTest, WritesHeldInMemoryOnlyAreSaidSoAndNamedAfterTheLoss)
{
    const auto shown = [&](const QString& title) {
        return std::count_if(m_notices.shown.begin(), m_notices.shown.end(),
                             [&](const auto& notice) { return notice.notice.title == title; });
    };
    for (const bool tmpfsCopy : {false, true}) {
        SCOPED_TRACE(tmpfsCopy ? "a copy in the runtime folder" : "no copy at all");
        m_heldWritesFolder = tmpfsCopy ? m_dir.filePath("runtime/held-meetings") : QString();
        m_heldWritesInMemory = tmpfsCopy;
        m_failMetadataWrites = false;
        m_failAudioWrites = false;
        m_notices.shown.clear();
        ASSERT_TRUE(start(QStringLiteral("Planning")));
        record(2, true);
        const std::weak_ptr<RecordingSession> session = manager().session();
        const QString folder = *manager().session()->folderPath();
        m_failMetadataWrites = true;
        m_failAudioWrites = true;
        manager().session()->updateNotes(QStringLiteral("Planning"), QStringLiteral("bravo heron"), std::nullopt);
        record(3, true);
        manager().stopMeeting();
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(test::waitUntil([&] {
            QCoreApplication::processEvents();
            return shown(QStringLiteral("The meeting is not saved yet")) == 1;
        }));
        EXPECT_FALSE(manager().refusedWritesCopy()) << "no copy that outlives a logout is named";
        EXPECT_TRUE(m_notices.shown.back().notice.body.contains(QStringLiteral("in memory")))
            << m_notices.shown.back().notice.body.toStdString();
        // Killed; the runtime folder goes with the logout.
        m_manager.reset();
        if (const auto left = session.lock())
            left->waitForWrites();
        ASSERT_TRUE(m_registry.startMeetingSession());
        m_registry.discardMeeting();
        if (tmpfsCopy) {
            ASSERT_TRUE(QDir(m_dir.filePath("runtime")).removeRecursively());
        }
        m_failMetadataWrites = false;
        m_failAudioWrites = false;

        MeetingHeldWritesRestore restore({{m_heldWritesFolder},
                                          [this] { return m_recordings; },
                                          m_writer,
                                          &m_notices,
                                          m_scheduler,
                                          &m_center,
                                          &m_heldFiles});
        restore.restore();
        ASSERT_EQ(shown(QStringLiteral("Part of a meeting could not be saved")), 1);
        const QString body = m_notices.shown.back().notice.body;
        EXPECT_TRUE(body.contains(QStringLiteral("notes"))) << body.toStdString();
        EXPECT_TRUE(body.contains(QStringLiteral("audio"))) << body.toStdString();
        // Told once: the next start has nothing to say.
        MeetingHeldWritesRestore again({{m_heldWritesFolder},
                                        [this] { return m_recordings; },
                                        m_writer,
                                        &m_notices,
                                        m_scheduler,
                                        &m_center,
                                        &m_heldFiles});
        again.restore();
        EXPECT_EQ(shown(QStringLiteral("Part of a meeting could not be saved")), 1);
        // The meeting's folder removes the reserve with it.
        EXPECT_TRUE(m_writer.removeRecording(folder));
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

} // namespace
} // namespace velm
