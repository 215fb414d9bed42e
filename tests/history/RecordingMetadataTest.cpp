/*
 * Checks how a recording's meta.json is parsed, written, edited and listed, from a bare object up
 * to files of many megabytes. The first tests stay in memory; the later ones make folders in a
 * temporary directory, write them through RecordingMetadataWriter and read them back through it or
 * through MetaJsonFolderReader. The bounded tests run mostly on a small budget, where a long list
 * is read only up to a limit while the file keeps all of it. Their order matters: read first, so
 * that what was learned of the file can be reused, then edit or replace the file, then compare.
 * Many expectations are made by patching the original bytes, so the indentation and member order
 * of the JSON count too.
 */
#include "history/RecordingMetadata.h"
#include "history/MetaJsonFolderReader.h"
#include "history/MetaJsonLayoutCache.h"
#include "history/RecordingMetadataWriter.h"
#include "util/FileSplice.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingFolderSync.h"
#include "database/RecordingRepository.h"
#include "database/RecordingTable.h"
#include "history/RecordingSession.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/FileUtilities.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QTimeZone>

#include <array>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Text that is no JSON object gives an empty object, not an error. Two objects compare equal
// whatever their whitespace and member order, so the tests that care about the bytes compare the
// stored text directly instead.
QJsonObject parse(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// The base record of most tests here, and the one meetingWith starts from. Some values are there
// for a single check: the null speaker, the summary share without a url, the id in capitals, the
// spaces around Ben, and futureKey, which stands for a member the reader does not know. Times such
// as 0.5 and 1.25 are exact in binary, so they come back as the same JSON number even after
// passing through a float.
const QByteArray kFullMeeting = R"json({
  "datetime": "2024-05-01T09:30:00",
  "appVersion": "3.1.0",
  "modelKey": "small",
  "modelName": "Small (local)",
  "languageModelKey": "gpt",
  "languageModelName": "GPT",
  "duration": 125000,
  "processingTime": 900,
  "recordingDevice": "USB Mic",
  "languageSelected": "en",
  "literalPunctuationEnabled": true,
  "translationEnabled": false,
  "rawResult": "raw words",
  "result": "final words",
  "realtimeEnabled": true,
  "separateSpeakersEnabled": true,
  "systemAudioEnabled": true,
  "applicationContextEnabled": false,
  "prompt": "Summarise",
  "promptContext": {"applicationContext": {"name": "Mail"}},
  "llmResult": "notes https://example.com/a",
  "languageModelProcessingTime": 1200,
  "modeName": "Meeting",
  "segments": [
    {"text": "Hello", "start": 0.5, "end": 1.25, "speaker": 1, "confidence": 0.75,
     "words": [{"text": "Hello", "start": 0.5, "end": 1.25}], "language": "en"},
    {"text": "Bye", "start": 2, "end": 3, "speaker": null}
  ],
  "speakers": [{"name": "Anna", "number": 1}, {"name": "Speaker 2", "number": 2}, {"name": " Ben ", "number": 3}],
  "kind": "meeting",
  "title": "Weekly",
  "privateNotes": "mine",
  "privateNotesTitle": "Notes",
  "attendees": ["Jane Doe", "Bob"],
  "calendarEventID": "ev-1",
  "calendarEventTitle": "Weekly sync",
  "templateKey": "sales",
  "templateName": "Sales",
  "templateSummaries": [
    {"templateKey": "sales", "templateName": "Sales", "title": "T", "body": "B", "createdAt": "2024-05-01T10:00:00",
     "share": {"id": "8d3b5a1e-2f4c-4b6a-9e1d-0c7f3a2b1e44", "url": "https://share.example/x", "expiresAt": "2024-06-01", "access": "public"}},
    {"templateKey": "legal", "share": {"id": "8d3b5a1e-2f4c-4b6a-9e1d-0c7f3a2b1e45", "expiresAt": "2024-06-01"}}
  ],
  "summaryShare": {"id": "8D3B5A1E-2F4C-4B6A-9E1D-0C7F3A2B1E46", "url": "https://share.example/y", "expiresAt": "2024-06-02"},
  "futureKey": {"kept": [1, 2]}
})json";

// Reads the full record, writes it and compares the result member by member with the source. The
// loop runs over the source's keys, so a member that is lost shows up as an undefined value under
// its own name.
TEST(RecordingMetadataTest, EveryFieldRoundTripsAndUnknownKeysStay)
{
    const auto metadata = RecordingMetadata::fromJson(kFullMeeting);
    EXPECT_EQ(metadata.duration, 125000);
    EXPECT_EQ(metadata.kind, RecordingKind::meeting);
    ASSERT_EQ(metadata.segments.size(), 2u);
    EXPECT_EQ(metadata.segments[0].words->size(), 1u);
    EXPECT_EQ(metadata.segments[1].speaker, std::nullopt);
    EXPECT_EQ(metadata.speakers.size(), 3u);
    ASSERT_TRUE(metadata.templateSummaries);
    EXPECT_TRUE((*metadata.templateSummaries)[0].share);
    EXPECT_FALSE((*metadata.templateSummaries)[1].share); // no url: the link goes, the notes stay
    EXPECT_EQ((*metadata.templateSummaries)[1].body, "");
    EXPECT_TRUE(metadata.summaryShare);

    const QJsonObject written = parse(metadata.toJson());
    const QJsonObject original = parse(kFullMeeting);
    for (const auto& key : original.keys()) {
        if (key == "templateSummaries" || key == "segments")
            continue; // the damaged share link is dropped; a null speaker is not written
        EXPECT_EQ(written.value(key), original.value(key)) << key.toStdString();
    }
    // The first segment is complete, so it has to come back whole, with its nested words and its
    // language. The second differs in one point: its null speaker is read as no speaker and then
    // left out.
    EXPECT_EQ(written["segments"].toArray()[0], original["segments"].toArray()[0]);
    EXPECT_FALSE(written["segments"].toArray()[1].toObject().contains("speaker"));
    // QUuid prints its digits in lower case, so finding the capitals again shows that the id is
    // written as it was found.
    EXPECT_EQ(written.value("summaryShare").toObject().value("id").toString(), "8D3B5A1E-2F4C-4B6A-9E1D-0C7F3A2B1E46");
    // Reading what was just written must change nothing more: what the first pass drops, such as
    // the share without a url, is gone after one round, and the second round is stable.
    EXPECT_EQ(RecordingMetadata::fromJson(metadata.toJson()).toJsonObject(), metadata.toJsonObject());
}

TEST(RecordingMetadataTest, EmptyObjectReadsAsDefaults)
{
    const auto metadata = RecordingMetadata::fromJson("{}");
    EXPECT_EQ(metadata.appVersion, RecordingMetadata::applicationVersion());
    EXPECT_FALSE(metadata.kind);
    const QJsonObject written = metadata.toJsonObject();
    // The number of members written for a record that has nothing set. Optional ones, such as
    // kind, are left out, while the others appear with empty or default values, so a new member
    // that is written unconditionally changes this count.
    EXPECT_EQ(written.size(), 20);
    EXPECT_EQ(written.value("modelKey").toString(), "");
    EXPECT_TRUE(written.value("segments").isArray());
}

TEST(RecordingMetadataTest, MistypedValues)
{
    // A wrong type is treated in two ways. For these members, and for a document that is not an
    // object, reading fails as a whole; for those below, the one value falls back and the rest of
    // the record is still read.
    for (const char* fatal :
         {R"({"modelKey": 5})", R"({"llmResult": 1})", R"({"promptContext": "x"})", "[1]", "not json"})
        EXPECT_ANY_THROW(RecordingMetadata::fromJson(fatal)) << fatal;
    // Neither text nor a fraction is converted: "12" does not become 12 and 1.5 does not become 1,
    // both give 0.
    EXPECT_EQ(RecordingMetadata::fromJson(R"({"duration": "12"})").duration, 0);
    EXPECT_EQ(RecordingMetadata::fromJson(R"({"duration": 1.5})").duration, 0);
    EXPECT_FALSE(RecordingMetadata::fromJson(R"({"kind": "Meeting"})").kind);
    // The only summary has no templateKey, so it is not taken over, and the list is then absent
    // rather than present and empty.
    EXPECT_FALSE(RecordingMetadata::fromJson(R"({"templateSummaries": [{"title": "no key"}]})").templateSummaries);
}

TEST(RecordingMetadataTest, OneDamagedSegmentKeepsTheOthersAndItself)
{
    // The second segment has no end, so two of the three can be read. The title is then changed,
    // which has nothing to do with the segments, and the written file must hold three again. The
    // record therefore has to carry along the parts it could not read, or saving any edit would
    // delete them.
    const QByteArray file = R"({"segments": [{"text": "a", "start": 0, "end": 1}, {"text": "b", "start": 1},
                                             {"text": "c", "start": 2, "end": 3}],
                               "templateSummaries": [{"title": "no key"}]})";
    auto metadata = RecordingMetadata::fromJson(file);
    ASSERT_EQ(metadata.segments.size(), 2u);
    metadata.title = QStringLiteral("Renamed");
    const QJsonObject written = parse(metadata.toJson());
    EXPECT_EQ(written.value("segments").toArray().size(), 3);
    EXPECT_EQ(written.value("templateSummaries"), parse(file).value("templateSummaries"));
}

TEST(RecordingMetadataTest, TableRowAndBackAgain)
{
    auto metadata = RecordingMetadata::fromJson(kFullMeeting);
    // With result empty, the row takes its text from rawResult, which is why "raw words" is
    // expected below and counted as 2 words. Left as it was, result would have held "final words".
    metadata.result.clear();
    const auto row = metadata.makeTableRow(std::nullopt, "1714555800", true);
    // The stored text names no time zone and is read as UTC, so 09:30 stays 09:30 whatever zone
    // the test machine is in. The last line of this test holds the same rule: with and without the
    // Z is one moment.
    EXPECT_EQ(row.datetime, QDateTime(QDate(2024, 5, 1), QTime(9, 30), QTimeZone::utc()));
    EXPECT_EQ(row.result, "raw words");
    EXPECT_EQ(row.kind, "meeting");
    EXPECT_EQ(row.attendees, "Jane Doe\nBob");
    // Names are joined by line breaks. "Speaker 2" is left out as a numbered placeholder, while "
    // Ben " keeps its spaces, since the row does not trim names.
    EXPECT_EQ(row.speakers, "Anna\n Ben ");
    // The call's two sides, stored where no speaker separation ran, are no names of people.
    metadata.speakers[0].name = QStringLiteral("You");
    metadata.speakers[1].name = QStringLiteral("Speaker");
    EXPECT_EQ(metadata.makeTableRow(std::nullopt, "1714555800", true).speakers, " Ben ");
    EXPECT_EQ(row.rawWordCount, 2);
    EXPECT_TRUE(row.fromFile);
    EXPECT_EQ(RecordingMetadata::fromJson("{}").makeTableRow(std::nullopt, "x", false).kind, "dictation");

    // The way back from row to record. The date is compared as a parsed moment rather than as
    // text, so the two may be spelled differently.
    const auto back = makeMetadata(row);
    EXPECT_EQ(back.llmResult, metadata.llmResult);
    EXPECT_EQ(back.templateKey, "sales");
    EXPECT_EQ(parseRecordingDate(back.datetime), row.datetime);
    EXPECT_EQ(parseRecordingDate("2024-05-01T09:30:00"), parseRecordingDate("2024-05-01T09:30:00Z"));
}

TEST(RecordingMetadataTest, TemplateSummariesAndShareLinks)
{
    RecordingMetadata metadata;
    EXPECT_FALSE(metadata.templateSummary(QString()));
    // The aggregate is filled by position: key first, then title third and body fourth, with the
    // creation time eighth. A field inserted into the summary type shifts these values.
    metadata.upsertTemplateSummary({"sales", {}, "T", "first", {}, {}, {}, "created", {}, {}});
    ASSERT_TRUE(metadata.updateShare(MeetingShareLink{QUuid::createUuid(), "https://s/x", "never", {}}, "sales"));
    // A second upsert under the same key replaces title and body in the existing entry. The list
    // stays at one element, createdAt remains "created" rather than "later", and the share link
    // set in between survives, so making the notes anew does not lose a link already given out.
    metadata.upsertTemplateSummary({"sales", {}, "T2", "second", {}, {}, {}, "later", {}, {}});
    ASSERT_EQ(metadata.templateSummaries->size(), 1u);
    EXPECT_EQ(metadata.templateSummary("sales")->createdAt, "created");
    EXPECT_TRUE(metadata.templateSummary("sales")->share);
    // The result tells whether the key had something to update: an unknown template gives false,
    // while the empty key is accepted even though this record had no link to remove.
    EXPECT_FALSE(metadata.updateShare(std::nullopt, "missing"));
    EXPECT_TRUE(metadata.updateShare(std::nullopt, QString()));

    metadata.llmResult = "built-in notes";
    metadata.templateKey = "default";
    metadata.upsertTemplateSummary({"default", {}, "", "ignored", {}, {}, {}, "", {}, {}});
    // With templateKey set to "default" the current summary is llmResult, returned without a
    // template key, even after an upsert under that same key. Only another key, as "sales" below,
    // selects an entry from the list and returns its key along with the body.
    EXPECT_EQ(metadata.currentSummary(), std::make_pair(QString("built-in notes"), std::optional<QString>()));
    metadata.templateKey = "sales";
    EXPECT_EQ(metadata.currentSummary(), std::make_pair(QString("second"), std::optional<QString>("sales")));
}

TEST(RecordingMetadataTest, SpeakerNamesMergeIntoTheLowestNumber)
{
    // Names are compared without case and without the spaces around them, so 2 and 5 are both Anna
    // and are mapped to 1, the lowest number of the group. The empty name at 3 is kept as its own
    // entry, and renumber lists just the numbers that go away.
    const auto merge = mergeDuplicateSpeakerNames({{1, "Anna"}, {2, " anna "}, {3, ""}, {4, "Ben"}, {5, "ANNA"}});
    EXPECT_EQ(merge.kept, (QMap<qint64, QString>{{1, "Anna"}, {3, ""}, {4, "Ben"}}));
    EXPECT_EQ(merge.renumber, (QMap<qint64, qint64>{{2, 1}, {5, 1}}));
    EXPECT_TRUE(mergeDuplicateSpeakerNames({{1, "a\n"}, {2, "a"}}).renumber.isEmpty()); // line breaks count
}

// Gives each test a temporary directory of its own. The tests name their folders with digits, as
// the application's recording folders are named.
class RecordingMetadataWriterTest : public ::testing::Test {
protected:
    // Creates the folder, because the writer is expected to refuse a folder that is not there; the
    // test of the discarded folder depends on that.
    QString folder(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    test::TempDir m_dir;
};

TEST_F(RecordingMetadataWriterTest, FailedWriteKeepsTheOldFileAndReportsIt)
{
    const QString recording = folder("1700000000");
    RecordingMetadataWriter writer;
    RecordingMetadata metadata;
    metadata.rawResult = "first";
    writer.write(recording, metadata);
    const QByteArray before = m_dir.read("1700000000/meta.json");

    // The function passed in takes the place of the real write and fails as a full disk would.
    // update has then already read and changed the record, so what is checked is that nothing of
    // it reaches the folder.
    RecordingMetadataWriter failing([](const QString& path, const QByteArray&) { throw fileWriteError(path, ENOSPC); });
    EXPECT_THROW(failing.update(recording, [](RecordingMetadata& m) { m.rawResult = "second"; }), Error);
    EXPECT_EQ(m_dir.read("1700000000/meta.json"), before);
    // Hidden files are listed too, so a temporary file left behind under a dotted name would make
    // the count 2.
    EXPECT_TRUE(QDir(recording).entryList(QDir::Files | QDir::Hidden).size() == 1);
}

TEST_F(RecordingMetadataWriterTest, DiscardedFolderIsNeverRecreated)
{
    const QString recording = folder("1700000000");
    RecordingMetadataWriter writer;
    writer.write(recording, RecordingMetadata{});
    // Once the folder is removed, a late write by a session that still holds its path must throw.
    // Creating the path on demand would bring a deleted recording back.
    ASSERT_TRUE(writer.removeRecording(recording));
    EXPECT_THROW(writer.write(recording, RecordingMetadata{}), Error);
    EXPECT_FALSE(QFileInfo::exists(recording));
}

TEST_F(RecordingMetadataWriterTest, ConcurrentUpdatesLoseNothing)
{
    const QString recording = folder("1700000000");
    // Two separate writers work on one folder, so whatever keeps their updates apart cannot live
    // in the writer object alone. Each update is a read, a change and a write; if two overlapped,
    // one name would be overwritten and the total would fall below 2 x 50 = 100.
    RecordingMetadataWriter sessionWriter;
    RecordingMetadataWriter historyWriter;
    sessionWriter.write(recording, RecordingMetadata{});
    // The returned thread is not started yet and belongs to the caller. It holds the writer by
    // reference, so both threads must be waited for before the writers go out of scope, and be
    // deleted after that.
    auto work = [recording](const RecordingMetadataWriter& writer, const QString& prefix) {
        return QThread::create([&writer, recording, prefix] {
            for (int i = 0; i < 50; ++i)
                writer.update(recording, [&](RecordingMetadata& m) {
                    m.attendees = m.attendees.value_or(QStringList()) << prefix + QString::number(i);
                });
        });
    };
    QThread* first = work(sessionWriter, "s");
    QThread* second = work(historyWriter, "h");
    first->start();
    second->start();
    first->wait();
    second->wait();
    delete first;
    delete second;
    EXPECT_EQ(RecordingMetadataWriter::read(recording).attendees->size(), 100);
}

TEST_F(RecordingMetadataWriterTest, FolderReaderForTheDatabase)
{
    // The folder exists but has no meta.json, which is reported as missing. Text that cannot be
    // parsed is reported as unreadable, so the two states stay apart for the database.
    const QString recording = folder("1700000000");
    MetaJsonFolderReader reader;
    EXPECT_EQ(reader.readFolder(recording).status, RecordingFolderReader::Status::missing);
    EXPECT_EQ(reader.readKind(recording), std::nullopt);
    m_dir.write("1700000000/meta.json", "{ broken");
    EXPECT_EQ(reader.readFolder(recording).status, RecordingFolderReader::Status::unreadable);
    m_dir.write("1700000000/meta.json", kFullMeeting);
    const auto result = reader.readFolder(recording);
    ASSERT_TRUE(result.row);
    EXPECT_EQ(result.row->folderName, "1700000000");
    EXPECT_EQ(reader.readKind(recording), "meeting");
    m_dir.write("1700000000/meta.json", "{}");
    // A record that can be read but names no kind counts as a dictation, whereas a file that
    // cannot be read gives no kind at all.
    EXPECT_EQ(reader.readKind(recording), "dictation");
}

TEST_F(RecordingMetadataWriterTest, RemovingFollowsNoLinkOutOfTheRecordings)
{
    m_dir.write("outside/meta.json", "{}");
    m_dir.write("outside/my-notes.txt", "mine");
    const QString linked = m_dir.filePath("1700000001");
    // The recording's path is itself a link to a directory elsewhere. Removing it has to take away
    // the link and leave both files in the target, even meta.json, whose name is one the writer
    // deletes in a real recording folder.
    ASSERT_TRUE(QFile::link(m_dir.filePath("outside"), linked));
    RecordingMetadataWriter writer;
    EXPECT_TRUE(writer.removeRecording(linked));
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(QDir(m_dir.filePath("outside")).entryList(QDir::Files).size(), 2);

    // A file the application did not make keeps the folder, and says so.
    const QString recording = folder("1700000002");
    writer.write(recording, RecordingMetadata{});
    m_dir.write("1700000002/output.ogg", "ogg");
    m_dir.write("1700000002/my-notes.txt", "mine");
    EXPECT_FALSE(writer.removeRecording(recording));
    // meta.json and output.ogg are deleted although the folder has to stay. False therefore means
    // that the folder remains, not that nothing was removed.
    EXPECT_EQ(QDir(recording).entryList(QDir::Files | QDir::Hidden), QStringList{"my-notes.txt"});
}

TEST_F(RecordingMetadataWriterTest, AMetaJsonThatIsNotARegularFileIsReportedNotWaitedFor)
{
    // A FIFO used to block the maintenance worker in open(); /dev/zero to eat the memory.
    const QString fifoFolder = folder("1796000001");
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // does here, so a reader that simply opened the path would hang this test rather than fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(fifoFolder).filePath("meta.json")).constData(), 0600), 0);
    const QString zeroFolder = folder("1796000002");
    // Here the path is a link, and what counts is the file it leads to: a device that delivers
    // bytes without end and so can never be read whole.
    ASSERT_TRUE(QFile::link("/dev/zero", QDir(zeroFolder).filePath("meta.json")));
    MetaJsonFolderReader reader;
    for (const QString& recording : {fifoFolder, zeroFolder}) {
        const auto result = reader.readFolder(recording);
        EXPECT_EQ(result.status, RecordingFolderReader::Status::unreadable);
        EXPECT_TRUE(result.error.contains("not a regular file")) << result.error.toStdString();
        EXPECT_EQ(reader.readKind(recording), std::nullopt);
        EXPECT_THROW(RecordingMetadataWriter::read(recording), Error);
    }
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST(RecordingMetadataWriterBound, ARecordPastTheReadLimitIsRefusedAndTheSavedOneKept)
{
    // What is written must be readable again: a record past the reader's
    // limit is never written, so the meeting still opens after a restart.
    test::TempDir dir;
    const QString folder = dir.filePath("1700000000");
    QDir().mkpath(folder);
    RecordingMetadataWriter writer;
    RecordingMetadata metadata;
    metadata.kind = RecordingKind::meeting;
    metadata.privateNotes = QStringLiteral("kept");
    writer.write(folder, metadata);
    const QByteArray saved = dir.read("1700000000/meta.json");

    // One size on each side of the limit. The notes are plain ASCII, one byte for each character,
    // so the lower size leaves 4096 bytes for the rest of the record, while the upper one is past
    // the limit by the notes alone.
    for (const qsizetype size :
         {qsizetype(FileSizeLimit::recordingMetadata - 4096), qsizetype(FileSizeLimit::recordingMetadata + 1)}) {
        SCOPED_TRACE(size);
        metadata.privateNotes = QString(size, QLatin1Char('x'));
        // Measured on the JSON itself, since the limit applies to the whole file and not to the
        // notes.
        const bool fits = metadata.toJson().size() <= FileSizeLimit::recordingMetadata;
        if (fits) {
            writer.write(folder, metadata);
            EXPECT_EQ(RecordingMetadataWriter::read(folder).privateNotes->size(), size) << "read back whole";
            // Puts the small record back, so that the round after this one can compare the file
            // with the bytes saved at the start.
            writer.write(folder, RecordingMetadata::fromJson(saved));
            continue;
        }
        try {
            writer.write(folder, metadata);
            ADD_FAILURE() << "a record the reader refuses was written";
        } catch (const std::exception& error) {
            EXPECT_TRUE(localizedDescriptionOf(error).contains(u"larger than 64 MB"))
                << localizedDescriptionOf(error).toStdString();
        }
        EXPECT_EQ(dir.read("1700000000/meta.json"), saved);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"meta.json"}) << "no temporary left";
    }
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST(DamagedMeetingFolder, IsListedAsDamagedWithItsAudioUnlessItStillRecords)
{
    // A meeting's folder with its audio and a meta.json that cannot be read
    // (damaged after the fact, or past the reader's limit) gets a row that
    // says why; its audio stays where the row's player finds it.
    test::TempDir dir;
    const QString recordings = dir.filePath("recordings");
    struct Case {
        const char* name;
        QByteArray meta;
        bool marked; ///< still marked as recording: the recovery's, not the sync's
        // Null means that no row is expected at all, as for the folder that is still marked as
        // recording.
        const char* reason;
    };
    const Case cases[] = {
        {"1700000001", "", false, "its meta.json was empty"},
        {"1700000002", "{\"kind\": \"meet", false, "its meta.json could not be read"},
        {"1700000003", "{\"kind\": \"meet", true, nullptr},
    };
    for (const Case& c : cases) {
        dir.write(QStringLiteral("recordings/%1/meta.json").arg(c.name), c.meta);
        dir.write(QStringLiteral("recordings/%1/output.ogg").arg(c.name), "OggS");
        if (c.marked)
            dir.write(QStringLiteral("recordings/%1/").arg(c.name) + kMeetingInProgressFileName, "");
    }
    // Past the limit: sparse, the size as found.
    dir.write("recordings/1700000004/output.ogg", "OggS");
    {
        QFile big(dir.filePath("recordings/1700000004/meta.json"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Resizing an empty file extends it with zero bytes, so it passes the limit by one byte
        // without 64 MB having to be written.
        ASSERT_TRUE(big.resize(FileSizeLimit::recordingMetadata + 1));
    }
    // A dictation's folder without audio stays out, as before.
    dir.write("recordings/1700000005/meta.json", "{ broken");

    DatabaseManager database(dir.filePath("db/velmorandine.sqlite"));
    ASSERT_TRUE(database.open());
    RecordingRepository repository(database, nullptr);
    MetaJsonFolderReader reader;
    RecordingFolderSync sync(repository, reader, [recordings] { return recordings; });
    // Three rows: folders 1, 2 and 4. Folder 3 is still marked as recording and folder 5 has no
    // audio beside its broken meta.json, so neither is added.
    EXPECT_EQ(sync.backfillMissingRecordings(), 3);
    const auto row = [&](const QString& name) {
        return database.queue()->read([&](SqlConnection& db) { return RecordingRepository::fetchRecording(name, db); });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = row(QLatin1String(c.name));
        ASSERT_EQ(found.has_value(), c.reason != nullptr);
        if (!found)
            continue;
        EXPECT_EQ(found->kind, RecordingKindText::meeting);
        EXPECT_TRUE(found->damagedReason.contains(QLatin1String(c.reason))) << found->damagedReason.toStdString();
        // The date cannot come from a meta.json that is not readable, so it is taken from the
        // folder's name, read as seconds since 1970 in UTC.
        EXPECT_EQ(found->datetime, QDateTime::fromSecsSinceEpoch(QString(c.name).toLongLong(), QTimeZone::utc()));
    }
    // Its size is read, bounded; what it holds is no JSON.
    ASSERT_TRUE(row("1700000004"));
    EXPECT_TRUE(row("1700000004")->damagedReason.contains(u"could not be read"))
        << row("1700000004")->damagedReason.toStdString();
    EXPECT_FALSE(row("1700000005"));
    // Nothing in the folders was changed by the listing.
    EXPECT_EQ(dir.read("recordings/1700000001/meta.json"), QByteArray());
}

} // namespace
} // namespace velm

namespace velm {
namespace {

/// Small budgets, so that files of a few kilobytes stand for a meeting with a
/// million segments; the one real-size case runs with the real budget.
MetaJsonBudget smallBudget()
{
    // With these limits a meeting of 5000 segments is read as 50 kept and 4950 omitted, and one of
    // 300 speakers as 20 and 280. The expected numbers in the tests below follow from here, so
    // changing a limit means changing them too.
    MetaJsonBudget budget;
    budget.wholeReadBytes = 64 * 1024;
    budget.memberBytes = 64 * 1024;
    budget.segments = 50;
    budget.speakers = 20;
    budget.attendees = 20;
    return budget;
}

// Replaces the three lists of the full record and keeps all else, so the title "Weekly" and the
// notes "mine" can be searched for in the bytes. Speakers are numbered from 0, and the segments go
// round 0, 1 and 2. With attendees 0 the list is present and empty, not absent.
RecordingMetadata meetingWith(int segments, int speakers, int attendees)
{
    RecordingMetadata metadata = RecordingMetadata::fromJson(kFullMeeting);
    metadata.segments.clear();
    metadata.speakers.clear();
    for (int i = 0; i < segments; ++i)
        metadata.segments.push_back(RecordingSegment{
            .text = QStringLiteral("Segment %1").arg(i), .start = float(i), .end = float(i) + 0.5f, .speaker = i % 3});
    for (int i = 0; i < speakers; ++i)
        metadata.speakers.push_back({.name = QStringLiteral("Person %1").arg(i), .number = i});
    QStringList names;
    for (int i = 0; i < attendees; ++i)
        names << QStringLiteral("Attendee %1").arg(i);
    metadata.attendees = names;
    return metadata;
}

// A mismatch then prints 32 bytes instead of two files of many megabytes.
QByteArray digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

class BoundedMetaJsonTest : public ::testing::Test {
protected:
    // Makes a new folder at each call, named 1700000000, 1700000001 and so on. The audio file
    // beside meta.json matters: with it, a meeting whose record cannot be read still gets a row,
    // marked as damaged.
    QString folderWith(const QByteArray& meta)
    {
        const QString name = QString::number(1700000000 + m_count++);
        m_dir.write(name + "/meta.json", meta);
        m_dir.write(name + "/output.ogg", "OggS");
        return m_dir.filePath(name);
    }
    // Reads through the temporary directory by the folder's last path component, so it takes the
    // full path that folderWith returned.
    QByteArray stored(const QString& folder) const { return m_dir.read(QFileInfo(folder).fileName() + "/meta.json"); }
    test::TempDir m_dir;
    int m_count = 0;
};

TEST_F(BoundedMetaJsonTest, ListsPastTheirBudgetAreReadBoundedAndTheFileIsLeftAsItIs)
{
    QByteArray bigMember = meetingWith(10, 3, 2).toJson();
    // Position 1 is just behind the opening brace, so the large member comes first. Its 70 KB
    // exceed the 64 KB allowed for members, and as it is not one of the three lists it cannot be
    // shortened.
    bigMember.insert(1, "\"futureNotes\": \"" + QByteArray(70 * 1024, 'n') + "\",");
    const QByteArray manySegments = meetingWith(5000, 3, 2).toJson();
    struct Case {
        const char* name;
        QByteArray meta;
        bool listed;
        bool bounded;
        // Separate from listed, because the kind can still be found in a file whose full record is
        // refused, as with the oversized member.
        bool kindKnown;
        std::array<qint64, 3> shown; ///< segments, speakers, attendees
        // For a listed case, shown and omitted add up to the length of the list in the file. The
        // damaged cases leave both empty, as they are not looked at there.
        std::array<qint64, 3> omitted;
    };
    const Case cases[] = {
        {"ordinary", meetingWith(10, 3, 2).toJson(), true, false, true, {10, 3, 2}, {0, 0, 0}},
        {"segments past budget", manySegments, true, true, true, {50, 3, 2}, {4950, 0, 0}},
        {"speakers past budget", meetingWith(10, 300, 2).toJson(), true, true, true, {10, 20, 2}, {0, 280, 0}},
        {"attendees past budget", meetingWith(10, 3, 300).toJson(), true, true, true, {10, 3, 20}, {0, 0, 280}},
        // Within every count, past the size: the segments are cut where
        // they pass a quarter of what is read (7 of about 2 KB in 16 KB).
        {"larger than read whole",
         meetingWith(40, 3, 2).toJson().replace("Segment", QByteArray(2000, 'S')),
         true,
         true,
         true,
         {7, 3, 2},
         {33, 0, 0}},
        {"larger than read whole, empty lists",
         meetingWith(40, 0, 0).toJson().replace("Segment", QByteArray(2000, 'S')),
         true,
         true,
         true,
         {7, 0, 0},
         {33, 0, 0}},
        // Quotes and backslashes escaped, one just before the closing quote.
        {"escapes in the texts",
         QByteArray(manySegments)
             .replace("\"Segment 4000\"", R"("say \"hi\" \\")")
             .replace("\"Segment 4001\"", R"("\\\"\n\\")"),
         true,
         true,
         true,
         {50, 3, 2},
         {4950, 0, 0}},
        // Besides its bounded lists, more than is read: damaged, as before.
        {"members past budget", bigMember, false, false, true, {}, {}},
        {"cut off in the segments", manySegments.left(manySegments.size() * 2 / 3), false, false, false, {}, {}},
        {"string never ends",
         manySegments.left(manySegments.lastIndexOf("Segment 4000") + 3),
         false,
         false,
         false,
         {},
         {}},
        {"brackets do not match",
         QByteArray(manySegments).replace("\"Segment 4000\"", "[}"),
         false,
         false,
         false,
         {},
         {}},
        {"nested without end",
         QByteArray(manySegments).replace("\"Segment 4000\"", QByteArray(1'000'000, '[')),
         false,
         false,
         false,
         {},
         {}},
        {"nested deep, closed",
         QByteArray(manySegments).replace("\"Segment 4000\"", QByteArray(100'000, '[') + QByteArray(100'000, ']')),
         true,
         true,
         true,
         {50, 3, 2},
         {4950, 0, 0}},
    };
    const MetaJsonBudget budget = smallBudget();
    MetaJsonFolderReader reader(budget);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = folderWith(c.meta);
        const QByteArray before = digestOf(stored(folder));
        const auto listed = reader.readFolder(folder);
        EXPECT_EQ(listed.status == RecordingFolderReader::Status::ok, c.listed) << listed.error.toStdString();
        // The row has to exist in the damaged cases as well; the difference then lies in its
        // damagedReason, which is empty exactly when the record could be read.
        ASSERT_TRUE(listed.row) << "a meeting with its audio is listed, damaged or not";
        EXPECT_EQ(listed.row->kind, RecordingKindText::meeting);
        EXPECT_EQ(listed.row->damagedReason.isEmpty(), c.listed);
        EXPECT_EQ(reader.readKind(folder), c.kindKnown ? std::optional<QString>("meeting") : std::nullopt);
        if (c.listed) {
            EXPECT_EQ(listed.row->title, "Weekly");
            const RecordingMetadata read = RecordingMetadataWriter::read(folder, budget);
            EXPECT_EQ(read.isReadBounded(), c.bounded);
            EXPECT_EQ(qint64(read.segments.size()), c.shown[0]);
            EXPECT_EQ(qint64(read.speakers.size()), c.shown[1]);
            EXPECT_EQ(read.attendees.value_or(QStringList()).size(), c.shown[2]);
            EXPECT_EQ(read.omittedSegmentCount, c.omitted[0]);
            EXPECT_EQ(read.omittedSpeakerCount, c.omitted[1]);
            EXPECT_EQ(read.omittedAttendeeCount, c.omitted[2]);
            EXPECT_EQ(read.privateNotes, "mine");
        } else {
            // Opening is stricter than listing: the same damaged file that still gets a row cannot
            // be read as a record, even in part.
            EXPECT_THROW(RecordingMetadataWriter::read(folder, budget), Error);
        }
        EXPECT_EQ(digestOf(stored(folder)), before) << "opening changed nothing";
    }
}

TEST_F(BoundedMetaJsonTest, AnEditOfABoundedMeetingLandsAndKeepsEveryOtherByte)
{
    // Both the segments and the speakers are past their limits, so the record handed to the update
    // holds 50 and 20 of them. Were that record written out whole, 4950 segments and 280 speakers
    // would be gone.
    const QByteArray original = meetingWith(5000, 300, 2).toJson();
    const QString folder = folderWith(original);
    RecordingMetadataWriter writer({}, smallBudget());

    const RecordingMetadata written = writer.update(folder, [](RecordingMetadata& m) {
        m.title = QStringLiteral("Renamed \"weekly\"");
        m.privateNotes = std::nullopt;         // a member that goes
        m.templateKey = QStringLiteral("new"); // one that changes
        m.endedUnexpectedly = true;            // one that comes
    });
    EXPECT_TRUE(written.isReadBounded());
    // The expected file is the original with four textual changes, so any other byte that moved or
    // was formatted anew makes the comparison fail. Removing a member takes its line and its comma
    // with it.
    QByteArray expected = original;
    expected.replace("\"title\": \"Weekly\"", "\"title\": \"Renamed \\\"weekly\\\"\"");
    expected.replace("    \"privateNotes\": \"mine\",\n", "");
    // The line break and exactly four spaces pick the member of the outer object; the templateKey
    // members inside templateSummaries are indented further and must stay "sales".
    expected.replace("\n    \"templateKey\": \"sales\"", "\n    \"templateKey\": \"new\"");
    // A member the file did not have is added at the end: the previous last member gets a comma,
    // and the new line goes before the closing brace.
    expected.insert(expected.lastIndexOf("\n}"), ",\n    \"endedUnexpectedly\": true");
    EXPECT_EQ(stored(folder), expected);

    const QJsonObject whole = parse(stored(folder));
    EXPECT_EQ(whole.value("segments").toArray().size(), 5000) << "nothing left out is lost";
    EXPECT_EQ(whole.value("speakers").toArray().size(), 300);
    const RecordingMetadata reread = RecordingMetadataWriter::read(folder, smallBudget());
    EXPECT_EQ(reread.title, "Renamed \"weekly\"");
    EXPECT_EQ(reread.privateNotes, std::nullopt);
    EXPECT_EQ(reread.endedUnexpectedly, true);
    EXPECT_EQ(reread.omittedSegmentCount, 4950);
}

TEST_F(BoundedMetaJsonTest, ABoundedListIsNeverWrittenAndOtherListsAre)
{
    const QByteArray original = meetingWith(5000, 3, 2).toJson();
    const QString folder = folderWith(original);
    RecordingMetadataWriter writer({}, smallBudget());
    // The segments are bounded: a change to them would lose the rest.
    try {
        // The first segment is among the 50 that were read, yet changing it is still refused: the
        // list can only be written as a whole, and the record does not hold the whole of it.
        writer.update(folder, [](RecordingMetadata& m) { m.segments.front().speaker = 2; });
        ADD_FAILURE() << "a bounded list was written";
    } catch (const std::exception& error) {
        EXPECT_TRUE(localizedDescriptionOf(error).contains(u"too large"))
            << localizedDescriptionOf(error).toStdString();
    }
    EXPECT_EQ(stored(folder), original);
    // A whole write of it is refused the same way.
    RecordingMetadata read = RecordingMetadataWriter::read(folder, smallBudget());
    // The same rule for write, which is handed a finished record. A list with a segment removed
    // differs from what was read, so it would have to be written, and that is refused.
    read.segments.pop_back();
    EXPECT_THROW(writer.write(folder, read), Error);
    EXPECT_EQ(stored(folder), original);

    // Past the size an edit is made in, it is refused, and the file stays.
    MetaJsonBudget small = smallBudget();
    // One byte less than the file has, the nearest size that has to be refused. The limit holds
    // for edits only, since reading with the same budget still works below.
    small.fileBytes = original.size() - 1;
    EXPECT_THROW(RecordingMetadataWriter({}, small).update(folder, [](RecordingMetadata& m) { m.title = "New"; }),
                 Error);
    EXPECT_EQ(stored(folder), original);
    EXPECT_EQ(RecordingMetadataWriter::read(folder, small).omittedSegmentCount, 4950) << "it still opens";

    // The speakers are not: renaming one lands.
    writer.update(folder, [](RecordingMetadata& m) { m.speakers[1].name = QStringLiteral("Ben"); });
    const QJsonObject whole = parse(stored(folder));
    EXPECT_EQ(whole.value("segments").toArray().size(), 5000);
    EXPECT_EQ(whole.value("speakers").toArray().at(1).toObject().value("name").toString(), "Ben");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"meta.json", "output.ogg"}));
}

TEST_F(BoundedMetaJsonTest, AMillionSpeakersOpenBoundedWithTheRealBudget)
{
    // Written by hand in the indented form, since a record with a million speakers would cost far
    // more memory to build. The budget is the default one, as no other is passed to the reader or
    // the writer.
    QByteArray meta = "{\n    \"kind\": \"meeting\",\n    \"title\": \"Synced\",\n    \"speakers\": [";
    for (int i = 0; i < 1'000'000; ++i) {
        meta += i ? ",\n        {\"name\": \"Speaker name " : "\n        {\"name\": \"Speaker name ";
        meta += QByteArray::number(i) + "\", \"number\": " + QByteArray::number(i) + '}';
    }
    meta += "\n    ]\n}\n";
    const QString folder = folderWith(meta);
    const QByteArray before = digestOf(meta);
    // Frees the text before the file is opened; its digest is all that is needed for the
    // comparison at the end.
    meta = {};
    const auto listed = MetaJsonFolderReader().readFolder(folder);
    ASSERT_EQ(listed.status, RecordingFolderReader::Status::ok) << listed.error.toStdString();
    EXPECT_EQ(listed.row->title, "Synced");
    const RecordingMetadata read = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(qint64(read.speakers.size()), MetaJsonBudget().speakers);
    EXPECT_EQ(read.omittedSpeakerCount, 1'000'000 - MetaJsonBudget().speakers);
    EXPECT_EQ(digestOf(stored(folder)), before);
}

} // namespace
} // namespace velm

namespace velm {
namespace {

// QJsonDocument takes an array or an object, not a bare string, so the text is wrapped in an array
// and the brackets are cut off again: x becomes ["x"], 5 bytes, of which the middle 3 are the
// quoted string. The escapes are therefore those of Qt's own writer.
QByteArray jsonText(const QString& text)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Tells the layout scan how many elements of a list to keep. The -1 marks a member that is no
// bounded list, so each key not named here is taken whole.
qint64 keptBySmallBudget(const QString& key)
{
    const MetaJsonBudget budget = smallBudget();
    return key == QLatin1String("segments")    ? budget.segments
           : key == QLatin1String("speakers")  ? budget.speakers
           : key == QLatin1String("attendees") ? budget.attendees
                                               : -1;
}

TEST_F(BoundedMetaJsonTest, SavesAfterOpeningReuseTheLayoutAndLandByteForByte)
{
    const QByteArray original = meetingWith(5000, 300, 2).toJson();
    const QString folder = folderWith(original);
    const QString path = QDir(folder).filePath("meta.json");
    RecordingMetadataWriter writer({}, smallBudget());
    ASSERT_TRUE(RecordingMetadataWriter::read(folder, smallBudget()).isReadBounded());
    // The layout is looked up by path and file identity together, so one found for an earlier
    // state of the file is not returned for a later one.
    ASSERT_TRUE(MetaJsonLayoutCache::shared().find(path, *fileIdentityOf(path))) << "the layout found at open is kept";

    QByteArray expected = original;
    QString before = QStringLiteral("mine");
    // Longer, shorter, escaped, long, as it was: each save starts from the
    // layout the one before left, never from a new scan.
    const QString notes[] = {QStringLiteral("a longer note with \"quotes\" and a\nbreak \\ here"), QStringLiteral("x"),
                             QString(3000, u'n'), QStringLiteral("mine")};
    for (const QString& note : notes) {
        SCOPED_TRACE(note.left(20).toStdString());
        writer.update(folder, [&note](RecordingMetadata& m) { m.privateNotes = note; });
        // Follows the file step by step: the value replaced is the one the round before wrote, so
        // before has to be moved on after each save.
        expected.replace("\"privateNotes\": " + jsonText(before), "\"privateNotes\": " + jsonText(note));
        before = note;
        const QByteArray now = stored(folder);
        ASSERT_EQ(now, expected);
        const auto kept = MetaJsonLayoutCache::shared().find(path, *fileIdentityOf(path));
        ASSERT_TRUE(kept) << "the layout of the file written is kept";
        // A fresh scan of the bytes now on disk is the measure for the kept layout. A quarter of
        // the member budget, 16 KB, is passed as the size limit, the one at which long segments
        // are cut in the test above; another value could give other keptCount and keptEnd values.
        const MetaJsonLayout scanned = MetaJsonLayout::scan(now, keptBySmallBudget, smallBudget().memberBytes / 4);
        ASSERT_EQ(kept->layout.members.size(), scanned.members.size());
        for (size_t i = 0; i < scanned.members.size(); ++i) {
            const auto& a = kept->layout.members[i];
            const auto& b = scanned.members[i];
            EXPECT_EQ(a.key, b.key);
            // All offsets behind the edited value have to move with it. In the last round the note
            // goes from 3002 bytes with its quotes to 6, so each later member starts 2996 bytes
            // earlier. An offset left as it was would send the next save to the wrong place.
            EXPECT_EQ(std::tuple(a.keyStart, a.valueStart, a.valueEnd, a.elementCount, a.keptCount, a.keptEnd),
                      std::tuple(b.keyStart, b.valueStart, b.valueEnd, b.elementCount, b.keptCount, b.keptEnd))
                << a.key.toStdString();
        }
        EXPECT_EQ(kept->layout.closingBrace, scanned.closingBrace);
        // Read again through the kept layout, as a scan reads it.
        const RecordingMetadata reread = RecordingMetadataWriter::read(folder, smallBudget());
        const RecordingMetadata fresh = MetaJsonBounded::read(now, smallBudget());
        EXPECT_EQ(reread.toJsonObject(), fresh.toJsonObject());
        EXPECT_EQ(reread.privateNotes, note);
        EXPECT_EQ(reread.omittedSegmentCount, 4950);
        EXPECT_EQ(reread.omittedSpeakerCount, 280);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"meta.json", "output.ogg"}));
    // The file that replaced the old one must not be readable by the group or by others. A meeting
    // holds private notes, and each save makes the file anew.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
}

TEST_F(BoundedMetaJsonTest, AFileChangedOnDiskAfterOpeningIsScannedAgainNotPatchedAtOldPlaces)
{
    const QByteArray original = meetingWith(5000, 300, 2).toJson();
    // These two guards matter because replace does nothing when its pattern is absent; the cases
    // below would then hold the original bytes and prove nothing.
    ASSERT_TRUE(original.contains("\"llmResult\": \"notes https://example.com/a\""));
    ASSERT_TRUE(original.contains("\"title\": \"Weekly\""));
    struct Case {
        const char* name;
        QByteArray theirs;
        bool inPlace; ///< Written into the same file, else renamed over it.
    };
    const QByteArray longer =
        QByteArray(original).replace("\"title\": \"Weekly\"", "\"title\": \"Weekly, as renamed elsewhere\"");
    // The same size, the notes moved by five bytes.
    const QByteArray moved = QByteArray(original)
                                 .replace("notes https://example.com/a", "notes https://example.com/a/bcde")
                                 .replace("\"title\": \"Weekly\"", "\"title\": \"W\"");
    // The address grows by the 5 bytes of /bcde while the title shrinks from 6 letters to 1, so
    // the sums match. A check of the size alone would take this file for the one already scanned.
    ASSERT_EQ(moved.size(), original.size());
    QByteArray fewer = meetingWith(4000, 300, 2).toJson();
    const Case cases[] = {
        {"renamed over, a longer title", longer, false},
        {"rewritten in place, a longer title", longer, true},
        {"rewritten in place, the same size, members moved", moved, true},
        {"renamed over, fewer segments", fewer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = folderWith(original);
        const QString path = QDir(folder).filePath("meta.json");
        RecordingMetadataWriter writer({}, smallBudget());
        // The read is what fills the cache with the layout of the original; without it there would
        // be nothing outdated for the update to fall for.
        ASSERT_TRUE(RecordingMetadataWriter::read(folder, smallBudget()).isReadBounded());
        // The two ways differ in what they leave to notice: writing into the file keeps its inode,
        // and only times and perhaps the size change, while the rename puts another inode under
        // the same path.
        if (c.inPlace) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(file.write(c.theirs), c.theirs.size());
            ASSERT_TRUE(file.resize(c.theirs.size()));
        } else {
            const QString elsewhere = QDir(folder).filePath(".synced.tmp");
            QFile file(elsewhere);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.theirs), c.theirs.size());
            file.close();
            ASSERT_EQ(::rename(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
        }
        // Read again, it is their file that is read.
        const RecordingMetadata reread = RecordingMetadataWriter::read(folder, smallBudget());
        // Compared with a direct read of their bytes, which goes through no file and so through no
        // cache.
        EXPECT_EQ(reread.toJsonObject(), MetaJsonBounded::read(c.theirs, smallBudget()).toJsonObject());
        writer.update(folder, [](RecordingMetadata& m) { m.privateNotes = QStringLiteral("typed here"); });
        const QByteArray expected =
            QByteArray(c.theirs).replace("\"privateNotes\": \"mine\"", "\"privateNotes\": \"typed here\"");
        EXPECT_EQ(stored(folder), expected) << "their change is kept and ours lands where the notes now are";
    }
}

TEST_F(BoundedMetaJsonTest, AMeetingReadWholeAndReadAgainIsTheFileAsItNowIs)
{
    // Large enough for its record to be kept, within every budget.
    const QByteArray original = meetingWith(10, 3, 160'000).toJson();
    // More than 4 MB, 4,194,304 bytes. The 160,000 attendees reach that size and are still read
    // whole with the default budget.
    ASSERT_GT(original.size(), 4 << 20);
    const QString folder = folderWith(original);
    const QString path = QDir(folder).filePath("meta.json");
    // True once 200 ms have passed since the file's last change. A change that falls into the same
    // clock step as the one before can leave the times as they were, so a file that fresh could
    // not be told from its next version.
    const auto settled = [&path] {
        // Past the file system clock's step since it was written.
        const auto identity = fileIdentityOf(path);
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return identity && qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec - identity->changedNs > 200'000'000;
    };
    // Both rounds use the same folder, the second starting from what the first left, so each has
    // to wait again until its file has settled.
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "renamed over");
        ASSERT_TRUE(test::waitUntil(settled, 5000));
        const RecordingMetadata first = RecordingMetadataWriter::read(folder);
        ASSERT_FALSE(first.isReadBounded());
        EXPECT_EQ(first.attendees->size(), 160'000);
        EXPECT_EQ(RecordingMetadataWriter::read(folder).toJsonObject(), first.toJsonObject());

        const QByteArray theirs = QByteArray(stored(folder)).replace("\"title\": \"", "\"title\": \"Theirs ");
        if (inPlace) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(file.write(theirs), theirs.size());
        } else {
            const QString elsewhere = QDir(folder).filePath(".synced.tmp");
            QFile file(elsewhere);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(theirs), theirs.size());
            file.close();
            ASSERT_EQ(::rename(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
        }
        EXPECT_TRUE(RecordingMetadataWriter::read(folder).title.value_or(QString()).startsWith(u"Theirs "))
            << "their change is read";
        RecordingMetadataWriter().update(folder, [](RecordingMetadata& m) { m.privateNotes = QStringLiteral("ours"); });
        const RecordingMetadata reread = RecordingMetadataWriter::read(folder);
        EXPECT_TRUE(reread.title.value_or(QString()).startsWith(u"Theirs ")) << "their change is kept";
        EXPECT_EQ(reread.privateNotes, "ours");
    }
}

/// Whether the file's times are past the file system clock's step: a record
/// read from it now is kept, as a meeting opened a while after it was written.
bool settledOnDisk(const QString& path)
{
    // A file that cannot be identified counts as not settled, so a caller that waits on this goes
    // on asking until its time is up.
    const auto identity = fileIdentityOf(path);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return identity && qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec - identity->changedNs > 200'000'000;
}

/// A meeting read whole of more than 4 MB, written compactly and without
/// its mode's name (read as its default), as another program may write it:
/// a whole write would change every byte of it.
QByteArray compactLargeMeeting()
{
    // The object is taken from a record, so values and types are those the writer would produce.
    // What differs from a written file is the missing indentation and the one member removed.
    QJsonObject object = meetingWith(10, 3, 250'000).toJsonObject();
    object.remove(QStringLiteral("modeName"));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST_F(BoundedMetaJsonTest, AnEditOfALargeMeetingReadWholeStoresWhatAWholeWriteStoresKeepingTheOtherBytes)
{
    const QByteArray original = compactLargeMeeting();
    ASSERT_GT(original.size(), 4 << 20);
    const QString folder = folderWith(original);
    const QString path = QDir(folder).filePath("meta.json");
    ASSERT_TRUE(test::waitUntil([&path] { return settledOnDisk(path); }, 5000));
    ASSERT_FALSE(RecordingMetadataWriter::read(folder).isReadBounded());
    const int attendeesAt = int(original.indexOf("\"attendees\":["));
    // The names contain no bracket, so the first one found after the key closes the list.
    const QByteArray attendeesText = original.mid(attendeesAt, original.indexOf(']', attendeesAt) + 1 - attendeesAt);
    ASSERT_GT(attendeesText.size(), 3 << 20);

    struct Case {
        const char* name;
        std::function<void(RecordingMetadata&)> change;
        // False where the attendees themselves change and the list has to be written anew. That
        // case comes last, because the cases build on one file and the ones before compare with
        // the list as it was at the start.
        bool keepsAttendees;
    };
    const Case cases[] = {
        {"notes typed", [](RecordingMetadata& m) { m.privateNotes = QStringLiteral("typed \"here\"\nand there"); },
         true},
        {"renamed", [](RecordingMetadata& m) { m.title = QStringLiteral("Weekly, renamed"); }, true},
        {"a member the file lacks", [](RecordingMetadata& m) { m.endedUnexpectedly = true; }, true},
        {"notes emptied", [](RecordingMetadata& m) { m.privateNotes = QString(); }, true},
        {"an attendee added", [](RecordingMetadata& m) { m.attendees->append(QStringLiteral("Late")); }, false},
    };
    RecordingMetadataWriter writer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = stored(folder);
        const RecordingMetadata written = writer.update(folder, c.change);
        const QByteArray now = stored(folder);
        // Compared as parsed objects, since the file stays compact while toJson indents. A member
        // that the file lacked and a whole write would store must therefore be in it after the
        // edit as well.
        EXPECT_EQ(parse(now), parse(written.toJson())) << "the value a whole write stores";
        EXPECT_EQ(RecordingMetadataWriter::read(folder).toJsonObject(), written.toJsonObject());
        if (c.keepsAttendees) {
            // The list is looked for at its old offset. QJsonObject keeps its keys sorted, so the
            // attendees come before the members changed here, privateNotes, title and
            // endedUnexpectedly, and no edit of those should move it.
            EXPECT_EQ(now.mid(attendeesAt, attendeesText.size()), attendeesText) << "the attendees kept byte for byte";
            EXPECT_EQ(now.left(attendeesAt), before.left(attendeesAt)) << "the members before them too";
        }
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"meta.json", "output.ogg"}));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
}

TEST_F(BoundedMetaJsonTest, ALargeMeetingReadWholeThenChangedOnDiskIsWrittenWholeLosingNothing)
{
    const QByteArray original = compactLargeMeeting();
    struct Case {
        const char* name;
        bool inPlace;   ///< Their file written into the same file, else renamed over it.
        // Decides whose title survives. An update starts from the file as it is and keeps theirs;
        // a write stores the record it is given, so their title is replaced by ours.
        bool readAgain; ///< Our change made to the file as it now is, else to the record we read.
    };
    const Case cases[] = {
        {"renamed over, our record written", false, false},
        {"rewritten in place, our record written", true, false},
        {"renamed over, our change made to theirs", false, true},
        {"rewritten in place, our change made to theirs", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = folderWith(original);
        const QString path = QDir(folder).filePath("meta.json");
        ASSERT_TRUE(test::waitUntil([&path] { return settledOnDisk(path); }, 5000));
        RecordingMetadata ours = RecordingMetadataWriter::read(folder);
        ASSERT_FALSE(ours.isReadBounded());
        // Their title of the same length: only the file's identity tells it.
        const QByteArray theirs = QByteArray(original).replace("\"title\":\"Weekly\"", "\"title\":\"Theirs\"");
        ASSERT_EQ(theirs.size(), original.size());
        if (c.inPlace) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(file.write(theirs), theirs.size());
        } else {
            const QString elsewhere = QDir(folder).filePath(".synced.tmp");
            QFile file(elsewhere);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(theirs), theirs.size());
            file.close();
            ASSERT_EQ(::rename(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
        }
        const auto typed = [](RecordingMetadata& m) { m.privateNotes = QStringLiteral("typed here"); };
        RecordingMetadataWriter writer;
        if (c.readAgain) {
            const RecordingMetadata written = writer.update(folder, typed);
            EXPECT_EQ(written.title, "Theirs");
            EXPECT_EQ(parse(stored(folder)), parse(written.toJson())) << "their title kept, our notes added";
        } else {
            // The record in hand was read before their change. Its knowledge of the old file must
            // not be used to patch the new one, which is why the result has to equal toJson byte
            // for byte instead of a compact file with one value exchanged.
            typed(ours);
            writer.write(folder, ours);
            EXPECT_EQ(stored(folder), ours.toJson()) << "the record given is the file, written whole";
        }
        EXPECT_EQ(RecordingMetadataWriter::read(folder).privateNotes, "typed here");
    }
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST_F(BoundedMetaJsonTest, ALargeMeetingsTextsEditedInPlaceAreTheBytesAWholeWriteWrites)
{
    // Written whole, read whole and large enough to be edited in place: each
    // change of its texts leaves the file byte for byte as the whole write
    // of the record writes it, replaced atomically.
    RecordingMetadata meeting = RecordingMetadata::fromJson(kFullMeeting);
    // One line is 22 characters and takes 23 bytes in JSON, its line break being written as two,
    // so 240,000 lines make about 5.5 MB, above the 4 MB asked for below.
    meeting.privateNotes = QStringLiteral("a short line of notes\n").repeated(240'000);
    const QString folder = folderWith(meeting.toJson());
    const QString path = QDir(folder).filePath("meta.json");
    ASSERT_GT(QFileInfo(path).size(), 4 << 20);
    ASSERT_TRUE(test::waitUntil([&path] { return settledOnDisk(path); }, 5000));
    ASSERT_FALSE(RecordingMetadataWriter::read(folder).isReadBounded());

    // Characters of two, three and four bytes in UTF-8, then the first half of a surrogate pair
    // alone. That half has no UTF-8 form of its own; whatever the whole write puts in its place,
    // the edit has to put there too.
    const QString unicode = QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 ") + QChar(0xd83d);
    struct Case {
        const char* name;
        std::function<void(RecordingMetadata&)> change;
    };
    // The cases run in order on one file. The lone surrogate is followed by the q typed in the
    // case before, so it stays without a partner. The escapes shrink the notes to a few bytes, and
    // 1,600,000 lines then bring them back to about 9.6 MB.
    const Case cases[] = {
        {"a key typed at the start", [](RecordingMetadata& m) { m.privateNotes = "q" + *m.privateNotes; }},
        {"unicode and a lone surrogate", [&](RecordingMetadata& m) { m.privateNotes = unicode + *m.privateNotes; }},
        {"escapes", [](RecordingMetadata& m) { m.privateNotes = QStringLiteral("\"\\/\b\f\n\r\t\x01\x1f\x7f"); }},
        {"emptied", [](RecordingMetadata& m) { m.privateNotes = QString(); }},
        {"huge again", [](RecordingMetadata& m) { m.privateNotes = QStringLiteral("line\n").repeated(1'600'000); }},
        {"renamed, notes kept", [&](RecordingMetadata& m) { m.title = unicode + QStringLiteral(" \"weekly\""); }},
    };
    RecordingMetadataWriter writer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = fileIdentityOf(path);
        const RecordingMetadata written = writer.update(folder, c.change);
        EXPECT_EQ(stored(folder), written.toJson());
        // The inode tells a replacement from a write into the open file. With a rename, whoever
        // reads the path meets either the old file or the new one, not half of each.
        EXPECT_NE(fileIdentityOf(path)->inode, before->inode) << "a new file renamed over the old one";
        EXPECT_EQ(RecordingMetadataWriter::read(folder).toJsonObject(), written.toJsonObject());
    }
    // Nothing changed: nothing written.
    const auto before = fileIdentityOf(path);
    // An update that changes nothing must leave the file's identity as it is, so the record is
    // compared before writing; otherwise each empty update would replace several megabytes.
    writer.update(folder, [](RecordingMetadata&) {});
    EXPECT_EQ(fileIdentityOf(path), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"meta.json", "output.ogg"}));
}

TEST_F(BoundedMetaJsonTest, AFailedWriteOfABoundedMeetingsNotesKeepsTheFileAndALaterOneLandsInPlace)
{
    RecordingMetadata meeting = meetingWith(3000, 3, 3);
    meeting.privateNotes = QStringLiteral("old notes");
    const QByteArray original = meeting.toJson();
    const QString folder = folderWith(original);
    const QString typed = QString::fromUtf8("new \"notes\"\n\xc3\xa9\t\\ end");
    // One change is used for both writers, so the later success shows that the failure before it
    // came from the write and not from the edit.
    const auto change = [&](RecordingMetadata& m) { m.privateNotes = typed; };
    ASSERT_EQ(stored(folder), original);

    // A bounded meeting is edited by patching its bytes rather than by writing the record out, and
    // this path too has to end in the function passed in, or the failure would not occur.
    RecordingMetadataWriter failing([](const QString& path, const QByteArray&) { throw fileWriteError(path, ENOSPC); },
                                    smallBudget());
    EXPECT_THROW(failing.update(folder, change), Error);
    EXPECT_EQ(stored(folder), original);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"meta.json", "output.ogg"}));

    // Only the notes' value replaced, as Qt's JSON writes it.
    QByteArray expected = original;
    const QByteArray oldValue = "\"old notes\"";
    const QByteArray wrapped = QJsonDocument(QJsonArray{typed}).toJson(QJsonDocument::Compact);
    // Replaces by position and length, so exactly one place changes: the 11 bytes of the old value
    // with its quotes. The new value is the array's text without its brackets.
    expected.replace(expected.indexOf(oldValue), oldValue.size(), wrapped.mid(1, wrapped.size() - 2));
    RecordingMetadataWriter saving({}, smallBudget());
    // Read once more after the failure: the meeting still opens, and the save that follows has a
    // current layout to work from.
    ASSERT_TRUE(RecordingMetadataWriter::read(folder, smallBudget()).isReadBounded());
    saving.update(folder, change);
    EXPECT_EQ(stored(folder), expected);
}

} // namespace
} // namespace velm
