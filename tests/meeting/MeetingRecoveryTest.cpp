// A meeting whose program was killed while it recorded, taken up at the
// next launch: the folder is made by a child process that records into a
// real session and is killed with SIGKILL; the tail goes through the real
// voice-model stage to a loopback speech server.
#include "meeting/MeetingManagerFixture.h"

#include "audio/OggOpusReader.h"
#include "meeting/MeetingRecovery.h"
#include "meeting/MeetingTranscriberAdapters.h"
#include "support/LoopbackHttpServer.h"
#include "support/OpenAIOnlyCloudEngines.h"
#include "transcription/OpenAICompatibleClient.h"
#include "transcription/VoiceModelStage.h"
#include "util/http/HttpClient.h"

#include <QProcess>
#include <QThread>

#include <cmath>

namespace velm {
namespace {

using test::LoopbackHttpServer;

constexpr auto kChildFolderVariable = "VELM_MEETING_RECOVERY_CHILD";
constexpr int kRate = 16000;
constexpr double kCheckpointSeconds = 30;
constexpr double kAudioSeconds = 40;

std::vector<float> tone(double seconds, double phase)
{
    std::vector<float> samples(std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * float(std::sin((double(i) + phase) * 0.07));
    return samples;
}

// Run by the tests below in a child process: a meeting that wrote its last
// checkpoint at 30 s, recorded on to 40 s and is then killed.
TEST(MeetingRecoveryChild, ChildRecordsAMeetingUntilKilled)
{
    const QString base = qEnvironmentVariable(kChildFolderVariable);
    if (base.isEmpty())
        GTEST_SKIP() << "runs only as the child of the recovery tests";
    RecordingMetadataWriter writer;
    RecordingSession::Options options;
    options.kind = RecordingSession::Kind::meeting;
    options.baseDirectory = base;
    options.initialMetadata.modeName = "Meeting";
    options.initialMetadata.title = QStringLiteral("Budget review");
    options.initialMetadata.systemAudioEnabled = true;
    RecordingSession session(options, writer, nullptr, nullptr);
    session.save();
    for (int second = 0; second < int(kCheckpointSeconds); ++second)
        session.writeMeetingChunk(tone(1, second * kRate));
    session.waitForWrites();
    // The checkpoint as the controller writes it: segments to 30 s.
    std::vector<RecordingSegment> segments = {
        {QStringLiteral("We open the budget."), 0.5f, 14.0f, std::nullopt, 1, std::nullopt, std::nullopt},
        {QStringLiteral("Travel is over plan."), 14.5f, 29.8f, std::nullopt, 2, std::nullopt, std::nullopt}};
    session.saveResult(QStringLiteral("We open the budget. Travel is over plan."), segments,
                       {RecordingSpeaker{QStringLiteral("Ana"), 1}}, std::nullopt);
    for (int second = int(kCheckpointSeconds); second < int(kAudioSeconds); ++second)
        session.writeMeetingChunk(tone(1, second * kRate));
    session.waitForWrites();
    QFile ready(QDir(base).filePath("child-ready"));
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.close();
    for (;;)
        QThread::msleep(100);
}

/// Makes the folder a killed meeting leaves; returns its path.
QString killedMeetingFolder(const QString& recordings)
{
    QDir().mkpath(recordings);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildFolderVariable, recordings);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=MeetingRecoveryChild.ChildRecordsAMeetingUntilKilled"});
    EXPECT_TRUE(child.waitForStarted());
    const QString ready = QDir(recordings).filePath("child-ready");
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo::exists(ready); }, 60000));
    child.kill(); // SIGKILL: no destructor, no end of the stream
    EXPECT_TRUE(child.waitForFinished());
    QFile::remove(ready);
    const QStringList names = QDir(recordings).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(names.size(), 1);
    return names.isEmpty() ? QString() : QDir(recordings).filePath(names.first());
}

double decodableSeconds(const QString& folder)
{
    OggOpusReader::Incremental reader(QDir(folder).filePath("output.ogg"));
    std::size_t samples = 0;
    try {
        while (!reader.atEOF())
            samples += reader.readAvailable().size();
    } catch (const std::exception&) {
    }
    return double(samples) / kRate;
}

class MeetingRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.listen());
        m_server.setHandler([](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::json(R"({"text":"So we cut travel by a tenth."})");
        });
        Model endpoint;
        endpoint.id = QStringLiteral("meeting-endpoint");
        endpoint.modelID = QStringLiteral("whisper-1");
        endpoint.engine = EngineType::cloud;
        endpoint.provider = IntelligenceProvider::custom();
        endpoint.hostScheme = QStringLiteral("http");
        endpoint.hostURL = QStringLiteral("127.0.0.1");
        endpoint.hostPort = m_server.port();
        endpoint.completionPath = QStringLiteral("/v1/audio/transcriptions");
        m_modes.catalogue = {endpoint};
        m_modes.meetingVoiceModel = endpoint.id;
    }

    MeetingRecovery::Dependencies dependencies()
    {
        return {m_modes, m_voiceModel,
                [this](QString folder, std::function<void(RecordingMetadata&)> change) -> QCoro::Task<bool> {
                    m_writer.update(folder, change);
                    co_return true;
                }};
    }

    bool recover(MeetingRecovery& recovery, QStringList folders)
    {
        bool done = false;
        [](MeetingRecovery& recovery, QStringList folders, bool& done) -> QCoro::Task<void> {
            auto recovering = recovery.recover(std::move(folders));
            co_await std::move(recovering);
            done = true;
        }(recovery, std::move(folders), done);
        return test::waitUntil([&] { return done; }, 30000);
    }

    test::TempDir m_dir;
    QString m_recordings = m_dir.filePath("recordings");
    RecordingMetadataWriter m_writer;
    LoopbackHttpServer m_server;
    HttpClient m_http;
    OpenAICompatibleClient m_client{m_http};
    test::OpenAIOnlyCloudEngines m_engines{m_client};
    VoiceModelStage m_stage{{&m_engines}};
    VoiceModelStageMeetingVoiceModel m_voiceModel{m_stage};
    FakeModes m_modes;
};

TEST_F(MeetingRecoveryTest, KilledMeetingGetsItsLengthItsTailAndTheMarkAtTheNextLaunch)
{
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    const RecordingMetadata before = RecordingMetadataWriter::read(folder);
    EXPECT_NEAR(double(before.duration) / 1000.0, kCheckpointSeconds, 0.3) << "as the checkpoint left it";
    const double audio = decodableSeconds(folder);
    EXPECT_GT(audio, kAudioSeconds - 1);

    const QStringList found = MeetingRecovery::unfinishedMeetingFolders(m_recordings);
    ASSERT_EQ(found, QStringList{folder});
    MeetingRecovery recovery(dependencies());
    // What the history row is told: each change, with whether meta.json
    // already had the tail when it came.
    std::vector<std::pair<QStringList, bool>> published;
    const RecoveringMeetings& recovering = recovery.recoveringMeetings();
    QObject::connect(&recovering, &RecoveringMeetings::changed, [&](const QString& name) {
        EXPECT_EQ(name, QFileInfo(folder).fileName());
        published.emplace_back(recovering.transcribingFolders(),
                               RecordingMetadataWriter::read(folder).endedUnexpectedly.value_or(false));
    });
    ASSERT_TRUE(recover(recovery, found));

    const RecordingMetadata after = RecordingMetadataWriter::read(folder);
    EXPECT_NEAR(double(after.duration) / 1000.0, audio, 0.3);
    EXPECT_EQ(after.endedUnexpectedly, true);
    EXPECT_EQ(after.result, "We open the budget. Travel is over plan. So we cut travel by a tenth.");
    EXPECT_EQ(after.rawResult, after.result);
    ASSERT_EQ(after.segments.size(), 3u);
    EXPECT_EQ(after.segments[2].text, "So we cut travel by a tenth.");
    EXPECT_GE(after.segments[2].start, 29.8f) << "on the meeting's timeline";
    // Only the tail went to the voice model: a 16-bit WAV of about ten seconds.
    ASSERT_EQ(m_server.requestCount(), 1);
    const double sentSeconds = double(m_server.requests().first().body.size()) / (2.0 * kRate);
    EXPECT_NEAR(sentSeconds, audio - 29.8, 0.5);
    // Every other field as the checkpoint left it.
    EXPECT_EQ(after.title, before.title);
    EXPECT_EQ(after.modeName, before.modeName);
    EXPECT_EQ(after.systemAudioEnabled, true);
    EXPECT_EQ(after.datetime, before.datetime);
    ASSERT_EQ(after.speakers.size(), 1u);
    EXPECT_EQ(after.speakers[0].name, "Ana");
    EXPECT_EQ(after.segments[0], before.segments[0]);
    // Shown while it ran, and let go only once meta.json had the tail, so the
    // row goes straight from its running state to the stored text.
    const std::vector<std::pair<QStringList, bool>> expected{{QStringList{QFileInfo(folder).fileName()}, false},
                                                             {QStringList{}, true}};
    EXPECT_EQ(published, expected);
    EXPECT_FALSE(recovering.state(QFileInfo(folder).fileName()).has_value());
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty());
}

TEST_F(MeetingRecoveryTest, TailThatCannotBeTranscribedStillGetsTheLengthAndTheMarkOnce)
{
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    m_server.setHandler([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::json(R"({"error":{"message":"overloaded"}})", 503);
    });
    MeetingRecovery recovery(dependencies());
    ASSERT_TRUE(recover(recovery, MeetingRecovery::unfinishedMeetingFolders(m_recordings)));
    const RecordingMetadata after = RecordingMetadataWriter::read(folder);
    EXPECT_NEAR(double(after.duration) / 1000.0, decodableSeconds(folder), 0.3);
    EXPECT_EQ(after.endedUnexpectedly, true);
    EXPECT_EQ(after.result, "We open the budget. Travel is over plan.");
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty());
    // The row keeps saying the last part has no text, and why.
    const auto state = recovery.recoveringMeetings().state(QFileInfo(folder).fileName());
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->tail, RecoveringMeetings::Tail::NotTranscribed);
    EXPECT_TRUE(state->reason.contains(QStringLiteral("503"))) << state->reason.toStdString();
    EXPECT_TRUE(recovery.recoveringMeetings().transcribingFolders().isEmpty());
}

TEST(MeetingRecoveredTailTest, SegmentsAndWordsMoveOntoTheMeetingTimeline)
{
    RecordingMetadata metadata;
    appendRecoveredTail(metadata, QStringLiteral("  late words "),
                        {{QStringLiteral("late words"), 0.5f, 2.0f, std::nullopt, std::nullopt,
                          std::vector<RecordingWordTiming>{{QStringLiteral("late"), 0.5f, 1.0f}}, std::nullopt}},
                        30);
    EXPECT_EQ(metadata.result, "late words");
    ASSERT_EQ(metadata.segments.size(), 1u);
    EXPECT_FLOAT_EQ(metadata.segments[0].start, 30.5f);
    EXPECT_FLOAT_EQ(metadata.segments[0].end, 32.0f);
    EXPECT_FLOAT_EQ((*metadata.segments[0].words)[0].end, 31.0f);
    // Text without segments still gets one, so the transcript view shows it.
    appendRecoveredTail(metadata, QStringLiteral("more"), {}, 40);
    EXPECT_EQ(metadata.result, "late words more");
    EXPECT_FLOAT_EQ(metadata.segments.back().start, 40.0f);
}

} // namespace
} // namespace velm
