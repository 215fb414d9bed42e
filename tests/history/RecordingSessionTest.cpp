/*
 * Drives a recording session from its first samples to what it leaves behind: an audio file, a
 * meta.json beside it, a database row and a notification. The fixture gives each of its tests a
 * fresh folder, database and notification centre, and a helper builds sessions that share them. A
 * session queues its work for a writer, so tests let the queue drain with waitForWrites() before
 * looking at files or rows, except where the session itself is expected to wait. Some tests put in
 * a metadata writer that fails or blocks, which fixes an outcome a real disk would leave to
 * chance. The last two cover the registry of running sessions and the naming of recording folders.
 */
#include "history/RecordingSession.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSessionRegistry.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "util/FileUtilities.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>

namespace velm {
namespace {

// A quiet sine, 0.25 at its peak, that starts from phase zero on each call. The same count gives
// the same samples, and a shorter tone is the beginning of a longer one, so tests can compare
// whole buffers for equality.
std::vector<float> tone(int count)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[std::size_t(i)] = 0.25f * float(std::sin(double(i) * 0.05));
    return samples;
}

// The order of the members matters: the folder comes first because the recordings path and the
// database path are built from it, and the repository takes the database and the centre. They are
// destroyed in reverse, so the folder goes last. Sessions live in the test bodies and are gone
// before the members they point to.
class RecordingSessionTest : public ::testing::Test {
protected:
    // A database that does not open ends the set-up with a fatal failure, and gtest then skips the
    // test body. Tests that expect announcements poll m_saved with waitUntil(), since one may
    // arrive after the write it tells of.
    void SetUp() override
    {
        ASSERT_TRUE(m_database.open());
        m_center.addObserver(notifications::recordingSaved, nullptr, [this](const Notification&) { ++m_saved; });
    }
    // Without a writer argument the session uses the fixture's own, which writes real files. A
    // writer passed in must outlive the session as far as the test is concerned, so tests declare
    // it first. Sessions of one test share a base directory and get sibling folders in it.
    std::shared_ptr<RecordingSession> makeSession(RecordingSession::Kind kind, RecordingAudioFormat format,
                                                  const RecordingMetadataWriter* writer = nullptr)
    {
        RecordingSession::Options options;
        options.kind = kind;
        options.baseDirectory = m_recordings;
        options.audioFormat = format;
        options.initialMetadata.modeName = "Voice";
        return std::make_shared<RecordingSession>(std::move(options), writer ? *writer : m_writer, &m_repository,
                                                  &m_center);
    }
    // Counts what the database holds now, through its own queue. Saves still waiting in a session
    // are not in the count, so a test drains the session first.
    qint64 rows()
    {
        return m_database.queue()->read([](SqlConnection& db) { return RecordingRepository::count({}, db); });
    }

    test::TempDir m_dir;
    QString m_recordings = m_dir.filePath("recordings");
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_database, &m_center};
    RecordingMetadataWriter m_writer;
    int m_saved = 0;
};

TEST_F(RecordingSessionTest, WavSessionWritesAudioMetadataAndRow)
{
    auto session = makeSession(RecordingSession::Kind::dictation, RecordingAudioFormat::wav);
    ASSERT_TRUE(session->folderPath());
    session->writeWaveSamples(tone(8000));
    session->writeWaveSamples(tone(8000));
    QThread::msleep(300); // the wall clock runs on; the duration is the audio's
    session->saveResult("hello world", {RecordingSegment{"hello world", 0, 1}}, {}, 250);
    session->waitForWrites();
    EXPECT_EQ(session->loadSamples().size(), 16000u);
    EXPECT_NEAR(session->audioDuration(), 1.0, 0.001);
    const auto stored = RecordingMetadataWriter::read(*session->folderPath());
    // 16000 samples at 16000 a second are one second, stored as 1000 milliseconds. A length taken
    // from the clock would follow the 300 ms sleep instead.
    EXPECT_EQ(stored.duration, 1000);
    EXPECT_EQ(stored.kind, RecordingKind::dictation);
    // The first audio and saveResult() both save the recording, and both land on the same row.
    EXPECT_EQ(rows(), 1);
    // Two announcements for three calls: one for the first audio and one for the result. The
    // second batch of samples adds none.
    EXPECT_TRUE(test::waitUntil([&] { return m_saved == 2; }));
}

// At the application's end the repository goes before a session a meeting
// still holds: what was queued is saved first, and a later save writes its
// files but reaches no longer for the database.
TEST_F(RecordingSessionTest, ASessionThatOutlivesItsRepositoryKeepsItsQueuedRowAndTouchesItNoMore)
{
    auto session = makeSession(RecordingSession::Kind::dictation, RecordingAudioFormat::wav);
    ASSERT_TRUE(session->folderPath());
    session->writeWaveSamples(tone(8000));
    session->saveResult("first words", {RecordingSegment{"first words", 0, 1}}, {}, 250);
    // The count below is read with no waitForWrites() between, so this call has to return with the
    // queued row already saved.
    session->forgetRepository();
    EXPECT_EQ(rows(), 1) << "the queued row was not saved before the repository went";
    // Emptying the table makes a stray save visible: it would bring the count back to 1. With the
    // old row left in place, an update of it would still count 1 and go unnoticed.
    m_database.queue()->write([](SqlConnection& db) { db.execute(QStringLiteral("DELETE FROM recording")); });
    session->saveResult("later words", {RecordingSegment{"later words", 0, 1}}, {}, 250);
    session->waitForWrites();
    EXPECT_EQ(RecordingMetadataWriter::read(*session->folderPath()).rawResult,
              QStringLiteral("later words"));
    EXPECT_EQ(rows(), 0) << "a save reached the repository after it was forgotten";
}

TEST_F(RecordingSessionTest, MetadataHoldingWhatWasSaidIsReadableByItsOwnerOnly)
{
    // meta.json holds the transcript: owner-only whatever the umask, and a
    // file an older build left readable by others is tightened on rewrite.
    const mode_t previousMask = ::umask(022);
    auto session = makeSession(RecordingSession::Kind::dictation, RecordingAudioFormat::wav);
    ASSERT_TRUE(session->folderPath());
    const QString meta = QDir(*session->folderPath()).filePath("meta.json");
    session->writeWaveSamples(tone(8000));
    session->saveResult("hello world", {RecordingSegment{"hello world", 0, 1}}, {}, 250);
    session->waitForWrites();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(meta).constData(), &status), 0);
    // With a mask of 022 a file created the usual way, as 0666, ends up as 0644. Seeing 0600 shows
    // that the mode does not depend on the mask.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    ASSERT_EQ(::chmod(QFile::encodeName(meta).constData(), 0644), 0);
    session->saveResult("hello again", {RecordingSegment{"hello again", 0, 1}}, {}, 250);
    session->waitForWrites();
    ASSERT_EQ(::stat(QFile::encodeName(meta).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ::umask(previousMask);
}

TEST_F(RecordingSessionTest, AudioInfoGivesTheLengthAndTheFileSize)
{
    test::LogCapture log;
    auto ogg = makeSession(RecordingSession::Kind::meeting, RecordingAudioFormat::ogg);
    const QString oggFile = QDir(*ogg->folderPath()).filePath("output.ogg");
    // Making the session creates its folder, but the audio file appears only with the first
    // samples.
    ASSERT_FALSE(QFileInfo::exists(oggFile));
    EXPECT_FALSE(ogg->oggAudioInfo()) << "nothing written, no file";
    ogg->writeOpusSamples(tone(24000), false);
    ogg->finishOpusStream();
    auto info = ogg->oggAudioInfo(); // waits for the writes queued before it
    ASSERT_TRUE(info);
    // 24000 samples at 16000 a second are 1.5 seconds.
    EXPECT_FLOAT_EQ(info->duration, 1.5f);
    ASSERT_TRUE(info->fileSize);
    EXPECT_EQ(*info->fileSize, quint64(QFileInfo(oggFile).size()));
    EXPECT_GT(*info->fileSize, 0u);
    // With the file gone, the length can come only from what the session knows of the samples it
    // wrote, while the size has to be asked of the disk.
    ASSERT_TRUE(QFile::remove(oggFile));
    info = ogg->oggAudioInfo();
    ASSERT_TRUE(info) << "samples were written: the length without a size";
    EXPECT_FLOAT_EQ(info->duration, 1.5f);
    EXPECT_FALSE(info->fileSize);
    // The count covers both calls that found no file. The one made before any samples logs
    // nothing; the entry belongs to the removed file.
    EXPECT_EQ(log->count("Error getting ogg audio file attributes: "), 1);

    auto wav = makeSession(RecordingSession::Kind::dictation, RecordingAudioFormat::wav);
    wav->writeWaveSamples(tone(8000));
    const auto wavInfo = wav->wavAudioInfo();
    EXPECT_FLOAT_EQ(wavInfo.duration, 0.5f);
    // A 44-byte WAV header and two bytes for each sample: 44 + 16000 = 16044 bytes.
    EXPECT_EQ(wavInfo.fileSize, std::optional<quint64>(44 + 8000 * 2));
    ASSERT_TRUE(QFile::remove(QDir(*wav->folderPath()).filePath("output.wav")));
    const auto missing = wav->wavAudioInfo();
    // Unlike the Ogg case, a missing WAV file takes the length with it, and the answer is zero
    // rather than an empty optional.
    EXPECT_EQ(missing.duration, 0.0f);
    EXPECT_FALSE(missing.fileSize);
    EXPECT_EQ(log->count("Error getting file attributes: "), 1);
}

// A meeting's audio read back whole (its final pass) is held once, not in a
// buffer grown by doubling that briefly held half as much again.
TEST_F(RecordingSessionTest, AMeetingsAudioReadBackHoldsItsLengthNotADoubledBuffer)
{
    auto meeting = makeSession(RecordingSession::Kind::meeting, RecordingAudioFormat::ogg);
    // A minute of noise: a file long enough to be read in several pieces.
    std::uint32_t state = 1;
    // One second of samples, refilled on each pass. The generator's state lives outside the loop,
    // so the seconds differ from one another, and the fixed seed makes each run the same.
    std::vector<float> noise(16000);
    for (int second = 0; second < 60; ++second) {
        for (float& sample : noise) {
            // Unsigned arithmetic wraps at 32 bits, which this generator relies on. The upper 24
            // bits fit a float exactly and are scaled to the range from -0.5 up to, but not
            // including, 0.5. The first step from 1 gives 1015568748, shifted 3967065, so a sample
            // of about -0.264.
            state = state * 1664525u + 1013904223u;
            sample = float(state >> 8) / float(1 << 24) - 0.5f;
        }
        meeting->writeOpusSamples(noise, false);
    }
    meeting->finishOpusStream();
    const std::vector<float> samples = meeting->loadSamples();
    // 60 passes of 16000 samples are 960000; the margin allows for a small difference in length
    // after encoding and decoding.
    EXPECT_NEAR(double(samples.size()), 960000.0, 1000.0);
    // At most one second of spare room. A buffer grown by doubling could end with far more, up to
    // nearly its own length again.
    EXPECT_LE(samples.capacity(), samples.size() + 16000);
}

TEST_F(RecordingSessionTest, SaveQueuedRightBeforeTheSessionEndsIsWritten)
{
    // A meeting's final transcript is queued and not awaited; the controller
    // may drop the session at once. The save reads the audio's length on the
    // writer while the session is being destroyed.
    QString folder;
    {
        auto session = makeSession(RecordingSession::Kind::meeting, RecordingAudioFormat::ogg);
        ASSERT_TRUE(session->folderPath());
        // Copied out because the session no longer exists when the file is checked.
        folder = *session->folderPath();
        session->writeMeetingChunk(tone(16000));
        session->saveResult("the final transcript", {RecordingSegment{"the final transcript", 0, 1}}, {}, 5);
    }
    // The closing brace dropped the last reference, and nothing here waits for the writer. The
    // transcript is on disk only if the session's end lets its queue finish first.
    EXPECT_EQ(RecordingMetadataWriter::read(folder).result, "the final transcript");
}

TEST_F(RecordingSessionTest, FailedRewriteKeepsTheOldAudio)
{
    for (const auto format : {RecordingAudioFormat::wav, RecordingAudioFormat::ogg}) {
        auto session = makeSession(RecordingSession::Kind::dictation, format);
        const QString folder = *session->folderPath();
        // The second argument has opposite senses in the two calls: false makes writeWaveSamples()
        // replace the audio, while for writeOpusSamples() it means append, and true means replace.
        // Mixing them up here would turn a rewrite into an append.
        if (format == RecordingAudioFormat::wav)
            session->writeWaveSamples(tone(16000));
        else
            session->writeOpusSamples(tone(16000), false);
        session->finishOpusStream();
        const auto original = session->loadSamples();
        ASSERT_GT(original.size(), 15000u);

        // The file the new audio is written to beside the old cannot be made.
        const QString name = format == RecordingAudioFormat::wav ? "output.wav" : "output.ogg";
        // A directory stands where the temporary file should go, so that file cannot be opened for
        // writing. The child inside it also keeps a plain removal of an empty directory from
        // clearing the way.
        ASSERT_TRUE(QDir(folder).mkpath("." + name + ".rewrite/blocked"));
        if (format == RecordingAudioFormat::wav)
            session->writeWaveSamples(tone(4000), false);
        else
            session->writeOpusSamples(tone(4000), true);
        // The refused rewrite must leave the old length, above 15000 samples. The 4000 of the new
        // tone could not be mistaken for it.
        EXPECT_EQ(session->loadSamples().size(), original.size()) << name.toStdString();

        QDir(QDir(folder).filePath("." + name + ".rewrite")).removeRecursively();
        if (format == RecordingAudioFormat::wav)
            session->writeWaveSamples(tone(4000), false);
        else
            session->writeOpusSamples(tone(4000), true);
        // With the obstacle gone the same rewrite goes through, so the earlier failure has not
        // left the session stuck. WAV would give 4000 exactly; the margin is for Ogg.
        EXPECT_NEAR(double(session->loadSamples().size()), 4000.0, 400.0) << name.toStdString();
    }
}

// Twenty saves are queued before the discard and five after it, so the discard can meet the writer
// at different points. Repeating the round gives the timing more chances to vary.
TEST_F(RecordingSessionTest, SavesRacingADiscardNeverRecreateTheFolder)
{
    for (int round = 0; round < 5; ++round) {
        auto session = makeSession(RecordingSession::Kind::dictation, RecordingAudioFormat::wav);
        const QString folder = *session->folderPath();
        session->writeWaveSamples(tone(1600));
        for (int i = 0; i < 20; ++i)
            session->saveLanguageModelResult(QString("result %1").arg(i), "p", i);
        session->discard();
        for (int i = 0; i < 5; ++i)
            session->save();
        session->waitForWrites();
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
    // Whatever row a save managed to add before the discard must be gone again by now.
    EXPECT_EQ(rows(), 0);
}

TEST_F(RecordingSessionTest, FailedMetadataWriteIsReportedNotAnnounced)
{
    // Throws in place of writing, so no meta.json of this session reaches the disk.
    RecordingMetadataWriter failing([](const QString& path, const QByteArray&) { throw fileWriteError(path, EIO); });
    auto session = makeSession(RecordingSession::Kind::dictation, RecordingAudioFormat::wav, &failing);
    QStringList failures;
    session->setSaveFailureHandler([&](const QString& error) { failures << error; });
    session->writeWaveSamples(tone(1600));
    session->saveLanguageModelResult("done", "p", 10);
    session->waitForWrites();
    // A count of zero proves little if it is read too early. This gives a stray announcement time
    // to arrive before the checks.
    test::spinFor(50);
    EXPECT_EQ(failures.size(), 2);
    // The row and the announcement depend on the metadata being written: the history must not
    // point to a recording that has no record on disk.
    EXPECT_EQ(m_saved, 0);
    EXPECT_EQ(rows(), 0);
}

TEST_F(RecordingSessionTest, AMeetingsNotesAreWrittenInTurnWithItsOtherWritesAndTellWhetherTheyLanded)
{
    auto session = makeSession(RecordingSession::Kind::meeting, RecordingAudioFormat::ogg);
    const QString folder = *session->folderPath();
    // Atomic because the callback may run on another thread than the test's. Adding the flag
    // counts successes only, so a callback that reports failure leaves it at 0.
    std::atomic<int> written{0};
    session->updateNotes("Planning", "ask about the budget", QString("Notes"), [&](bool ok) { written += ok; });
    // A transcript checkpoint queued after the notes keeps them.
    session->saveResult("Hello there", {}, {}, std::nullopt);
    session->waitForWrites();
    EXPECT_EQ(written.load(), 1);
    RecordingMetadata stored = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(stored.title, "Planning");
    EXPECT_EQ(stored.privateNotes, "ask about the budget");
    EXPECT_EQ(stored.privateNotesTitle, "Notes");
    EXPECT_EQ(stored.result, "Hello there");

    // Notes the user deleted are gone from the file too.
    session->updateNotes("Planning", QString(), std::nullopt);
    session->waitForWrites();
    stored = RecordingMetadataWriter::read(folder);
    EXPECT_FALSE(stored.privateNotes.has_value());
    EXPECT_FALSE(stored.privateNotesTitle.has_value());

    RecordingMetadataWriter failing([](const QString& path, const QByteArray&) { throw fileWriteError(path, ENOSPC); });
    auto full = makeSession(RecordingSession::Kind::meeting, RecordingAudioFormat::ogg, &failing);
    std::atomic<int> refused{0};
    // Counts refusals, so a callback that is never called fails the check just as one that reports
    // success would.
    full->updateNotes("Planning", "lost?", std::nullopt, [&](bool ok) { refused += !ok; });
    full->waitForWrites();
    EXPECT_EQ(refused.load(), 1) << "a write that did not land says so";
}

TEST_F(RecordingSessionTest, MicrophoneDictationHandsItsSamplesOverWithoutWaitingForTheWriter)
{
    // A slow disk: every meta.json write waits until the test lets it go.
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    // The lambda holds references to the mutex, the condition and the flag, which are declared
    // before the session and so outlive it. Once the flag is set, later writes pass without
    // waiting.
    RecordingMetadataWriter slow([&](const QString& path, const QByteArray& data) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return released; });
        writeFileAtomically(path, data);
    });
    auto session = makeSession(RecordingSession::Kind::dictation, RecordingAudioFormat::ogg, &slow);
    const std::vector<float> first = tone(8000);
    std::vector<float> second = tone(12000);
    // Leaves samples 4000 to 11999 of the longer tone. They carry on at another phase than the
    // first block, so blocks swapped or repeated would not match what is expected.
    second.erase(second.begin(), second.begin() + 4000);
    session->writeOpusSamples(first, false); // the stream's first write saves meta.json: the writer waits
    session->writeOpusSamples(second, false);
    session->finishOpusStream();

    std::vector<float> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    // The writer is still held back, and only this thread can release it, further down. If the
    // hand-over waited for the writer, the test would hang here.
    EXPECT_EQ(session->takeCapturedSamples(), expected);
    EXPECT_TRUE(session->takeCapturedSamples().empty()) << "handed over once";
    session->writeOpusSamples(tone(4000), true); // after the hand-over nothing more is kept
    EXPECT_TRUE(session->takeCapturedSamples().empty());

    {
        // The flag changes under the mutex, so the waiting writer cannot check it, miss the change
        // and then sleep through the notification. The inner scope frees the mutex before the
        // writer is woken.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    session->waitForWrites();
    // The last write was a rewrite of 4000 samples, so the 16000 before it are gone from the file
    // although they had been handed over.
    EXPECT_NEAR(double(session->loadSamples().size()), 4000.0, 400.0);
    EXPECT_TRUE(QFileInfo::exists(QDir(*session->folderPath()).filePath("meta.json")));

    // Meetings and imported files are long: they keep nothing in memory.
    auto meeting = makeSession(RecordingSession::Kind::meeting, RecordingAudioFormat::ogg);
    meeting->writeMeetingChunk(tone(1600));
    EXPECT_TRUE(meeting->takeCapturedSamples().empty());
    RecordingSession::Options options;
    options.source = RecordingSession::Source::file;
    options.baseDirectory = m_recordings;
    RecordingSession imported(options, m_writer, &m_repository, &m_center);
    imported.writeWaveSamples(tone(1600));
    EXPECT_TRUE(imported.takeCapturedSamples().empty());
    // A rewrite before the hand-over replaces what was kept.
    auto rewritten = makeSession(RecordingSession::Kind::dictation, RecordingAudioFormat::wav);
    rewritten->writeWaveSamples(tone(1600));
    rewritten->writeWaveSamples(tone(800), false);
    EXPECT_EQ(rewritten->takeCapturedSamples(), tone(800));

    // A dictation longer than half a minute keeps none of it in memory: it is
    // read back from its file; a rewrite within the limit is kept again.
    auto dictatedLong = makeSession(RecordingSession::Kind::dictation, RecordingAudioFormat::wav);
    const std::vector<float> oneSecond = tone(RecordingSession::kOpusSampleRate);
    // The loop runs once more than the limit: with a limit of 30 it writes 31 seconds. The flag is
    // false on the first pass, which starts the file, and true afterwards, which appends.
    for (int i = 0; i <= RecordingSession::kCapturedSecondsMost; ++i)
        dictatedLong->writeWaveSamples(oneSecond, i > 0);
    EXPECT_TRUE(dictatedLong->takeCapturedSamples().empty());
    dictatedLong->waitForWrites();
    EXPECT_EQ(dictatedLong->loadSamples().size(),
              size_t(RecordingSession::kCapturedSecondsMost + 1) * RecordingSession::kOpusSampleRate);
    auto rewrittenShort = makeSession(RecordingSession::Kind::dictation, RecordingAudioFormat::wav);
    for (int i = 0; i <= RecordingSession::kCapturedSecondsMost; ++i)
        rewrittenShort->writeWaveSamples(oneSecond, i > 0);
    // Passing the limit must not switch the keeping off for good: replacing the audio starts the
    // count again.
    rewrittenShort->writeWaveSamples(tone(800), false);
    EXPECT_EQ(rewrittenShort->takeCapturedSamples(), tone(800));
}

TEST_F(RecordingSessionTest, MicrophoneDictationHasARecordOnDiskBeforeItsAudio)
{
    // A crash after the text was pasted, before the audio was written, leaves
    // a folder with meta.json that the next launch takes into the history;
    // the history itself hears of the dictation only once it has audio.
    auto session = makeSession(RecordingSession::Kind::dictation, RecordingAudioFormat::ogg);
    session->waitForWrites();
    const auto stored = RecordingMetadataWriter::read(*session->folderPath());
    EXPECT_EQ(stored.kind, RecordingKind::dictation);
    EXPECT_EQ(stored.modeName, "Voice");
    // Leaves time for an announcement that should not come, so that the zero below means
    // something.
    test::spinFor(20);
    EXPECT_EQ(m_saved, 0);
    EXPECT_EQ(rows(), 0);

    session->writeOpusSamples(tone(1600), false);
    session->waitForWrites();
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(test::waitUntil([&] { return m_saved == 1; }));
}

TEST_F(RecordingSessionTest, AudioStillQueuedWhenTheDictationIsThrownAwayIsDroppedQuietly)
{
    // The stop hands the audio over and goes on; a cancel right after it
    // discards the session while its writer is still busy.
    test::LogCapture log;
    std::promise<void> busy;
    // Shared because the lambda that waits on it has to be copyable to fit a std::function, and a
    // plain future can only be moved.
    std::shared_future<void> release = busy.get_future().share();
    auto session = makeSession(RecordingSession::Kind::dictation, RecordingAudioFormat::ogg);
    const QString folder = *session->folderPath();
    // Holds the writer inside this update until the promise is fulfilled, so the audio, the end of
    // the stream and the discard all come while it is busy.
    session->updateMetadata([release](RecordingMetadata&) { release.wait(); });
    session->writeOpusSamples(tone(16000), false);
    session->finishOpusStream();
    // Has to return while the writer is still held: the promise that frees it is fulfilled only on
    // the next line.
    session->discard();
    busy.set_value();
    session->waitForWrites();
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Audio that finds its folder gone is expected after a discard and must not be logged as a
    // stream that failed to start.
    EXPECT_EQ(log->count("Failed to start opus stream"), 0);
    EXPECT_EQ(rows(), 0);
}

TEST_F(RecordingSessionTest, ALanguageModelResultKeepsTheFirstProcessingTime)
{
    auto session = makeSession(RecordingSession::Kind::meeting, RecordingAudioFormat::ogg);
    const QString folder = *session->folderPath();
    session->writeMeetingChunk(tone(3200));
    session->saveLanguageModelResult("first", "p1", 100);
    session->saveLanguageModelResult("second", "p2", 200);
    session->waitForWrites();
    const auto stored = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(stored.llmResult, "second");
    EXPECT_EQ(stored.prompt, "p2");
    // Result and prompt follow the latest call, but the time stays that of the first: 100, neither
    // 200 nor the sum of 300.
    EXPECT_EQ(stored.languageModelProcessingTime, 100);
}

TEST_F(RecordingSessionTest, MeetingNotesKeepWhatTheUserNamedMeanwhile)
{
    auto session = makeSession(RecordingSession::Kind::meeting, RecordingAudioFormat::ogg);
    const QString folder = *session->folderPath();
    session->writeMeetingChunk(tone(3200));
    session->waitForWrites();
    // The user renames the meeting in the history meanwhile: the change goes
    // to the session's record, so its later writes keep it.
    m_writer.update(folder, [](RecordingMetadata& m) { m.title = "My title"; });
    session->saveAudioDuration();
    session->waitForWrites();
    EXPECT_EQ(RecordingMetadataWriter::read(folder).title, "My title");
    // Brings a generated title, but the one the user gave stays. The notes go to the template
    // summaries and leave llmResult unset.
    session->saveMeetingNotes({"Generated", true, QStringLiteral("sales"), "Sales", "notes", "prompt", 50});
    // Notes once: the meeting has some now, a second arrival changes nothing.
    session->saveMeetingNotes({"Generated", true, QStringLiteral("default"), "Summary", "other notes", "prompt", 60});
    session->waitForWrites();
    const auto stored = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(stored.title, "My title");
    EXPECT_FALSE(stored.llmResult);
    EXPECT_EQ(stored.templateKey, "sales");
    ASSERT_TRUE(stored.templateSummaries);
    EXPECT_EQ(stored.templateSummaries->front().body, "notes");
    EXPECT_EQ(stored.kind, RecordingKind::meeting);
}

TEST_F(RecordingSessionTest, RegistryAdmitsOneMeetingAndCleansUpFailedStarts)
{
    // The registry gets its sessions from this function and knows nothing of folders or formats;
    // here meetings record Ogg and dictations WAV.
    RecordingSessionRegistry registry([this](RecordingSession::Kind kind) {
        return makeSession(kind, kind == RecordingSession::Kind::meeting ? RecordingAudioFormat::ogg
                                                                         : RecordingAudioFormat::wav);
    });
    auto first = registry.startMeetingSession();
    ASSERT_TRUE(first);
    EXPECT_TRUE(registry.isMeetingActive());
    // Refused while the first meeting runs. The folder count below stays at 1, so the refusal
    // comes before a second session has made its folder.
    EXPECT_FALSE(registry.startMeetingSession());
    EXPECT_EQ(registry.meeting(), first);
    EXPECT_EQ(QDir(m_recordings).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // A dictation may record beside the meeting; a recorder that fails to
    // start leaves no folder behind.
    auto dictation = registry.startDictation([](RecordingSession&) { return false; });
    EXPECT_FALSE(dictation);
    EXPECT_FALSE(registry.dictation());
    EXPECT_EQ(QDir(m_recordings).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_TRUE(registry.startDictation([](RecordingSession&) { return true; }));

    // Frees the place for another meeting but keeps the recording: the first folder is checked
    // again at the end, after the second meeting was discarded.
    registry.meetingStopped();
    auto second = registry.startMeetingSession();
    ASSERT_TRUE(second);
    registry.discardMeeting();
    EXPECT_FALSE(registry.isMeetingActive());
    // The test still holds the second session, so its path can be asked for although the registry
    // has let it go.
    EXPECT_FALSE(QFileInfo::exists(*second->folderPath()));
    EXPECT_TRUE(QFileInfo::exists(*first->folderPath()));
}

// Folder names are whole numbers, and two folders made in quick succession must still differ and
// sort in the order they were made.
TEST(RecordingFolderTest, NamesOfOneSecondCountUp)
{
    test::TempDir dir;
    const auto first = makeRecordingFolder(dir.path());
    const auto second = makeRecordingFolder(dir.path());
    ASSERT_TRUE(first && second);
    const qint64 a = QFileInfo(*first).fileName().toLongLong();
    const qint64 b = QFileInfo(*second).fileName().toLongLong();
    EXPECT_GT(b, a);
    // Takes the next number with a file instead of a folder, so a check for folders alone would
    // miss it.
    dir.write(QString::number(b + 1), "a plain file takes the name too");
    const auto third = makeRecordingFolder(dir.path());
    // With b + 1 taken, b + 2 is the lowest name left. A higher one is fine too, as the clock may
    // have moved on.
    EXPECT_GE(QFileInfo(*third).fileName().toLongLong(), b + 2);
}

} // namespace
} // namespace velm
