// The speaker-labelled transcript of a two-hour meeting (about 20 000 words
// and 2 000 turns) rebuilt from scratch, and the attribution of its words to
// the turns. Run by hand; prints milliseconds per rebuild.
#include "diarization/StreamingTranscriptAttribution.h"
#include "meeting/SpeakerTranscriptBuilder.h"
#include "meeting/TranscriptParagraphBuilder.h"

#include <QElapsedTimer>

#include <cstdio>
#include <random>
#include "../../support/BenchFigure.h"

using namespace velm;

// Generates speaker turns and timed words once, groups the words into segments, and then times
// each stage of the transcript work over these same inputs. The stages run from paragraphs alone,
// through the speaker transcript and its variants, to word attribution and display blocks. A stage
// is run once untimed and then several rounds, and the mean goes out as a figure with no limit
// attached.
int main()
{
    // The seed fixes the generator's sequence, but the standard leaves the algorithm of the real
    // distributions to the library, so the lengths may differ between standard libraries.
    std::mt19937 random(2);
    std::uniform_real_distribution<float> turnLength(1.5f, 6.0f);
    std::uniform_real_distribution<float> wordLength(0.15f, 0.5f);
    std::vector<LiveSpeakerSegment> turns;
    float t = 0;
    for (int i = 0; i < 2000; ++i) {
        const float length = turnLength(random);
        // The speaker is drawn independently each time, so about one turn in four has the same
        // speaker as the turn before it.
        turns.push_back({t, t + length, QString::number(int(random() % 4))});
        t += length + 0.2f;
    }
    const float meeting = t;
    std::vector<RecordingSegment> segments;
    std::vector<RecordingWordTiming> words;
    float w = 0;
    int count = 0;
    while (count < 20000) {
        const float length = wordLength(random) * meeting / 7200.0f * 2.0f;
        words.push_back({QStringLiteral("word%1").arg(count), w, w + length});
        w += length + 0.05f;
        ++count;
        // The second condition keeps the remainder: 20000 words make 1666 segments of twelve and a
        // last one of eight.
        if (words.size() == 12 || count == 20000) {
            RecordingSegment segment;
            QStringList texts;
            for (const auto& word : words)
                texts << word.text;
            segment.text = texts.join(u' ');
            segment.start = words.front().start;
            segment.end = words.back().end;
            // The segment takes a copy, so the clearing below does not touch it.
            segment.words = words;
            segments.push_back(segment);
            words.clear();
        }
    }
    std::printf("%zu segments, %d words, %zu turns, %.0f s\n", segments.size(), count, turns.size(), double(meeting));

    const MeetingTranscriptBlockPolicy::Configuration configuration{3.0f, 10.0f, 40, 30.0f, 90};
    const auto time = [](const char* what, int rounds, auto&& body) {
        body(); // warm up: first use of the Unicode tables
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rounds; ++i)
            body();
        const double ms = double(timer.nsecsElapsed()) / 1e6 / rounds;
        std::printf("%-44s %8.2f ms\n", what, ms);
        velm::bench::benchFigure(what, ms, "ms");
    };
    time("paragraphs only", 5, [&] {
        TranscriptParagraphBuilder builder;
        builder.paragraphs(segments, configuration);
    });
    time("paragraphs + speaker transcript (from scratch)", 5, [&] {
        // The paragraphs are built again inside the timed body, so this figure includes the
        // previous one; the difference is the cost of the speaker part.
        TranscriptParagraphBuilder builder;
        const auto built =
            SpeakerTranscriptBuilder::build(builder.paragraphs(segments, configuration), turns, false, false, false);
        // An empty result stops the program, so a rebuild that did nothing cannot pass as a fast
        // one.
        if (built.empty())
            std::abort();
    });
    time("... with acoustic word boundaries", 5, [&] {
        TranscriptParagraphBuilder builder;
        SpeakerTranscriptBuilder::build(builder.paragraphs(segments, configuration), turns, true, true, false);
    });
    time("native-turn attribution", 5, [&] { SpeakerTranscriptBuilder::nativeTurnSegments(segments, turns); });
    std::vector<StreamingTranscriptAttribution::Input> inputs;
    for (const auto& segment : segments) {
        // The dereference needs `words` to be set, which the loop above does for every segment.
        for (const auto& word : *segment.words)
            inputs.push_back({word.start, word.end, true});
    }
    // Converted outside the timed body, so the figure covers the assignment alone.
    const auto attributionTurns = SpeakerTranscriptBuilder::attributionTurns(turns);
    time("word attribution to the turns", 10,
         [&] { StreamingTranscriptAttribution::assign(inputs, attributionTurns); });
    TranscriptParagraphBuilder builder;
    const auto built =
        SpeakerTranscriptBuilder::build(builder.paragraphs(segments, configuration), turns, false, false, false);
    time("display blocks", 5, [&] { SpeakerTranscriptBuilder::blocks(built, configuration); });
    return 0;
}
