/*
 * Splits text into words and user-perceived characters with stable ids, and compares a new text
 * with the old words so that what survives keeps its id. diffWords first aligns whole words by key
 * with a shortest edit script, then pairs moved and edited words among the leftovers, and lastly
 * diffs the characters inside each pair. All ids come from one process-wide counter. Character
 * fractions depend on the whole list, so they are assigned last.
 */
#include "ui/content/ExampleTextWords.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace velm::toneexample {

namespace {

// Combining marks count too, so an accent stored as its own code point is not trimmed off the end
// of a word.
bool isAlphanumeric(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other: return true;
    default: return false;
    }
}

bool isWhitespaceCluster(const QString& cluster)
{
    // A cluster is whitespace when its first code point is: a carriage
    // return and line feed form one such cluster.
    return !cluster.isEmpty() && QChar::isSpace(cluster.at(0).isHighSurrogate() && cluster.size() > 1
                                                    ? QChar::surrogateToUcs4(cluster.at(0), cluster.at(1))
                                                    : char32_t(cluster.at(0).unicode()));
}

Word newWord(const QString& text, bool breaksLineBefore, bool isNew)
{
    Word word;
    word.id = nextId();
    word.isNew = isNew;
    word.breaksLineBefore = breaksLineBefore;
    for (const QString& cluster : graphemes(text))
        word.chars.append(CharItem{nextId(), cluster, isNew, 0});
    return word;
}

} // namespace

QString Word::text() const
{
    QString joined;
    for (const CharItem& item : chars)
        joined += item.text;
    return joined;
}

// The atomic increment keeps ids distinct across threads. Words and characters draw from the same
// sequence, which starts at 1.
quint64 nextId()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

QStringList graphemes(const QString& text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start)
            clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

// Whitespace is dropped, apart from a flag on the word that follows a newline: "a b", two newlines
// and "c" give three tokens with the flag on "c" alone. A newline after the last word leaves no
// trace.
QList<Token> tokenizeExample(const QString& text)
{
    QList<Token> tokens;
    QString current;
    bool pendingBreak = false;
    for (const QString& cluster : graphemes(text)) {
        if (!isWhitespaceCluster(cluster)) {
            current += cluster;
            continue;
        }
        // The finished word takes the flag gathered before it; only then may this newline set the
        // flag for the next word.
        if (!current.isEmpty()) {
            tokens.append(Token{current, pendingBreak});
            current.clear();
            pendingBreak = false;
        }
        if (cluster == QLatin1String("\n"))
            pendingBreak = true;
    }
    if (!current.isEmpty())
        tokens.append(Token{current, pendingBreak});
    return tokens;
}

// Trims punctuation and symbols from both ends but keeps inner ones and the case: "(don't),"
// becomes "don't". Words made of punctuation alone all get the empty key and so match one another.
QString matchKey(const QString& word)
{
    const QList<uint> codePoints = word.toUcs4();
    qsizetype first = 0, last = codePoints.size();
    while (first < last && !isAlphanumeric(codePoints[first]))
        ++first;
    while (last > first && !isAlphanumeric(codePoints[last - 1]))
        --last;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()) + first, last - first);
}

QList<Word> makeWords(const QString& text)
{
    QList<Word> words;
    for (const Token& token : tokenizeExample(text))
        words.append(newWord(token.text, token.breaksLineBefore, false));
    return assignCharFractions(std::move(words));
}

// Spreads 0 to 1 evenly over the characters of all words together: "ab" and "c" get 0, 0.5 and 1.
// A total of one or none returns early, which avoids dividing by zero.
QList<Word> assignCharFractions(QList<Word> words)
{
    qsizetype total = 0;
    for (const Word& word : words)
        total += word.chars.size();
    if (total <= 1)
        return words;
    qsizetype index = 0;
    for (Word& word : words) {
        for (CharItem& item : word.chars)
            item.fraction = double(index++) / double(total - 1);
    }
    return words;
}

// Uses a longest common subsequence, so time and memory grow with the product of the two lengths.
// The result follows the new word; matched characters take over the old ids and lost ones are
// simply absent. From "cat" to "cart", c, a and t keep their ids, r is new and matched is 3. The
// matched pointer may be null.
QList<CharItem> diffWordChars(const QList<CharItem>& old, const QString& newWord, int* matched)
{
    const QStringList b = graphemes(newWord);
    const qsizetype n = old.size(), m = b.size();
    // Row and column 0 stay zero for the empty prefixes, so cell i, j speaks of the first i old
    // and first j new characters.
    std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = 0; j < m; ++j)
            lcs[i + 1][j + 1] = old[i].text == b[j] ? lcs[i][j] + 1 : std::max(lcs[i][j + 1], lcs[i + 1][j]);
    }
    QList<CharItem> result;
    result.reserve(m);
    for (const QString& cluster : b)
        result.append(CharItem{nextId(), cluster, true, 0});
    int count = 0;
    qsizetype i = n, j = m;
    while (i > 0 && j > 0) {
        if (old[i - 1].text == b[j - 1]) {
            result[j - 1].id = old[i - 1].id;
            result[j - 1].isNew = false;
            ++count;
            --i;
            --j;
        } else if (lcs[i][j - 1] < lcs[i - 1][j]) {
            --i;
        } else if (lcs[i][j - 1] > lcs[i - 1][j]) {
            // On a tie the walk shortens whichever prefix is longer, the old one when they are
            // equal.
            --j;
        } else if (i < j) {
            --j;
        } else {
            --i;
        }
    }
    if (matched)
        *matched = count;
    return result;
}

// Myers' greedy algorithm. On diagonal k, where k is x minus y, v holds the furthest x reached
// with d edits. Removals index into from, insertions into to, both ascending because the walk back
// prepends. From "a b" to "b" the script is one removal, index 0.
EditScript shortestEditScript(const QStringList& from, const QStringList& to)
{
    const int n = int(from.size()), m = int(to.size()), max = n + m;
    // Indices run from offset - max - 1 to offset + max + 1.
    std::vector<int> v(2 * max + 3, 0);
    std::vector<std::vector<int>> trace;
    const int offset = max + 1;
    int depth = 0;
    for (int d = 0; d <= max; ++d) {
        // Saved before round d changes it, so trace[d] holds what d - 1 edits reached; the walk
        // back needs just that.
        trace.push_back(v);
        bool done = false;
        for (int k = -d; k <= d; k += 2) {
            // Steps from the neighbouring diagonal that got further: from k + 1 as an insertion
            // with x unchanged, or from k - 1 as a removal with x one higher. A tie goes to the
            // removal.
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                   : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && from[x] == to[y]) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= n && y >= m) {
                done = true;
                break;
            }
        }
        if (done) {
            depth = d;
            break;
        }
    }
    EditScript script;
    int x = n, y = m;
    for (int d = depth; d > 0; --d) {
        const std::vector<int>& previous = trace[d];
        const int k = x - y;
        // Must repeat the choice made on the way forward, ties included, or the walk back would
        // leave the path found.
        const int previousK =
            (k == -d || (k != d && previous[offset + k - 1] < previous[offset + k + 1])) ? k + 1 : k - 1;
        const int previousX = previous[offset + previousK];
        const int previousY = previousX - previousK;
        // Undoes the run of equal elements; the single step left over is the edit itself.
        while (x > previousX && y > previousY) {
            --x;
            --y;
        }
        if (x == previousX)
            script.insertions.prepend(previousY);
        else
            script.removals.prepend(previousX);
        x = previousX;
        y = previousY;
    }
    return script;
}

WordDiff diffWords(const QList<Word>& old, const QString& newText)
{
    const QList<Token> tokens = tokenizeExample(newText);
    QStringList oldKeys, newKeys;
    for (const Word& word : old)
        oldKeys.append(matchKey(word.text()));
    for (const Token& token : tokens)
        newKeys.append(matchKey(token.text));
    // Comparing keys rather than full words lets "Hi," and "Hi" align; the character diff later
    // deals with the comma.
    const EditScript script = shortestEditScript(oldKeys, newKeys);

    std::vector<bool> removed(old.size(), false), inserted(tokens.size(), false);
    QHash<QString, QList<int>> removalsByKey, insertionsByKey;
    for (int r : script.removals) {
        removed[r] = true;
        removalsByKey[oldKeys[r]].append(r);
    }
    for (int s : script.insertions) {
        inserted[s] = true;
        insertionsByKey[newKeys[s]].append(s);
    }

    // Counterpart of each token: an index into `old`, or none.
    std::vector<std::optional<int>> counterpart(tokens.size());
    std::vector<bool> movedOld(old.size(), false), movedNew(tokens.size(), false);
    for (auto it = removalsByKey.cbegin(); it != removalsByKey.cend(); ++it) {
        const QList<int> insertions = insertionsByKey.value(it.key());
        // A key removed once and inserted once is a word that moved, as "c" does from "a b c" to
        // "c a b". With repeats the pairing would be ambiguous, so those words go on to the gaps.
        if (it->size() == 1 && insertions.size() == 1) {
            counterpart[insertions.front()] = it->front();
            movedOld[it->front()] = true;
            movedNew[insertions.front()] = true;
        }
    }

    // Removed words wait in the gap after the retained words before them;
    // inserted tokens of the same gap take them in order, as edits.
    QHash<int, QList<int>> gaps;
    std::vector<int> retainedOld;
    for (int i = 0; i < int(old.size()); ++i) {
        if (!removed[i])
            retainedOld.push_back(i);
        else if (!movedOld[i])
            gaps[int(retainedOld.size())].append(i);
    }
    QHash<int, int> taken;
    int retainedTokens = 0;
    for (int j = 0; j < int(tokens.size()); ++j) {
        if (!inserted[j]) {
            // The nth token that was not inserted pairs with the nth old word that was not
            // removed. Both sides have the same count, so the index stays in range.
            counterpart[j] = retainedOld[retainedTokens++];
        } else if (!movedNew[j]) {
            // A gap is keyed by the number of retained words before it. From "one two three" to
            // "one 2 three", "two" waits in gap 1 and "2" takes it, keeping the word's id. Tokens
            // beyond the gap's supply become new words.
            const QList<int> gap = gaps.value(retainedTokens);
            int& next = taken[retainedTokens];
            if (next < gap.size())
                counterpart[j] = gap[next++];
        }
    }

    WordDiff diff;
    qsizetype oldChars = 0, newChars = 0, matchedTotal = 0, insertedCount = 0;
    for (const Word& word : old)
        oldChars += word.chars.size();
    for (int j = 0; j < int(tokens.size()); ++j) {
        const Token& token = tokens[j];
        if (counterpart[j]) {
            const Word& before = old[*counterpart[j]];
            int matched = 0;
            Word word;
            word.id = before.id;
            word.chars = diffWordChars(before.chars, token.text, &matched);
            word.breaksLineBefore = token.breaksLineBefore;
            matchedTotal += matched;
            insertedCount += word.chars.size() - matched;
            diff.words.append(std::move(word));
        } else {
            Word word = newWord(token.text, token.breaksLineBefore, true);
            insertedCount += word.chars.size();
            diff.words.append(std::move(word));
        }
        newChars += diff.words.back().chars.size();
    }
    const qsizetype longer = std::max(oldChars, newChars);
    // Characters lost plus characters inserted, over the longer text. "cat" to "cart" gives 1 / 4;
    // "abc" to "xyz" gives 6 / 3, capped at 1. Two texts without words count as fully changed.
    diff.changeRatio =
        longer < 1 ? 1.0 : std::min(1.0, double(oldChars - matchedTotal + insertedCount) / double(longer));
    diff.words = assignCharFractions(std::move(diff.words));
    return diff;
}

} // namespace velm::toneexample
