#include "history/RecordingMetadata.h"
#include "history/MetaJsonFolderReader.h"
#include "history/RecordingMetadataWriter.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingFolderSync.h"
#include "database/RecordingRepository.h"
#include "database/RecordingTable.h"
#include "history/RecordingSession.h"
#include "support/TempDir.h"
#include "util/FileUtilities.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <QTimeZone>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace velm {
namespace {

QJsonObject parse(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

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
    EXPECT_EQ(written["segments"].toArray()[0], original["segments"].toArray()[0]);
    EXPECT_FALSE(written["segments"].toArray()[1].toObject().contains("speaker"));
    EXPECT_EQ(written.value("summaryShare").toObject().value("id").toString(), "8D3B5A1E-2F4C-4B6A-9E1D-0C7F3A2B1E46");
    EXPECT_EQ(RecordingMetadata::fromJson(metadata.toJson()).toJsonObject(), metadata.toJsonObject());
}

TEST(RecordingMetadataTest, EmptyObjectReadsAsDefaults)
{
    const auto metadata = RecordingMetadata::fromJson("{}");
    EXPECT_EQ(metadata.appVersion, RecordingMetadata::applicationVersion());
    EXPECT_FALSE(metadata.kind);
    const QJsonObject written = metadata.toJsonObject();
    EXPECT_EQ(written.size(), 20);
    EXPECT_EQ(written.value("modelKey").toString(), "");
    EXPECT_TRUE(written.value("segments").isArray());
}

TEST(RecordingMetadataTest, MistypedValues)
{
    for (const char* fatal :
         {R"({"modelKey": 5})", R"({"llmResult": 1})", R"({"promptContext": "x"})", "[1]", "not json"})
        EXPECT_ANY_THROW(RecordingMetadata::fromJson(fatal)) << fatal;
    EXPECT_EQ(RecordingMetadata::fromJson(R"({"duration": "12"})").duration, 0);
    EXPECT_EQ(RecordingMetadata::fromJson(R"({"duration": 1.5})").duration, 0);
    EXPECT_FALSE(RecordingMetadata::fromJson(R"({"kind": "Meeting"})").kind);
    EXPECT_FALSE(RecordingMetadata::fromJson(R"({"templateSummaries": [{"title": "no key"}]})").templateSummaries);
}

TEST(RecordingMetadataTest, OneDamagedSegmentKeepsTheOthersAndItself)
{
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
    metadata.result.clear();
    const auto row = metadata.makeTableRow(std::nullopt, "1714555800", true);
    EXPECT_EQ(row.datetime, QDateTime(QDate(2024, 5, 1), QTime(9, 30), QTimeZone::utc()));
    EXPECT_EQ(row.result, "raw words");
    EXPECT_EQ(row.kind, "meeting");
    EXPECT_EQ(row.attendees, "Jane Doe\nBob");
    EXPECT_EQ(row.speakers, "Anna\n Ben ");
    // The call's two sides, stored where no speaker separation ran, are no names of people.
    metadata.speakers[0].name = QStringLiteral("You");
    metadata.speakers[1].name = QStringLiteral("Speaker");
    EXPECT_EQ(metadata.makeTableRow(std::nullopt, "1714555800", true).speakers, " Ben ");
    EXPECT_EQ(row.rawWordCount, 2);
    EXPECT_TRUE(row.fromFile);
    EXPECT_EQ(RecordingMetadata::fromJson("{}").makeTableRow(std::nullopt, "x", false).kind, "dictation");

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
    metadata.upsertTemplateSummary({"sales", {}, "T", "first", {}, {}, {}, "created", {}, {}});
    ASSERT_TRUE(metadata.updateShare(MeetingShareLink{QUuid::createUuid(), "https://s/x", "never", {}}, "sales"));
    metadata.upsertTemplateSummary({"sales", {}, "T2", "second", {}, {}, {}, "later", {}, {}});
    ASSERT_EQ(metadata.templateSummaries->size(), 1u);
    EXPECT_EQ(metadata.templateSummary("sales")->createdAt, "created");
    EXPECT_TRUE(metadata.templateSummary("sales")->share);
    EXPECT_FALSE(metadata.updateShare(std::nullopt, "missing"));
    EXPECT_TRUE(metadata.updateShare(std::nullopt, QString()));

    metadata.llmResult = "built-in notes";
    metadata.templateKey = "default";
    metadata.upsertTemplateSummary({"default", {}, "", "ignored", {}, {}, {}, "", {}, {}});
    EXPECT_EQ(metadata.currentSummary(), std::make_pair(QString("built-in notes"), std::optional<QString>()));
    metadata.templateKey = "sales";
    EXPECT_EQ(metadata.currentSummary(), std::make_pair(QString("second"), std::optional<QString>("sales")));
}

TEST(RecordingMetadataTest, SpeakerNamesMergeIntoTheLowestNumber)
{
    const auto merge = mergeDuplicateSpeakerNames({{1, "Anna"}, {2, " anna "}, {3, ""}, {4, "Ben"}, {5, "ANNA"}});
    EXPECT_EQ(merge.kept, (QMap<qint64, QString>{{1, "Anna"}, {3, ""}, {4, "Ben"}}));
    EXPECT_EQ(merge.renumber, (QMap<qint64, qint64>{{2, 1}, {5, 1}}));
    EXPECT_TRUE(mergeDuplicateSpeakerNames({{1, "a\n"}, {2, "a"}}).renumber.isEmpty()); // line breaks count
}

class RecordingMetadataWriterTest : public ::testing::Test {
protected:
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

    RecordingMetadataWriter failing([](const QString& path, const QByteArray&) { throw fileWriteError(path, ENOSPC); });
    EXPECT_THROW(failing.update(recording, [](RecordingMetadata& m) { m.rawResult = "second"; }), Error);
    EXPECT_EQ(m_dir.read("1700000000/meta.json"), before);
    EXPECT_TRUE(QDir(recording).entryList(QDir::Files | QDir::Hidden).size() == 1);
}

TEST_F(RecordingMetadataWriterTest, DiscardedFolderIsNeverRecreated)
{
    const QString recording = folder("1700000000");
    RecordingMetadataWriter writer;
    writer.write(recording, RecordingMetadata{});
    ASSERT_TRUE(writer.removeRecording(recording));
    EXPECT_THROW(writer.write(recording, RecordingMetadata{}), Error);
    EXPECT_FALSE(QFileInfo::exists(recording));
}

TEST_F(RecordingMetadataWriterTest, ConcurrentUpdatesLoseNothing)
{
    const QString recording = folder("1700000000");
    RecordingMetadataWriter sessionWriter;
    RecordingMetadataWriter historyWriter;
    sessionWriter.write(recording, RecordingMetadata{});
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
    EXPECT_EQ(reader.readKind(recording), "dictation");
}

TEST_F(RecordingMetadataWriterTest, RemovingFollowsNoLinkOutOfTheRecordings)
{
    m_dir.write("outside/meta.json", "{}");
    m_dir.write("outside/my-notes.txt", "mine");
    const QString linked = m_dir.filePath("1700000001");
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
    EXPECT_EQ(QDir(recording).entryList(QDir::Files | QDir::Hidden), QStringList{"my-notes.txt"});
}

TEST_F(RecordingMetadataWriterTest, AMetaJsonThatIsNotARegularFileIsReportedNotWaitedFor)
{
    // A FIFO used to block the maintenance worker in open(); /dev/zero to eat the memory.
    const QString fifoFolder = folder("1796000001");
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(fifoFolder).filePath("meta.json")).constData(), 0600), 0);
    const QString zeroFolder = folder("1796000002");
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

    for (const qsizetype size : {qsizetype(FileSizeLimit::recordingMetadata - 4096),
                                 qsizetype(FileSizeLimit::recordingMetadata + 1)}) {
        SCOPED_TRACE(size);
        metadata.privateNotes = QString(size, QLatin1Char('x'));
        const bool fits = metadata.toJson().size() <= FileSizeLimit::recordingMetadata;
        if (fits) {
            writer.write(folder, metadata);
            EXPECT_EQ(RecordingMetadataWriter::read(folder).privateNotes->size(), size) << "read back whole";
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
        ASSERT_TRUE(big.resize(FileSizeLimit::recordingMetadata + 1));
    }
    // A dictation's folder without audio stays out, as before.
    dir.write("recordings/1700000005/meta.json", "{ broken");

    DatabaseManager database(dir.filePath("db/velmorandine.sqlite"));
    ASSERT_TRUE(database.open());
    RecordingRepository repository(database, nullptr);
    MetaJsonFolderReader reader;
    RecordingFolderSync sync(repository, reader, [recordings] { return recordings; });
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
        EXPECT_EQ(found->datetime, QDateTime::fromSecsSinceEpoch(QString(c.name).toLongLong(), QTimeZone::utc()));
    }
    ASSERT_TRUE(row("1700000004"));
    EXPECT_TRUE(row("1700000004")->damagedReason.contains(u"larger than 64 MB"));
    EXPECT_FALSE(row("1700000005"));
    // Nothing in the folders was changed by the listing.
    EXPECT_EQ(dir.read("recordings/1700000001/meta.json"), QByteArray());
}

} // namespace
} // namespace velm
