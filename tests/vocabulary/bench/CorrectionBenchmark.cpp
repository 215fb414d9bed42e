// Decision time of the correction detector on a 2,000-character field (the
// budget is 5 ms) and MeCab's tokenisation of 100 characters (budget 1 ms),
// as the median of repeated runs.
#include "vocabulary/AlphabeticCorrectionStrategy.h"
#include "vocabulary/CorrectionDetector.h"
#include "vocabulary/JapaneseCorrectionStrategy.h"
#include "vocabulary/MecabTokenizer.h"
#include "vocabulary/SpellChecker.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// Knows no language and accepts no word, so the timing contains no dictionary lookups.
class NoDictionary final : public SpellChecker {
public:
    bool hasDictionary(const QString&) override { return false; }
    bool isPersonalWord(const QString&, const QString&) override { return false; }
    bool isCorrectlySpelled(const QString&, const QString&) override { return false; }
};

// Taking the median keeps a few slow runs from shifting the figure. For an even count it returns
// the upper of the two middle values, index 25 of 50. At least one run is required, since an empty
// list has no middle element.
double medianMilliseconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    NoDictionary spelling;
    AlphabeticCorrectionStrategy english(spelling, QStringLiteral("en"), false);
    QString field;
    // Each sentence adds 57 characters, so the loop stops at 2,052 after 36 rounds. The
    // 46-character passage follows, giving an edited field of 2,098 with the change from Smyth to
    // Smith near its end.
    while (field.size() < 2000)
        field += QStringLiteral("lorem ipsum dolor sit amet, consectetur adipiscing elit. ");
    const QString pasted = QStringLiteral("I met John Smyth today at the Kubo Tech office");
    const QString edited = field + QStringLiteral("I met John Smith today at the Kubo Tech office");
    const double detector = medianMilliseconds(50, [&] { detectCorrection(pasted, edited, english); });
    std::printf("detector, %lld-character field: %.3f ms (budget 5 ms)\n", qlonglong(edited.size()), detector);
    velm::bench::benchAtMost("correction-detector", detector, "ms", 5);

    MecabTokenizer mecab;
    // Ends with success when MeCab is missing, after the detector figure has been reported.
    if (!mecab.isAvailable()) {
        std::printf("MeCab unavailable: tokenizer not measured\n");
        return 0;
    }
    QString japanese;
    // The sentence has 21 characters, so five copies make 105 and the cut brings them to exactly
    // 100.
    while (japanese.size() < 100)
        japanese += QStringLiteral("今日は東京の新しい制度について話しました。");
    japanese.truncate(100);
    const double tokenizer = medianMilliseconds(200, [&] { mecab.tokenize(japanese); });
    std::printf("MeCab, 100 characters: %.3f ms (budget 1 ms)\n", tokenizer);
    velm::bench::benchAtMost("mecab-100-characters", tokenizer, "ms", 1);
    return 0;
}
