/*
 * Drives TranscriptionRun from recorded samples to delivered text, with scripted fakes in place of
 * the host and the speech engine. The fixture wires one run to a fake host, a fake transcriber and
 * a state object; a test scripts these, starts the run, then checks the requests sent, the text or
 * failures that came out and, where a session was opened, the stored metadata. Sample counts stand
 * for time at 16000 samples a second, so 160000 is ten seconds. Scripts and lists persist between
 * runs in one test, so a test with several runs has to clear or replace what the next one must not
 * see.
 */
#include "TranscriptionRunFakes.h"

#include "support/TaskOutcome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velm {
namespace {

using test::FakeRunHost;
using test::makeModel;
using test::ScriptedTranscriber;

class TranscriptionRunTest : public ::testing::Test {
protected:
    // The models cover the path rules: "nova" is an ordinary cloud model, "kv-4" a cloud model
    // with a length rule of its own, and "base" a local one.
    TranscriptionRunTest()
    {
        m_host.mode.name = QStringLiteral("Email");
        m_host.mode.voiceModelID = QStringLiteral("nova");
        m_host.mode.language = QStringLiteral("en");
        m_host.models.emplace(QStringLiteral("nova"), makeModel(QStringLiteral("nova"), EngineType::cloud));
        m_host.models.emplace(QStringLiteral("kv-4"), makeModel(QStringLiteral("kv-4"), EngineType::cloud));
        m_host.models.emplace(QStringLiteral("base"), makeModel(QStringLiteral("base"), EngineType::ggml));
        m_notifications.addObserver(notifications::recordingSaved, nullptr, [this](const Notification&) { ++m_saved; });
    }

    // Runs one recording of equal samples to its end and files the returned text under
    // m_host.delivered. No value adds no entry, while an empty string does, so a failed run and an
    // empty transcript can be told apart.
    void run(std::size_t sampleCount, bool fromFile = false)
    {
        const std::optional<QString> text = test::waitForValue(
            [](TranscriptionRun& run, std::size_t count, bool file) -> QCoro::Task<std::optional<QString>> {
                // Making the task in its own statement ends the life of the argument temporaries
                // before the wait; inside one co_await expression they would stay in the frame
                // until the run is over.
                auto running = run.run(std::vector<float>(count, 0.1f), std::nullopt, file, {});
                std::optional<QString> delivered = co_await std::move(running);
                co_return delivered;
            }(m_run, sampleCount, fromFile));
        if (text)
            m_host.delivered.push_back(*text);
    }

    // Puts a fresh session with a folder below m_dir into the host, replacing the one before. Call
    // it before run() when a test looks at stored metadata, since without it dictationSession()
    // returns null.
    std::shared_ptr<RecordingSession> openSession()
    {
        RecordingSession::Options options;
        options.baseDirectory = m_dir.filePath("recordings");
        options.audioFormat = RecordingAudioFormat::wav;
        m_host.session = std::make_shared<RecordingSession>(std::move(options), m_writer, nullptr, &m_notifications);
        return m_host.session;
    }

    // Reads back the session's meta.json. The wait for pending writes comes first, or the file
    // could be read before it is complete. An unreadable file gives an empty object, so a check
    // for empty text also holds when there is no file.
    QJsonObject storedMeta()
    {
        m_host.session->waitForWrites();
        QFile file(*m_host.session->folderPath() + QStringLiteral("/meta.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    void useSilenceRemoval(SpeechSegments segments)
    {
        m_host.settings[QStringLiteral("enableSilenceRemoval")] = true;
        m_host.silencePass = {std::move(segments), true};
    }

    // The order matters, as members are destroyed in reverse: the session held by m_host is given
    // the writer and the notification centre and stores below m_dir, so those three come first and
    // outlive it. m_run is built from the host, the transcriber and the state, so it follows them.
    test::TempDir m_dir;
    NotificationCenter m_notifications;
    RecordingMetadataWriter m_writer;
    FakeRunHost m_host;
    ScriptedTranscriber m_transcriber;
    RecordingRunState m_state;
    TranscriptionRun m_run{m_host, m_transcriber, m_state};
    int m_saved = 0;
};

// The gate looks at a clip of at most 1.5 s, that is 1.5 × 16000 = 24000 samples, with silence
// removal off and no live text to go by. Blank live text counts as none, and a file import does
// not look at it.
TEST_F(TranscriptionRunTest, ShortClipGateExaminesOnlyShortClipsWithoutSilenceRemoval)
{
    struct Case {
        const char* name;
        std::size_t samples;
        bool silenceRemoval;
        QString realtime;
        bool fromFile;
        bool examined;
    };
    const Case cases[] = {
        {"exactly 1.5 s", 24000, false, {}, false, true},
        {"one sample longer", 24001, false, {}, false, false},
        {"silence removal on", 8000, true, {}, false, false},
        {"streaming with realtime text", 8000, false, QStringLiteral(" hi "), false, false},
        {"streaming, only blanks", 8000, false, QStringLiteral(" \n"), false, true},
        {"file import ignores realtime text", 8000, false, QStringLiteral("hi"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.settings[QStringLiteral("enableShortClipSilenceGate")] = true;
        m_host.settings[QStringLiteral("enableSilenceRemoval")] = c.silenceRemoval;
        m_host.mode.realtimeOutput = true;
        m_host.realtimeText = c.realtime;
        // A present but empty list means the model ran and found no speech, so each clip that is
        // examined is also rejected; that is why both checks use c.examined.
        m_host.shortClip = SpeechSegments{};
        m_host.shortClipRuns = 0;
        const bool rejected =
            test::waitForValue(m_run.shouldRejectShortClip(std::vector<float>(c.samples), c.fromFile));
        EXPECT_EQ(m_host.shortClipRuns, c.examined ? 1 : 0);
        EXPECT_EQ(rejected, c.examined);
    }
}

// Checks the share of speech that saves a clip. Over 20000 samples, {0, 200} is 1 % and is
// rejected, while {0, 300} and {5000, 5300} add up to 600, or 3 %, and pass. A missing model or
// one that throws gives no ground to reject, so the clip is kept.
TEST_F(TranscriptionRunTest, ShortClipDecisionFollowsSpeechFraction)
{
    m_host.settings[QStringLiteral("enableShortClipSilenceGate")] = true;
    struct Case {
        const char* name;
        std::optional<SpeechSegments> segments;
        bool fails;
        bool rejected;
    };
    const Case cases[] = {
        {"no model", std::nullopt, false, false},
        {"model fails open", SpeechSegments{}, true, false},
        {"1 % speech", SpeechSegments{{0, 200}}, false, true},
        {"3 % speech", SpeechSegments{{0, 300}, {5000, 5300}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.shortClip = c.segments;
        m_host.shortClipFails = c.fails;
        EXPECT_EQ(test::waitForValue(m_run.shouldRejectShortClip(std::vector<float>(20000), false)), c.rejected);
    }
}

// A clip turned down by the gate ends as a finished dictation with empty text, not as a failure:
// the engine gets no request, yet one empty entry is delivered and the metadata is written.
TEST_F(TranscriptionRunTest, RejectedShortClipCompletesEmptyAndIsStored)
{
    openSession();
    m_host.settings[QStringLiteral("enableShortClipSilenceGate")] = true;
    m_host.shortClip = SpeechSegments{};
    run(16000);
    EXPECT_TRUE(m_transcriber.requests.empty());
    ASSERT_EQ(m_host.delivered.size(), 1u);
    EXPECT_EQ(m_host.delivered[0], QString());
    const QJsonObject meta = storedMeta();
    EXPECT_EQ(meta.value(QStringLiteral("rawResult")).toString(), QString());
    // Shows that the file exists; the empty raw text above would read the same from a missing one.
    EXPECT_EQ(meta.value(QStringLiteral("modeName")).toString(), QStringLiteral("Email"));
}

// Follows a plain dictation through the whole run: the vocabulary joins the settings' words with
// the interface texts, in that order, and the engine's text is kept untouched as rawResult while
// the filtered, trimmed text becomes result and is what run() returns.
TEST_F(TranscriptionRunTest, TenSecondDictationIsStoredAndDelivered)
{
    openSession();
    m_host.mode.usesLanguageModel = false;
    m_host.mode.contextFromActiveApplication = true;
    m_transcriber.answer = [](const VoiceModelRequest&, int) {
        RecordingSegment segment;
        segment.text = QStringLiteral("hello world");
        segment.start = 0.5f;
        segment.end = 2.0f;
        return VoiceModelResult{QStringLiteral(" hello world "), {segment}, nullptr};
    };
    run(160000);
    ASSERT_EQ(m_transcriber.requests.size(), 1u);
    EXPECT_EQ(m_transcriber.requests[0].samples.size(), 160000u);
    EXPECT_EQ(m_transcriber.requests[0].vocabulary, (QStringList{QStringLiteral("Velmo"), QStringLiteral("Inbox")}));
    EXPECT_FALSE(m_transcriber.requests[0].partOfLongRecording);
    EXPECT_EQ(m_host.delivered, std::vector<QString>{QStringLiteral("hello world")});

    const QJsonObject meta = storedMeta();
    EXPECT_EQ(meta.value(QStringLiteral("rawResult")).toString(), QStringLiteral(" hello world "));
    EXPECT_EQ(meta.value(QStringLiteral("result")).toString(), QStringLiteral("hello world"));
    EXPECT_EQ(meta.value(QStringLiteral("duration")).toInteger(), 10000);
    EXPECT_EQ(meta.value(QStringLiteral("modelKey")).toString(), QStringLiteral("nova"));
    EXPECT_EQ(meta.value(QStringLiteral("recordingDevice")).toString(), QStringLiteral("usb-mic"));
    EXPECT_EQ(meta.value(QStringLiteral("promptContext")).toObject().value(QStringLiteral("mode")).toString(),
              QStringLiteral("Email"));
    EXPECT_EQ(meta.value(QStringLiteral("segments")).toArray().size(), 1);
    // Lets notifications that wait in the event loop reach the observer before the count is read.
    QCoreApplication::processEvents();
    EXPECT_GE(m_saved, 1);
}

// The longest recording sent whole is 300 s for a cloud model (300 × 16000 = 4800000 samples) and
// 600 s for a local one, both limits included. Past 300 s "kv-4" still goes whole, but only while
// cloud models are allowed; a live transcript that covers the recording lifts the limit too,
// except for a file.
TEST_F(TranscriptionRunTest, PathChoiceFollowsLimitsModelAndPolicy)
{
    struct Case {
        const char* name;
        const char* model;
        bool cloudAllowed;
        std::size_t samples;
        bool whole;
        bool streamCoversRecording = false;
        bool fromFile = false;
    };
    const Case cases[] = {
        {"cloud at 300 s", "nova", true, 4'800'000, true},
        {"cloud past 300 s", "nova", true, 4'800'001, false},
        {"kv-4 past 300 s", "kv-4", true, 4'800'001, true},
        {"kv-4 forbidden past 300 s", "kv-4", false, 4'800'001, false},
        {"local at 600 s", "base", true, 9'600'000, true},
        {"local past 600 s", "base", true, 9'600'001, false},
        // The live stream already holds the whole transcript: no second pass.
        {"streamed past 300 s", "nova", true, 4'800'001, true, true},
        {"streamed past 600 s", "nova", true, 9'600'001, true, true},
        {"a file past 300 s with a stale stream", "nova", true, 4'800'001, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.mode.voiceModelID = QString::fromLatin1(c.model);
        m_host.cloudAllowed = c.cloudAllowed;
        m_host.realtimeCoversRecording = c.streamCoversRecording;
        // One stretch of 2 s makes a single chunk, so both paths send exactly one request and
        // partOfLongRecording alone tells them apart.
        m_host.speech = SpeechSegments{{0, 32000}};
        m_transcriber.requests.clear();
        run(c.samples, c.fromFile);
        ASSERT_EQ(m_transcriber.requests.size(), 1u);
        EXPECT_EQ(!m_transcriber.requests[0].partOfLongRecording, c.whole);
    }
}

// The engine reports its error inside the result instead of throwing. The run hands it to
// reportFailure(), returns no text and posts no saved notification, but leaves the recording's
// folder in place.
TEST_F(TranscriptionRunTest, FailedTranscriptionIsReportedAndNeitherStoredNorPasted)
{
    openSession();
    m_transcriber.answer = [](const VoiceModelRequest&, int) {
        return VoiceModelResult{{}, {}, std::make_exception_ptr(std::runtime_error("service unavailable"))};
    };
    run(160000);
    EXPECT_TRUE(m_host.delivered.empty());
    EXPECT_EQ(m_host.failures, std::vector<QString>{QStringLiteral("service unavailable")});
    EXPECT_TRUE(QFile::exists(*m_host.session->folderPath()));
    EXPECT_EQ(storedMeta().value(QStringLiteral("rawResult")).toString(), QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_saved, 0);
}

// Padding is 3200 samples on each side: {16000, 20000} grows to [12800, 23200) and {26400, 30000}
// to [23200, 33200), which touch and become one range. Segment and word times come back in speech
// time and must be moved to recording time, or they would point to the wrong audio.
TEST_F(TranscriptionRunTest, SilenceRemovalCutsPaddedSpeechOnceAndMapsTimesBack)
{
    // Two words 0.4 s apart: their 0.2 s paddings meet, so they are cut as one range.
    useSilenceRemoval({{16000, 20000}, {26400, 30000}, {64000, 80000}});
    m_transcriber.answer = [](const VoiceModelRequest&, int) {
        RecordingSegment segment;
        segment.text = QStringLiteral("second");
        segment.start = 1.5f; // 24000 samples into the speech
        segment.end = 2.0f;
        segment.confidence = 0.9f;
        segment.words = std::vector<RecordingWordTiming>{{QStringLiteral("second"), 1.5f, 2.0f}};
        return VoiceModelResult{QStringLiteral("second"), {segment}, nullptr};
    };
    openSession();
    run(100000);
    ASSERT_EQ(m_transcriber.requests.size(), 1u);
    // [12800, 33200) and [60800, 83200): 20400 + 22400 samples, none twice.
    EXPECT_EQ(m_transcriber.requests[0].samples.size(), 42800u);
    EXPECT_TRUE(m_state.silenceRemovalTrimmedSamples);
    EXPECT_TRUE(m_state.onDeviceVADApplied);
    const auto segments = m_host.session->metadata().segments;
    ASSERT_EQ(segments.size(), 1u);
    // Speech sample 24000 is 3600 samples into the second range: 64400.
    EXPECT_FLOAT_EQ(segments[0].start, 64400.0f / 16000.0f);
    EXPECT_FALSE(segments[0].confidence.has_value());
    EXPECT_FLOAT_EQ((*segments[0].words)[0].start, 64400.0f / 16000.0f);
}

// timedOnWholeRecording tells the run to leave the times alone. The cut here holds 10400 + 22400 =
// 32800 samples, about 2 s, so a word at 4 s would lie past its end and could not be mapped back.
TEST_F(TranscriptionRunTest, ALiveTranscriptKeepsItsTimesThroughTheSilenceCut)
{
    // The live stream heard the whole recording: its word at 4 s is at 4 s,
    // whatever the cut sent to the engine left out before it.
    useSilenceRemoval({{16000, 20000}, {64000, 80000}});
    m_transcriber.answer = [](const VoiceModelRequest&, int) {
        RecordingSegment segment;
        segment.text = QStringLiteral("later");
        segment.start = 4.0f;
        segment.end = 4.5f;
        segment.words = std::vector<RecordingWordTiming>{{QStringLiteral("later"), 4.0f, 4.5f}};
        VoiceModelResult result{QStringLiteral("later"), {segment}, nullptr};
        result.timedOnWholeRecording = true;
        return result;
    };
    openSession();
    run(100000);
    ASSERT_EQ(m_transcriber.requests.size(), 1u);
    EXPECT_TRUE(m_state.silenceRemovalTrimmedSamples);
    const auto segments = m_host.session->metadata().segments;
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_FLOAT_EQ(segments[0].start, 4.0f);
    EXPECT_FLOAT_EQ((*segments[0].words)[0].start, 4.0f);
}

/// Bytes the allocator has handed out and not taken back.
std::size_t bytesInUse()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    // Large blocks may come from the heap or from a mapping of their own, and the allocator can
    // shift that boundary as blocks are freed; the sum counts a recording wherever it lies.
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

// Counts recordings in memory at two moments: as the silence pass begins and as the request
// arrives. At 250 s the recording stays under the 300 s limit and goes out whole, and the scripted
// speech spans all of it, so the cut is as large as the original and each copy weighs the same 16
// MB.
TEST_F(TranscriptionRunTest, ARecordingIsHeldOnceOrTwiceAtMostWhileItIsCutAndSent)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "counts the allocator's bytes in use through glibc";
#endif
    // Some four minutes: a copy of it stands far above anything else the run holds.
    constexpr std::size_t kCount = 4'000'000;
    constexpr double kBytes = double(kCount * sizeof(float));
    struct Case {
        bool silenceRemoval;
        bool diarize;
        long copiesAtSilencePass; ///< -1: no pass
        long copiesAtRequest;
    };
    const Case cases[] = {
        {true, false, 1, 1}, // the cut replaces the recording
        {true, true, 1, 2},  // the speaker pass keeps the recording beside the cut
        {false, false, -1, 1},
        {false, true, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "silence removal " << c.silenceRemoval << ", diarize " << c.diarize);
        m_host.settings[QStringLiteral("enableSilenceRemoval")] = c.silenceRemoval;
        m_host.silencePass = {{{0.0, double(kCount)}}, true};
        m_host.mode.diarize = c.diarize;
        // Freed before the baseline is taken: the last case's request still holds 16 MB, and
        // dropping it later would make the count one too low.
        m_transcriber.requests.clear();
        long atPass = -1;
        long atRequest = -1;
        const std::size_t before = bytesInUse();
        // Rounds to whole recordings, so small allocations vanish: 17 MB over the baseline is 17 /
        // 16 = 1.06, which counts as 1.
        const auto copies = [before, kBytes] { return std::lround((double(bytesInUse()) - double(before)) / kBytes); };
        // Both hooks refer to locals of this loop pass, so they are set anew each time; a silence
        // pass that never starts leaves atPass at -1.
        m_host.onSilencePass = [&] { atPass = copies(); };
        m_transcriber.onRequest = [&](const VoiceModelRequest&) { atRequest = copies(); };
        test::waitForValue([](TranscriptionRun& run) -> QCoro::Task<std::optional<QString>> {
            auto running = run.run(std::vector<float>(kCount, 0.1f), std::nullopt, false, {});
            std::optional<QString> delivered = co_await std::move(running);
            co_return delivered;
        }(m_run));
        ASSERT_EQ(m_transcriber.requests.size(), 1u);
        // The engine is sent every sample, whichever way the run went.
        EXPECT_EQ(m_transcriber.requests[0].samples.size(), kCount);
        EXPECT_EQ(atPass, c.copiesAtSilencePass);
        EXPECT_EQ(atRequest, c.copiesAtRequest);
    }
    m_transcriber.requests.clear();
}

// A segment that starts past the end of the audio is dropped, with a small tolerance. In 10 s of
// audio the one at 10.005 s stays and the one at 10.02 s goes, and the delivered text follows from
// the segments left, not from the engine's full text.
TEST_F(TranscriptionRunTest, HallucinationFilterUsesKnownDurationOnly)
{
    auto answer = [](const VoiceModelRequest&, int) {
        std::vector<RecordingSegment> segments(3);
        segments[0] = {QStringLiteral("real"), 1.0f, 2.0f};
        segments[1] = {QStringLiteral("edge"), 10.005f, 10.2f};
        segments[2] = {QStringLiteral("ghost"), 10.02f, 11.0f};
        return VoiceModelResult{QStringLiteral("real edge ghost"), segments, nullptr};
    };
    m_transcriber.answer = answer;
    openSession();
    run(160000);
    EXPECT_EQ(m_host.delivered.back(), QStringLiteral("real edge"));

    // A long recording takes its duration from the session's audio; without
    // readable audio nothing is dropped.
    m_host.mode.voiceModelID = QStringLiteral("nova");
    m_host.speech = SpeechSegments{{0, 160000}};
    m_transcriber.answer = answer;
    run(4'800'001);
    EXPECT_EQ(m_host.delivered.back(), QStringLiteral("real edge ghost"));
}

// The recording is 1200 s, or 19200000 samples, far over the 300 s cloud limit. Each chunk carries
// the bare speech without padding: 30 segments of 160000 samples make exactly 4800000, which is
// 300 s. Progress moves by a quarter for each of the four chunks, and their texts are joined with
// a space.
TEST_F(TranscriptionRunTest, TwentyMinuteRecordingRunsInChunksWithProgress)
{
    // 10 s of speech every 12 s for 20 minutes: 100 segments, 1000 s of speech.
    SpeechSegments speech;
    for (int i = 0; i < 100; ++i)
        speech.push_back({double(i) * 192000, double(i) * 192000 + 160000});
    m_host.speech = speech;
    m_host.mode.realtimeOutput = true;
    m_transcriber.answer = [](const VoiceModelRequest& request, int index) {
        RecordingSegment segment;
        segment.text = QStringLiteral("c%1").arg(index);
        segment.start = 11.0f; // in the second segment of the chunk's speech
        segment.end = 12.0f;
        EXPECT_TRUE(request.partOfLongRecording);
        return VoiceModelResult{segment.text, {segment}, nullptr};
    };
    run(19'200'000);
    // Groups close once they hold 300 s of speech: 30 + 30 + 30 + 10 segments.
    ASSERT_EQ(m_transcriber.requests.size(), 4u);
    EXPECT_EQ(m_transcriber.requests[0].samples.size(), 30u * 160000u);
    EXPECT_EQ(m_transcriber.requests[3].samples.size(), 10u * 160000u);
    EXPECT_EQ(m_host.progress, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(m_host.delivered, std::vector<QString>{QStringLiteral("c0 c1 c2 c3")});
}

// Chunks may overlap in time, but the order in which they finish must not show in the text.
// "cohere-transcribe-q4" is loaded once and has two requests open at a time, whereas "parakeet"
// gets no preload and one request at a time.
TEST_F(TranscriptionRunTest, ConformerChunksRunTwoAtATimeAndMergeInOrder)
{
    struct Case {
        const char* model;
        bool loadFails;
        int maxInFlight;
        std::size_t loads;
    };
    const Case cases[] = {
        {"cohere-transcribe-q4", false, 2, 1},
        {"cohere-transcribe-q4", true, 2, 1}, // a failed preload is no reason to stop
        {"parakeet", false, 1, 0},
    };
    SpeechSegments speech;
    for (int i = 0; i < 100; ++i)
        speech.push_back({double(i) * 192000, double(i) * 192000 + 160000});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.loadFails ? " (load fails)" : ""));
        // A transcriber for each case, so maxInFlight and the request numbering start at 0; the
        // host is shared, and its lists are cleared by hand.
        ScriptedTranscriber transcriber;
        RecordingRunState state;
        // This local hides the fixture's run(), so the loop drives it through a coroutine of its
        // own.
        TranscriptionRun run{m_host, transcriber, state};
        m_host.models.emplace(QString::fromLatin1(c.model), makeModel(QString::fromLatin1(c.model), EngineType::mlx));
        m_host.mode.voiceModelID = QString::fromLatin1(c.model);
        m_host.speech = speech;
        m_host.conformerLoadFails = c.loadFails;
        m_host.conformerLoads.clear();
        m_host.progress.clear();
        m_host.delivered.clear();
        // The first chunk is the slowest: the second finishes before it.
        transcriber.turnsToAnswer = [](int index) { return index == 0 ? 6 : 2; };
        transcriber.answer = [](const VoiceModelRequest&, int index) {
            return VoiceModelResult{QStringLiteral("c%1").arg(index), {}, nullptr};
        };
        const std::optional<QString> text =
            test::waitForValue([](TranscriptionRun& r) -> QCoro::Task<std::optional<QString>> {
                auto running = r.run(std::vector<float>(19'200'000, 0.1f), std::nullopt, false, {});
                std::optional<QString> delivered = co_await std::move(running);
                co_return delivered;
            }(run));
        if (text)
            m_host.delivered.push_back(*text);
        EXPECT_EQ(transcriber.requests.size(), 4u);
        EXPECT_EQ(transcriber.maxInFlight, c.maxInFlight);
        EXPECT_EQ(m_host.conformerLoads.size(), c.loads);
        EXPECT_EQ(m_host.progress, (std::vector<int>{25, 50, 75, 100}));
        EXPECT_EQ(m_host.delivered, std::vector<QString>{QStringLiteral("c0 c1 c2 c3")});
    }

    // A failing chunk while the next one runs: that one is awaited, nothing
    // further starts, the dictation fails as a whole.
    m_host.mode.voiceModelID = QStringLiteral("cohere-transcribe-q4");
    m_host.delivered.clear();
    // Chunks 0 and 1 start together; chunk 2 takes the place of chunk 0 and, with 8 turns to wait,
    // is still running when chunk 1 fails. So three requests are made, the fourth chunk never
    // starts, and inFlight is back at 0 because chunk 2 was awaited.
    m_transcriber.turnsToAnswer = [](int index) { return index == 2 ? 8 : 1; };
    m_transcriber.answer = [](const VoiceModelRequest&, int index) {
        if (index == 1)
            return VoiceModelResult{{}, {}, std::make_exception_ptr(std::runtime_error("timed out"))};
        return VoiceModelResult{QStringLiteral("part"), {}, nullptr};
    };
    run(19'200'000);
    EXPECT_EQ(m_transcriber.requests.size(), 3u);
    EXPECT_EQ(m_transcriber.inFlight, 0);
    EXPECT_TRUE(m_host.delivered.empty());
    // The list was never cleared, so this also shows that the cases above, the failed preload
    // included, reported no failure.
    EXPECT_EQ(m_host.failures, std::vector<QString>{QStringLiteral("timed out")});
}

TEST_F(TranscriptionRunTest, LongRecordingFallsBackOrFailsAsAWhole)
{
    // No voice-activity model: the whole recording goes in one request.
    m_host.speech.reset();
    // One sample past the cloud limit, so the run takes the long path and falls back from there.
    run(4'800'001);
    ASSERT_EQ(m_transcriber.requests.size(), 1u);
    EXPECT_FALSE(m_transcriber.requests[0].partOfLongRecording);

    // A failing chunk fails the dictation: no transcript with a hole in it.
    m_transcriber.requests.clear();
    m_host.delivered.clear();
    m_host.speech = SpeechSegments{{0, 4'800'000}, {4'900'000, 4'900'100}};
    // The request list was cleared, so index 1 is the second chunk of this run. The first stretch
    // of 300 s fills a chunk by itself, and the 100 samples after it form the other.
    m_transcriber.answer = [](const VoiceModelRequest&, int index) {
        if (index == 1)
            return VoiceModelResult{{}, {}, std::make_exception_ptr(std::runtime_error("timed out"))};
        return VoiceModelResult{QStringLiteral("part"), {}, nullptr};
    };
    run(4'900'200);
    EXPECT_EQ(m_transcriber.requests.size(), 2u);
    EXPECT_TRUE(m_host.delivered.empty());
    EXPECT_EQ(m_host.failures, std::vector<QString>{QStringLiteral("timed out")});
}

// The stream's text takes over when the long pass fails, trimmed like any other result.
// realtimeCoversRecording stays false, or the recording would go out whole and no long pass would
// run.
TEST_F(TranscriptionRunTest, AFailedLongPassKeepsTheLiveTranscript)
{
    // The stream lost audio, so the long pass ran; its upload failing must
    // not throw away what the stream gave.
    m_host.mode.realtimeOutput = true;
    m_host.realtimeText = QStringLiteral("  what the stream heard ");
    m_host.speech = SpeechSegments{{0, 4'800'000}, {4'900'000, 4'900'100}};
    m_transcriber.answer = [](const VoiceModelRequest&, int) {
        return VoiceModelResult{{}, {}, std::make_exception_ptr(std::runtime_error("Could not reach the speech engine"))};
    };
    openSession();
    run(4'900'200);
    EXPECT_TRUE(m_host.failures.empty());
    EXPECT_EQ(m_host.delivered, std::vector<QString>{QStringLiteral("what the stream heard")});
    EXPECT_EQ(storedMeta().value(QStringLiteral("rawResult")).toString().trimmed(), QStringLiteral("what the stream heard"));

    // A file's transcription has no stream of its own: the failure is told.
    m_host.delivered.clear();
    // The live text is still set; the fromFile argument is what keeps it from being used.
    run(4'900'200, true);
    EXPECT_TRUE(m_host.delivered.empty());
    EXPECT_EQ(m_host.failures, std::vector<QString>{QStringLiteral("Could not reach the speech engine")});
}

// The stream dropped and could not reconnect, so the recording went to the
// batch engine, which failed too: the streamed text the user saw is
// delivered and stored, and the user is told its end may be missing; the
// recording's folder stays for a retry. Short and long recordings alike.
TEST_F(TranscriptionRunTest, AFailedFallbackAfterTheStreamDroppedDeliversTheStreamedTextAndSaysSo)
{
    struct Case {
        const char* name;
        std::size_t samples;
        std::optional<SpeechSegments> speech;
    };
    // 160000 samples go out whole and need no speech segments, while 4900200 are over the cloud
    // limit and take the long path, so both ways of failing must end alike.
    const Case cases[] = {
        {"whole recording", 160000, std::nullopt},
        {"long recording", 4'900'200, SpeechSegments{{0, 4'800'000}, {4'900'000, 4'900'100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.mode.realtimeOutput = true;
        m_host.realtimeText = QStringLiteral(" Seven wild horses jumped ");
        m_host.speech = c.speech;
        m_host.delivered.clear();
        m_host.failures.clear();
        m_host.streamedTextKept.clear();
        m_transcriber.answer = [](const VoiceModelRequest&, int) {
            return VoiceModelResult{{}, {}, std::make_exception_ptr(std::runtime_error("connection refused"))};
        };
        // A new session for each case, so that storedMeta() cannot read what the case before has
        // written.
        openSession();
        run(c.samples);
        EXPECT_EQ(m_host.delivered, std::vector<QString>{QStringLiteral("Seven wild horses jumped")});
        EXPECT_TRUE(m_host.failures.empty());
        // reportStreamedTextKept() takes the place of reportFailure() here, so the error reaches
        // the host once and together with the news that text was kept.
        EXPECT_EQ(m_host.streamedTextKept, std::vector<QString>{QStringLiteral("connection refused")});
        EXPECT_EQ(storedMeta().value(QStringLiteral("rawResult")).toString().trimmed(),
                  QStringLiteral("Seven wild horses jumped"));
        EXPECT_TRUE(QFile::exists(*m_host.session->folderPath()));
    }
}

// m_state outlives a single run, so whatever the last recording left must go when the next one is
// run. Silence removal is off here, so the run has no reason to set the trimmed flag again.
TEST_F(TranscriptionRunTest, RunResetsPerRecordingState)
{
    m_state.serverASRDurationMs = 1234;
    m_state.silenceRemovalTrimmedSamples = true;
    openSession();
    run(160000);
    EXPECT_FALSE(m_state.serverASRDurationMs.has_value());
    EXPECT_FALSE(m_state.silenceRemovalTrimmedSamples);
}

} // namespace
} // namespace velm
