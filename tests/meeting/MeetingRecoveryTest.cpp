// A meeting whose program was killed while it recorded, taken up at the
// next launch: the folder is made by a child process that records into a
// real session and is killed with SIGKILL; the tail goes through the real
// voice-model stage to a loopback speech server.
#include "meeting/MeetingManagerFixture.h"

#include "audio/OggOpusReader.h"
#include "meeting/MeetingRecovery.h"
#include "meeting/MeetingTranscriberAdapters.h"
#include "platform/fake/RecordingDesktopNotifications.h"
#include "support/LoopbackHttpServer.h"
#include "support/OpenAIOnlyCloudEngines.h"
#include "transcription/OpenAICompatibleClient.h"
#include "transcription/VoiceModelStage.h"
#include "util/http/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QTimeZone>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace velm {
namespace {

using test::LoopbackHttpServer;

// Carries the recordings folder from parent to child. It is also the switch: without it the child
// test skips itself, so an ordinary run of the whole binary never reaches its endless loop.
constexpr auto kChildFolderVariable = "VELM_MEETING_RECOVERY_CHILD";
constexpr int kRate = 16000;
// Where the stored transcript stops. The child's last segment ends at 29.8 s, just before this,
// and recovery takes up the tail from that segment's end.
constexpr double kCheckpointSeconds = 30;
constexpr double kAudioSeconds = 40;

// phase is the number of samples already made, so one-second chunks join into one unbroken sine:
// second 2 passes 32000 and goes on where sample 31999 stopped.
std::vector<float> recoveryTone(double seconds, double phase)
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
        session.writeMeetingChunk(recoveryTone(1, second * kRate));
    // The first 30 s have to be written before the result is saved, as the parent expects the
    // checkpoint to hold a duration of about 30 s.
    session.waitForWrites();
    // The checkpoint as the controller writes it: segments to 30 s.
    std::vector<RecordingSegment> segments = {
        {QStringLiteral("We open the budget."), 0.5f, 14.0f, std::nullopt, 1, std::nullopt, std::nullopt},
        {QStringLiteral("Travel is over plan."), 14.5f, 29.8f, std::nullopt, 2, std::nullopt, std::nullopt}};
    session.saveResult(QStringLiteral("We open the budget. Travel is over plan."), segments,
                       {RecordingSpeaker{QStringLiteral("Ana"), 1}}, std::nullopt);
    // Ten more seconds with no saveResult after them: this is the audio that has no transcript
    // when the process dies.
    for (int second = int(kCheckpointSeconds); second < int(kAudioSeconds); ++second)
        session.writeMeetingChunk(recoveryTone(1, second * kRate));
    session.waitForWrites();
    // Created only after all 40 s have been written. The parent waits for this file before it
    // kills, so the amount of audio it finds does not depend on timing.
    QFile ready(QDir(base).filePath("child-ready"));
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.close();
    // Never returns, so the session is not destroyed and cannot end the meeting in an orderly way;
    // the parent's kill is the only way out.
    for (;;)
        QThread::msleep(100);
}

/// Makes the folder a killed meeting leaves; returns its path.
QString killedMeetingFolder(const QString& recordings)
{
    // Runs this test binary again with a filter for the child test alone, waits for its ready
    // file, kills it and returns the one session folder it left.
    QDir().mkpath(recordings);
    QProcess child;
    // setProcessEnvironment replaces the whole environment, so the variable is added to a copy of
    // the parent's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildFolderVariable, recordings);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=MeetingRecoveryChild.ChildRecordsAMeetingUntilKilled"});
    // EXPECT rather than ASSERT, since this function returns a value and ASSERT can only return
    // from a void one. Callers check for an empty path.
    EXPECT_TRUE(child.waitForStarted());
    const QString ready = QDir(recordings).filePath("child-ready");
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo::exists(ready); }, 60000));
    child.kill(); // SIGKILL: no destructor, no end of the stream
    // Waits until the process is gone, so that nothing writes to the folder any more while a test
    // reads it.
    EXPECT_TRUE(child.waitForFinished());
    // The ready file belongs to the test, not to a meeting, so it goes before recovery looks
    // through the recordings.
    QFile::remove(ready);
    const QStringList names = QDir(recordings).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(names.size(), 1);
    return names.isEmpty() ? QString() : QDir(recordings).filePath(names.first());
}

// Measures the audio that can really be decoded from a stream that may have no proper end. The
// reader is drained piece by piece; if it throws at the cut, the samples counted so far still
// stand. Tests compare the recovered duration with this, not with the nominal 40 s.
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

/// The waits between attempts pass at once; each one asked for is kept.
class ImmediateMeetingClock final : public MeetingClock {
public:
    double now() const override { return 0; }
    QCoro::Task<> sleep(double seconds) override
    {
        waits.push_back(seconds);
        co_return;
    }
    // In the order asked, so a test can compare both the number of waits and their lengths with
    // the retry delays.
    std::vector<double> waits;
};

// Sets the real recovery on top of the real voice-model stage, with the HTTP client's requests
// going to a server in this process. Unless a test sets another handler, every upload is answered
// with the same single sentence and no timings. The clock does not really wait, so retries cost no
// time.
class MeetingRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the endpoint is filled in, which takes the server's port.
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
        // The model is both in the catalogue and chosen by its id, so that recovery can find the
        // voice model it is to use.
        m_modes.catalogue = {endpoint};
        m_modes.meetingVoiceModel = endpoint.id;
    }

    // Holds a pointer to the fixture's clock and a lambda that uses its writer, so a recovery
    // built from it must not outlive the fixture. Notes, notices and the metadata reader are left
    // at their defaults; tests that need them set them on the returned value.
    MeetingRecovery::Dependencies dependencies()
    {
        return {m_modes, m_voiceModel,
                [this](QString folder, std::function<void(RecordingMetadata&)> change) -> QCoro::Task<bool> {
                    // The change is on its way through the writer before the task reports success;
                    // there is no queue in between as far as recovery can tell.
                    m_writer.update(folder, change);
                    co_return true;
                },
                &m_clock};
    }

    // Runs one recovery to its end and returns false if it takes longer than 30 s, so callers
    // assert on the result before they read meta.json.
    bool recover(MeetingRecovery& recovery, QStringList folders)
    {
        bool done = false;
        // Everything the coroutine needs is passed as a parameter. The lambda object is a
        // temporary that is gone after this statement, so captures would dangle once the coroutine
        // suspends, while parameters are kept in its frame.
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
    // From here to m_voiceModel each member is built from the one before it, so the order of these
    // declarations must stay: client on HTTP, engines on client, stage on engines, voice model on
    // stage.
    HttpClient m_http;
    OpenAICompatibleClient m_client{m_http};
    test::OpenAIOnlyCloudEngines m_engines{m_client};
    VoiceModelStage m_stage{{&m_engines}};
    VoiceModelStageMeetingVoiceModel m_voiceModel{m_stage};
    FakeModes m_modes;
    ImmediateMeetingClock m_clock;
};

TEST_F(MeetingRecoveryTest, KilledMeetingGetsItsLengthItsTailAndTheMarkAtTheNextLaunch)
{
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    const RecordingMetadata before = RecordingMetadataWriter::read(folder);
    EXPECT_NEAR(double(before.duration) / 1000.0, kCheckpointSeconds, 0.3) << "as the checkpoint left it";
    const double audio = decodableSeconds(folder);
    // The stream was never finished, so up to a second at its end may be missing from the file.
    EXPECT_GT(audio, kAudioSeconds - 1);

    const QStringList found = MeetingRecovery::unfinishedMeetingFolders(m_recordings);
    ASSERT_EQ(found, QStringList{folder});
    MeetingRecovery recovery(dependencies());
    // What the history row is told: each change, with whether meta.json
    // already had the tail when it came.
    std::vector<std::pair<QStringList, bool>> published;
    const RecoveringMeetings& recovering = recovery.recoveringMeetings();
    // meta.json is read at the moment of each change, so the pairs show not only which states came
    // but also whether the result was stored before the row was let go.
    QObject::connect(&recovering, &RecoveringMeetings::changed, [&](const QString& name) {
        EXPECT_EQ(name, QFileInfo(folder).fileName());
        published.emplace_back(recovering.transcribingFolders(),
                               RecordingMetadataWriter::read(folder).endedUnexpectedly.value_or(false));
    });
    ASSERT_TRUE(recover(recovery, found));

    const RecordingMetadata after = RecordingMetadataWriter::read(folder);
    EXPECT_NEAR(double(after.duration) / 1000.0, audio, 0.3);
    EXPECT_EQ(after.endedUnexpectedly, true);
    // The two stored sentences stay as they were and the tail's sentence is joined on with a
    // space.
    EXPECT_EQ(after.result, "We open the budget. Travel is over plan. So we cut travel by a tenth.");
    EXPECT_EQ(after.rawResult, after.result);
    ASSERT_EQ(after.segments.size(), 3u);
    EXPECT_EQ(after.segments[2].text, "So we cut travel by a tenth.");
    EXPECT_GE(after.segments[2].start, 29.8f) << "on the meeting's timeline";
    // Only the tail went to the voice model, with the second before it: a
    // 16-bit WAV of about eleven seconds.
    ASSERT_EQ(m_server.requestCount(), 1);
    // Two bytes a sample at 16 kHz. The body also holds the WAV header and the form's other
    // fields, a few hundred bytes that the tolerance of 0.5 s, or 16000 bytes, easily covers.
    const double sentSeconds = double(m_server.requests().first().body.size()) / (2.0 * kRate);
    // With 40 s of audio this is 40 - 29.8 + 1, about 11.2 s.
    EXPECT_NEAR(sentSeconds, audio - 29.8 + double(MeetingRecovery::kTailPreRollSamples) / kRate, 0.5);
    // Every other field as the checkpoint left it.
    EXPECT_EQ(after.title, before.title);
    EXPECT_EQ(after.modeName, before.modeName);
    EXPECT_EQ(after.systemAudioEnabled, true);
    EXPECT_EQ(after.datetime, before.datetime);
    ASSERT_EQ(after.speakers.size(), 1u);
    EXPECT_EQ(after.speakers[0].name, "Ana");
    // The tail is added behind the stored segments without touching them.
    EXPECT_EQ(after.segments[0], before.segments[0]);
    // Shown while it ran, and let go only once meta.json had the tail, so the
    // row goes straight from its running state to the stored text.
    const std::vector<std::pair<QStringList, bool>> expected{{QStringList{QFileInfo(folder).fileName()}, false},
                                                             {QStringList{}, true}};
    EXPECT_EQ(published, expected);
    // A recovery that succeeded leaves no state behind for the row.
    EXPECT_FALSE(recovering.state(QFileInfo(folder).fileName()).has_value());
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty());
}

// The voice model hears the tail with the second before it, and hears the
// stored transcript's last sentence once more at the tail's start (it was
// said again, or it echoed): what it heard in the lead-in and the repeat
// stay out, the new sentence goes in once, on the meeting's timeline.
TEST_F(MeetingRecoveryTest, TailHeardWithItsLeadInAddsEachSentenceOnce)
{
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    // Times count from the start of the upload, whose first second is the lead-in. "plan." lies
    // wholly inside it, the repeated sentence starts just after it, and the new one starts two
    // seconds after the seam.
    m_server.setHandler([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::json(
            R"({"text":"plan. Travel is over plan. So we cut travel by a tenth.","segments":[)"
            R"({"start":0.1,"end":0.9,"text":"plan."},)"
            R"({"start":1.1,"end":2.4,"text":"Travel is over plan."},)"
            R"({"start":3.0,"end":5.5,"text":"So we cut travel by a tenth."}]})");
    });
    MeetingRecovery recovery(dependencies());
    ASSERT_TRUE(recover(recovery, MeetingRecovery::unfinishedMeetingFolders(m_recordings)));
    const RecordingMetadata after = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(after.result, "We open the budget. Travel is over plan. So we cut travel by a tenth.");
    EXPECT_EQ(after.rawResult, after.result);
    ASSERT_EQ(after.segments.size(), 3u);
    EXPECT_EQ(after.segments[2].text, "So we cut travel by a tenth.");
    // The tail starts at 29.8 s and the upload one second earlier, so the upload starts at 28.8 s
    // and the new sentence at 31.8 s.
    const float uploadStart = 29.8f - float(MeetingRecovery::kTailPreRollSamples) / float(kRate);
    EXPECT_NEAR(after.segments[2].start, uploadStart + 3.0f, 0.01f);
    EXPECT_NEAR(after.segments[2].end, uploadStart + 5.5f, 0.01f);
}

// What the voice model heard in the lead-in and the stored transcript does
// not hold (its last segment, untimed inside, says other words there) was
// said once and goes in.
TEST_F(MeetingRecoveryTest, ALeadInSentenceTheStoredTranscriptLacksIsAdded)
{
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    // The first sentence lies at 0.1 s to 0.7 s, inside the lead-in, so its place on the timeline
    // is within the last stored segment. It differs from that segment's words, and this keeps it
    // from being dropped as a repeat.
    m_server.setHandler([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::json(R"({"text":"Please send it. So we cut travel by a tenth.","segments":[)"
                                        R"({"start":0.1,"end":0.7,"text":"Please send it."},)"
                                        R"({"start":3.0,"end":5.5,"text":"So we cut travel by a tenth."}]})");
    });
    MeetingRecovery recovery(dependencies());
    ASSERT_TRUE(recover(recovery, MeetingRecovery::unfinishedMeetingFolders(m_recordings)));
    const RecordingMetadata after = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(after.result, "We open the budget. Travel is over plan. Please send it. So we cut travel by a tenth.");
    // Two stored segments and both sentences of the upload.
    ASSERT_EQ(after.segments.size(), 4u);
    EXPECT_EQ(after.segments[2].text, "Please send it.");
}

TEST_F(MeetingRecoveryTest, TailThatCannotBeTranscribedStillGetsTheLengthAndTheMarkOnce)
{
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    // Every attempt fails the same way, so all the retries are used up.
    m_server.setHandler([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::json(R"({"error":{"message":"overloaded"}})", 503);
    });
    MeetingRecovery recovery(dependencies());
    ASSERT_TRUE(recover(recovery, MeetingRecovery::unfinishedMeetingFolders(m_recordings)));
    const RecordingMetadata after = RecordingMetadataWriter::read(folder);
    EXPECT_NEAR(double(after.duration) / 1000.0, decodableSeconds(folder), 0.3);
    EXPECT_EQ(after.endedUnexpectedly, true);
    EXPECT_EQ(after.result, "We open the budget. Travel is over plan.");
    // The meeting no longer counts as unfinished although its tail failed, so the next launch does
    // not take it up again.
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty());
    // The row keeps saying the last part has no text, and why.
    const auto state = recovery.recoveringMeetings().state(QFileInfo(folder).fileName());
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->tail, RecoveringMeetings::Tail::NotTranscribed);
    EXPECT_TRUE(state->reason.contains(QStringLiteral("503"))) << state->reason.toStdString();
    EXPECT_TRUE(recovery.recoveringMeetings().transcribingFolders().isEmpty());
    // Asked again after each wait before it gave up.
    EXPECT_EQ(m_server.requestCount(), int(std::size(MeetingRecovery::kRetryDelaysSeconds)) + 1);
    EXPECT_EQ(m_clock.waits.size(), std::size(MeetingRecovery::kRetryDelaysSeconds));
}

// A busy engine that fails the first upload, or one that times out: the
// tail is asked for again and its words reach meta.json.
TEST_F(MeetingRecoveryTest, TailThatFailsOnceIsTranscribedOnTheRetry)
{
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    int requests = 0;
    m_server.setHandler([&requests](const LoopbackHttpServer::Request&) {
        // Only the first upload is refused; the second request gets the sentence.
        if (++requests == 1)
            return LoopbackHttpServer::json(R"({"error":{"message":"overloaded"}})", 503);
        return LoopbackHttpServer::json(R"({"text":"So we cut travel by a tenth."})");
    });
    MeetingRecovery recovery(dependencies());
    ASSERT_TRUE(recover(recovery, MeetingRecovery::unfinishedMeetingFolders(m_recordings)));
    const RecordingMetadata after = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(after.result, "We open the budget. Travel is over plan. So we cut travel by a tenth.");
    EXPECT_EQ(after.endedUnexpectedly, true);
    EXPECT_EQ(requests, 2);
    // One wait, the first of the delays: the later ones are not used once an attempt succeeds.
    EXPECT_EQ(m_clock.waits, std::vector<double>{MeetingRecovery::kRetryDelaysSeconds[0]});
    EXPECT_FALSE(recovery.recoveringMeetings().state(QFileInfo(folder).fileName()).has_value());
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty());
}

// A tail longer than a piece goes in pieces that cover it without a gap,
// each cut in the pause nearest its end.
TEST(MeetingRecoveredTailTest, LongTailIsCutInPiecesAtItsPauses)
{
    const qint64 piece = MeetingRecovery::kTailPieceSamples;
    // The tail starts 5 s in, so it is two full pieces and 15 s long, too long for two pieces
    // whatever the cuts.
    std::vector<float> samples(std::size_t(2 * piece + 20 * kRate), 0.3f);
    // A pause 4 s before the first piece's limit.
    const qint64 pause = 5 * kRate + piece - 4 * kRate;
    std::fill(samples.begin() + pause, samples.begin() + pause + kRate / 2, 0.0f);
    const qint64 from = 5 * kRate;
    const qint64 end = qint64(samples.size());
    const std::vector<SampleRange> pieces = recoveredTailPieces(samples, from, end);
    // Cutting in the pause leaves a full piece and about 19 s, which takes two more pieces.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces.front().lower, from);
    EXPECT_EQ(pieces.back().upper, end);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        // Each piece starts exactly where the one before it stopped, so no sample is sent twice or
        // left out.
        EXPECT_EQ(pieces[i].upper, pieces[i + 1].lower);
        EXPECT_LE(pieces[i].length(), piece);
    }
    // The cut lies within the half second of silence, not at the length limit.
    EXPECT_GE(pieces[0].upper, pause);
    EXPECT_LE(pieces[0].upper, pause + kRate / 2);
    // A short tail is one piece.
    EXPECT_EQ(recoveredTailPieces(samples, end - 10 * kRate, end), (std::vector<SampleRange>{{end - 10 * kRate, end}}));
}

/// Notes as a language model writes them, with the request kept.
class ScriptedMeetingNotes final : public MeetingNotesPort {
public:
    // Answers at once with fixed notes and takes no account of the stop token. The request is
    // stored first, so a test can check which transcript the notes were asked for.
    QCoro::Task<MeetingNotesResult> summarize(Request request, std::stop_token) override
    {
        requests.push_back(request);
        MeetingNotesResult result;
        result.title = QStringLiteral("Travel budget");
        result.summaryBody = QStringLiteral("- Travel is cut by a tenth.");
        result.succeeded = succeeds;
        result.templateKey = QStringLiteral("default");
        co_return result;
    }
    std::vector<Request> requests;
    bool succeeds = true;
};

// A meeting cut off before its end never had its notes written: the
// recovery writes them as the end does, from the whole transcript, or
// without a model gives it the title the end would (its date and words).
TEST_F(MeetingRecoveryTest, RecoveredMeetingGetsTheNotesAndTitleItsEndWouldHaveWritten)
{
    for (const bool withModel : {true, false}) {
        // A folder of its own for each round, so the second round finds just its own killed
        // meeting.
        test::TempDir dir;
        const QString folder = killedMeetingFolder(dir.filePath("recordings"));
        ASSERT_FALSE(folder.isEmpty());
        // The child stored a title, and a stored title is kept, as the first recovery test shows.
        // It is removed here so that a new one has to be made.
        m_writer.update(folder, [](RecordingMetadata& metadata) { metadata.title.reset(); });
        ScriptedMeetingNotes notes;
        MeetingRecovery::Dependencies withNotes = dependencies();
        // In the second round notes stays unset, which is how recovery is told that there is no
        // language model.
        if (withModel)
            withNotes.notes = &notes;
        MeetingRecovery recovery(std::move(withNotes));
        ASSERT_TRUE(recover(recovery, MeetingRecovery::unfinishedMeetingFolders(dir.filePath("recordings"))));
        const RecordingMetadata after = RecordingMetadataWriter::read(folder);
        if (withModel) {
            ASSERT_EQ(notes.requests.size(), 1u);
            EXPECT_EQ(notes.requests[0].transcript, after.result) << "the notes come from the recovered transcript";
            EXPECT_EQ(after.title, QStringLiteral("Travel budget"));
            EXPECT_EQ(after.llmResult, QStringLiteral("- Travel is cut by a tenth."));
        } else {
            ASSERT_TRUE(after.title.has_value());
            // Only the end is compared because the date in front changes from run to run. The six
            // words are the first of the transcript.
            EXPECT_TRUE(after.title->endsWith(QStringLiteral("\u2014 We open the budget. Travel is")))
                << after.title->toStdString();
            EXPECT_FALSE(after.llmResult.has_value());
        }
        EXPECT_EQ(after.endedUnexpectedly, true);
    }
}

// A segment with text and times only; the optional fields stay unset.
RecordingSegment segment(const char* text, float start, float end)
{
    return {QString::fromUtf8(text), start, end, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

// The stored transcript ends with "Travel is over plan." at 29.8 s; the tail
// runs from there. Whatever the tail repeats at its start is the stored
// transcript's, heard again: it is kept once, as it was stored.
TEST(MeetingRecoveredTailTest, AppendsOnlyWhatTheStoredTranscriptDoesNotEndWith)
{
    struct Case {
        const char* name;
        std::vector<RecordingSegment> tail;
        QString expected;
        // Counted on top of the two stored segments, so 0 means that the whole tail was a repeat.
        std::size_t addedSegments;
    };
    const std::vector<Case> cases{
        {"new words only", {segment("So we cut travel.", 30.5f, 32.0f)},
         "We open the budget. Travel is over plan. So we cut travel.", 1},
        {"the last sentence again, then new words",
         {segment("Travel is over plan.", 30.0f, 31.5f), segment("So we cut travel.", 32.0f, 33.0f)},
         "We open the budget. Travel is over plan. So we cut travel.", 1},
        {"the last words again inside a longer segment", {segment("over plan. So we cut travel.", 29.9f, 32.0f)},
         "We open the budget. Travel is over plan. So we cut travel.", 1},
        {"nothing but the repeat", {segment("Travel is over plan.", 30.0f, 31.5f)},
         "We open the budget. Travel is over plan.", 0},
        {"the same words far from the seam are said again",
         {segment("So we cut travel.", 30.5f, 32.0f), segment("Travel is over plan.", 33.0f, 34.0f)},
         "We open the budget. Travel is over plan. So we cut travel. Travel is over plan.", 2},
    };
    for (const Case& c : cases) {
        RecordingMetadata metadata;
        metadata.rawResult = metadata.result = QStringLiteral("We open the budget. Travel is over plan.");
        metadata.segments = {segment("We open the budget.", 0.5f, 14.0f), segment("Travel is over plan.", 14.5f, 29.8f)};
        // The seam: the end of the last stored segment as a sample index, about 476800.
        const qint64 from = qint64(29.8 * kRate);
        // The first range is the tail itself, the second the audio sent for it, which starts one
        // second earlier for the lead-in.
        MeetingChunkResult tail{{from, 40 * kRate}, {from - kRate, 40 * kRate}, QString(), c.tail};
        // The tail's text is its segments joined by spaces, so that the text and the segments say
        // the same and both have to lose the same repeated words.
        for (const RecordingSegment& piece : c.tail)
            tail.text += (tail.text.isEmpty() ? QString() : QStringLiteral(" ")) + piece.text;
        appendRecoveredTail(metadata, tail);
        EXPECT_EQ(metadata.rawResult, c.expected) << c.name;
        EXPECT_EQ(metadata.result, c.expected) << c.name;
        EXPECT_EQ(metadata.segments.size(), 2 + c.addedSegments) << c.name;
        // Skipped where nothing was added. Elsewhere the first new segment must hold the new words
        // alone, also where the repeat and the new words came in one segment.
        if (metadata.segments.size() > 2) {
            EXPECT_EQ(metadata.segments[2].text, QStringLiteral("So we cut travel.")) << c.name;
        }
    }
}

TEST(MeetingRecoveredTailTest, TheFirstSegmentLosesTheRepeatedWordsWithTheirTimings)
{
    RecordingMetadata metadata;
    metadata.rawResult = metadata.result = QStringLiteral("Travel is over plan.");
    metadata.segments = {segment("Travel is over plan.", 25.0f, 29.8f)};
    RecordingSegment first = segment("over plan. So we", 29.5f, 31.0f);
    // The first two words repeat the stored ending and the last two are new. The cut therefore
    // falls inside the segment, and its word list has to be shortened along with its text.
    first.words = std::vector<RecordingWordTiming>{{QStringLiteral("over"), 29.5f, 29.7f},
                                                   {QStringLiteral("plan."), 29.7f, 29.9f},
                                                   {QStringLiteral("So"), 30.2f, 30.4f},
                                                   {QStringLiteral("we"), 30.4f, 31.0f}};
    const qint64 from = qint64(29.8 * kRate);
    appendRecoveredTail(metadata, {{from, 35 * kRate}, {from - kRate, 35 * kRate}, first.text, {first}});
    EXPECT_EQ(metadata.result, "Travel is over plan. So we");
    ASSERT_EQ(metadata.segments.size(), 2u);
    EXPECT_EQ(metadata.segments[1].text, "So we");
    ASSERT_TRUE(metadata.segments[1].words.has_value());
    // Had the timings of "over" and "plan." stayed, the word list would no longer match the text
    // "So we".
    ASSERT_EQ(metadata.segments[1].words->size(), 2u);
    EXPECT_EQ(metadata.segments[1].words->front().text, "So");
    // Into an empty transcript the tail goes whole.
    RecordingMetadata empty;
    appendRecoveredTail(empty, {{0, 5 * kRate}, {0, 5 * kRate}, QStringLiteral("late words"),
                                {segment("late words", 0.5f, 2.0f)}});
    EXPECT_EQ(empty.result, "late words");
    ASSERT_EQ(empty.segments.size(), 1u);
}

// ---- a full disk while recording: a real tmpfs filled, then freed ----------

constexpr auto kSmallDiskVariable = "VELM_FULL_DISK_CHILD";

/// A small tmpfs mounted for one test, and a file that fills what is left of it.
class SmallDisk {
public:
    explicit SmallDisk(const QString& at)
    {
        QDir().mkpath(at);
        // Mounting needs privileges that many test environments lack. A refusal is no failure: the
        // path stays empty, the system's message is kept and MOUNT_OR_SKIP skips the test with it.
        if (::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=3m,mode=0700") == 0)
            m_path = at;
        else
            m_reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        // Unmounts only what was mounted here. MNT_DETACH takes the mount out of the tree even if
        // some file on it is still open.
        if (!m_path.isEmpty())
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }
    /// Writes until the disk refuses even one byte.
    void fill()
    {
        const QByteArray filler = QFile::encodeName(QDir(m_path).filePath(QStringLiteral("filler")));
        const int descriptor = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0);
        const std::vector<char> block(64 * 1024, 'x');
        // Starts with blocks of 64 KB and halves the size each time the disk refuses one, down to
        // a single byte. Stopping at the first refusal of a large block could leave room for a
        // small meta.json, and the disk would not be full for the session.
        for (std::size_t size = block.size(); size > 0; size /= 2)
            while (::write(descriptor, block.data(), size) == ssize_t(size)) {
            }
        ::close(descriptor);
    }
    // fill() has closed the file, so removing it gives its blocks back at once.
    void free() { QFile::remove(QDir(m_path).filePath(QStringLiteral("filler"))); }

private:
    // Empty when nothing was mounted; both the destructor and MOUNT_OR_SKIP go by this.
    QString m_path;
    QString m_reason;
};

// GTEST_SKIP returns from the function it stands in, so this has to be used in the test body
// itself and before the disk is touched. It expands to a bare if statement, and the semicolon
// comes from the caller.
#define MOUNT_OR_SKIP(disk)                                                                                            \
    if ((disk).path().isEmpty())                                                                                       \
    GTEST_SKIP() << "a tmpfs cannot be mounted here (" << (disk).reason().toStdString()                                \
                 << "); the full disk is tried through injected writers in RecordingSessionFullDiskTest"

// One segment that ends at 2.5 s, inside the 3 s that are recorded before the disk fills.
std::vector<RecordingSegment> checkpointSegments()
{
    return {{QStringLiteral("We open the budget."), 0.5f, 2.5f, std::nullopt, std::nullopt, std::nullopt,
             std::nullopt}};
}

// Makes an empty file. Parent and child use such files as signals: one creates the file, the other
// polls for its name.
void touch(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
}

// Run by the test below in a child process: records onto the small disk,
// goes on while it is full, and is killed there.
TEST(MeetingFullDiskChild, ChildRecordsOntoAFullDiskUntilKilled)
{
    const QString base = qEnvironmentVariable(kSmallDiskVariable);
    if (base.isEmpty())
        GTEST_SKIP() << "runs only as the child of the full disk tests";
    // The signal files live in a folder off the small disk, as they must still be created while
    // that disk is full.
    const QString control = qEnvironmentVariable("VELM_FULL_DISK_CONTROL");
    RecordingMetadataWriter writer;
    RecordingSession::Options options;
    options.kind = RecordingSession::Kind::meeting;
    options.baseDirectory = base;
    options.initialMetadata.modeName = "Meeting";
    RecordingSession session(options, writer, nullptr, nullptr);
    session.save();
    for (int second = 0; second < 3; ++second)
        session.writeMeetingChunk(recoveryTone(1, second * kRate));
    session.updateNotes(QStringLiteral("Budget"), QStringLiteral("typed before the disk filled"), std::nullopt);
    session.saveResult(QStringLiteral("We open the budget."), checkpointSegments(), {}, std::nullopt);
    // Everything up to here must be on the disk before "recorded" is given, since the parent fills
    // the disk on that signal and later expects these notes and this transcript.
    session.waitForWrites();
    touch(QDir(control).filePath("recorded"));
    // Nothing more is recorded until the parent says the disk is full, so none of the second half
    // can slip through while there is still room.
    while (!QFileInfo::exists(QDir(control).filePath("full")))
        QThread::msleep(20);
    for (int second = 3; second < 6; ++second)
        session.writeMeetingChunk(recoveryTone(1, second * kRate));
    session.updateNotes(QStringLiteral("Budget"), QStringLiteral("typed while the disk was full"), std::nullopt);
    // Returns although the disk takes nothing: writes that cannot be done are held by the session.
    // "held" then tells the parent that it may kill.
    session.waitForWrites();
    touch(QDir(control).filePath("held"));
    for (;;)
        QThread::msleep(100);
}

TEST_F(MeetingRecoveryTest, ATmpfsFilledWhileRecordingThenFreedKeepsNotesTranscriptAndAudio)
{
    SmallDisk disk(m_dir.filePath("small"));
    MOUNT_OR_SKIP(disk);
    RecordingMetadataWriter writer;
    RecordingSession::Options options;
    options.kind = RecordingSession::Kind::meeting;
    options.baseDirectory = QDir(disk.path()).filePath("recordings");
    options.initialMetadata.modeName = "Meeting";
    auto session = std::make_shared<RecordingSession>(options, writer, nullptr, nullptr);
    std::atomic<int> metadataWritten{0};
    session->setStorageEventHandler([&](RecordingSession::StorageEvent event, const QString&) {
        // The comparison adds 1 for a metadata write and 0 for any other event.
        metadataWritten += event == RecordingSession::StorageEvent::metadataWritten;
    });
    const QString folder = *session->folderPath();
    session->save();
    int seconds = 0;
    for (; seconds < 3; ++seconds)
        session->writeMeetingChunk(recoveryTone(1, seconds * kRate));
    session->waitForWrites();

    disk.fill();
    // Three seconds recorded with no room, followed by notes and a result. All of it has to
    // survive in the session until there is space again.
    for (; seconds < 6; ++seconds)
        session->writeMeetingChunk(recoveryTone(1, seconds * kRate));
    session->updateNotes(QStringLiteral("Budget"), QStringLiteral("typed while the disk was full"), std::nullopt);
    session->saveResult(QStringLiteral("We open the budget."), checkpointSegments(), {}, std::nullopt);
    session->waitForWrites();
    EXPECT_FALSE(RecordingMetadataWriter::read(folder).privateNotes.has_value()) << "the disk is full";
    // Six seconds were recorded, and the part that did not fit must not be counted as being on
    // disk.
    EXPECT_LT(session->audioSecondsOnDisk(), 5.5);

    disk.free();
    // The retries ride on the meeting's audio, as while it records.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // Each poll records one more second, which gives the session its chance to retry.
            // seconds goes up with it, so at the end it is the true length of all audio handed in.
            session->writeMeetingChunk(recoveryTone(1, seconds++ * kRate));
            session->waitForWrites();
            return metadataWritten.load() > 0;
        },
        30000));
    // The end in its usual order: finish the audio stream, store the final result, mark the
    // meeting ended, then wait until it is all written. Only then are the files read.
    session->finishOpusStream();
    session->saveResult(QStringLiteral("We open the budget."), checkpointSegments(), {}, std::nullopt);
    session->markMeetingEnded();
    session->waitForWrites();

    const RecordingMetadata stored = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(stored.privateNotes, QStringLiteral("typed while the disk was full"));
    EXPECT_EQ(stored.result, QStringLiteral("We open the budget."));
    // Covers the seconds recorded before, during and after the full disk.
    EXPECT_NEAR(decodableSeconds(folder), double(seconds), 0.1) << "no second of audio lost";
    EXPECT_NEAR(double(stored.duration) / 1000.0, double(seconds), 0.1);
    // An orderly end leaves nothing for the recovery to take up at the next launch.
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(options.baseDirectory).isEmpty());
}

TEST_F(MeetingRecoveryTest, AMeetingKilledWhileTheDiskIsFullIsRecoveredOnceThereIsRoom)
{
    SmallDisk disk(m_dir.filePath("small"));
    MOUNT_OR_SKIP(disk);
    const QString recordings = QDir(disk.path()).filePath("recordings");
    const QString control = m_dir.filePath("control");
    QDir().mkpath(recordings);
    QDir().mkpath(control);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kSmallDiskVariable, recordings);
    environment.insert("VELM_FULL_DISK_CONTROL", control);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=MeetingFullDiskChild.ChildRecordsOntoAFullDiskUntilKilled"});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(QDir(control).filePath("recorded")); }, 60000));
    // The disk is filled before "full" is given; the other way round the child could still write
    // into free space.
    disk.fill();
    touch(QDir(control).filePath("full"));
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(QDir(control).filePath("held")); }, 60000));
    child.kill(); // SIGKILL while its writes are held
    ASSERT_TRUE(child.waitForFinished());
    // Freed only after the child is gone, so it has no chance to write what it was holding.
    disk.free();

    const QStringList found = MeetingRecovery::unfinishedMeetingFolders(recordings);
    ASSERT_EQ(found.size(), 1) << "the in-progress mark is still there";
    const QString folder = found.first();
    MeetingRecovery recovery(dependencies());
    ASSERT_TRUE(recover(recovery, found));
    const RecordingMetadata after = RecordingMetadataWriter::read(folder);
    // What reached the disk before it filled is whole; what was held died with the process.
    EXPECT_EQ(after.privateNotes, QStringLiteral("typed before the disk filled"));
    // Only the beginning is fixed: the audio after the stored segment's end at 2.5 s goes to the
    // voice model, and its sentence may follow.
    EXPECT_TRUE(after.result.startsWith(QStringLiteral("We open the budget."))) << after.result.toStdString();
    EXPECT_EQ(after.endedUnexpectedly, true);
    const double audio = decodableSeconds(folder);
    // The three seconds from before the disk filled, less a little for the end of an unfinished
    // stream.
    EXPECT_GE(audio, 2.9);
    EXPECT_NEAR(double(after.duration) / 1000.0, audio, 0.3);
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(recordings).isEmpty());
}

// ---- a meeting left recording whose meta.json is damaged -------------------

QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened and an empty file both give an empty array, so callers that
    // have to tell them apart also check that the file exists.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One way to spoil meta.json. The function is called after the child has been killed and before
// the recovery runs.
struct DamageCase {
    const char* name;
    std::function<void(const QString& metaPath)> damage;
    const char* reason; ///< in the reason the row shows
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

class MeetingRecoveryDamageTest : public MeetingRecoveryTest, public ::testing::WithParamInterface<DamageCase> {};

// A record that cannot be used is moved aside and a new one is built from what is left: the length
// and the text from the audio, the date from the folder's name. The meeting must then count as
// finished, or every launch would do this again.
TEST_P(MeetingRecoveryDamageTest, IsListedAsDamagedWithItsAudioAndTheDamagedFileKept)
{
    const DamageCase& c = GetParam();
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    const QString metaPath = QDir(folder).filePath("meta.json");
    c.damage(metaPath);
    // Read before the recovery moves the file. Contents are kept for files under 1 MB only; for
    // the huge sparse case it is enough below that the moved file exists.
    const QByteArray damaged = QFileInfo::exists(metaPath) && QFileInfo(metaPath).size() < (1 << 20)
                                   ? fileBytes(metaPath)
                                   : QByteArray();
    const bool hadFile = QFileInfo::exists(metaPath);
    const double audio = decodableSeconds(folder);
    ASSERT_GT(audio, kAudioSeconds - 1);

    const QStringList found = MeetingRecovery::unfinishedMeetingFolders(m_recordings);
    // Found even where meta.json is missing or unreadable, because the in-progress file in the
    // folder marks the meeting, not its record.
    ASSERT_EQ(found, QStringList{folder});
    MeetingRecovery recovery(dependencies());
    ASSERT_TRUE(recover(recovery, found));

    const RecordingMetadata after = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(after.kind, RecordingKind::meeting);
    EXPECT_EQ(after.endedUnexpectedly, true);
    ASSERT_TRUE(after.damagedReason.has_value());
    EXPECT_TRUE(after.damagedReason->contains(QLatin1String(c.reason))) << after.damagedReason->toStdString();
    EXPECT_NEAR(double(after.duration) / 1000.0, audio, 0.3) << "the audio is the meeting's";
    // With no stored segment to start from, the tail is all of the audio, and the server's one
    // sentence is the whole transcript.
    EXPECT_EQ(after.result, "So we cut travel by a tenth.") << "the whole audio was transcribed again";
    // The folder is named after the start in seconds since the epoch, so the date can be had again
    // without the record.
    EXPECT_EQ(after.datetime, formatRecordingDate(QDateTime::fromSecsSinceEpoch(
                                  QFileInfo(folder).fileName().toLongLong(), QTimeZone::utc())));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("output.ogg")));
    if (hadFile) {
        EXPECT_TRUE(after.damagedReason->contains(u"meta.json.damaged"));
        if (!damaged.isEmpty())
            EXPECT_EQ(fileBytes(QDir(folder).filePath("meta.json.damaged")), damaged) << "kept as it was";
        else
            EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("meta.json.damaged")));
    }
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, MeetingRecoveryDamageTest,
    ::testing::Values(
        DamageCase{"Truncated",
                   [](const QString& path) {
                       QFile file(path);
                       // ReadWrite keeps the contents on opening, so that resize() leaves the
                       // first half of the real record.
                       ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                       ASSERT_TRUE(file.resize(file.size() / 2));
                   },
                   "could not be read"},
        DamageCase{"Empty",
                   [](const QString& path) {
                       QFile file(path);
                       ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                   },
                   "was empty"},
        DamageCase{"Missing", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, "was missing"},
        DamageCase{"Binary",
                   [](const QString& path) {
                       QByteArray bytes(4096, '\0');
                       // A fixed formula gives the same bytes in each run, starting with 13 and
                       // 252, so a failure can be repeated.
                       for (int i = 0; i < bytes.size(); ++i)
                           bytes[i] = char((i * 7919 + 13) & 0xff);
                       QFile file(path);
                       ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                       file.write(bytes);
                   },
                   "could not be read"},
        DamageCase{"PastTheReadLimit",
                   [](const QString& path) {
                       // Sparse: the size as found without the disk space.
                       QFile file(path);
                       ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                       ASSERT_TRUE(file.resize(FileSizeLimit::recordingMetadata + 4096));
                   },
                   "larger than 64 MB"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// ---- a meeting left recording whose meta.json cannot be read now -----------

/// How reading meta.json fails, and what recovery must then do with it.
struct ReadErrorCase {
    const char* name;
    /// Reading fails this many times (-1: always) with this error number; 0: the file itself is changed.
    int failures;
    // An errno value from which the thrown error is made; it plays no part when failures is 0.
    int error;
    // Left empty in the cases where the file itself is whole and just the reading fails.
    std::function<void(const QString& metaPath)> change;
    bool recovered; ///< the folder is recovered this launch (else left as it is and told)
};

void PrintTo(const ReadErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

class MeetingRecoveryReadErrorTest : public MeetingRecoveryTest, public ::testing::WithParamInterface<ReadErrorCase> {};

// Tells a bad file from a bad moment. When reading fails for a while, the recovery waits and reads
// again; when it goes on failing, or the record is valid JSON that does not fit, the folder is
// left exactly as it was, with a notice and a reason in the history row.
TEST_P(MeetingRecoveryReadErrorTest, OnlyDamageSetsTheFileAsideAnythingElseLeavesItAndIsTold)
{
    const ReadErrorCase& c = GetParam();
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    const QString metaPath = QDir(folder).filePath("meta.json");
    if (c.change)
        c.change(metaPath);
    // Taken after the case's change, so the later comparison shows that the recovery itself wrote
    // nothing.
    const QByteArray before = fileBytes(metaPath);

    std::atomic<int> failuresLeft{c.failures};
    MeetingRecovery::Dependencies deps = dependencies();
    deps.readMetadataFile = [&](const QString& path) -> QByteArray {
        // A positive count goes down with each failure until reading works; -1 is never counted
        // down and so fails for good. With 2 the first two reads throw and the third returns the
        // real file.
        if (failuresLeft.load() != 0) {
            if (failuresLeft.load() > 0)
                --failuresLeft;
            throw fileReadError(path, c.error);
        }
        return readFileContents(path, FileSizeLimit::recordingMetadata);
    };
    RecordingDesktopNotifications notices;
    deps.notices = &notices;
    // The reader refers to failuresLeft and the notices are held by pointer; both are declared
    // before the recovery and so outlive it.
    MeetingRecovery recovery(deps);
    ASSERT_TRUE(recover(recovery, {folder}));

    const QString name = QFileInfo(folder).fileName();
    EXPECT_FALSE(QFileInfo::exists(metaPath + ".damaged")) << "nothing damaged is set aside";
    // Here a retry got through, so the meeting is recovered from its own record and the user is
    // told nothing.
    if (c.recovered) {
        const RecordingMetadata after = RecordingMetadataWriter::read(folder);
        EXPECT_EQ(after.title, "Budget review") << "the meeting's own record";
        EXPECT_TRUE(after.result.startsWith("We open the budget.")) << after.result.toStdString();
        EXPECT_FALSE(after.damagedReason.has_value());
        EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty());
        EXPECT_TRUE(notices.shown.isEmpty());
        return;
    }
    EXPECT_EQ(fileBytes(metaPath), before) << "meta.json is left as it was";
    // All the read delays were used before it gave up, also for the record that could be read but
    // not understood.
    EXPECT_EQ(m_clock.waits.size(), std::size(MeetingRecovery::kReadRetryDelaysSeconds)) << "read again first";
    // The in-progress mark is kept, unlike after a failed transcription, because nothing of this
    // meeting has been recovered yet.
    EXPECT_EQ(MeetingRecovery::unfinishedMeetingFolders(m_recordings), QStringList{folder})
        << "the next launch tries again";
    const auto state = recovery.recoveringMeetings().state(name);
    ASSERT_TRUE(state.has_value()) << "the history row says why";
    EXPECT_EQ(state->tail, RecoveringMeetings::Tail::NotTranscribed);
    EXPECT_TRUE(state->reason.contains("could not be read")) << state->reason.toStdString();
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_TRUE(notices.shown.front().notice.body.contains("Nothing was changed"));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, MeetingRecoveryReadErrorTest,
    ::testing::Values(ReadErrorCase{"TooManyOpenFilesOnce", 1, EMFILE, {}, true},
                      ReadErrorCase{"IOErrorTwice", 2, EIO, {}, true},
                      ReadErrorCase{"IOErrorThatStays", -1, EIO, {}, false},
                      ReadErrorCase{"AnotherVersionsRecord", 0, 0,
                                    [](const QString& path) {
                                        // JSON, but a field this version reads otherwise.
                                        QJsonObject object = QJsonDocument::fromJson(fileBytes(path)).object();
                                        // A string where the record is expected to hold something
                                        // else: the JSON still parses, but the record as a whole
                                        // does not.
                                        object.insert("promptContext", QStringLiteral("read otherwise"));
                                        QFile file(path);
                                        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                                        file.write(QJsonDocument(object).toJson());
                                    },
                                    false}),
    [](const ::testing::TestParamInfo<ReadErrorCase>& info) { return std::string(info.param.name); });

// ---- a meeting left recording whose meta.json is past the whole-read size ---

/// The record with the list `key` holding its own elements and then copies
/// of `element`, as one line just past the size read whole.
void growListPastTheReadLimit(const QString& metaPath, const QString& key, const QByteArray& element)
{
    QJsonObject object = QJsonDocument::fromJson(fileBytes(metaPath)).object();
    ASSERT_FALSE(object.isEmpty());
    // Taken out of the object so that the list can be written last, by hand, with its own elements
    // in front.
    const QJsonArray own = object.take(key).toArray();
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Drops the closing brace to go on writing inside the object. With {"a":1}, an empty list "k"
    // and the element "x" the result is {"a":1,"k":["x","x", and so on up to the closing "]}".
    bytes.chop(1);
    bytes += ",\"" + key.toUtf8() + "\":";
    QByteArray list = QJsonDocument(own).toJson(QJsonDocument::Compact);
    list.chop(1);
    bytes += list;
    // Room for the whole text in advance, so that the string of over 64 MB is not moved again and
    // again as it grows.
    bytes.reserve(FileSizeLimit::recordingMetadata + (1 << 20));
    // Stops at the first element that takes the size past the limit. The comma is left out just
    // once, before the first element of a list that was empty.
    for (int i = 0; bytes.size() <= FileSizeLimit::recordingMetadata; ++i)
        bytes += (i == 0 && own.isEmpty() ? "" : ",") + element;
    bytes += "]}";
    QFile file(metaPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A record too large to be read whole but otherwise in order. Which list has grown decides whether
// the tail can still be added.
struct LargeRecordCase {
    const char* name;
    QString list;       ///< the list grown past the size
    QByteArray element; ///< what it is grown with
    bool tailAdded;     ///< the list still read whole: the tail goes in
};

void PrintTo(const LargeRecordCase& c, std::ostream* out)
{
    *out << c.name;
}

class MeetingRecoveryLargeRecordTest : public MeetingRecoveryTest,
                                       public ::testing::WithParamInterface<LargeRecordCase> {};

// Size alone is not damage: the record stays in place, the fields that were read are kept, and the
// length and the mark of an unexpected end are still stored.
TEST_P(MeetingRecoveryLargeRecordTest, WhatTheBoundedReaderReadsIsKeptAndTheRecordIsNotSetAside)
{
    const LargeRecordCase& c = GetParam();
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    const QString metaPath = QDir(folder).filePath("meta.json");
    growListPastTheReadLimit(metaPath, c.list, c.element);
    ASSERT_GT(QFileInfo(metaPath).size(), FileSizeLimit::recordingMetadata);

    MeetingRecovery recovery(dependencies());
    ASSERT_TRUE(recover(recovery, MeetingRecovery::unfinishedMeetingFolders(m_recordings)));

    // The pattern would also match any copy set aside under a name that begins with meta.json.
    EXPECT_EQ(QDir(folder).entryList({"meta.json*"}, QDir::Files), QStringList{"meta.json"}) << "nothing set aside";
    const RecordingMetadata after = RecordingMetadataWriter::read(folder);
    EXPECT_FALSE(after.damagedReason.has_value());
    EXPECT_EQ(after.title, "Budget review");
    EXPECT_EQ(after.endedUnexpectedly, true);
    EXPECT_NEAR(double(after.duration) / 1000.0, decodableSeconds(folder), 0.3);
    ASSERT_FALSE(after.speakers.empty());
    EXPECT_EQ(after.speakers[0].name, "Ana");
    // Had the record been written back from just what was read into memory, the long list would
    // have been cut and the file would be smaller.
    EXPECT_GT(QFileInfo(metaPath).size(), FileSizeLimit::recordingMetadata) << "every element kept";
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty());
    const auto state = recovery.recoveringMeetings().state(QFileInfo(folder).fileName());
    if (c.tailAdded) {
        EXPECT_EQ(after.result, "We open the budget. Travel is over plan. So we cut travel by a tenth.");
        EXPECT_FALSE(state.has_value());
    } else {
        // The segment list was not read to its end, so the place where the transcript stops is
        // unknown. Sending audio from a guessed place could repeat or skip words, so nothing is
        // uploaded and the stored text stays.
        EXPECT_EQ(after.result, "We open the budget. Travel is over plan.");
        EXPECT_EQ(m_server.requestCount(), 0) << "where the transcript ends is not known";
        ASSERT_TRUE(state.has_value()) << "the history row says why";
        EXPECT_EQ(state->tail, RecoveringMeetings::Tail::NotTranscribed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MeetingRecoveryLargeRecordTest,
    ::testing::Values(
        LargeRecordCase{"ManyAttendees", QStringLiteral("attendees"),
                        "\"" + QByteArray(120, 'a') + "@example.com\"", true},
        LargeRecordCase{"MoreSegmentsThanAreRead", QStringLiteral("segments"),
                        R"({"end":30.5,"start":30.0,"text":"and so on"})", false}),
    [](const ::testing::TestParamInfo<LargeRecordCase>& info) { return std::string(info.param.name); });

TEST_F(MeetingRecoveryTest, ASecondDamageIsSetAsideBesideTheFirst)
{
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    const QString metaPath = QDir(folder).filePath("meta.json");
    // What an earlier launch set aside, and a new damage of the rebuilt file.
    const QByteArray first = "{\"title\": \"Budget rev";
    {
        QFile earlier(metaPath + ".damaged");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(first);
    }
    // Differs from the first file in content and length, so the checks below would notice if the
    // two had been swapped or overwritten.
    const QByteArray second = QByteArray(300, '\x01');
    {
        QFile file(metaPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(second);
    }
    MeetingRecovery recovery(dependencies());
    ASSERT_TRUE(recover(recovery, {folder}));

    EXPECT_EQ(fileBytes(metaPath + ".damaged"), first) << "the first damaged file is kept";
    // The name was taken, so the second file gets a number, and the stored reason names that
    // numbered file.
    EXPECT_EQ(fileBytes(metaPath + ".damaged-2"), second);
    const RecordingMetadata after = RecordingMetadataWriter::read(folder);
    ASSERT_TRUE(after.damagedReason.has_value());
    EXPECT_TRUE(after.damagedReason->contains(u"meta.json.damaged-2")) << after.damagedReason->toStdString();
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty());
}

// A meeting ended while the disk held the end of its audio: its transcription
// stopped where the disk did. Once the audio is on disk, the rest is heard.
TEST_F(MeetingRecoveryTest, AMeetingNoLongerRecordingKeepsAMetaJsonPastTheReadLimitWhereItIs)
{
    // Only a meeting still marked as recording is the recovery's to set aside;
    // a larger meta.json of any other is the history's, read bounded.
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    // Without this file the meeting counts as ended, and an ended meeting's record is not the
    // recovery's to move.
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(kMeetingInProgressFileName)));
    const QString metaPath = QDir(folder).filePath("meta.json");
    {
        QFile file(metaPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Grown with zero bytes past the limit, the same change that counts as damage while a
        // meeting is still marked as recording.
        ASSERT_TRUE(file.resize(FileSizeLimit::recordingMetadata + 4096));
    }
    MeetingRecovery recovery(dependencies());
    bool done = false;
    // As in recover(), the lambda captures nothing: its object is gone after this statement, and
    // the coroutine lives on its parameters.
    [](MeetingRecovery& recovery, QString folder, bool& done) -> QCoro::Task<void> {
        auto transcribing = recovery.transcribeHeldTail(std::move(folder));
        co_await std::move(transcribing);
        done = true;
    }(recovery, folder, done);
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 30000));
    // Neither rewritten nor moved: the size is still the one set above.
    EXPECT_EQ(QFileInfo(metaPath).size(), FileSizeLimit::recordingMetadata + 4096);
    EXPECT_EQ(QDir(folder).entryList({"meta.json*"}, QDir::Files), QStringList{"meta.json"}) << "nothing set aside";
}

TEST_F(MeetingRecoveryTest, TheAudioHeldAtTheEndIsTranscribedOnceOnDiskWithoutCallingTheMeetingCutOff)
{
    const QString folder = killedMeetingFolder(m_recordings);
    ASSERT_FALSE(folder.isEmpty());
    // Its session wrote everything at last: no mark of a meeting cut off.
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(kMeetingInProgressFileName)));
    MeetingRecovery recovery(dependencies());
    // What its history row is told while the tail runs: not a meeting cut off.
    std::vector<bool> cutOff;
    const RecoveringMeetings& published = recovery.recoveringMeetings();
    QObject::connect(&published, &RecoveringMeetings::changed, [&](const QString& name) {
        // The last change comes when the state is taken away, and then there is nothing to record.
        // One running state is therefore one entry.
        if (const auto state = published.state(name))
            cutOff.push_back(state->cutOff);
    });
    bool done = false;
    [](MeetingRecovery& recovery, QString folder, bool& done) -> QCoro::Task<void> {
        auto transcribing = recovery.transcribeHeldTail(std::move(folder));
        co_await std::move(transcribing);
        done = true;
    }(recovery, folder, done);
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 30000));

    const RecordingMetadata after = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(after.result, "We open the budget. Travel is over plan. So we cut travel by a tenth.");
    EXPECT_NEAR(double(after.duration) / 1000.0, decodableSeconds(folder), 0.3);
    EXPECT_FALSE(after.endedUnexpectedly.has_value()) << "the meeting was ended by the user";
    EXPECT_EQ(after.title, "Budget review");
    // Recovery of a meeting that was cut off also sees to notes; this path adds the missing text
    // and leaves the notes alone.
    EXPECT_FALSE(after.llmResult.has_value()) << "its notes are its end's";
    EXPECT_FALSE(recovery.recoveringMeetings().state(QFileInfo(folder).fileName()).has_value());
    // Exactly one state was shown while the tail ran, and it did not call the meeting cut off.
    EXPECT_EQ(cutOff, std::vector<bool>{false});
}

} // namespace
} // namespace velm
