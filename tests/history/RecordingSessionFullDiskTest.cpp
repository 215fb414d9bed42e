// A meeting's writes refused by a full disk or a removed folder: held,
// tried again while it records, and on disk once they can be; the
// in-progress mark stays until the files are whole. The disk is put in
// through the session's writers (as root a read-only folder refuses nothing).
#include "history/MeetingWriteSpill.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"

#include "audio/OggOpusReader.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/FileUtilities.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <unistd.h>

namespace velm {
namespace {

using Event = RecordingSession::StorageEvent;
constexpr int kRate = RecordingSession::kOpusSampleRate;

// The index shifts the phase, so consecutive calls join into one unbroken tone: second(1) starts
// at sample kRate, where second(0) stopped.
std::vector<float> second(int index)
{
    std::vector<float> samples(kRate);
    for (int i = 0; i < kRate; ++i)
        samples[std::size_t(i)] = 0.2f * float(std::sin(double(index * kRate + i) * 0.05));
    return samples;
}

// Seconds of audio that can really be decoded from the folder. The count lives outside the try, so
// when the reader throws part way, what was decoded before still counts; if opening throws, the
// result is 0.
double decodableSeconds(const QString& folder)
{
    std::size_t samples = 0;
    try {
        OggOpusReader::Incremental reader(QDir(folder).filePath("output.ogg"));
        while (!reader.atEOF())
            samples += reader.readAvailable(65536).size();
    } catch (const std::exception&) {
    }
    return double(samples) / kRate;
}

/// A disk that can be made full: meta.json and the audio stream both write through it.
struct FillableDisk {
    // Atomic because the test's thread switches it while writes may run on the stream's worker.
    std::atomic<bool> full{false};
    RecordingMetadataWriter writer{[this](const QString& path, const QByteArray& data) {
        // Throws before anything is written, so the meta.json already in place stays as it was and
        // the tests can read the old state during the refusal.
        if (full.load())
            throw fileWriteError(path, ENOSPC);
        writePrivateFileAtomically(path, data);
    }};
    /// Refuses the audio alone with this error (0: none); a copy of the
    /// stream into a new file, which starts with its first page, passes.
    std::atomic<int> audioRefusal{0};
    // The returned function keeps a pointer to this disk, so the disk must outlive every session
    // that was given it.
    std::function<ssize_t(int, const void*, std::size_t)> audio()
    {
        return [this](int descriptor, const void* data, std::size_t length) -> ssize_t {
            if (full.load()) {
                errno = ENOSPC;
                return -1;
            }
            // Byte 5 of an Ogg page header holds the flags, and 0x02 marks the first page of a
            // stream. The length check keeps the read inside the buffer.
            const bool firstPage = length > 5 && (static_cast<const unsigned char*>(data)[5] & 0x02) != 0;
            if (audioRefusal.load() != 0 && !firstPage) {
                // Follows the convention of write(2), -1 with errno set, so the session can tell a
                // full disk (ENOSPC) from a failing one (EIO).
                errno = audioRefusal.load();
                return -1;
            }
            return ::write(descriptor, data, length);
        };
    }
};

class RecordingSessionFullDiskTest : public ::testing::Test {
protected:
    // A session whose metadata and audio both go through m_disk. With no folder given,
    // heldWritesFolder stays empty. The event handler is set before the first save, so events from
    // that save are counted too.
    std::shared_ptr<RecordingSession> makeMeeting(const QString& heldWritesFolder = {})
    {
        RecordingSession::Options options;
        options.heldWritesFolder = heldWritesFolder;
        options.kind = RecordingSession::Kind::meeting;
        options.baseDirectory = m_dir.filePath("recordings");
        options.initialMetadata.modeName = "Meeting";
        options.audioByteWriter = m_disk.audio();
        auto session = std::make_shared<RecordingSession>(std::move(options), m_disk.writer, nullptr, nullptr);
        session->setStorageEventHandler([this](Event event, const QString&) {
            // Events can arrive from the stream's worker while the test reads the list, so both
            // sides take the mutex.
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
        });
        session->save();
        return session;
    }
    // Counts instead of merely testing for presence, which lets a test demand that an event was
    // reported exactly once.
    int seen(Event event)
    {
        std::lock_guard lock(m_mutex);
        return int(std::count(m_events.begin(), m_events.end(), event));
    }
    /// Records on, a second a step, until `condition` holds (the retries ride on the audio).
    bool recordUntil(RecordingSession& session, const std::function<bool()>& condition)
    {
        // Each poll adds one new second and moves m_seconds on, so the final length depends on how
        // many polls were needed. Tests therefore compare with m_seconds, not with a fixed number.
        // Gives false after 30 seconds.
        return test::waitUntil(
            [&] {
                session.writeMeetingChunk(second(m_seconds++));
                session.waitForWrites();
                return condition();
            },
            30000);
    }
    static bool marked(const QString& folder)
    {
        return QFileInfo::exists(QDir(folder).filePath(kMeetingInProgressFileName));
    }

    test::TempDir m_dir;
    FillableDisk m_disk;
    // Seconds handed to the sessions so far, and also the index of the next one. Each
    // `writeMeetingChunk` call must advance it, or the expected lengths no longer match the audio.
    int m_seconds = 0;
    std::mutex m_mutex;
    std::vector<Event> m_events;
};

TEST_F(RecordingSessionFullDiskTest, WritesRefusedByAFullDiskLandOnceThereIsRoomAgain)
{
    auto session = makeMeeting();
    const QString folder = *session->folderPath();
    for (int i = 0; i < 3; ++i)
        session->writeMeetingChunk(second(m_seconds++));
    session->waitForWrites();

    // Three seconds are written before this point and three after it, so a decodable length under
    // 3.5 shows that the second batch has not reached the file.
    m_disk.full = true;
    for (int i = 0; i < 3; ++i)
        session->writeMeetingChunk(second(m_seconds++));
    session->updateNotes("Budget", "typed while the disk was full", std::nullopt);
    // The notes and the result are both refused by the disk and have to be remembered by the
    // session, since the test does not repeat them before checking that they landed.
    session->saveResult("We open the budget.", {{"We open the budget.", 0.5f, 4.0f, {}, {}, {}, {}}}, {}, {});
    session->waitForWrites();
    // Told from the stream's own worker, right after the refusal.
    EXPECT_TRUE(test::waitUntil([&] { return seen(Event::audioHeld) == 1; }));
    EXPECT_FALSE(RecordingMetadataWriter::read(folder).privateNotes.has_value());
    EXPECT_LT(decodableSeconds(folder), 3.5) << "the held audio is not on disk yet";
    // What the length says is what the file holds.
    ASSERT_TRUE(session->oggAudioInfo());
    EXPECT_LT(session->oggAudioInfo()->duration, 3.5f);

    // Freeing the disk triggers nothing by itself; `recordUntil` supplies the new audio that the
    // retries depend on.
    m_disk.full = false;
    ASSERT_TRUE(recordUntil(*session, [&] { return seen(Event::metadataWritten) > 0; }));
    EXPECT_TRUE(test::waitUntil([&] { return seen(Event::audioWritten) == 1; }));
    // Several writes were refused, but the whole episode is reported as held once.
    EXPECT_EQ(seen(Event::audioHeld), 1);
    RecordingMetadata stored = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(stored.privateNotes, "typed while the disk was full");
    EXPECT_EQ(stored.result, "We open the budget.");

    session->finishOpusStream();
    // Saved again after the stream is finished; the duration checked below, in milliseconds, has
    // to cover the full recording.
    session->saveResult("We open the budget.", {{"We open the budget.", 0.5f, 4.0f, {}, {}, {}, {}}}, {}, {});
    session->markMeetingEnded();
    session->waitForWrites();
    stored = RecordingMetadataWriter::read(folder);
    EXPECT_NEAR(decodableSeconds(folder), double(m_seconds), 0.1) << "every second recorded is in the file";
    EXPECT_NEAR(double(stored.duration) / 1000.0, double(m_seconds), 0.1);
    EXPECT_FALSE(marked(folder));
}

TEST_F(RecordingSessionFullDiskTest, AMeetingEndedOnAFullDiskKeepsWhatIsHeldAndTheReviewsEditsUntilThereIsRoom)
{
    auto session = makeMeeting();
    const QString folder = *session->folderPath();
    for (int i = 0; i < 2; ++i)
        session->writeMeetingChunk(second(m_seconds++));
    session->waitForWrites();
    // Two seconds are on disk and four more are held when the meeting ends, hence the limit of 2.5
    // below.
    m_disk.full = true;
    for (int i = 0; i < 4; ++i)
        session->writeMeetingChunk(second(m_seconds++));
    session->finishOpusStream();
    session->saveResult("Said at the end.", {}, {}, {});
    session->markMeetingEnded();
    session->waitForWrites();

    EXPECT_LT(session->audioSecondsOnDisk(), 2.5);
    // The session's own figure must agree with what a decoder finds, not with what it was handed.
    EXPECT_NEAR(session->audioSecondsOnDisk(), decodableSeconds(folder), 0.05);
    EXPECT_FALSE(session->filesAreWhole());
    EXPECT_TRUE(marked(folder)) << "the next launch recovers the meeting";
    EXPECT_TRUE(RecordingMetadataWriter::read(folder).result.isEmpty());

    // The review renames the meeting and takes notes, through the history's
    // update of meta.json: not on disk yet, and said so, but kept.
    const auto edit = [&](std::function<void(RecordingMetadata&)> change) {
        EXPECT_THROW(m_disk.writer.update(folder, change), std::exception);
    };
    edit([](RecordingMetadata& m) { m.title = "Budget review"; });
    edit([](RecordingMetadata& m) { m.privateNotes = "kestrel"; });
    edit([](RecordingMetadata& m) { m.privateNotes = "kestrel, heron, plover"; });

    m_disk.full = false;
    std::atomic<bool> nothingHeld{false};
    // No audio arrives after the end, so nothing would prompt a retry; the test asks for one on
    // each poll until the callback passes true.
    ASSERT_TRUE(test::waitUntil([&] {
        session->retryHeldWritesAfterEnd([&](bool held) { nothingHeld = held; });
        session->waitForWrites();
        return nothingHeld.load();
    }));
    // The notes arrive last, with a title of their own.
    session->saveMeetingNotes({"Generated title", true, QStringLiteral("default"), "Summary", "the notes", "p", 5});
    session->waitForWrites();

    const RecordingMetadata stored = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(stored.title, "Budget review");
    EXPECT_EQ(stored.privateNotes, "kestrel, heron, plover");
    EXPECT_EQ(stored.result, "Said at the end.");
    EXPECT_EQ(stored.llmResult, "the notes");
    EXPECT_NEAR(decodableSeconds(folder), double(m_seconds), 0.1) << "the audio held at the end is on disk";
    EXPECT_NEAR(double(stored.duration) / 1000.0, double(m_seconds), 0.1);
    EXPECT_TRUE(session->filesAreWhole());
    EXPECT_FALSE(marked(folder));
}

TEST_F(RecordingSessionFullDiskTest, AFileInTheFoldersPlaceIsKeptBesideTheFolderMadeAgain)
{
    auto session = makeMeeting();
    const QString folder = *session->folderPath();
    for (int i = 0; i < 3; ++i)
        session->writeMeetingChunk(second(m_seconds++));
    session->updateNotes("Plan", "before", std::nullopt);
    session->waitForWrites();

    // With a plain file at this path the folder cannot simply be created again; the file has to be
    // moved away first, and its content must not be lost.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile plain(folder);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write("not a folder");
    }
    // Goes on recording until the folder is back, so the final length includes seconds from
    // before, during and after the loss.
    ASSERT_TRUE(recordUntil(*session, [&] { return seen(Event::folderRestored) > 0; }));
    session->finishOpusStream();
    session->saveResult("All of it.", {}, {}, {});
    session->markMeetingEnded();
    session->waitForWrites();

    ASSERT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(RecordingMetadataWriter::read(folder).result, "All of it.");
    // The notes were saved only before the removal, so they must be written again into the new
    // meta.json without a further `updateNotes`.
    EXPECT_EQ(RecordingMetadataWriter::read(folder).privateNotes, "before");
    EXPECT_NEAR(decodableSeconds(folder), double(m_seconds), 0.1);
    // The file is moved beside the folder under the folder's name with a numbered suffix, its
    // bytes unchanged.
    QFile aside(folder + ".displaced-1");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), "not a folder");
}

TEST_F(RecordingSessionFullDiskTest, HeldAudioTheFolderMadeAgainRefusesWithEIOEndsTheStreamAndNothingAborts)
{
    auto session = makeMeeting();
    const QString folder = *session->folderPath();
    std::atomic<int> failures{0};
    // Counted in an atomic because the handler may be called from another thread than the one that
    // checks it.
    session->setAudioWriteFailureHandler([&](const Error&) { ++failures; });
    for (int i = 0; i < 3; ++i)
        session->writeMeetingChunk(second(m_seconds++));
    session->updateNotes("Plan", "before", std::nullopt);
    session->waitForWrites();

    // Only the audio is refused from here on; `full` stays false, so meta.json can still be
    // written and the result and notes are expected on disk at the end.
    m_disk.audioRefusal = ENOSPC;
    session->writeMeetingChunk(second(m_seconds++));
    session->waitForWrites();
    ASSERT_TRUE(test::waitUntil([&] { return seen(Event::audioHeld) == 1; }));
    // The folder goes, and the disk now fails what was held for good; the
    // end of the meeting makes the folder again, with the stream so far.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // ENOSPC is a refusal worth retrying, EIO is final. First pages still pass, so the stream so
    // far can be copied into the new folder before the held second fails.
    m_disk.audioRefusal = EIO;
    session->updateNotes("Plan", "after", std::nullopt);
    session->finishOpusStream();
    session->saveResult("All of it.", {}, {}, {});
    session->markMeetingEnded();
    session->waitForWrites();
    EXPECT_EQ(seen(Event::folderRestored), 1);
    ASSERT_TRUE(test::waitUntil([&] { return failures.load() == 1; })) << "the meeting is told its audio failed";
    const RecordingMetadata stored = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(stored.result, "All of it.");
    EXPECT_EQ(stored.privateNotes, "after");
    // Four seconds were recorded: three had reached the disk, and the fourth was held and then
    // lost, which `audioLost` has to report.
    EXPECT_NEAR(decodableSeconds(folder), 3.0, 0.1) << "what was on disk before is in the folder made again";
    EXPECT_TRUE(session->audioLost());
}

TEST_F(RecordingSessionFullDiskTest, AFolderRemovedWhileRecordingIsMadeAgainWithTheAudioSoFar)
{
    auto session = makeMeeting();
    const QString folder = *session->folderPath();
    for (int i = 0; i < 3; ++i)
        session->writeMeetingChunk(second(m_seconds++));
    session->updateNotes("Plan", "before", std::nullopt);
    session->waitForWrites();

    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(recordUntil(*session, [&] { return seen(Event::folderRestored) > 0; }));
    // The removal is repaired without the folder ever being reported as lost.
    EXPECT_EQ(seen(Event::folderLost), 0);
    EXPECT_TRUE(marked(folder));
    session->updateNotes("Plan", "after the folder came back", std::nullopt);
    // One more second after the folder is back shows that the stream goes on in the new file.
    session->writeMeetingChunk(second(m_seconds++));
    session->finishOpusStream();
    session->saveResult("All of it.", {}, {}, {});
    session->markMeetingEnded();
    session->waitForWrites();

    const RecordingMetadata stored = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(stored.privateNotes, "after the folder came back");
    EXPECT_EQ(stored.result, "All of it.");
    EXPECT_EQ(stored.modeName, "Meeting");
    EXPECT_NEAR(decodableSeconds(folder), double(m_seconds), 0.1) << "the audio before the removal is kept";
    EXPECT_FALSE(marked(folder));
}

TEST_F(RecordingSessionFullDiskTest, ADiscardedMeetingsFolderIsNeverMadeAgain)
{
    auto session = makeMeeting();
    const QString folder = *session->folderPath();
    session->writeMeetingChunk(second(m_seconds++));
    session->waitForWrites();
    // After this, audio, notes and the end of the stream all still arrive. None of them may be
    // taken for a lost folder and bring it back.
    session->discard();
    for (int i = 0; i < 3; ++i)
        session->writeMeetingChunk(second(m_seconds++));
    session->updateNotes("Plan", "gone", std::nullopt);
    session->finishOpusStream();
    session->waitForWrites();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(seen(Event::folderRestored), 0);
}

// Ended on a full disk, then quit (or killed) before there was room: what
// the disk refused was copied off it and the next start puts it back; what
// could not be copied either is named.
TEST_F(RecordingSessionFullDiskTest, WhatAFullDiskRefusedIsCopiedOffItAndPutBackAtTheNextStart)
{
    struct Case {
        const char* name;
        bool audioCopyFails;
        bool recordCopyFails;
    };
    const std::vector<Case> cases{
        {"copied", false, false}, {"audio not copied", true, false}, {"record not copied", false, true}};
    for (const Case& c : cases) {
        // The index comes from the element's address, so the loop must iterate by reference. It
        // gives spill-0, spill-1 and spill-2, a separate folder per case.
        const QString spill = m_dir.filePath(QStringLiteral("spill-%1").arg(int(&c - cases.data())));
        m_disk.full = false;
        auto session = makeMeeting(spill);
        const QString folder = *session->folderPath();
        // The copy sits in a subfolder named like the recording's folder. The name is needed
        // before any copy exists, so that the blocking folders can be put in its way.
        const QString copy = QDir(spill).filePath(QFileInfo(folder).fileName());
        // A folder where the copy's file goes refuses it, as root too.
        if (c.audioCopyFails) {
            ASSERT_TRUE(QDir(copy).mkpath(MeetingWriteSpill::kAudioFileName));
        }
        if (c.recordCopyFails) {
            ASSERT_TRUE(QDir(copy).mkpath(MeetingWriteSpill::kRecordFileName));
        }
        for (int i = 0; i < 3; ++i)
            session->writeMeetingChunk(second(m_seconds++));
        session->waitForWrites();

        m_disk.full = true;
        // Three seconds reached the disk and these four did not, so the file should decode to
        // about 3 s now and about 7 s after a full restore. m_seconds runs on across the cases and
        // cannot serve as the length here.
        for (int i = 0; i < 4; ++i)
            session->writeMeetingChunk(second(m_seconds++));
        session->updateNotes("Budget", "bravo heron", std::nullopt);
        session->saveResult("We open the budget.", {{"We open the budget.", 0.5f, 4.0f, {}, {}, {}, {}}}, {}, {});
        session->finishOpusStream();
        session->markMeetingEnded();
        session->waitForWrites();
        // One part that could be copied is enough for a copy to exist, so this holds in all three
        // cases.
        EXPECT_EQ(session->heldWritesCopy().has_value(), !c.audioCopyFails || !c.recordCopyFails) << c.name;
        EXPECT_FALSE(RecordingMetadataWriter::read(folder).privateNotes.has_value()) << c.name;
        // Quit while the disk is still full: what memory held is gone.
        session.reset();
        EXPECT_LT(decodableSeconds(folder), 3.5) << c.name;

        m_disk.full = false;
        const std::vector<MeetingWriteSpill::Restored> restored =
            MeetingWriteSpill::restore(spill, m_dir.filePath("recordings"), m_disk.writer);
        // One meeting was copied, so one entry comes back even when part of its copy failed; the
        // entry then tells what was lost.
        ASSERT_EQ(restored.size(), 1u) << c.name;
        EXPECT_EQ(restored[0].folderPath, folder) << c.name;
        EXPECT_FALSE(restored[0].stillHeld) << c.name;
        EXPECT_EQ(restored[0].recordLost, c.recordCopyFails) << c.name;
        if (c.audioCopyFails) {
            // The four refused seconds are gone; the wide tolerance allows for some audio around
            // the moment the disk filled up.
            EXPECT_NEAR(restored[0].audioSecondsLost, 4.0, 1.0) << c.name;
            EXPECT_LT(decodableSeconds(folder), 3.5) << c.name;
        } else {
            EXPECT_EQ(restored[0].audioSecondsLost, 0.0) << c.name;
            EXPECT_GT(decodableSeconds(folder), 6.5) << c.name << ": the audio held is back in its file";
        }
        const RecordingMetadata stored = RecordingMetadataWriter::read(folder);
        // The notes, the result and the fact that the meeting ended come back with the record.
        // Without it the in-progress mark has to stay, since nothing on disk says the meeting was
        // over.
        if (!c.recordCopyFails) {
            EXPECT_EQ(stored.privateNotes, "bravo heron") << c.name;
            EXPECT_EQ(stored.result, "We open the budget.") << c.name;
            EXPECT_FALSE(marked(folder)) << c.name << ": the meeting ended, it was not cut off";
        } else {
            EXPECT_TRUE(marked(folder)) << c.name << ": the next launch recovers it from what is on disk";
        }
        EXPECT_FALSE(QFileInfo::exists(copy)) << c.name << ": the copy goes once it is back";
        // A second restore finds nothing, so what was put back is not applied twice.
        EXPECT_TRUE(MeetingWriteSpill::restore(spill, m_dir.filePath("recordings"), m_disk.writer).empty()) << c.name;
    }
}

// Freed space while it runs: the copy goes as its writes land, and a
// start finds nothing to put back.
TEST_F(RecordingSessionFullDiskTest, TheCopyOfRefusedWritesGoesOnceTheyLand)
{
    const QString spill = m_dir.filePath("spill");
    auto session = makeMeeting(spill);
    session->writeMeetingChunk(second(m_seconds++));
    session->waitForWrites();
    m_disk.full = true;
    session->writeMeetingChunk(second(m_seconds++));
    session->updateNotes("Budget", "bravo heron", std::nullopt);
    session->waitForWrites();
    ASSERT_TRUE(session->heldWritesCopy().has_value());
    // The record is checked in the copy while the disk is still full, which shows it is made at
    // the refusal and not when the session closes.
    EXPECT_TRUE(QFileInfo::exists(QDir(*session->heldWritesCopy()).filePath(MeetingWriteSpill::kRecordFileName)));
    m_disk.full = false;
    ASSERT_TRUE(
        recordUntil(*session, [&] { return seen(Event::metadataWritten) > 0 && seen(Event::audioWritten) > 0; }));
    EXPECT_FALSE(session->heldWritesCopy().has_value());
    // The meeting's subfolder must be gone as well, not just the session's mention of it.
    EXPECT_TRUE(QDir(spill).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(MeetingWriteSpill::restore(spill, m_dir.filePath("recordings"), m_disk.writer).empty());
}

} // namespace
} // namespace velm
