// Prints what the agreement buffer and the post-filters cost on a
// 1,000-word transcript. Run by hand: build/tests/transcription/velm_transcription_bench
#include "transcription/LocalAgreementBuffer.h"
#include "transcription/TranscriptPostFilters.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include "../../support/BenchFigure.h"

using namespace velm;

int main()
{
    const QStringList vocabulary = {QStringLiteral("the"),   QStringLiteral("quick"), QStringLiteral("brown,"),
                                    QStringLiteral("fox"),   QStringLiteral("jumps"), QStringLiteral("over"),
                                    QStringLiteral("lazy"),  QStringLiteral("dog."),  QStringLiteral("Café"),
                                    QStringLiteral("comma"), QStringLiteral("3.5"),   QStringLiteral("period")};
    QStringList pieces;
    QList<TimedWord> words;
    for (int i = 0; i < 1000; ++i) {
        const QString word = vocabulary[i % vocabulary.size()];
        pieces.append(word);
        words.append({word, float(i) * 0.3f, float(i) * 0.3f + 0.25f, 0.9f});
    }
    const QString transcript = pieces.join(QLatin1Char(' '));

    constexpr int kRounds = 50;
    QElapsedTimer timer;
    timer.start();
    qsizetype committed = 0;
    for (int round = 0; round < kRounds; ++round) {
        LocalAgreementBuffer buffer;
        const QList<TimedWord> pass = timedWords(transcript, words, 300.0f);
        buffer.ingest(pass, 0);
        buffer.confirmAgreedWords();
        buffer.ingest(pass, 0);
        committed += buffer.confirmAgreedWords().size();
    }
    const double agreementMs = double(timer.nsecsElapsed()) / 1e6 / kRounds;

    PostFilterOptions options;
    options.literalPunctuation = true;
    options.modeLanguage = QStringLiteral("en");
    options.replacements = {{QStringLiteral("1"), QStringLiteral("fox"), QStringLiteral("wolf")},
                            {QStringLiteral("2"), QStringLiteral("lazy"), QStringLiteral("sleepy")}};
    timer.restart();
    qsizetype length = 0;
    for (int round = 0; round < kRounds; ++round)
        length += TranscriptPostFilters::apply(QStringLiteral("[Music] ") + transcript, options).size();
    const double filterMs = double(timer.nsecsElapsed()) / 1e6 / kRounds;

    std::printf("1000-word transcript: agreement (timedWords + two passes) %.3f ms, post-filters %.3f ms "
                "(%lld words committed, %lld characters)\n",
                agreementMs, filterMs, static_cast<long long>(committed / kRounds),
                static_cast<long long>(length / kRounds));
    velm::bench::benchFigure("agreement-1000-words", agreementMs, "ms");
    velm::bench::benchFigure("post-filters-1000-words", filterMs, "ms");
    return 0;
}
