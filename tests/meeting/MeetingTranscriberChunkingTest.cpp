// The transcriber against a real growing output.ogg: spoken English from
// espeak-ng with pauses made by sox, written through the session's own Ogg
// Opus stream in 0.5 s steps, a scripted voice model that "hears" the words
// placed at known times, the real processing queue and the Silero detector.
#include "MeetingTranscriberFixture.h"

#include "audio/SileroVAD.h"
#include "audio/VelmodiarizeError.h"
#include "audio/WavIO.h"
#include "meeting/MeetingSpeechGate.h"
#include "meeting/MeetingTranscriberAdapters.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/OpenAIOnlyCloudEngines.h"
#include "transcription/OpenAICompatibleClient.h"
#include "transcription/VoiceModelStage.h"
#include "util/http/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

#include <random>

namespace velm {
namespace {

using namespace test;

struct ScriptWord {
    QString text;
    float start = 0;
    float end = 0;
};

/// The meeting's audio with the words of each utterance spread over its speech.
struct SpokenMeeting {
    std::vector<float> audio;
    std::vector<ScriptWord> words;
    std::vector<std::pair<float, float>> speech; ///< per utterance, seconds
    QString text() const
    {
        QStringList all;
        for (const auto& w : words)
            all << w.text;
        return all.join(u' ');
    }
};

SpokenMeeting speak(const TempDir& dir, const std::vector<std::pair<QString, float>>& utterancesAndPauses)
{
    SpokenMeeting meeting;
    meeting.audio.assign(16000, 0.0f); // one second of silence first
    int n = 0;
    for (const auto& [sentence, pause] : utterancesAndPauses) {
        const QString raw = dir.filePath(QStringLiteral("raw%1.wav").arg(n));
        const QString wav = dir.filePath(QStringLiteral("u%1.wav").arg(n++));
        EXPECT_TRUE(runTool("espeak-ng", {"-v", "en", "-s", "170", "-w", raw, sentence}));
        EXPECT_TRUE(runTool("sox", {raw, "-r", "16000", "-c", "1", "-b", "16", wav}));
        const std::vector<float> own = WavIO::readSamples(wav).value_or(std::vector<float>());
        EXPECT_FALSE(own.empty());
        const auto loud = [](float v) { return std::fabs(v) > 0.02f; };
        const long first = long(std::find_if(own.begin(), own.end(), loud) - own.begin());
        const long last = long(own.rend() - std::find_if(own.rbegin(), own.rend(), loud));
        const float offset = float(meeting.audio.size()) / 16000.0f;
        const float start = offset + float(first) / 16000.0f;
        const float end = offset + float(last) / 16000.0f;
        meeting.speech.push_back({start, end});
        const QStringList words = sentence.split(u' ');
        for (int i = 0; i < words.size(); ++i) {
            const float a = start + (end - start) * float(i) / float(words.size());
            const float b = start + (end - start) * float(i + 1) / float(words.size());
            meeting.words.push_back({words[i], a, b - 0.02f});
        }
        meeting.audio.insert(meeting.audio.end(), own.begin(), own.end());
        meeting.audio.insert(meeting.audio.end(), std::size_t(pause * 16000), 0.0f);
    }
    return meeting;
}

/// Finds where a request's audio starts by looking its first samples up in
/// the recording decoded as the transcriber decodes it.
class RecordingLocator {
public:
    explicit RecordingLocator(QString path) : m_path(std::move(path)) {}
    /// `tolerance`: how far a sample may lie off the recording's (an upload
    /// sent as 16-bit samples).
    qint64 locate(const std::vector<float>& samples, float tolerance = 0)
    {
        if (!m_reader)
            m_reader = std::make_unique<OggOpusReader::Incremental>(m_path);
        do {
            const auto piece = m_reader->readAvailable();
            m_decoded.insert(m_decoded.end(), piece.begin(), piece.end());
        } while (!m_reader->atEOF());
        // Silence looks the same everywhere: look the first loud stretch up.
        const auto loud = std::find_if(samples.begin(), samples.end(), [](float v) { return std::fabs(v) > 0.05f; });
        const long offset = long(loud - samples.begin());
        const long probe = std::min<long>(long(samples.size()) - offset, 256);
        if (probe <= 0)
            return qint64(m_decoded.size()); // all silence: no words either way
        for (std::size_t at = std::size_t(offset); at + std::size_t(probe) <= m_decoded.size(); ++at) {
            if (std::equal(loud, loud + probe, m_decoded.begin() + long(at),
                           [tolerance](float a, float b) { return std::fabs(a - b) <= tolerance; }))
                return qint64(at) - offset;
        }
        ADD_FAILURE() << "request audio not found in the recording";
        return -1;
    }

private:
    QString m_path;
    std::unique_ptr<OggOpusReader::Incremental> m_reader;
    std::vector<float> m_decoded;
};

/// Answers with the scripted words whose middle lies in the request's audio,
/// one segment per word, times relative to the request.
ScriptedMeetingVoiceModel::Script hearing(const SpokenMeeting& meeting, RecordingLocator& locator)
{
    return [&meeting, &locator](const MeetingTranscriptionRequest& request, int) {
        const qint64 at = locator.locate(request.samples);
        const float from = float(at) / 16000.0f;
        const float to = float(at + qint64(request.samples.size())) / 16000.0f;
        ScriptedAnswer answer;
        QStringList texts;
        for (const ScriptWord& w : meeting.words) {
            const float mid = (w.start + w.end) / 2;
            if (mid < from || mid >= to)
                continue;
            RecordingSegment segment;
            segment.text = w.text;
            segment.start = w.start - from;
            segment.end = w.end - from;
            segment.words = std::vector<RecordingWordTiming>{{w.text, segment.start, segment.end}};
            answer.output.segments.append(segment);
            texts << w.text;
        }
        answer.output.text = texts.join(u' ');
        answer.output.processingTime = 10;
        answer.delaySeconds = 0.1 * double(request.samples.size()) / 16000.0; // an engine at 0.1 x real time
        return answer;
    };
}

class MeetingTranscriberChunkingTest : public MeetingTranscriberTestBase {
protected:
    void SetUp() override
    {
        if (sileroWeights().isEmpty())
            GTEST_SKIP() << "Silero weights for tests are absent";
        meeting = speak(dir, {{"good morning everyone and thanks for coming", 1.5f},
                              {"the quarterly numbers show that revenue grew steadily across every region while the "
                               "costs stayed flat for the whole year",
                               2.5f},
                              {"we should meet again on tuesday at noon", 1.5f}});
    }

    /// Writes the whole meeting, nudging after every step, and stops.
    MeetingTranscriber::FinalTranscript record(MeetingTranscriber& transcriber)
    {
        transcriber.start();
        writeAudio(meeting.audio, [&] {
            finishWithClock(clock, transcriber.nudge(), 30);
            clock.advance(0.5); // the meeting runs in real time
            spinFor(2);
        });
        finishFile();
        return finishWithClock(clock, transcriber.finish(std::nullopt, false, std::nullopt));
    }

    SpokenMeeting meeting;
};

TEST_F(MeetingTranscriberChunkingTest, CutsAtPausesAndStitchesTheSeamsWithoutDoubledWords)
{
    const LogCapture log;
    RecordingLocator locator(oggPath());
    ScriptedMeetingVoiceModel model(clock, hearing(meeting, locator));
    names.names = {"Ada Lovelace (Engines Ltd)", "nobody"};
    auto transcriber = makeTranscriber(config(), model);
    std::vector<QString> updates;
    transcriber->setOnTranscriptUpdate([&](QString text, std::vector<RecordingSegment>) { updates.push_back(text); });
    const auto final = record(*transcriber);

    EXPECT_EQ(final.text.toStdString(), meeting.text().toStdString());
    EXPECT_FALSE(updates.empty());
    EXPECT_EQ(model.maxRunning, 1) << "one chunk at a time on the processing queue";
    for (const auto& request : model.requests) {
        EXPECT_EQ(request.label, "meeting-chunk");
        EXPECT_TRUE(request.vocabulary.contains("Ada Lovelace"));
        EXPECT_FALSE(request.hint) << "no language tracking for this model";
    }
    bool capCut = false;
    for (const MeetingChunkResult& r : transcriber->results()) {
        const qint64 length = r.nominalRange.length();
        if (length == 80000 || length == 88000 || length == 96000) {
            capCut = true;
            continue;
        }
        // Every other cut lies in a pause, not inside anyone's speech.
        const float cut = float(r.nominalRange.upper) / 16000.0f;
        for (const auto& [start, end] : meeting.speech)
            EXPECT_FALSE(cut > start + 0.3f && cut < end - 0.3f) << cut << " inside " << start << "-" << end;
    }
    EXPECT_TRUE(capCut) << "the long sentence has no pause to cut at";
    EXPECT_LE(transcriber->vadScannedSamples(), transcriber->head())
        << "the detector reads each sample once, however often the open run is scanned again";
    // What was said never reaches the log.
    for (const QString& words :
         {QStringLiteral("thanks for coming"), QStringLiteral("quarterly numbers"), QStringLiteral("tuesday at noon")})
        EXPECT_TRUE(log.linesContaining(words).isEmpty()) << log.linesContaining(words).join('\n').toStdString();
    session->waitForWrites();
    const auto stored = RecordingMetadataWriter::read(*session->folderPath());
    EXPECT_EQ(stored.result.toStdString(), final.text.toStdString());
    EXPECT_EQ(stored.segments.size(), final.segments.size());
}

TEST_F(MeetingTranscriberChunkingTest, SkipsRangesARealtimeRouteTranscribed)
{
    RecordingLocator locator(oggPath());
    ScriptedMeetingVoiceModel model(clock, hearing(meeting, locator));
    auto transcriber = makeTranscriber(config(), model);
    const auto [thirdStart, thirdEnd] = meeting.speech[2];
    const SampleRange external{qint64((thirdStart - 0.3f) * 16000), qint64((thirdEnd + 0.3f) * 16000)};
    transcriber->markExternallyTranscribed(external);
    const auto final = record(*transcriber);

    EXPECT_FALSE(final.text.contains("tuesday")) << final.text.toStdString();
    EXPECT_TRUE(final.text.startsWith("good morning everyone"));
    for (const MeetingChunkResult& r : transcriber->results())
        EXPECT_TRUE(r.nominalRange.upper <= external.lower || r.nominalRange.lower >= external.upper);
    // The chunk before the range is cut at its start, or the pause before it
    // is skipped, depending on when the planner ran: either way every word
    // spoken before the range is kept.
    QStringList before;
    for (const ScriptWord& w : meeting.words) {
        if (w.end * 16000.0f <= float(external.lower))
            before << w.text;
    }
    EXPECT_EQ(final.text.toStdString(), before.join(u' ').toStdString());
}

TEST_F(MeetingTranscriberChunkingTest, WithoutADetectorChunksAreCutAtTheCap)
{
    // Speech without a pause long enough to matter: every chunk hears words.
    const QString sentence = QStringLiteral("the quarterly numbers show that revenue grew steadily across every region "
                                            "while the costs stayed flat for the whole year");
    meeting = speak(dir, {{sentence, 0.1f}, {sentence, 0.1f}, {sentence, 0.1f}});
    RecordingLocator locator(oggPath());
    ScriptedMeetingVoiceModel model(clock, hearing(meeting, locator));
    auto c = config();
    c.vadModelPath.clear();
    auto transcriber = makeTranscriber(c, model);
    const auto final = record(*transcriber);
    EXPECT_EQ(final.text.toStdString(), meeting.text().toStdString());
    const auto& results = transcriber->results();
    ASSERT_GE(results.size(), 4u);
    // Everything counts as speech, so the cuts fall at the cap, which grows
    // from 5 s to 6 s for an engine at 0.1 x real time.
    EXPECT_EQ(results[0].nominalRange, (SampleRange{0, 80000}));
    EXPECT_EQ(results[1].nominalRange.length(), 88000);
    EXPECT_EQ(results[2].nominalRange.length(), 96000);
    EXPECT_EQ(transcriber->currentCapSeconds(), 6.0);
}

TEST_F(MeetingTranscriberChunkingTest, ReadsNothingBeforeTheFileExistsAndDropsABacklogBeyondTheLimit)
{
    ScriptedMeetingVoiceModel model(clock, [](const MeetingTranscriptionRequest&, int) {
        ScriptedAnswer answer;
        answer.never = true; // keep the planner from moving the cursor on
        return answer;
    });
    writeAudio(std::vector<float>(16000, 0.0f));
    finishFile();
    const qint64 decoded = qint64(OggOpusReader::decodeFile(oggPath()).size());
    // A fresh session for the transcriber: its file does not exist yet.
    auto original = session;
    session = makeSession();
    auto c = config();
    c.chunks.maxPendingSamples = decoded - 1;
    auto transcriber = makeTranscriber(c, model);
    LogCapture logs;
    finishWithClock(clock, transcriber->nudge(), 5);
    EXPECT_EQ(transcriber->head(), 0);
    QFile::copy(QDir(*original->folderPath()).filePath("output.ogg"), oggPath());
    finishWithClock(clock, transcriber->nudge(), 5);
    EXPECT_EQ(transcriber->head(), decoded);
    EXPECT_EQ(logs.linesContaining("Meeting chunker backlog overflow — dropping 1 pending samples").size(), 1);
    const auto reports = reporter.ofDomain("MeetingTranscriber");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 1);
    EXPECT_EQ(reports[0].description, "Meeting chunk backlog overflow");
    transcriber->cancel();
}

/// A sentence at known times, its words spread evenly over it.
struct TimedSentence {
    QString text;
    float start = 0;
    float end = 0;
};

/// Empty when `transcript` holds each sentence exactly once and in order,
/// else what is wrong.
QString orderProblem(const QString& transcript, const std::vector<TimedSentence>& sentences)
{
    qsizetype previous = -1;
    for (const TimedSentence& sentence : sentences) {
        const qsizetype at = transcript.indexOf(sentence.text);
        if (at < 0)
            return QStringLiteral("\"%1\" is missing from \"%2\"").arg(sentence.text, transcript);
        if (transcript.indexOf(sentence.text, at + 1) >= 0)
            return QStringLiteral("\"%1\" is there twice in \"%2\"").arg(sentence.text, transcript);
        if (at < previous)
            return QStringLiteral("\"%1\" comes too early in \"%2\"").arg(sentence.text, transcript);
        previous = at;
    }
    return {};
}

/// Answers as a speech model does: a segment for each sentence it hears part
/// of, holding the words whose middle lies in the request's audio and timed
/// from the first of them to the last.
ScriptedAnswer hearingSentences(const std::vector<TimedSentence>& sentences, float from, float to)
{
    ScriptedAnswer answer;
    QStringList texts;
    for (const TimedSentence& sentence : sentences) {
        const QStringList words = sentence.text.split(u' ');
        const float step = (sentence.end - sentence.start) / float(words.size());
        RecordingSegment segment;
        std::vector<RecordingWordTiming> heard;
        for (int i = 0; i < words.size(); ++i) {
            const float start = sentence.start + step * float(i);
            const float middle = start + step / 2;
            if (middle >= from && middle < to)
                heard.push_back({words[i], start - from, start + step - from});
        }
        if (heard.empty())
            continue;
        QStringList heardWords;
        for (const RecordingWordTiming& word : heard)
            heardWords << word.text;
        segment.text = heardWords.join(u' ');
        segment.start = std::max(0.0f, heard.front().start);
        segment.end = std::min(to - from, heard.back().end);
        segment.words = std::move(heard);
        answer.output.segments.append(segment);
        texts << segment.text;
    }
    answer.output.text = texts.join(u' ');
    return answer;
}

struct SeamCase {
    const char* name;
    QString voiceModelID;             ///< kv-4 transcribes up to three chunks at once
    std::vector<double> delaySeconds; ///< per call; the last one for the rest
};

void PrintTo(const SeamCase& c, std::ostream* os)
{
    *os << c.name;
}

/// Speech without pauses (no detector), so every chunk is cut at the 5 s cap,
/// and sentences that run across those cuts.
class MeetingTranscriberSeamTest : public MeetingTranscriberTestBase, public ::testing::WithParamInterface<SeamCase> {
public:
    /// Noise, so that a request's audio can be found in the recording.
    static std::vector<float> speechWithoutPauses(double seconds)
    {
        std::mt19937 random(20261228);
        std::uniform_real_distribution<float> level(-0.3f, 0.3f);
        std::vector<float> audio(std::size_t(seconds * 16000));
        for (float& sample : audio)
            sample = level(random);
        return audio;
    }

protected:
    const std::vector<TimedSentence> sentences = {
        {QStringLiteral("Amber falcons circle quietly."), 1.0f, 2.6f},
        // Cut at 5 s: its middle lies before the cut, its last word after
        // the audio there was when the cut became due.
        {QStringLiteral("Pricing memo goes out."), 4.05f, 5.9f},
        {QStringLiteral("Budget review moves to Thursday."), 6.5f, 8.5f},
        // Cut at 10 s, its middle after the cut.
        {QStringLiteral("Design sketches arrive tomorrow."), 9.6f, 11.2f},
        {QStringLiteral("Hiring freeze ends soon."), 14.1f, 15.85f},
    };
};

TEST_P(MeetingTranscriberSeamTest, ASentenceCutAtASeamIsKeptOnceHoweverLateItsUploadsAreAnswered)
{
    const SeamCase& c = GetParam();
    RecordingLocator locator(oggPath());
    ScriptedMeetingVoiceModel model(clock, [&](const MeetingTranscriptionRequest& request, int call) {
        const float from = float(locator.locate(request.samples)) / 16000.0f;
        ScriptedAnswer answer = hearingSentences(sentences, from, from + float(request.samples.size()) / 16000.0f);
        answer.delaySeconds = c.delaySeconds[std::min(std::size_t(call), c.delaySeconds.size() - 1)];
        return answer;
    });
    auto configured = config(c.voiceModelID);
    configured.vadModelPath.clear();
    auto transcriber = makeTranscriber(configured, model);
    QString running;
    transcriber->setOnTranscriptUpdate([&](QString text, std::vector<RecordingSegment>) { running = text; });
    transcriber->start();
    // The audio arrives in half seconds from 0.1 s on, so each cut becomes
    // due with 0.6 s of audio after it.
    std::vector<float> audio = speechWithoutPauses(17);
    session->writeMeetingChunk(std::vector<float>(audio.begin(), audio.begin() + 1600));
    audio.erase(audio.begin(), audio.begin() + 1600);
    writeAudio(audio, [&] {
        finishWithClock(clock, transcriber->nudge(), 30);
        clock.advance(0.5); // the meeting runs in real time
        spinFor(2);
    });
    finishFile();
    const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt));

    const auto& results = transcriber->results();
    ASSERT_GE(results.size(), 3u);
    EXPECT_EQ(results[0].nominalRange.upper, 80000) << "cut at the cap";
    EXPECT_EQ(results[1].nominalRange.upper, 160000) << "cut at the cap";
    EXPECT_EQ(orderProblem(final.text, sentences), QString());
    EXPECT_EQ(orderProblem(running, sentences), QString()) << "the running transcript";
    session->waitForWrites();
    EXPECT_EQ(orderProblem(RecordingMetadataWriter::read(*session->folderPath()).result, sentences), QString())
        << "meta.json";
}

TEST_P(MeetingTranscriberSeamTest, ASentenceOnlyTheLaterUploadHeardIsKeptLiveAndStored)
{
    const SeamCase& c = GetParam();
    // Its middle before the cut at 5 s, and the first upload answers
    // without a word: only the second hears it, in its lead-in.
    const std::vector<TimedSentence> spoken = {
        {QStringLiteral("Great, please copy me on that letter."), 4.1f, 5.7f},
        {QStringLiteral("Budget review moves to Thursday."), 6.5f, 8.5f},
        {QStringLiteral("Hiring freeze ends soon."), 11.1f, 12.85f},
    };
    RecordingLocator locator(oggPath());
    ScriptedMeetingVoiceModel model(clock, [&](const MeetingTranscriptionRequest& request, int call) {
        const float from = float(locator.locate(request.samples)) / 16000.0f;
        ScriptedAnswer answer = from < 1.0f
                                    ? ScriptedAnswer{}
                                    : hearingSentences(spoken, from, from + float(request.samples.size()) / 16000.0f);
        answer.delaySeconds = c.delaySeconds[std::min(std::size_t(call), c.delaySeconds.size() - 1)];
        return answer;
    });
    auto configured = config(c.voiceModelID);
    configured.vadModelPath.clear();
    auto transcriber = makeTranscriber(configured, model);
    QString running;
    transcriber->setOnTranscriptUpdate([&](QString text, std::vector<RecordingSegment>) { running = text; });
    transcriber->start();
    std::vector<float> audio = speechWithoutPauses(14);
    session->writeMeetingChunk(std::vector<float>(audio.begin(), audio.begin() + 1600));
    audio.erase(audio.begin(), audio.begin() + 1600);
    writeAudio(audio, [&] {
        finishWithClock(clock, transcriber->nudge(), 30);
        clock.advance(0.5);
        spinFor(2);
    });
    finishFile();
    const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt));

    ASSERT_FALSE(transcriber->results().empty());
    EXPECT_EQ(transcriber->results().front().nominalRange.lower, 80000) << "the first upload heard nothing";
    EXPECT_EQ(orderProblem(final.text, spoken), QString());
    EXPECT_EQ(orderProblem(running, spoken), QString()) << "the running transcript";
    session->waitForWrites();
    EXPECT_EQ(orderProblem(RecordingMetadataWriter::read(*session->folderPath()).result, spoken), QString())
        << "meta.json";
}

// Every answer slow enough that the cap stays at 5 s.
INSTANTIATE_TEST_SUITE_P(
    Uploads, MeetingTranscriberSeamTest,
    ::testing::Values(SeamCase{"OneAtATimeEachAnsweredSlowly", QStringLiteral("whisper-small"), {2.0}},
                      SeamCase{"TheSecondAnsweredBeforeTheFirst", QStringLiteral("kv-4"), {8.0, 2.0}},
                      SeamCase{"TheThirdAnsweredBeforeTheFirstTwo", QStringLiteral("kv-4"), {14.0, 9.0, 2.0}}),
    [](const ::testing::TestParamInfo<SeamCase>& info) { return std::string(info.param.name); });

/// Long sentences that both uploads around a cut hear whole: the one the
/// later upload answers for (its middle after the cut).
class MeetingTranscriberRepeatTest : public MeetingTranscriberSeamTest {
protected:
    const std::vector<TimedSentence> longSentences = {
        {QStringLiteral("The lease ends in October so the landlord wants an answer by Friday."), 4.5f, 5.55f},
        {QStringLiteral("Sorry could you repeat the last figure for the northern region once more?"), 9.5f, 10.55f},
    };
    const std::vector<TimedSentence> shortSentences = {
        {QStringLiteral("Amber falcons circle quietly."), 1.0f, 2.6f},
        {QStringLiteral("Budget review moves to Thursday."), 6.5f, 8.5f},
        {QStringLiteral("Hiring freeze ends soon."), 14.1f, 15.85f},
    };

    /// Empty when each long sentence's own word is there once.
    static QString repeatProblem(const QString& transcript)
    {
        for (const QString& word : {QStringLiteral("landlord"), QStringLiteral("northern")})
            if (transcript.count(word) != 1)
                return QStringLiteral("\"%1\" %2 times in \"%3\"")
                    .arg(word)
                    .arg(transcript.count(word))
                    .arg(transcript);
        return {};
    }
};

TEST_P(MeetingTranscriberRepeatTest, ALongSentenceBothUploadsHeardIsKeptOnceLiveAndStored)
{
    const SeamCase& c = GetParam();
    std::vector<TimedSentence> all = shortSentences;
    all.insert(all.end(), longSentences.begin(), longSentences.end());
    RecordingLocator locator(oggPath());
    ScriptedMeetingVoiceModel model(clock, [&](const MeetingTranscriptionRequest& request, int call) {
        const float from = float(locator.locate(request.samples)) / 16000.0f;
        ScriptedAnswer answer = hearingSentences(all, from, from + float(request.samples.size()) / 16000.0f);
        // The later upload of the first cut words one word otherwise, as an
        // engine given other audio around it does.
        if (from > 3.0f && from < 5.0f)
            for (RecordingSegment& segment : answer.output.segments)
                segment.text.replace(QStringLiteral("wants an answer"), QStringLiteral("wants the answer"));
        answer.delaySeconds = c.delaySeconds[std::min(std::size_t(call), c.delaySeconds.size() - 1)];
        return answer;
    });
    auto configured = config(c.voiceModelID);
    configured.vadModelPath.clear();
    auto transcriber = makeTranscriber(configured, model);
    QString running;
    transcriber->setOnTranscriptUpdate([&](QString text, std::vector<RecordingSegment>) { running = text; });
    transcriber->start();
    std::vector<float> audio = speechWithoutPauses(17);
    session->writeMeetingChunk(std::vector<float>(audio.begin(), audio.begin() + 1600));
    audio.erase(audio.begin(), audio.begin() + 1600);
    writeAudio(audio, [&] {
        finishWithClock(clock, transcriber->nudge(), 30);
        clock.advance(0.5);
        spinFor(2);
    });
    finishFile();
    const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt));

    const auto& results = transcriber->results();
    ASSERT_GE(results.size(), 3u);
    ASSERT_EQ(results[0].nominalRange.upper, 80000) << "cut at the cap";
    ASSERT_EQ(results[1].nominalRange.upper, 160000) << "cut at the cap";
    EXPECT_EQ(repeatProblem(running), QString()) << "the running transcript";
    EXPECT_EQ(orderProblem(running, shortSentences), QString()) << "the running transcript";
    EXPECT_EQ(repeatProblem(final.text), QString());
    session->waitForWrites();
    const QString stored = RecordingMetadataWriter::read(*session->folderPath()).result;
    EXPECT_EQ(repeatProblem(stored), QString()) << "meta.json";
    EXPECT_EQ(orderProblem(stored, shortSentences), QString()) << "meta.json";
}

INSTANTIATE_TEST_SUITE_P(Uploads, MeetingTranscriberRepeatTest,
                         ::testing::Values(SeamCase{"OneAtATime", QStringLiteral("whisper-small"), {2.0}},
                                           SeamCase{
                                               "TheSecondAnsweredBeforeTheFirst", QStringLiteral("kv-4"), {8.0, 2.0}}),
                         [](const ::testing::TestParamInfo<SeamCase>& info) { return std::string(info.param.name); });

/// A sentence as every other upload words it.
struct SpeltTwice {
    TimedSentence first;
    QString otherwise;
};

/// The samples of the WAV file in a multipart upload.
std::vector<float> uploadedSamples(const QByteArray& body)
{
    const qsizetype riff = body.indexOf("RIFF");
    const qsizetype data = riff < 0 ? -1 : body.indexOf("data", riff + 12);
    if (data < 0 || data + 8 > body.size())
        return {};
    quint32 bytes = 0;
    std::memcpy(&bytes, body.constData() + data + 4, 4);
    const qsizetype count = std::min<qsizetype>(qsizetype(bytes), body.size() - data - 8) / 2;
    std::vector<float> samples(std::size_t(std::max<qsizetype>(count, 0)));
    for (qsizetype i = 0; i < count; ++i) {
        qint16 value = 0;
        std::memcpy(&value, body.constData() + data + 8 + 2 * i, 2);
        samples[std::size_t(i)] = float(value) / 32767.0f;
    }
    return samples;
}

// Sentences across the cuts reach a loopback speech server in two uploads
// each, worded otherwise by every other upload, as an engine given other
// audio around them words them: each is stored once.
TEST_F(MeetingTranscriberChunkingTest, ASentenceTwoUploadsWordedOtherwiseIsStoredOnce)
{
    const std::vector<SpeltTwice> spoken = {
        {{QStringLiteral("Amber falcons circle quietly."), 1.0f, 2.6f}, {}},
        {{QStringLiteral("Let's build the lighthouse."), 4.3f, 5.7f}, QStringLiteral("Let us bill the light house.")},
        {{QStringLiteral("Budget review moves to Thursday."), 6.5f, 8.5f}, {}},
        {{QStringLiteral("The harbour timetable lists ten ferries."), 9.2f, 10.9f},
         QStringLiteral("The harbor time table lists 10 ferries.")},
        {{QStringLiteral("Hiring freeze ends soon."), 12.1f, 13.6f}, {}},
    };
    RecordingLocator locator(oggPath());
    int uploads = 0;
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    server.setHandler([&](const LoopbackHttpServer::Request& request) {
        const std::vector<float> samples = uploadedSamples(request.body);
        const qint64 start = locator.locate(samples, 2.0f / 32767.0f);
        const float from = float(start) / 16000.0f;
        const bool otherwise = std::lround(from / 5.0f) % 2 == 1;
        std::vector<TimedSentence> heard;
        for (const SpeltTwice& sentence : spoken)
            heard.push_back({otherwise && !sentence.otherwise.isEmpty() ? sentence.otherwise : sentence.first.text,
                             sentence.first.start, sentence.first.end});
        const ScriptedAnswer answer = hearingSentences(heard, from, from + float(samples.size()) / 16000.0f);
        QJsonArray segments;
        QJsonArray words;
        for (const RecordingSegment& segment : answer.output.segments) {
            segments.append(QJsonObject{{"text", segment.text}, {"start", segment.start}, {"end", segment.end}});
            for (const RecordingWordTiming& word : segment.words.value_or(std::vector<RecordingWordTiming>()))
                words.append(QJsonObject{{"word", word.text}, {"start", word.start}, {"end", word.end}});
        }
        ++uploads;
        return LoopbackHttpServer::json(
            QJsonDocument(QJsonObject{{"text", answer.output.text}, {"segments", segments}, {"words", words}})
                .toJson(QJsonDocument::Compact));
    });
    HttpClient http;
    OpenAICompatibleClient client(http);
    OpenAIOnlyCloudEngines engines(client);
    VoiceModelStage stage({&engines});
    VoiceModelStageMeetingVoiceModel model(stage);
    auto configured = config(QStringLiteral("kv-4"));
    configured.vadModelPath.clear();
    Model endpoint;
    endpoint.modelID = QStringLiteral("whisper-1"); // answers with segments and word times
    endpoint.engine = EngineType::cloud;
    endpoint.provider = IntelligenceProvider::custom();
    endpoint.hostScheme = QStringLiteral("http");
    endpoint.hostURL = QStringLiteral("127.0.0.1");
    endpoint.hostPort = server.port();
    endpoint.completionPath = QStringLiteral("/v1/audio/transcriptions");
    configured.model = endpoint;
    LogCapture log;
    auto transcriber = makeTranscriber(configured, model);
    QString running;
    transcriber->setOnTranscriptUpdate([&](QString text, std::vector<RecordingSegment>) { running = text; });
    transcriber->start();
    std::vector<float> audio = MeetingTranscriberSeamTest::speechWithoutPauses(15);
    session->writeMeetingChunk(std::vector<float>(audio.begin(), audio.begin() + 1600));
    audio.erase(audio.begin(), audio.begin() + 1600);
    writeAudio(audio, [&] {
        finishWithClock(clock, transcriber->nudge(), 30);
        clock.advance(0.5);
        spinFor(2);
    });
    finishFile();
    const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt));

    ASSERT_GE(uploads, 3);
    session->waitForWrites();
    const QString stored = RecordingMetadataWriter::read(*session->folderPath()).result;
    for (const auto& [name, transcript] :
         {std::pair<const char*, QString>{"final", final.text}, {"running", running}, {"meta.json", stored}}) {
        for (const SpeltTwice& sentence : spoken) {
            const qsizetype times = transcript.count(sentence.first.text) +
                                    (sentence.otherwise.isEmpty() ? 0 : transcript.count(sentence.otherwise));
            EXPECT_EQ(times, 1) << name << ": \"" << sentence.first.text.toStdString() << "\" in \""
                                << transcript.toStdString() << "\"";
        }
    }
    // The seams' log lines say which side gave up its copy.
    for (const QString& cut : {QStringLiteral("[seam] cut 5.00s"), QStringLiteral("[seam] cut 10.00s")}) {
        const QStringList lines = log.linesContaining(cut);
        ASSERT_FALSE(lines.isEmpty()) << cut.toStdString();
        EXPECT_TRUE(lines.last().contains(QStringLiteral("segment(s) ["))) << lines.last().toStdString();
    }
}

// The speech scan's cheap first pass against the detector reading every
// window, fed in pieces as the transcriber feeds it.
std::unique_ptr<SileroVAD> meetingDetector()
{
    return SileroVAD::create(sileroWeights(), 16000, 32, 400, 120, 0.25f);
}

TEST(MeetingSpeechGateTest, FindsTheSpeechTheFullScanFindsWhileTheNetworkReadsLess)
{
    if (sileroWeights().isEmpty())
        GTEST_SKIP() << "Silero weights for tests are absent";
    const TempDir dir;
    std::vector<float> audio = speak(dir, {{"good morning everyone and thanks for coming", 1.2f},
                                           {"the quarterly numbers show that revenue grew steadily across every "
                                            "region",
                                            0.6f},
                                           {"we should meet again on tuesday at noon", 2.0f}})
                                   .audio;
    // A room is never digitally silent.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.002f, 0.002f);
    for (float& sample : audio)
        sample += noise(random);
    audio.resize(audio.size() / 8192 * 8192);
    std::unique_ptr<SileroVAD> full = meetingDetector();
    std::shared_ptr<SileroVAD> gated = meetingDetector();
    ASSERT_TRUE(full && gated);
    auto gate = MeetingSpeechGate::create(gated);
    ASSERT_TRUE(gate);

    std::vector<float> every;
    std::vector<float> cheap;
    for (std::size_t at = 0; at < audio.size(); at += 8192) {
        const std::span<const float> piece(audio.data() + at, 8192);
        const auto a = full->streamProbabilities(piece, at == 0);
        const auto b = gate->streamProbabilities(piece, at == 0);
        ASSERT_EQ(a.size(), b.size());
        every.insert(every.end(), a.begin(), a.end());
        cheap.insert(cheap.end(), b.begin(), b.end());
    }
    const auto expected = full->segmentsOfProbabilities(every, qint64(audio.size()));
    const auto found = gated->segmentsOfProbabilities(cheap, qint64(audio.size()));
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(found[i].start, expected[i].start, 0.1 * 16000) << i;
        // At half rate the network falls over twice the time after a word:
        // an end comes up to 0.19 s late here, never early, so a cut stays
        // out of the word.
        EXPECT_GE(found[i].end, expected[i].end - 0.1 * 16000) << i;
        EXPECT_LE(found[i].end, expected[i].end + 0.3 * 16000) << i;
    }
    EXPECT_EQ(gate->windows(), qint64(every.size()));
    EXPECT_LT(gate->networkWindows(), gate->windows() / 4)
        << "the pauses are skipped, steady speech read at an eighth of the rate, its edges at half";
}

TEST(MeetingSpeechGateTest, SilenceNeverReachesTheNetwork)
{
    if (sileroWeights().isEmpty())
        GTEST_SKIP() << "Silero weights for tests are absent";
    auto gate = MeetingSpeechGate::create(meetingDetector());
    ASSERT_TRUE(gate);
    const std::vector<float> silence(8192, 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gate->streamProbabilities(silence, i == 0), std::vector<float>(16, 0.0f));
    EXPECT_EQ(gate->networkWindows(), 0);
    EXPECT_THROW(gate->streamProbabilities(std::vector<float>(100, 0.0f), false), VelmodiarizeError);
}

} // namespace
} // namespace velm
