// Prints what the agreement buffer and the post-filters cost on a
// 1,000-word transcript, and what cutting a 27,000-word meeting transcript
// into display blocks costs, with a full stop every 15 words, every 200, and
// only at the end. Run by hand: build/tests/transcription/velm_transcription_bench
#include "history/HistorySegment.h"
#include "transcription/LocalAgreementBuffer.h"
#include "transcription/TranscriptPostFilters.h"

#include <QElapsedTimer>
#include <QStringList>

#include "../../support/BenchFigure.h"
#include <cstdio>

using namespace velm;

namespace {

/// `count` words in segments of 12 (a few seconds each, as a meeting's chunks
/// give them), 0.2 to 0.4 s a word, a full stop after every `sentenceWords`
/// words and after the last.
std::vector<RecordingSegment> meetingTalk(int count, int sentenceWords)
{
    std::vector<RecordingSegment> segments;
    float at = 0;
    // Each full segment lasts 3.6 s, as its word lengths cycle through 0.2, 0.3 and 0.4 s four
    // times. With the 0.05 s gap, the second segment starts at about 3.65 s.
    for (int first = 0; first < count; first += 12) {
        RecordingSegment segment;
        segment.start = at;
        segment.speaker = 0;
        QStringList texts;
        std::vector<RecordingWordTiming> words;
        for (int i = first; i < std::min(count, first + 12); ++i) {
            // Counts words across the whole talk, not per segment, so a sentence can run over
            // several segments. With sentenceWords at 15 the first stop falls on word14, in the
            // second segment. The second condition ends the talk with a stop even when count is no
            // multiple of sentenceWords, which must not be zero.
            const bool stop = (i + 1) % sentenceWords == 0 || i + 1 == count;
            const QString text = QStringLiteral("word%1%2").arg(i).arg(stop ? QStringLiteral(".") : QString());
            const float length = 0.2f + 0.1f * float(i % 3);
            words.push_back({text, at, at + length});
            texts << text;
            at += length;
        }
        // Built from the same strings as the word timings, so the text and the words of a segment
        // always agree.
        segment.text = texts.join(u' ');
        segment.end = at;
        segment.words = std::move(words);
        segments.push_back(std::move(segment));
        at += 0.05f;
    }
    return segments;
}

// Returns the mean time of one split in milliseconds, over five rounds.
double blockSplitMs(const std::vector<RecordingSegment>& segments,
                    const MeetingTranscriptBlockPolicy::Configuration& configuration)
{
    MeetingTranscriptBlockPolicy::split(segments, configuration); // warm up: the Unicode tables
    constexpr int kRounds = 5;
    QElapsedTimer timer;
    timer.start();
    std::size_t blocks = 0;
    for (int round = 0; round < kRounds; ++round)
        blocks += MeetingTranscriptBlockPolicy::split(segments, configuration).size();
    // Using the total keeps the splits from being optimised away, and a run that yields no blocks
    // stops here instead of reporting a meaningless time.
    if (blocks == 0)
        std::abort();
    return double(timer.nsecsElapsed()) / 1e6 / kRounds;
}

} // namespace

int main()
{
    // Mixes plain words with attached punctuation, an accented letter, a decimal number and the
    // names of punctuation marks, so the text is not uniformly simple.
    const QStringList vocabulary = {QStringLiteral("the"),   QStringLiteral("quick"), QStringLiteral("brown,"),
                                    QStringLiteral("fox"),   QStringLiteral("jumps"), QStringLiteral("over"),
                                    QStringLiteral("lazy"),  QStringLiteral("dog."),  QStringLiteral("Café"),
                                    QStringLiteral("comma"), QStringLiteral("3.5"),   QStringLiteral("period")};
    QStringList pieces;
    QList<TimedWord> words;
    for (int i = 0; i < 1000; ++i) {
        const QString word = vocabulary[i % vocabulary.size()];
        pieces.append(word);
        // Words start every 0.3 s and last 0.25 s, so the last one ends at about 299.95 s, just
        // inside the 300 s given to timedWords.
        words.append({word, float(i) * 0.3f, float(i) * 0.3f + 0.25f, 0.9f});
    }
    const QString transcript = pieces.join(QLatin1Char(' '));

    constexpr int kRounds = 50;
    QElapsedTimer timer;
    timer.start();
    qsizetype committed = 0;
    for (int round = 0; round < kRounds; ++round) {
        // A fresh buffer each round, so no round starts with words left over from the one before.
        LocalAgreementBuffer buffer;
        const QList<TimedWord> pass = timedWords(transcript, words, 300.0f);
        buffer.ingest(pass, 0);
        buffer.confirmAgreedWords();
        // The same pass goes in a second time so that there are two identical ones to agree on.
        // Only the words returned by the second confirmation are counted.
        buffer.ingest(pass, 0);
        committed += buffer.confirmAgreedWords().size();
    }
    const double agreementMs = double(timer.nsecsElapsed()) / 1e6 / kRounds;

    PostFilterOptions options;
    options.literalPunctuation = true;
    options.modeLanguage = QStringLiteral("en");
    // Both patterns occur in every full cycle of the twelve-word vocabulary, so the replacements
    // have real work: "fox" appears 84 times in the 1,000 words and "lazy" 83 times.
    options.replacements = {{QStringLiteral("1"), QStringLiteral("fox"), QStringLiteral("wolf")},
                            {QStringLiteral("2"), QStringLiteral("lazy"), QStringLiteral("sleepy")}};
    // Restarted here so that setting up the options is not timed. Joining the prefix to the
    // transcript happens inside the loop and is part of the figure.
    timer.restart();
    qsizetype length = 0;
    for (int round = 0; round < kRounds; ++round)
        length += TranscriptPostFilters::apply(QStringLiteral("[Music] ") + transcript, options).size();
    const double filterMs = double(timer.nsecsElapsed()) / 1e6 / kRounds;

    // Both totals are divided by the rounds, so the counts printed are per transcript. They also
    // show whether the timed code produced any output.
    std::printf("1000-word transcript: agreement (timedWords + two passes) %.3f ms, post-filters %.3f ms "
                "(%lld words committed, %lld characters)\n",
                agreementMs, filterMs, static_cast<long long>(committed / kRounds),
                static_cast<long long>(length / kRounds));
    velm::bench::benchFigure("agreement-1000-words", agreementMs, "ms");
    velm::bench::benchFigure("post-filters-1000-words", filterMs, "ms");

    constexpr int kMeetingWords = 27000;
    // Fewer stops mean longer sentences for the splitter. In the last row the interval equals the
    // word count, so the only stop is on the final word.
    const struct {
        const char* figure;
        int sentenceWords;
    } punctuations[] = {
        {"block-split-27000-words-stop-every-15", 15},
        {"block-split-27000-words-stop-every-200", 200},
        {"block-split-27000-words-stop-at-end", kMeetingWords},
    };
    for (const auto& punctuation : punctuations) {
        // Built once per row and outside the timing, so both configurations split the same talk.
        const auto segments = meetingTalk(kMeetingWords, punctuation.sentenceWords);
        const double meetingMs = blockSplitMs(segments, kMeetingBlockConfiguration);
        const double historyMs = blockSplitMs(segments, kHistoryBlockConfiguration);
        std::printf("%d words in display blocks, a full stop every %d words: meeting %.1f ms, history %.1f ms\n",
                    kMeetingWords, punctuation.sentenceWords, meetingMs, historyMs);
        // Only the meeting time is passed on, with 60 as its limit; the history time is just
        // printed.
        velm::bench::benchAtMost(punctuation.figure, meetingMs, "ms", 60);
    }
    return 0;
}
