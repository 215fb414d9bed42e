// Meeting notes on a two-hour transcript (about 20 000 words): building the
// prompt and cleaning a long answer, and the repetition watcher over 10 000
// generated pieces. Run by hand; prints milliseconds.
#include "meeting/notes/MeetingSummaryCleanup.h"
#include "meeting/notes/MeetingSummaryPrompt.h"
#include "meeting/notes/SummaryGenerationGuards.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <random>
#include "../../support/BenchFigure.h"

using namespace velm;

int main()
{
    // The fixed seed, with plain remainders in place of library distributions, gives the same
    // transcript on each run, so figures can be compared.
    std::mt19937 random(3);
    const QStringList vocabulary{"budget",   "the",     "we",   "agreed", "um",     "pricing",
                                 "next",     "quarter", "hire", "so",     "launch", "team",
                                 "customer", "really",  "yes",  "plan",   "review", "date"};
    QStringList lines;
    int words = 0;
    // Lines have 5 to 19 words and the last one is not cut, so the total lies between 20,000 and
    // 20,018. Speaker labels are not counted.
    while (words < 20000) {
        QStringList line;
        const int length = 5 + int(random() % 15);
        for (int i = 0; i < length; ++i)
            line << vocabulary.at(int(random() % vocabulary.size()));
        words += length;
        lines << QStringLiteral("Speaker %1: ").arg(random() % 4) + line.join(u' ');
    }
    const QString transcript = lines.join(u'\n');

    // The item number makes each of the 300 task lines different, so the removal of repeated lines
    // has to compare lines that are nearly but never quite equal.
    QStringList answerLines{"# Acme: Quarterly planning review", "Three sentences of overview."};
    for (int i = 0; i < 300; ++i)
        answerLines << QStringLiteral("- [ ] Speaker %1: to review item %2 by [date]").arg(i % 4).arg(i);
    const QString answer = answerLines.join(u'\n');

    QElapsedTimer timer;
    timer.start();
    MeetingSummaryPrompt::Inputs inputs;
    inputs.instructions = QStringLiteral("Write notes.");
    inputs.transcript = transcript;
    const auto prompts = MeetingSummaryPrompt::build(inputs);
    const QStringList participants = MeetingSummaryPrompt::participantNames(transcript);
    // The calls run from the inside out: repeated lines go first, then empty sections, then think
    // tags, and the polishing comes last with the names found in the transcript.
    const QString cleaned = MeetingSummaryCleanup::polishedNotes(
        MeetingSummaryCleanup::removingThinkTags(
            MeetingSummaryCleanup::removingEmptySections(MeetingSummaryCleanup::removingRepeatedLines(answer))),
        participants);
    std::printf("prompt and clean-up of %d words: %lld ms (prompt %lld chars, notes %lld chars)\n", words,
                timer.elapsed(), qint64(prompts.user.size()), qint64(cleaned.size()));

    LocalSummaryWatcher watcher;
    QString soFar;
    qint64 worstNs = 0;
    // Ends early once the watcher has kept a text, since it has then cut the answer; the closing
    // line says so.
    for (int i = 0; i < 10000 && !watcher.keptText; ++i) {
        // Each twelfth piece ends a line, so the watcher sees text with line breaks.
        const QString piece = vocabulary.at(int(random() % vocabulary.size())) + (i % 12 == 11 ? u'\n' : u' ');
        soFar += piece;
        QElapsedTimer pieceTimer;
        pieceTimer.start();
        // The watcher is handed the whole text so far and not just the new piece, which is why the
        // slowest call is of interest as the text grows. Appending the piece stays outside the
        // timing.
        watcher.cutIfNeeded(soFar);
        worstNs = std::max(worstNs, pieceTimer.nsecsElapsed());
    }
    std::printf("watcher: worst piece %.3f ms over %lld characters%s\n", double(worstNs) / 1e6, qint64(soFar.size()),
                watcher.keptText ? " (cut)" : "");
    velm::bench::benchFigure("notes-watcher-worst-piece", double(worstNs) / 1e6, "ms");
    return 0;
}
