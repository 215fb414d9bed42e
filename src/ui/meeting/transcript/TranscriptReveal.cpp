/*
 * Works out how newly arrived draft text is typed in, with no state of its own. nextPlan() splits
 * a changed text into a steady part and an appended part, or withholds the new words until enough
 * have gathered; released() lets them out. The appended part is then timed by grapheme clusters:
 * characterStep() sets the pace, and wordStarts(), duration() and tokenOpacity() all build on it,
 * so they agree on when a token begins.
 */
#include "ui/meeting/transcript/TranscriptReveal.h"

#include "ui/meeting/transcript/TranscriptWords.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

int graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // toNextBoundary() gives -1 past the end, which stops the loop; the text's end is itself a
    // boundary and closes the last cluster.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

QStringList TranscriptReveal::tokens(const QString& text)
{
    QStringList result;
    QString current;
    for (const QChar c : text) {
        // Only white space right after a non-space starts a token, so a run of spaces stays whole
        // and goes with the word after it: "a  b" gives "a" and "  b".
        if (c.isSpace() && !current.isEmpty() && !current.back().isSpace()) {
            result.append(current);
            current = QString(c);
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

double TranscriptReveal::characterStep(const QString& appended)
{
    const int n = graphemeCount(appended);
    // A single character has no gap to spread, and n - 1 would be 0 in the division below. Up to 7
    // characters the cap of 0.088 applies; 11 characters take 0.06 each.
    if (n < 2)
        return 0;
    // 0.6000000000000001 rather than 0.6 keeps the figures the reveal was
    // tuned with.
    return std::min(0.6000000000000001 / double(n - 1), 0.088);
}

QList<double> TranscriptReveal::wordStarts(const QString& appended)
{
    const double step = characterStep(appended);
    QList<double> starts;
    int before = 0;
    for (const QString& token : tokens(appended)) {
        starts.append(step * before);
        before += graphemeCount(token);
    }
    return starts;
}

double TranscriptReveal::duration(const QString& appended)
{
    const int n = graphemeCount(appended);
    if (n == 0)
        return 0;
    // The last character starts after n - 1 steps and then needs its full fade: 11 characters take
    // 0.06 * 10 + 0.2 = 0.8 seconds.
    return characterStep(appended) * (n - 1) + kFadeSeconds;
}

TranscriptReveal::Next TranscriptReveal::nextPlan(const QString& text, const std::optional<QString>& presented,
                                                  const TranscriptRevealPlan& current, int stockpileWords)
{
    const QList<TranscriptTextRange> words = TranscriptWords::wordRanges(text);
    const int count = int(words.size());
    if (!presented)
        return {{text, {}, count, 0}, true};
    if (*presented == text)
        return {current, false};
    const int shown = current.shownWordCount;
    // No word is new, as after a correction or a shortened text: all of it is drawn steadily, and
    // the shown count is kept even when it exceeds the words there are.
    if (shown >= count)
        return {{text, {}, shown, 0}, true};
    // The cut falls right after the last shown word, so the space before the first new word
    // belongs to the appended part.
    const qsizetype cut = shown <= 0 ? 0 : words.at(shown - 1).end();
    const int pending = count - shown;
    // With 10 words shown, 12 in the text and a stockpile of 4, the 2 pending words are withheld;
    // at 14 words all 4 are released together.
    if (stockpileWords > 0 && pending < stockpileWords)
        return {{text.left(cut), {}, shown, pending}, true};
    return {{text.left(cut), text.mid(cut), count, 0}, true};
}

TranscriptRevealPlan TranscriptReveal::released(const QString& text, int shownWordCount)
{
    const QList<TranscriptTextRange> words = TranscriptWords::wordRanges(text);
    const int count = int(words.size());
    if (shownWordCount >= count)
        return {text, {}, shownWordCount, 0};
    const qsizetype cut = shownWordCount <= 0 ? 0 : words.at(shownWordCount - 1).end();
    return {text.left(cut), text.mid(cut), count, 0};
}

double TranscriptReveal::tokenOpacity(const QString& appended, int index, double progress)
{
    const QStringList parts = tokens(appended);
    if (index < 0 || index >= parts.size())
        return 1;
    const double step = characterStep(appended);
    int before = 0;
    for (int i = 0; i < index; ++i)
        before += graphemeCount(parts.at(i));
    // Seconds since this token's own start; negative while earlier tokens are still arriving.
    const double t = std::clamp(progress, 0.0, 1.0) * duration(appended) - step * before;
    if (t < 0)
        return 0;
    const double p = std::min(t / kFadeSeconds, 1.0);
    // A cubic ease-out from the arrival opacity: halfway through the fade, p = 0.5 gives 0.6 + 0.4
    // * 0.875 = 0.95.
    return kArrivalOpacity + (1 - kArrivalOpacity) * (1 - std::pow(1 - p, 3));
}

} // namespace velm
