// The final transcript at stop: timing repair with a scripted aligner,
// speakers from streaming turns or the batch pass, and what is saved.
#include "MeetingTranscriberFixture.h"

#include "support/LogCapture.h"

namespace velm {
namespace {

using namespace test;

/// One segment whose word "so" lasts 1.5 s: a timing no speaker makes.
ScriptedAnswer suspiciousAnswer()
{
    ScriptedAnswer answer;
    RecordingSegment segment;
    segment.text = "we met so early";
    // With half a second of padding on both sides, this segment gives the window 0.0-3.5 that the
    // repair logs name. The recording lasts 4 s, so the window fits inside it.
    segment.start = 0.5f;
    segment.end = 3.0f;
    segment.words = std::vector<RecordingWordTiming>{
        {"we", 0.5f, 0.8f}, {"met", 0.8f, 1.1f}, {"so", 1.1f, 2.6f}, {"early", 2.6f, 3.0f}};
    // The plain text and the segment's words say the same, so the stitched text can be compared
    // with the segments in every test.
    answer.output.text = segment.text;
    answer.output.segments = {segment};
    answer.output.processingTime = 40;
    return answer;
}

// Gives the same scripted answer on each call and keeps the text and language it was last asked
// for. The answer is copied out, so it serves further calls until a test replaces it.
class ScriptedAligner final : public MeetingForcedAligner {
public:
    // Left unset, it stands for an aligner that is unavailable. When set, its times count from the
    // start of the window, not of the recording.
    std::optional<std::vector<RecordingSegment>> answer;
    int calls = 0;
    QString lastText;
    QString lastLanguage;
    QCoro::Task<std::optional<std::vector<RecordingSegment>>> align(std::vector<float> samples, QString text,
                                                                    QString language) override
    {
        ++calls;
        EXPECT_FALSE(samples.empty());
        lastText = text;
        lastLanguage = language;
        co_return answer;
    }
};

// Labels every segment 7. No turn in these tests carries that number, so a 7 in the result can
// only come from this pass.
class ScriptedBatchDiarizer final : public MeetingBatchDiarizer {
public:
    int calls = 0;
    std::size_t samplesSeen = 0;
    QCoro::Task<std::vector<RecordingSegment>> diarize(std::vector<float> samples,
                                                       std::vector<RecordingSegment> segments) override
    {
        ++calls;
        samplesSeen = samples.size();
        for (RecordingSegment& segment : segments)
            segment.speaker = 7;
        co_return segments;
    }
};

// The words must not be empty, since the segment takes its start from the first and its end from
// the last. Both are read before the list is moved into the segment.
RecordingSegment alignedSegment(const QString& text, std::vector<RecordingWordTiming> words)
{
    RecordingSegment segment;
    segment.text = text;
    segment.start = words.front().start;
    segment.end = words.back().end;
    segment.words = std::move(words);
    return segment;
}

class MeetingTranscriberFinalTest : public MeetingTranscriberTestBase {
protected:
    void SetUp() override
    {
        writeAudio(std::vector<float>(4 * 16000, 0.1f));
        finishFile();
        // Must be set before makeTranscriber runs, because the pointer is handed over with the
        // dependencies at that moment.
        aligner = &scriptedAligner;
    }
    // The default model is one whose word timings get repaired. Tests that want attribution alone
    // pass "whisper-small", for which the repair does not run.
    MeetingTranscriber::Config diarizing(const QString& model = QStringLiteral("kv-4"))
    {
        auto c = config(model);
        c.vadModelPath.clear();
        c.mode.diarize = true;
        return c;
    }
    // Each call builds a new transcriber over the same recording and runs it straight to its end,
    // so a test can stop several times with different settings. The stored metadata belongs to the
    // session and is shared by those runs.
    MeetingTranscriber::FinalTranscript stop(MeetingTranscriber::Config c,
                                             std::optional<std::vector<LabeledSegment>> turns, bool native)
    {
        transcriber = makeTranscriber(std::move(c), model);
        return finishWithClock(clock, transcriber->finish(std::move(turns), native, std::nullopt));
    }
    // Returns a copy of the first word with this text, or nothing. Segments without word timings
    // are passed over.
    std::optional<RecordingWordTiming> wordNamed(const std::vector<RecordingSegment>& segments, const QString& text)
    {
        for (const auto& s : segments)
            for (const auto& w : s.words.value_or(std::vector<RecordingWordTiming>{}))
                if (w.text == text)
                    return w;
        return std::nullopt;
    }

    ScriptedAligner scriptedAligner;
    ScriptedMeetingVoiceModel model{clock, [](const MeetingTranscriptionRequest&, int) { return suspiciousAnswer(); }};
    // Declared after the aligner and the model, so it is destroyed before them and does not
    // outlive what it refers to.
    std::shared_ptr<MeetingTranscriber> transcriber;
    // One turn over the whole 4 s recording, so each word falls to the same speaker. The label is
    // text here and comes back as the number 0.
    const std::vector<LabeledSegment> oneSpeaker{{0, 4, "0"}};
};

TEST_F(MeetingTranscriberFinalTest, RepairsAnImplausibleWordTimingWhenTheAlignerAgrees)
{
    // Relative to the window, which starts 0.5 s before the segment.
    scriptedAligner.answer = std::vector<RecordingSegment>{alignedSegment(
        "we met so early", {{"we", 0.0f, 0.3f}, {"met", 0.3f, 0.6f}, {"so", 0.6f, 0.9f}, {"early", 0.9f, 1.4f}})};
    LogCapture logs;
    const auto final = stop(diarizing(), oneSpeaker, true);
    EXPECT_EQ(final.text, "we met so early");
    const auto so = wordNamed(final.segments, "so");
    ASSERT_TRUE(so);
    // The aligner puts "so" at 0.6 to 0.9, so it shrinks from 1.5 s to 0.3 s.
    EXPECT_LT(so->end - so->start, 1.0f);
    EXPECT_EQ(scriptedAligner.lastText, "we met so early");
    // The language comes from the mode in the config, not from the model's answer.
    EXPECT_EQ(scriptedAligner.lastLanguage, "en");
    EXPECT_EQ(logs.linesContaining("[MeetingTimingRepair] flagged=1 windows=1 skipped=0").size(), 1);
    EXPECT_EQ(logs.linesContaining("[MeetingTimingRepair] accepted 0.0-3.5").size(), 1);
    for (const auto& segment : final.segments)
        EXPECT_EQ(segment.speaker, 0);
    session->waitForWrites();
    const auto stored = RecordingMetadataWriter::read(*session->folderPath());
    EXPECT_EQ(stored.result, "we met so early");
    // What is saved must equal what is returned, repaired timings and speakers included.
    EXPECT_EQ(stored.segments, final.segments);
}

TEST_F(MeetingTranscriberFinalTest, KeepsTheTimingsWhenTheAlignerIsUnavailableOrDisagrees)
{
    LogCapture logs;
    // No answer has been scripted yet, so the aligner returns nothing and "so" keeps its end at
    // 2.6.
    const auto unavailable = stop(diarizing(), oneSpeaker, true);
    EXPECT_EQ(logs.linesContaining("[MeetingTimingRepair] unavailable 0.0-3.5").size(), 1);
    EXPECT_FLOAT_EQ(wordNamed(unavailable.segments, "so")->end, 2.6f);

    // The times are the same plausible ones as in the accepted case and only one word differs, so
    // it is the text that causes the rejection.
    scriptedAligner.answer = std::vector<RecordingSegment>{alignedSegment(
        "we met sew early", {{"we", 0, 0.3f}, {"met", 0.3f, 0.6f}, {"sew", 0.6f, 0.9f}, {"early", 0.9f, 1.4f}})};
    const auto rejected = stop(diarizing(), oneSpeaker, true);
    EXPECT_EQ(logs.linesContaining("rejected 0.0-3.5: text/timing validation or no improvement").size(), 1);
    EXPECT_FLOAT_EQ(wordNamed(rejected.segments, "so")->end, 2.6f) << "words never change";
}

TEST_F(MeetingTranscriberFinalTest, NoRepairForOtherModelsWithoutDiarizationOrNativeTurns)
{
    LogCapture logs;
    // Each of the three stops takes away one condition and keeps the other two: first the model,
    // then the native turns, then diarization.
    stop(diarizing(QStringLiteral("whisper-small")), oneSpeaker, true);
    stop(diarizing(), oneSpeaker, false);
    auto plain = diarizing();
    plain.mode.diarize = false;
    const auto undiarized = stop(plain, oneSpeaker, true);
    EXPECT_EQ(logs.linesContaining("[MeetingTimingRepair]").size(), 0);
    EXPECT_EQ(scriptedAligner.calls, 0);
    EXPECT_FALSE(undiarized.segments.front().speaker) << "no speakers without diarization";
}

TEST_F(MeetingTranscriberFinalTest, WordModeSplitsSegmentsAtSpeakerChanges)
{
    LogCapture logs;
    const auto final = stop(diarizing(QStringLiteral("whisper-small")),
                            std::vector<LabeledSegment>{{0, 1.1f, "0"}, {1.1f, 4, "12"}}, false);
    ASSERT_EQ(final.segments.size(), 2u);
    EXPECT_EQ(final.segments[0].text, "we met");
    EXPECT_EQ(final.segments[0].speaker, 0);
    EXPECT_EQ(final.segments[1].text, "so early");
    EXPECT_EQ(final.segments[1].speaker, 12);
    EXPECT_EQ(final.text, "we met so early") << "the text is the stitched text";
    EXPECT_EQ(logs.linesContaining("[DIAR] final attribution from streaming timeline: 2 speakers, 2 segments").size(),
              1);
}

TEST_F(MeetingTranscriberFinalTest, NativeAttributionWithUnusableTurnsNeverLeavesTextWithoutSegments)
{
    // Attribution that finds no speaker must not empty the segments: the
    // stitched segments are kept and saved with the text.
    const std::vector<LabeledSegment> unusable{{3, 1, "3"}}; // a turn that ends before it starts
    // Native attribution is asked for here, but with a model that gets no timing repair, so the
    // segments can only come from stitching.
    const auto final = stop(diarizing(QStringLiteral("whisper-small")), unusable, true);
    ASSERT_FALSE(final.segments.empty());
    QStringList texts;
    for (const auto& segment : final.segments)
        texts << segment.text;
    EXPECT_EQ(texts.join(' '), "we met so early");
    for (const auto& segment : final.segments)
        EXPECT_FALSE(segment.speaker) << "no speaker from an unusable turn";
    session->waitForWrites();
    const auto stored = RecordingMetadataWriter::read(*session->folderPath());
    EXPECT_EQ(stored.result, "we met so early");
    EXPECT_EQ(stored.segments, final.segments) << "meta.json never gets text without segments";
}

TEST_F(MeetingTranscriberFinalTest, WithoutTurnsTheBatchPassLabelsTheSpeakers)
{
    ScriptedBatchDiarizer diarizer;
    // Set before the stop, because the transcriber receives the pointer when it is created.
    batchDiarizer = &diarizer;
    LogCapture logs;
    // The list of turns is present but empty here and absent in the second stop below; both lead
    // to the batch pass.
    const auto final = stop(diarizing(QStringLiteral("whisper-small")), std::vector<LabeledSegment>{}, false);
    EXPECT_EQ(diarizer.calls, 1);
    // Four seconds are 64000 samples. The bound leaves a little room for the encoder, yet rules
    // out a pass that sees just a part.
    EXPECT_GT(diarizer.samplesSeen, 60000u) << "the whole recording";
    EXPECT_EQ(final.segments.front().speaker, 7);
    EXPECT_EQ(logs.linesContaining("[DIAR] final attribution from batch Nemotron pass").size(), 1);

    UnchangedSegmentsDiarizer unchanged;
    batchDiarizer = &unchanged;
    // When the pass assigns no speaker, the segment must keep its four words as they were
    // stitched.
    const auto kept = stop(diarizing(QStringLiteral("whisper-small")), std::nullopt, false);
    EXPECT_FALSE(kept.segments.front().speaker);
    EXPECT_EQ(kept.segments.front().words->size(), 4u);
}

TEST_F(MeetingTranscriberFinalTest, RunningTranscriptIsSavedAtMostEveryTenSecondsAndAtStop)
{
    // Chunks finishing 5 s apart on the fake clock: the first publication is
    // saved, the next not, the one 10 s after the first again.
    int call = 0;
    // Answers take no fake time, so the clock moves by the explicit advances and the spacing
    // between saves is exact.
    ScriptedMeetingVoiceModel counting(clock, [&call](const MeetingTranscriptionRequest&, int) {
        ScriptedAnswer answer;
        answer.output.text = QStringLiteral("part %1").arg(++call);
        return answer;
    });
    auto c = config();
    c.vadModelPath.clear();
    auto t = makeTranscriber(c, counting);
    const auto stored = [&] {
        session->waitForWrites();
        return RecordingMetadataWriter::read(*session->folderPath()).result;
    };
    writeAudio(std::vector<float>(20 * 16000, 0.1f));
    finishFile();
    // One chunk at a time: nudge only while none is in flight.
    const auto oneMoreChunk = [&](std::size_t expected) {
        return waitUntil(
                   [&] {
                       if (t->inFlightChunks() == 0 && t->results().size() < expected)
                           finishWithClock(clock, t->nudge(), 1);
                       return t->inFlightChunks() == 0 && t->results().size() >= expected;
                   },
                   20000) &&
               t->results().size() == expected;
    };
    ASSERT_TRUE(oneMoreChunk(1));
    EXPECT_EQ(stored(), "part 1");
    clock.advance(5);
    ASSERT_TRUE(oneMoreChunk(2));
    EXPECT_EQ(stored(), "part 1") << "5 s after the last save";
    clock.advance(5);
    // Ten seconds after the first save the whole running transcript is written, so part 2, passed
    // over before, is stored along with part 3.
    ASSERT_TRUE(oneMoreChunk(3));
    EXPECT_EQ(stored(), "part 1 part 2 part 3");
    // The clock has not moved since the last save. The drain adds part 4, and the stop writes it
    // without waiting for the interval.
    const auto final = finishWithClock(clock, t->finish(std::nullopt, false, std::nullopt));
    EXPECT_EQ(stored(), final.text) << "saved at stop";
    EXPECT_EQ(final.text, "part 1 part 2 part 3 part 4");
}

} // namespace
} // namespace velm
