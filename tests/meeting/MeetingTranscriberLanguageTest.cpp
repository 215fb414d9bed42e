// Languages on scripted evidence: hints with each chunk, live revisions
// started by the speaker timeline, the kept text of an empty revision, and
// the stop sweep.
#include "MeetingTranscriberFixture.h"

#include "support/LogCapture.h"

namespace velm {
namespace {

using namespace test;

// Builds evidence with two languages only: the chosen one and a single rival that takes the rest
// of the probability. evidenceFor("de", 0.6f) gives "de" log(0.6) and "en" log(0.4); with "en"
// chosen, the rival is "de". Keep the probability strictly between 0 and 1, or one of the
// logarithms becomes infinite.
LanguageEvidence evidenceFor(const QString& chosen, float probability)
{
    LanguageEvidence e;
    e.chosen = chosen;
    e.chosenProbability = probability;
    e.logProbs.insert(chosen, std::log(probability));
    e.logProbs.insert(chosen == "en" ? "de" : "en", std::log(1 - probability));
    return e;
}

class MeetingTranscriberLanguageTest : public MeetingTranscriberTestBase {
protected:
    // Combines the two settings that the first test shows to be needed for tracking, this model
    // and the language "auto". That test then changes one of them at a time.
    MeetingTranscriber::Config tracking()
    {
        auto c = config(QStringLiteral("cohere-transcribe-q4"));
        c.mode.language = QStringLiteral("auto");
        c.vadModelPath.clear();
        return c;
    }
    /// Chunks answer with one word per second and English evidence, except
    /// the third chunk, which is unsure and chose German; revisions answer
    /// with `revisedText`.
    ScriptedMeetingVoiceModel::Script script()
    {
        // The lambda captures the fixture, so it reads revisedText and advances chunkCount when
        // the model is called, not when the script is made. A test may therefore still change
        // revisedText after this call.
        return [this](const MeetingTranscriptionRequest& request, int) {
            ScriptedAnswer answer;
            // Revisions return before chunkCount is touched. Otherwise a revision would use up an
            // index, and the unsure answer could move away from the third chunk.
            if (request.label == u"meeting-chunk-revision") {
                // A request without a language is recorded as "none", so a revision that forgot to
                // force one fails the comparison with {"en"}.
                revisionLanguages << request.language.value_or("none");
                answer.output.text = revisedText;
                return answer;
            }
            const int index = chunkCount++;
            answer.output.text = QStringLiteral("chunk%1 words").arg(index);
            RecordingSegment segment;
            segment.text = answer.output.text;
            segment.start = 1.2f;
            segment.end = 2.5f;
            segment.words = std::vector<RecordingWordTiming>{{QStringLiteral("chunk%1").arg(index), 1.2f, 1.8f},
                                                             {"words", 1.9f, 2.5f}};
            answer.output.segments = {segment};
            // Index 2 is the third chunk: "de" at 0.6 leaves "en" 0.4, a weak choice between
            // neighbours that are 0.95 sure of English.
            answer.output.languageEvidence = index == 2 ? evidenceFor("de", 0.6f) : evidenceFor("en", 0.95f);
            return answer;
        };
    }
    int chunkCount = 0;
    QString revisedText = QStringLiteral("revised in english");
    QStringList revisionLanguages;
};

TEST_F(MeetingTranscriberLanguageTest, OnlyAutoLanguageWithTheConformerModelTracksLanguages)
{
    ScriptedMeetingVoiceModel model(clock, script());
    EXPECT_TRUE(makeTranscriber(tracking(), model)->tracksLanguage());
    auto fixed = tracking();
    fixed.mode.language = "de";
    EXPECT_FALSE(makeTranscriber(fixed, model)->tracksLanguage());
    auto other = tracking();
    other.mode.voiceModelID = "whisper-small";
    EXPECT_FALSE(makeTranscriber(other, model)->languageTracker());
}

TEST_F(MeetingTranscriberLanguageTest, SettledTimelineForcesTheUnsureChunkAndPublishesTheNewSpans)
{
    // Forty seconds of constant level at 16000 samples per second, enough for the six chunks
    // asserted below.
    writeAudio(std::vector<float>(40 * 16000, 0.1f));
    finishFile();
    ScriptedMeetingVoiceModel model(clock, script());
    auto transcriber = makeTranscriber(tracking(), model);
    std::vector<std::vector<LanguageSpan>> published;
    transcriber->setLanguageSpanHandler([&](std::vector<LanguageSpan> spans) { published.push_back(spans); });
    LogCapture logs;
    // No speaker timeline has been given yet, so this pass leaves the third chunk with its German
    // choice. The check on its front span below depends on that.
    finishWithClock(clock, transcriber->drainForPause());
    // This has to be an ASSERT, since results()[2] is read further down.
    ASSERT_GE(chunkCount, 6);
    for (const auto& request : model.requests) {
        ASSERT_TRUE(request.hint);
        EXPECT_EQ(request.hint->candidates.size(), 14);
    }
    ASSERT_FALSE(published.empty());
    // The lower end of the chunk's nominal range is its key in the tracker's map. The same key
    // finds the record again after the revision.
    const qint64 unsureId = transcriber->results()[2].nominalRange.lower;
    EXPECT_EQ(transcriber->languageTracker()->chunks().at(unsureId).spans.front().language, "de");

    // One speaker from 0 to 41 s covers the whole 40 s recording, so the German chunk sits inside
    // a single voice that otherwise speaks English.
    finishWithClock(clock, transcriber->setSpeakerTimeline({{0, 41, "A"}}, 1.0f));
    // Both conditions are needed: the script notes the language while it is still answering,
    // before the transcriber can have stored the new text. Only with nothing in flight can
    // results() be read.
    ASSERT_TRUE(waitUntil([&] { return revisionLanguages.size() == 1 && transcriber->inFlightChunks() == 0; }));
    EXPECT_EQ(revisionLanguages, QStringList{"en"});
    EXPECT_EQ(transcriber->revisionsLaunched(), 1);
    EXPECT_EQ(transcriber->results()[2].text, "revised in english");
    const auto& record = transcriber->languageTracker()->chunks().at(unsureId);
    EXPECT_TRUE(record.revised);
    EXPECT_EQ(record.spans.front().language, "en");
    EXPECT_EQ(published.back().size(), 1u) << "one English span over the whole meeting";
    EXPECT_EQ(logs.linesContaining("[MeetingLanguage] revise id=").size(), 1);

    // This finish gets no speaker segments. The count of one afterwards shows that the live
    // revision was the only one.
    const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt));
    EXPECT_EQ(revisionLanguages.size(), 1) << "a revised chunk is not swept again";
    EXPECT_TRUE(final.text.contains("revised in english"));
    EXPECT_FALSE(final.text.contains("chunk2"));
}

TEST_F(MeetingTranscriberLanguageTest, ARevisionThatHearsNothingKeepsTheOldText)
{
    // With this text empty, the revision answers without words, while the chunks themselves are
    // still transcribed as usual.
    revisedText.clear();
    writeAudio(std::vector<float>(40 * 16000, 0.1f));
    finishFile();
    ScriptedMeetingVoiceModel model(clock, script());
    auto transcriber = makeTranscriber(tracking(), model);
    finishWithClock(clock, transcriber->drainForPause());
    const qint64 unsureId = transcriber->results()[2].nominalRange.lower;
    // Taken before the timeline arrives, so it holds the third chunk's first answer, "chunk2
    // words".
    const QString before = transcriber->results()[2].text;
    finishWithClock(clock, transcriber->setSpeakerTimeline({{0, 41, "A"}}, 1.0f));
    ASSERT_TRUE(waitUntil([&] { return revisionLanguages.size() == 1 && transcriber->inFlightChunks() == 0; }));
    EXPECT_EQ(transcriber->results()[2].text, before) << "transcribed text is never deleted by an empty revision";
    EXPECT_TRUE(transcriber->languageTracker()->chunks().at(unsureId).revised) << "and it is not tried again";
    const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt));
    EXPECT_EQ(revisionLanguages.size(), 1);
    EXPECT_TRUE(final.text.contains(before));
}

TEST_F(MeetingTranscriberLanguageTest, TheStopSweepRevisesWhatTheLiveTriggerLeft)
{
    writeAudio(std::vector<float>(40 * 16000, 0.1f));
    finishFile();
    ScriptedMeetingVoiceModel model(clock, script());
    auto transcriber = makeTranscriber(tracking(), model);
    LogCapture logs;
    finishWithClock(clock, transcriber->drainForPause());
    // The segments arrive with finish() and setSpeakerTimeline() is never called here, so the one
    // forced revision comes from the sweep at stop. The log line counts it as forced=1 with no
    // split.
    const auto final =
        finishWithClock(clock, transcriber->finish(std::nullopt, false, std::vector<LabeledSegment>{{0, 41, "A"}}));
    EXPECT_EQ(revisionLanguages, QStringList{"en"});
    EXPECT_TRUE(final.text.contains("revised in english"));
    EXPECT_EQ(logs.linesContaining("[MeetingLanguage] stop sweep forced=1 split=0").size(), 1);
}

} // namespace
} // namespace velm
