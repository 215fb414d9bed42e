// The streaming-window mode with a scripted decoder: agreement between
// passes, the forced commit at the maximum window, the window bounded when
// no word is ever committed, a language switch, and the flush at stop.
#include "MeetingTranscriberFixture.h"

#include "support/LogCapture.h"
#include "util/UserDefaults.h"

namespace velm {
namespace {

using namespace test;

/// The meeting says one word every half second: "w<k>" from 0.5k + 0.05 s.
float wordStart(int k)
{
    // Word 0 starts at 0.05 s and word 3 at 1.55 s. The decoder gives each word 0.3 s, which
    // leaves a gap of 0.2 s before the next.
    return 0.5f * float(k) + 0.05f;
}

// Answers by call number alone and ignores the audio, the candidates and the other arguments. The
// script must be set before the first identify(), because calling an empty std::function throws.
class ScriptedIdentifier final : public MeetingLanguageIdentifier {
public:
    std::function<Identification(int call)> script;
    int calls = 0;
    QCoro::Task<Identification> identify(QString, std::vector<float>, QSet<QString>, QMap<QString, float>) override
    {
        // The script sees the number before the increment, so the first call is 0, while calls
        // ends up as the total.
        co_return script(calls++);
    }
};

class MeetingTranscriberStreamingTest : public MeetingTranscriberTestBase {
protected:
    MeetingTranscriber::Config streaming(const QString& language = QStringLiteral("en"))
    {
        auto c = config(QStringLiteral("cohere-transcribe-q4"));
        c.mode.language = language;
        c.streaming = true;
        c.vadModelPath.clear(); // the gate hears speech everywhere
        return c;
    }
    /// A decoder that hears the meeting's words inside the window, all but
    /// the last 0.3 s; `variant` changes the words of every pass when set.
    ScriptedMeetingVoiceModel::Script decoder(bool disagreeing = false, bool silent = false)
    {
        // The transcriber member is read on each call, not captured. That lets a test build the
        // model before the transcriber exists, but run() must have set the member before the first
        // pass.
        return [this, disagreeing, silent](const MeetingTranscriptionRequest& request, int call) {
            // The window is taken to begin at the transcribed cursor, so both ends can be put on
            // the meeting's own time line from the cursor and the sample count.
            const float from = float(transcriber->transcribedCursor()) / 16000.0f;
            const float to = from + float(request.samples.size()) / 16000.0f;
            ScriptedAnswer answer;
            if (silent)
                return answer;
            QStringList texts;
            // A word counts as heard when it ends at least 0.3 s before the window does. With the
            // end at 2 s, w2 ends at 1.35 s and is given, while w3 ends at 1.85 s, past the limit
            // of 1.7 s, and waits for a later pass.
            for (int k = 0; wordStart(k) + 0.3f <= to - 0.3f; ++k) {
                // Words that begin before the cursor lie outside this window, so they are not said
                // a second time.
                if (wordStart(k) < from)
                    continue;
                // The call number inside the word keeps two passes from ever matching: the same
                // word is p4w7 in one pass and p5w7 in the next.
                const QString text =
                    disagreeing ? QStringLiteral("p%1w%2").arg(call).arg(k) : QStringLiteral("w%1").arg(k);
                RecordingSegment segment;
                segment.text = text;
                // Times count from the start of the window. With the window at 1 s, w2 starts at
                // 1.05 s in the meeting and is reported at about 0.05 s.
                segment.start = wordStart(k) - from;
                segment.end = segment.start + 0.3f;
                segment.words = std::vector<RecordingWordTiming>{{text, segment.start, segment.end}};
                answer.output.segments.append(segment);
                texts << text;
            }
            answer.output.text = texts.join(u' ');
            return answer;
        };
    }
    // Plays a whole meeting: the transcriber is nudged as audio is written, then the file is
    // closed and finish() returns the text. The transcriber stays in the fixture, so the decoder
    // can use it during the run and the test can inspect it afterwards.
    MeetingTranscriber::FinalTranscript run(double seconds, const MeetingTranscriber::Config& c,
                                            ScriptedMeetingVoiceModel& model)
    {
        transcriber = makeTranscriber(c, model);
        // Set before any audio is written, so no update is missed. Only updates that carry a
        // committed transcript raise commits; plain hypotheses add just their text.
        transcriber->setOnHypothesisUpdate(
            [this](QString text, float, float, std::optional<MeetingStitchedTranscript> committed) {
                hypotheses << text;
                commits += committed ? 1 : 0;
            });
        writeAudio(std::vector<float>(std::size_t(seconds * 16000), 0.1f), [&] {
            finishWithClock(clock, transcriber->nudge(), 5);
            // Time moves only here, by half a second for each step of the writer, so the run does
            // not depend on how fast the machine is.
            clock.advance(0.5);
            // The pass runs as a queued job: each step lets it end, so the
            // next nudge never finds it still running.
            EXPECT_TRUE(waitUntil([&] { return transcriber->inFlightChunks() == 0; }, 20000));
        });
        finishFile();
        // Words still held back at the end of the window can only reach the result through this
        // call.
        return finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt));
    }
    std::shared_ptr<MeetingTranscriber> transcriber;
    QStringList hypotheses;
    int commits = 0;
};

TEST_F(MeetingTranscriberStreamingTest, CommitsWhatPassesAgreeOnAndFlushesTheRestAtStop)
{
    ScriptedMeetingVoiceModel model(clock, decoder());
    const auto final = run(12, streaming(), model);
    const QStringList words = final.text.split(' ', Qt::SkipEmptyParts);
    // In 12 s the decoder can say w0 to w22, as w22 ends at 11.35 s and the limit is 11.7 s.
    // Twenty leaves a little room.
    ASSERT_GE(words.size(), 20);
    // Comparing position with number catches a lost word, a doubled one and a wrong order alike,
    // since each of them shifts the words that follow.
    for (int i = 0; i < words.size(); ++i)
        EXPECT_EQ(words[i], QStringLiteral("w%1").arg(i)) << "in order, none doubled, none missing";
    EXPECT_GT(commits, 0);
    for (const auto& request : model.requests)
        EXPECT_EQ(request.label, "meeting-stream");
    for (int i = 1; i < hypotheses.size(); ++i)
        EXPECT_TRUE(hypotheses[i] != hypotheses[i - 1] || commits > 0);
    // After the stop the cursor stands at the head, so no audio is left behind it untranscribed.
    EXPECT_EQ(transcriber->transcribedCursor(), transcriber->head());
    // The metadata must be on disk before it is read back; without the wait the read could come
    // before the last write.
    session->waitForWrites();
    EXPECT_EQ(RecordingMetadataWriter::read(*session->folderPath()).result, final.text);
}

TEST_F(MeetingTranscriberStreamingTest, ForcesACommitAtTheMaximumWindowWhenPassesNeverAgree)
{
    // Holds the head at each model call, so heads[i] belongs to model.requests[i]. The difference
    // of two neighbours is the audio that arrived between those passes.
    std::vector<qint64> heads;
    const auto restless = decoder(true);
    ScriptedMeetingVoiceModel model(clock, [&](const MeetingTranscriptionRequest& request, int call) {
        heads.push_back(transcriber->head());
        return restless(request, call);
    });
    LogCapture logs;
    run(30, streaming(), model);
    int forcedPasses = 0;
    // A window line without "forced=0" is taken as a pass that forced words, whatever their
    // number.
    for (const QString& line : logs.linesContaining("[MeetingStreaming] window"))
        forcedPasses += line.contains("forced=0") ? 0 : 1;
    EXPECT_GE(forcedPasses, 1) << "words committed without agreement at 20 s";
    // Starts at 1 because each bound needs the head before it. With half a second between passes
    // the limit is 320000 + 8000 + 16000 samples, or 21.5 s: the maximum window, the new audio and
    // one second of slack.
    for (std::size_t i = 1; i < model.requests.size(); ++i)
        EXPECT_LE(qint64(model.requests[i].samples.size()), 20 * 16000 + (heads[i] - heads[i - 1]) + 16000)
            << "the window is trimmed behind the forced words";
}

TEST_F(MeetingTranscriberStreamingTest, AWindowWithoutAnyWordIsBoundedAtTheMaximumWindow)
{
    // The decoder returns no text at all, so there is neither agreement nor a word to force. The
    // window must be cut by its length alone.
    std::vector<qint64> heads;
    const auto silentDecoder = decoder(false, true);
    ScriptedMeetingVoiceModel model(clock, [&](const MeetingTranscriptionRequest& request, int call) {
        heads.push_back(transcriber->head());
        return silentDecoder(request, call);
    });
    // 45 s is more than twice the 20 s window, so a window that only grew would clearly break the
    // bound below.
    run(45, streaming(), model);
    // Also protects the dereference of max_element, which would be invalid for an empty list.
    ASSERT_GE(model.requests.size(), 3u);
    EXPECT_GE(std::max_element(model.requests.begin(), model.requests.end(),
                               [](const auto& a, const auto& b) { return a.samples.size() < b.samples.size(); })
                  ->samples.size(),
              std::size_t(20 * 16000))
        << "the window reached the maximum";
    // Lists the window lengths in seconds; the trace prints them with a failing check, which shows
    // where the growth began.
    QStringList sizes;
    for (const auto& request : model.requests)
        sizes << QString::number(double(request.samples.size()) / 16000.0, 'f', 1);
    SCOPED_TRACE(sizes.join(' ').toStdString());
    for (std::size_t i = 1; i < model.requests.size(); ++i) {
        const qint64 arrived = heads[i] - heads[i - 1];
        EXPECT_LE(qint64(model.requests[i].samples.size()), 20 * 16000 + arrived + 16000)
            << "pass " << i << ": at most the window plus the audio since the last pass";
    }
    // Silence must not leave empty chunks in the results.
    EXPECT_TRUE(transcriber->results().empty());
    EXPECT_TRUE(reporter.captured().empty()) << "no backlog overflow";
}

TEST_F(MeetingTranscriberStreamingTest, SwitchesLanguageAfterTwoConfidentIdentifications)
{
    ScriptedIdentifier identifier;
    // Call 0 says English and every later call German, all at 0.9. Two German answers in a row
    // therefore need at least three calls, which is why calls must exceed 2.
    identifier.script = [](int call) {
        MeetingLanguageIdentifier::Identification id;
        id.language = call < 1 ? QStringLiteral("en") : QStringLiteral("de");
        id.probability = 0.9f;
        id.logProbs.insert(*id.language, std::log(0.9f));
        return id;
    };
    // The local variable hides the fixture's member of the same name, hence this->. It is set
    // before run() creates the transcriber.
    this->identifier = &identifier;
    // Passes that never agree keep the committed point behind, so every pass
    // probes the language of its last two seconds.
    ScriptedMeetingVoiceModel model(clock, decoder(true));
    run(30, streaming(QStringLiteral("auto")), model);
    ASSERT_TRUE(transcriber->languageTracker());
    EXPECT_GT(identifier.calls, 2);
    QStringList languages;
    // Keeps one entry per run of equal languages: en, en, de, de becomes en, de. A switch back
    // would add a third entry and fail the comparison.
    for (const auto& request : model.requests)
        if (request.language && (languages.isEmpty() || languages.last() != *request.language))
            languages << *request.language;
    EXPECT_EQ(languages, (QStringList{"en", "de"}));
    EXPECT_EQ(transcriber->languageSwitch().current(), "de");
}

TEST(MeetingStreamingOverridesTest, UnusableOverridesGiveTheDefaults)
{
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    // Nothing is stored yet, so this is the configuration without overrides, and the loop below
    // compares with it.
    const auto plain = StreamingWindowPolicy::withOverrides(defaults);
    EXPECT_EQ(plain, (StreamingWindowPolicy::Config{1, 15, 20, 4}));
    // Text that is no number, zero, a negative, a far too large value and infinity must each be
    // ignored, not clamped. Both keys get the same bad value.
    for (const QVariant& bad : {QVariant("soon"), QVariant(0), QVariant(-3), QVariant(1e12),
                                QVariant(std::numeric_limits<double>::infinity())}) {
        defaults.setValue("streamingTrimAtSeconds", bad);
        defaults.setValue("meetingStreamingMaxWindowSeconds", bad);
        EXPECT_EQ(StreamingWindowPolicy::withOverrides(defaults), plain) << bad.toString().toStdString();
    }
    // The loop left infinity under the maximum window key. That override is still ignored, so the
    // default of 20 applies and is then raised to the trim point of 25.
    defaults.setValue("streamingTrimAtSeconds", 25);
    // A number stored as text is accepted, unlike "soon" above.
    defaults.setValue("meetingStreamingKeepContextSeconds", "2.5");
    const auto overridden = StreamingWindowPolicy::withOverrides(defaults);
    EXPECT_EQ(overridden.trimAtSeconds, 25);
    EXPECT_EQ(overridden.maxWindowSeconds, 25) << "never below the trim point";
    EXPECT_EQ(overridden.keepContextSeconds, 2.5f);
}

} // namespace
} // namespace velm
