// Two speakers end to end: speech from two espeak-ng voices placed at known
// times and mixed with sox, read back through the batch reader; a scripted
// recogniser gives the word timings and a scripted diarizer the turns (with
// the small errors real ones make). Every word must end with its speaker.
#include "support/TempDir.h"

#include "diarization/DiarizationAudioReader.h"
#include "meeting/SpeakerAttribution.h"
#include "meeting/SpeakerTranscriptBuilder.h"
#include "meeting/TranscriptParagraphBuilder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace velm {
namespace {

// Puts four spoken utterances on one timeline and checks that each transcript path hands their
// words back to the right speaker. SetUp finds where speech really begins and ends in the
// synthesized audio, and both the scripted turns and the scripted word timings come from those
// measured bounds. speakerAt answers from the same bounds, so input and expectation share one
// clock. The first test checks that the mixed audio agrees with that timeline; the second feeds
// only the scripted turns and segments to the attribution code and never reads the audio.
struct Utterance {
    QString speaker; ///< the diarizer's label
    QString voice;
    QString text;
    float offset = 0;      ///< where it starts in the meeting
    float speechStart = 0; ///< speech within the meeting, found from the audio
    float speechEnd = 0;
};

// Joins chunks until the reader returns no more. Callers turn sample counts into seconds by
// dividing by 16000, so they depend on the reader delivering 16 kHz whatever rate the file has.
std::vector<float> samplesOf(const QString& path)
{
    DiarizationAudioReader reader(QUrl::fromLocalFile(path));
    std::vector<float> samples;
    while (auto chunk = reader.read())
        samples.insert(samples.end(), chunk->begin(), chunk->end());
    return samples;
}

// A program that cannot start, or runs past 60 s, fails at waitForFinished. The exit status is
// tested before the exit code because the code means nothing after a crash.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class TwoSpeakerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        utterances = {
            {"0", "en+m3", "hello everyone and thanks for joining the meeting today"},
            {"1", "en+f4", "happy to be here so let us look at the numbers"},
            {"0", "en+m3", "the first quarter went well overall"},
            {"1", "en+f4", "sales grew by ten percent in march and april"},
        };
        QStringList tracks[2];
        float offset = 0.5f;
        for (std::size_t i = 0; i < utterances.size(); ++i) {
            Utterance& u = utterances[i];
            const QString raw = dir.filePath(QStringLiteral("u%1.wav").arg(i));
            const QString padded = dir.filePath(QStringLiteral("p%1.wav").arg(i));
            ASSERT_TRUE(run("espeak-ng", {"-v", u.voice, "-s", "170", "-w", raw, u.text}));
            // Silence as long as the offset goes in front of the speech, so every padded file
            // starts at meeting time zero and plain mixing puts each utterance in its place.
            ASSERT_TRUE(
                run("sox", {raw, "-r", "16000", "-c", "1", "-b", "16", padded, "pad", QString::number(offset)}));
            // The raw file is measured, not the padded one, so sample positions count from the
            // utterance's own start and the offset is added once below.
            const std::vector<float> own = samplesOf(raw);
            ASSERT_FALSE(own.empty());
            const auto loud = [](float v) { return std::fabs(v) > 0.02f; };
            const auto first = std::find_if(own.begin(), own.end(), loud) - own.begin();
            // Counting back from rend gives the index one past the last loud sample: with ten
            // samples and the last loud one at index 7, the result is 8.
            const auto last = own.rend() - std::find_if(own.rbegin(), own.rend(), loud);
            u.offset = offset;
            u.speechStart = offset + float(first) / 16000;
            u.speechEnd = offset + float(last) / 16000;
            // The whole file length plus a 0.4 s gap keeps utterances from overlapping. A 3 s file
            // at 0.5 s puts the next one at 3.9 s.
            offset += float(own.size()) / 16000 + 0.4f;
            // The label doubles as the array index, so a speaker other than "0" or "1" would need
            // more tracks.
            tracks[u.speaker.toInt()] << padded;
        }
        // This still includes the gap after the last utterance, which the mixed audio does not
        // have; the length check subtracts it.
        meetingSeconds = offset;
        for (int s = 0; s < 2; ++s) {
            const QString track = dir.filePath(QStringLiteral("track%1.wav").arg(s));
            ASSERT_TRUE(run("sox", QStringList{"-m"} + tracks[s] + QStringList{track}));
            trackPaths[s] = track;
        }
        mix = dir.filePath("meeting.wav");
        ASSERT_TRUE(run("sox", {"-m", trackPaths[0], trackPaths[1], mix}));

        // The scripted diarizer: each utterance's speech, a little late and
        // long, and a 0.2 s false turn of the other speaker inside the first.
        for (const Utterance& u : utterances)
            turns.push_back({u.speechStart + 0.08f, u.speechEnd + 0.12f, u.speaker});
        // The false turn lies wholly within a real turn of speaker 0. It is also appended last, so
        // the turns are not in order of start time.
        const float middle = (utterances[0].speechStart + utterances[0].speechEnd) / 2;
        turns.push_back({middle, middle + 0.2f, "1"});

        // The scripted recogniser: words spread over each utterance's speech
        // by their length; the second and third utterances come back as one
        // segment, as a chunked recogniser cuts where it likes.
        std::vector<std::vector<RecordingWordTiming>> perUtterance;
        for (const Utterance& u : utterances) {
            const QStringList words = u.text.split(u' ');
            // The text length counts the spaces, so the last word ends at speechEnd. "the first
            // quarter went well overall" has 35 characters; over 3.5 s that gives 0.1 s each,
            // "the" lasting 0.3 s and "first" starting at 0.4 s.
            const float perCharacter = (u.speechEnd - u.speechStart) / float(u.text.size());
            float t = u.speechStart;
            std::vector<RecordingWordTiming> timings;
            for (const QString& word : words) {
                const float end = t + perCharacter * float(word.size());
                timings.push_back({word, t, end});
                expected.push_back(u.speaker);
                t = end + perCharacter;
            }
            perUtterance.push_back(timings);
        }
        // Reads the front and back word, so it must not be given an empty list.
        const auto segmentOf = [](const std::vector<RecordingWordTiming>& words) {
            RecordingSegment segment;
            QStringList texts;
            for (const auto& w : words)
                texts << w.text;
            segment.text = texts.join(u' ');
            segment.start = words.front().start;
            segment.end = words.back().end;
            segment.words = words;
            return segment;
        };
        // This segment starts with speaker 1 and ends with speaker 0, so no single label fits it
        // and it has to be split between words.
        auto joined = perUtterance[1];
        joined.insert(joined.end(), perUtterance[2].begin(), perUtterance[2].end());
        segments = {segmentOf(perUtterance[0]), segmentOf(joined), segmentOf(perUtterance[3])};
    }

    /// The expected speaker of a word, by its start time.
    QString speakerAt(const RecordingWordTiming& word) const
    {
        for (const Utterance& u : utterances) {
            // The 0.01 s slack absorbs float rounding in the summed word times. It cannot reach a
            // neighbouring utterance, which is at least 0.4 s away.
            if (word.start >= u.speechStart - 0.01f && word.start <= u.speechEnd + 0.01f)
                return u.speaker;
        }
        return {};
    }

    void expectEveryWordWithItsSpeaker(const std::vector<AttributedTranscriptSegment>& result, const char* what) const
    {
        std::size_t words = 0;
        for (const auto& segment : result) {
            for (const auto& word : segment.words) {
                EXPECT_EQ(segment.speaker, speakerAt(word)) << what << ": " << word.text.toStdString();
                ++words;
            }
        }
        // The loop checks only words that are present, so a dropped or doubled word shows up here.
        // The four texts hold 9 + 11 + 6 + 9 = 35 words.
        EXPECT_EQ(words, expected.size()) << what;
    }

    test::TempDir dir;
    std::vector<Utterance> utterances;
    QString trackPaths[2];
    QString mix;
    float meetingSeconds = 0;
    std::vector<LiveSpeakerSegment> turns;
    std::vector<RecordingSegment> segments;
    std::vector<QString> expected;
};

TEST_F(TwoSpeakerFixture, TheMixHoldsBothVoicesWhereTheTimelineSaysSo)
{
    const std::vector<float> samples = samplesOf(mix);
    EXPECT_NEAR(double(samples.size()) / 16000, meetingSeconds - 0.4, 0.1);
    // Mean square of the samples in a time range, with the end clamped to the audio. The limits
    // below, 1e-4 and 1e-6, correspond to RMS levels of 0.01 and 0.001.
    const auto energy = [&](float from, float to) {
        double sum = 0;
        const auto a = std::size_t(from * 16000);
        const auto b = std::min(samples.size(), std::size_t(to * 16000));
        for (std::size_t i = a; i < b; ++i)
            sum += double(samples[i]) * samples[i];
        return b > a ? sum / double(b - a) : 0;
    };
    for (std::size_t i = 0; i + 1 < utterances.size(); ++i) {
        EXPECT_GT(energy(utterances[i].speechStart, utterances[i].speechEnd), 1e-4) << i;
        // The 0.05 s margins leave out the quiet edges of speech that fall below the 0.02
        // threshold used to find its bounds.
        EXPECT_LT(energy(utterances[i].speechEnd + 0.05f, utterances[i + 1].speechStart - 0.05f), 1e-6) << i;
    }
}

TEST_F(TwoSpeakerFixture, EveryWordGetsItsSpeaker)
{
    const MeetingTranscriptBlockPolicy::Configuration configuration{3.0f, 10.0f, 40, 30.0f, 90};
    TranscriptParagraphBuilder paragraphs;
    const auto built =
        SpeakerTranscriptBuilder::build(paragraphs.paragraphs(segments, configuration), turns, true, false, false);
    expectEveryWordWithItsSpeaker(built, "speaker transcript");
    expectEveryWordWithItsSpeaker(
        SpeakerTranscriptBuilder::build(paragraphs.paragraphs(segments, configuration), turns, true, true, false),
        "with acoustic word boundaries");
    expectEveryWordWithItsSpeaker(SpeakerTranscriptBuilder::nativeTurnSegments(segments, turns), "native turns");

    std::vector<LabeledSegment> labelled;
    for (const auto& turn : turns)
        labelled.push_back({turn.start, turn.end, turn.speaker});
    std::size_t words = 0;
    for (const RecordingSegment& segment : attributeSpeakers(segments, labelled, false)) {
        for (const auto& word : *segment.words) {
            // This path labels segments with numbers, so the expected label goes through
            // speakerNumber before the comparison.
            EXPECT_EQ(segment.speaker, speakerNumber(speakerAt(word))) << "word runs: " << word.text.toStdString();
            ++words;
        }
    }
    EXPECT_EQ(words, expected.size());

    // Display blocks never mix speakers.
    const auto blocks = SpeakerTranscriptBuilder::blocks(built, configuration);
    // The speakers alternate 0, 1, 0, 1, so fewer than four blocks would mean two speakers had
    // been merged.
    EXPECT_GE(blocks.size(), 4u);
    expectEveryWordWithItsSpeaker(blocks, "blocks");
}

} // namespace
} // namespace velm
