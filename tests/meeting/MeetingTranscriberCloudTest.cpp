// The K4 cloud profile: up to three chunk tasks at once, through the real
// voice-model stage and OpenAI-compatible client to a loopback server.
#include "MeetingTranscriberFixture.h"

#include "meeting/MeetingTranscriberAdapters.h"
#include "support/LoopbackHttpServer.h"
#include "support/OpenAIOnlyCloudEngines.h"
#include "transcription/OpenAICompatibleClient.h"
#include "transcription/VoiceModelStage.h"
#include "util/http/HttpClient.h"

namespace velm {
namespace {

using namespace test;

/// Counts the transcriptions under way.
class CountingVoiceModel final : public MeetingVoiceModel {
public:
    // Keeps only a reference, so the wrapped model must outlive this object.
    explicit CountingVoiceModel(MeetingVoiceModel& inner) : m_inner(inner) {}
    QCoro::Task<VoiceModelStageOutput> transcribe(MeetingTranscriptionRequest request) override
    {
        // Counted before the inner call starts, so a request still waiting on its reply is already
        // included in the peak.
        ++running;
        ++calls;
        maxRunning = std::max(maxRunning, running);
        // The label has to be read here, because the request is moved into the inner call just
        // below.
        labels << request.label;
        auto transcribing = m_inner.transcribe(std::move(request));
        try {
            VoiceModelStageOutput output = co_await transcribing;
            --running;
            co_return output;
        } catch (...) {
            // A failed transcription must leave the count too; otherwise later calls would push
            // maxRunning above the true overlap.
            --running;
            throw;
        }
    }
    int running = 0;
    // High-water mark of running. It is never lowered, so it can still be checked after the calls
    // have ended.
    int maxRunning = 0;
    int calls = 0;
    QStringList labels;

private:
    MeetingVoiceModel& m_inner;
};

class MeetingTranscriberCloudTest : public MeetingTranscriberTestBase {};

TEST_F(MeetingTranscriberCloudTest, K4ProfileRunsThreeChunksAtOnceAgainstALoopbackServer)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    int answered = 0;
    // The number makes each reply distinct: the first request gets "from the server 1", the second
    // "from the server 2".
    server.setHandler([&answered](const LoopbackHttpServer::Request& request) {
        EXPECT_EQ(request.path, "/v1/audio/transcriptions");
        auto response =
            LoopbackHttpServer::json(QStringLiteral(R"({"text":"from the server %1"})").arg(++answered).toUtf8());
        response.delayMs = 300; // long enough for the three to overlap
        return response;
    });
    // Each object from here to counting is built on the one before it, so the declaration order
    // also ensures that users are destroyed before what they use.
    HttpClient http;
    OpenAICompatibleClient client(http);
    OpenAIOnlyCloudEngines engines(client);
    VoiceModelStage stage({&engines});
    VoiceModelStageMeetingVoiceModel stageModel(stage);
    CountingVoiceModel counting(stageModel);

    auto c = config(QStringLiteral("kv-4"));
    c.vadModelPath.clear();
    Model endpoint;
    endpoint.modelID = QStringLiteral("whisper-1");
    endpoint.engine = EngineType::cloud;
    endpoint.provider = IntelligenceProvider::custom();
    endpoint.hostScheme = QStringLiteral("http");
    endpoint.hostURL = QStringLiteral("127.0.0.1");
    // Known only once listen() has succeeded, hence the ASSERT above.
    endpoint.hostPort = server.port();
    endpoint.completionPath = QStringLiteral("/v1/audio/transcriptions");
    c.model = endpoint;
    // 30 * 16000 gives 480,000 samples, all at the constant level 0.1.
    writeAudio(std::vector<float>(30 * 16000, 0.1f));
    finishFile();
    auto transcriber = makeTranscriber(c, counting);
    EXPECT_EQ(transcriber->backendProfile(), MeetingChunkBackendProfile::k4Cloud);
    EXPECT_EQ(transcriber->inFlightLimit(), 3);
    finishWithClock(clock, transcriber->nudge(), 5);
    // Waits on calls, not running: calls only grows, so a late poll cannot miss the moment.
    ASSERT_TRUE(waitUntil([&] { return counting.calls >= 3; }, 10000));
    EXPECT_EQ(counting.maxRunning, 3) << "three chunk tasks at once";
    // Relies on the delayed replies: none of the three chunks may have completed by this point.
    EXPECT_EQ(transcriber->inFlightChunks(), 3);
    ASSERT_TRUE(waitUntil([&] { return transcriber->inFlightChunks() == 0; }, 10000));
    const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt));
    // Checked again because finish() comes after the first check and the peak covers the whole
    // run.
    EXPECT_LE(counting.maxRunning, 3);
    // Equality means one HTTP request per transcription, with no retries.
    EXPECT_EQ(server.requestCount(), counting.calls);
    // Only the prefix is compared, so the test does not depend on which chunk got which number.
    EXPECT_TRUE(final.text.startsWith("from the server")) << final.text.toStdString();
    EXPECT_EQ(transcriber->results().size(), std::size_t(counting.calls));
}

} // namespace
} // namespace velm
