/*
 * Finds the words of a text that match a query and turns them into background marks for a text
 * layout. The text is cut at whitespace into tokens, each holding a normalised form for comparing
 * and its place in the original for marking. Offsets in the normalised form are counted in
 * graphemes and mapped back to UTF-16 units, with a shortcut where both counts agree.
 * highlightFormats() puts a shared cache in front of this search, while matchRanges() keeps no
 * state between calls.
 */
#include "ui/history/SearchHighlighter.h"

#include <QCache>
#include <QColor>
#include <QTextBoundaryFinder>

namespace velm {

namespace {

/// True when every UTF-16 unit of the text is a grapheme of its own, so that
/// counting units counts user-perceived characters.
bool isSimpleText(QStringView text)
{
    // An accented letter stored as one code point passes; the same letter stored as a base letter
    // plus a combining mark does not. A false result only sends the text down the slower path.
    for (const QChar c : text) {
        if (c.isSurrogate())
            return false;
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing || c.unicode() == 0x200D ||
            (c.unicode() >= 0xFE00 && c.unicode() <= 0xFE0F))
            return false;
    }
    return true;
}

/// Grapheme boundaries of a text, 0 and its length included.
QList<qsizetype> graphemeBoundaries(const QString& text)
{
    QList<qsizetype> boundaries;
    if (isSimpleText(text)) {
        boundaries.reserve(text.size() + 1);
        // The end is included, so "abc" gives 0, 1, 2, 3 and an empty text gives just 0. The list
        // is one longer than the number of graphemes, which graphemeCount() and Token rely on.
        for (qsizetype i = 0; i <= text.size(); ++i)
            boundaries << i;
        return boundaries;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    boundaries << 0;
    // The finder returns -1 once it is past the end, which stops the loop.
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
        boundaries << next;
    if (boundaries.last() != text.size())
        boundaries << text.size();
    return boundaries;
}

qsizetype graphemeCount(const QString& text)
{
    return graphemeBoundaries(text).size() - 1;
}

/// Graphemes before a UTF-16 offset.
qsizetype graphemesBefore(const QList<qsizetype>& boundaries, qsizetype offset)
{
    // With boundaries 0, 2, 3, offset 2 has one grapheme before it, and offset 1, inside the first
    // grapheme, has none.
    const auto it = std::upper_bound(boundaries.cbegin(), boundaries.cend(), offset);
    return qMax<qsizetype>(0, (it - boundaries.cbegin()) - 1);
}

// One whitespace-delimited word of the text. The boundaries count from the start of the word, so
// `start` must be added to get a place in the text. boundary() accepts 0 up to and including
// graphemes().
struct Token {
    QString normalized;
    qsizetype start = 0; ///< UTF-16 offset in the text
    qsizetype length = 0;
    /// Graphemes of the word; empty when each UTF-16 unit is one.
    QList<qsizetype> boundaries;
    qsizetype graphemes() const { return boundaries.isEmpty() ? length : boundaries.size() - 1; }
    qsizetype boundary(qsizetype grapheme) const { return boundaries.isEmpty() ? grapheme : boundaries[grapheme]; }
};

/// The word lowercased, keeping letters and numbers only (per grapheme).
QString normalizedWord(const QString& word, const QList<qsizetype>& boundaries)
{
    QString normalized;
    for (qsizetype i = 0; i + 1 < boundaries.size(); ++i) {
        const QStringView grapheme = QStringView(word).mid(boundaries[i], boundaries[i + 1] - boundaries[i]);
        // The first code point decides for the whole grapheme, so a letter keeps the combining
        // marks that follow it.
        const char32_t first = grapheme.toUcs4().value(0);
        if (QChar::isLetterOrNumber(first))
            normalized += grapheme.toString().toLower();
    }
    return normalized;
}

/// normalizedWord() of a word whose every unit is a grapheme, without a
/// string per character: a long transcript has thousands of them.
QString normalizedSimpleWord(QStringView word)
{
    QString normalized;
    normalized.reserve(word.size());
    for (const QChar c : word) {
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            if (unit >= u'A' && unit <= u'Z')
                normalized += QChar(char16_t(unit - u'A' + u'a'));
            else if ((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9'))
                normalized += c;
        } else if (c.isLetterOrNumber()) {
            // The full lowercase mapping: one character may become two.
            normalized += QString(c).toLower();
        }
    }
    return normalized;
}

// Splits at whitespace only, so punctuation stays in the token's range: " hi, you" gives "hi" at 1
// with length 3 and "you" at 5 with length 3. A word of punctuation alone still becomes a token,
// with an empty normalised form.
QList<Token> tokensOf(const QString& text)
{
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        while (i < size && text.at(i).isSpace())
            ++i;
        const qsizetype start = i;
        while (i < size && !text.at(i).isSpace())
            ++i;
        if (i > start) {
            Token token;
            token.start = start;
            token.length = i - start;
            const QStringView view = QStringView(text).mid(start, i - start);
            if (isSimpleText(view)) {
                token.normalized = normalizedSimpleWord(view);
            } else {
                const QString word = view.toString();
                token.boundaries = graphemeBoundaries(word);
                token.normalized = normalizedWord(word, token.boundaries);
            }
            tokens << std::move(token);
        }
    }
    return tokens;
}

QCache<QString, QList<QTextLayout::FormatRange>>& highlightCache()
{
    // Entries are inserted at the default cost of 1, so the limit is a number of entries.
    static QCache<QString, QList<QTextLayout::FormatRange>> cache(SearchHighlighter::kCacheLimit);
    return cache;
}

} // namespace

QList<SearchHighlighter::Range> SearchHighlighter::matchRanges(const QString& text, const QString& query)
{
    QList<Range> ranges;
    if (query.isEmpty())
        return ranges;
    const QStringList queryWords = query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (queryWords.isEmpty())
        return ranges;
    QList<qsizetype> queryLengths;
    for (const QString& word : queryWords)
        queryLengths << graphemeCount(word);

    const QList<Token> tokens = tokensOf(text);
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        const Token& token = tokens[t];
        const qsizetype wordLength = token.graphemes();
        bool matched = false;
        // The first query word that fits wins and gives the token one range, at its first
        // occurrence. For the query "an banana" and the text "Say banana", the token starts at 4
        // and "an" is found at 1, so the range starts at 5 with length 2.
        for (qsizetype q = 0; q < queryWords.size(); ++q) {
            const qsizetype found = token.normalized.indexOf(queryWords[q]);
            if (found < 0)
                continue;
            // indexOf() counts UTF-16 units, but boundary() takes graphemes.
            const qsizetype offset = isSimpleText(token.normalized)
                                         ? found
                                         : graphemesBefore(graphemeBoundaries(token.normalized), found);
            // Lowercasing can lengthen a word, so a match may end past the word as written;
            // without this check boundary() could be asked for an index outside its list.
            if (offset + queryLengths[q] > wordLength)
                continue;
            // The offset counts normalised characters and is applied to the
            // word as written.
            const qsizetype from = token.boundary(offset);
            const qsizetype to = token.boundary(offset + queryLengths[q]);
            ranges << Range{token.start + from, to - from};
            matched = true;
            break;
        }
        if (matched || queryWords.size() != 1)
            continue;
        const QString& queryWord = queryWords.first();
        if (!queryWord.startsWith(token.normalized) || token.normalized.size() >= queryWord.size())
            continue;
        // Joins following words while they still spell the start of the query. For "notebook" in
        // "note book, please", "note" and "book" add up to the query, giving the ranges 0 with
        // length 4 and 5 with length 5, comma included. More than two parts can join too.
        QString joined = token.normalized;
        QList<Range> joinedRanges{Range{token.start, token.length}};
        for (qsizetype next = t + 1; next < tokens.size(); ++next) {
            joined += tokens[next].normalized;
            if (!queryWord.startsWith(joined))
                break;
            joinedRanges << Range{tokens[next].start, tokens[next].length};
            // The joined text is a prefix of the query here, so reaching its length means they are
            // equal. If the text ends sooner, the collected ranges are dropped.
            if (joined.size() >= queryWord.size()) {
                ranges << joinedRanges;
                break;
            }
        }
    }
    return ranges;
}

QColor SearchHighlighter::highlightColor()
{
    QColor blue(0, 122, 255);
    blue.setAlphaF(0.3f);
    return blue;
}

QList<QTextLayout::FormatRange> SearchHighlighter::highlightFormats(const QString& text, const QString& query)
{
    if (query.isEmpty())
        return {};
    // The separator keeps pairs apart that would otherwise join to the same string, such as "a"
    // with "bc" and "ab" with "c". The colour is not in the key, so cached marks would keep an old
    // one if it ever varied.
    const QString key = query + QChar(0x0001) + text;
    auto& cache = highlightCache();
    if (const auto* cached = cache.object(key))
        return *cached;
    auto formats = std::make_unique<QList<QTextLayout::FormatRange>>();
    for (const Range& range : matchRanges(text, query)) {
        if (range.start < 0 || range.length <= 0 || range.start + range.length > text.size())
            continue;
        QTextLayout::FormatRange format;
        format.start = int(range.start);
        format.length = int(range.length);
        format.format.setBackground(highlightColor());
        formats->append(format);
    }
    // Copied before the insert, because the cache then owns the list and may delete it.
    const QList<QTextLayout::FormatRange> result = *formats;
    cache.insert(key, formats.release());
    return result;
}

int SearchHighlighter::cachedEntryCount()
{
    return int(highlightCache().count());
}

void SearchHighlighter::clearCache()
{
    // Lists handed out earlier stay valid, since callers receive copies.
    highlightCache().clear();
}

} // namespace velm
