// The product's speaker separation on this system, with the real catalogue:
// the speaker model's engine cannot run here, so a meeting records and
// stores its transcript without speakers, a speaker-labelled pass keeps its
// segments, and nothing ever asks the model host for the archive.
#include "MeetingManagerFixture.h"

#include "catalog/ModelManager.h"
#include "meeting/BatchDiarizer.h"
#include "meeting/CatalogDiarizationModelSource.h"
#include "meeting/MeetingDiarizerPreloader.h"
#include "meeting/StreamingMeetingSpeakerLabelling.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "util/AppFolders.h"
#include "util/UserDefaults.h"

#include <QNetworkAccessManager>

namespace velm {
namespace {

// Builds the real chain on top of the meeting fixture: ModelManager feeds the model source, the
// preloader asks the source, and the labelling asks the preloader. Only the model host is
// replaced, by a loopback server that counts its requests.
class CatalogDiarizationProductTest : public MeetingManagerTest {
public:
    void SetUp() override
    {
        MeetingManagerTest::SetUp();
        // Any request would get a 404, but it would still be counted, so a count of zero later
        // shows that none was made.
        m_host.setHandler(
            [this](const test::LoopbackHttpServer::Request&) { return test::LoopbackHttpServer::json("{}", 404); });
        ASSERT_TRUE(m_host.listen());
        ModelManager::Dependencies deps{m_defaults, m_center, m_secureStore, m_folders, m_network};
        // The port is known only once listen() has succeeded.
        deps.modelDownloadHost = QStringLiteral("127.0.0.1:%1").arg(m_host.port());
        m_models = std::make_unique<ModelManager>(deps);
        m_source = std::make_unique<CatalogDiarizationModelSource>(*m_models, m_folders);
        m_preloader =
            std::make_unique<MeetingDiarizerPreloader>(MeetingDiarizerPreloader::Dependencies{*m_source, m_scheduler});
        m_labelling = std::make_unique<StreamingMeetingSpeakerLabelling>(
            StreamingMeetingSpeakerLabelling::Dependencies{*m_preloader, m_scheduler});
        // The base fixture gets a plain pointer; m_labelling keeps the ownership.
        m_speakerLabelling = m_labelling.get();
    }
    void TearDown() override
    {
        // The base goes first because it still points to the labelling; then the labelling goes
        // before the preloader it refers to.
        MeetingManagerTest::TearDown();
        m_labelling.reset();
        m_preloader.reset();
    }

    // Declared first because the folders below lie inside it; members are destroyed in reverse, so
    // the directory outlives their users.
    test::TempDir m_home;
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AppFolders m_folders{m_defaults,
                         SystemFolders{m_home.filePath("home"), m_home.filePath("docs"), m_home.filePath("data")}};
    InMemorySecureStore m_secureStore;
    QNetworkAccessManager m_network;
    test::LoopbackHttpServer m_host;
    std::unique_ptr<ModelManager> m_models;
    std::unique_ptr<CatalogDiarizationModelSource> m_source;
    std::unique_ptr<MeetingDiarizerPreloader> m_preloader;
    std::unique_ptr<StreamingMeetingSpeakerLabelling> m_labelling;
};

TEST_F(CatalogDiarizationProductTest, AMeetingRecordsAndStoresItsTranscriptWithoutSpeakers)
{
    ASSERT_TRUE(m_source->unavailable());
    EXPECT_EQ(m_preloader->unavailableReasonText(),
              QStringLiteral("Speaker diarization is not available on this system"));
    // Showing the screen must not make the preloader start an entry for a model that cannot run.
    m_preloader->setScreenVisible(true);
    EXPECT_FALSE(m_preloader->hasEntry());

    ASSERT_TRUE(start());
    // The reason is not expected to be there as soon as start() returns, so the event loop runs
    // until it is.
    ASSERT_TRUE(test::waitUntil([this] { return manager().streamingDiarizerUnavailableReason().has_value(); }));
    EXPECT_EQ(*manager().streamingDiarizerUnavailableReason(),
              QStringLiteral("Speaker labelling is not available on this system"));
    // Ten blocks of 1,600 samples, one for each 0.1 s of the scheduler, make one second at 16,000
    // samples per second, the span of the segment below.
    for (int block = 0; block < 10; ++block) {
        m_scheduler.advance(0.1);
        m_microphone.deliver(std::vector<float>(1600, 0.1f));
        m_system.handlers[0](std::vector<float>(1600, 0.05f), SoundCaptureClock::kUnknown);
    }
    m_scheduler.advance(0.6);
    RecordingSegment segment;
    segment.start = 0;
    segment.end = 1;
    segment.text = QStringLiteral("We agreed on the plan.");
    m_live.final = {QStringLiteral("We agreed on the plan."), {segment}};
    // Taken before the stop, because its folder is still needed once the manager is idle.
    const auto session = manager().session();
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    // The metadata is read from disk, so pending writes must be finished first.
    session->waitForWrites();
    const RecordingMetadata stored = RecordingMetadataWriter::read(*session->folderPath());
    EXPECT_EQ(stored.result, "We agreed on the plan.");
    EXPECT_EQ(m_host.requestCount(), 0);
    EXPECT_TRUE(m_models->downloadState().isEmpty());
}

TEST_F(CatalogDiarizationProductTest, ASpeakerLabelledPassKeepsItsSegments)
{
    // Works straight on the source, with no meeting and no preloader.
    BatchDiarizer batch(*m_source);
    std::vector<RecordingSegment> segments(1);
    segments[0].start = 0;
    segments[0].end = 1.5;
    segments[0].text = QStringLiteral("Hello there");
    batch.prewarm();
    // The failure must not reach the caller: the segments come back equal to those passed in.
    EXPECT_EQ(test::waitForValue(batch.diarize(std::vector<float>(32000, 0.1f), segments)), segments);
    // Exactly one line, although prewarm() ran before diarize().
    EXPECT_EQ(m_log->count("[DIAR] batch Nemotron failed, keeping undiarized segments: Speaker diarization is not "
                           "available on this system"),
              1);
    // Unlike the batch pass, the preloader hands the failure on, so the outcome must hold an
    // exception and no diarizers.
    const auto taken = test::waitForOutcome(m_preloader->takeDiarizers());
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(taken));
    EXPECT_EQ(m_host.requestCount(), 0);
    EXPECT_TRUE(m_models->downloadState().isEmpty());
}

} // namespace
} // namespace velm
