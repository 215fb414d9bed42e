/*
 * Compares a pasted text with what its field holds now and reduces the difference to one corrected
 * word or one joined pair. detectCorrection tries detectSingleWordChange first: candidateRegions
 * proposes where the paste may lie, changedWordSpan narrows each region to the words that differ,
 * and the strategy judges the pair. If that yields nothing, detectMerge compares the two word
 * lists instead. Positions are grapheme indexes, not QString offsets, and a range is valid just
 * for the GraphemeText it was cut from.
 */
#include "vocabulary/CorrectionDetector.h"

#include "util/Graphemes.h"
#include "vocabulary/CaptureLog.h"

#include <set>

namespace velm {

namespace {

// A stretch of the field, end exclusive, that equals the beginning or the end of the pasted text.
struct Anchor {
    qsizetype start = 0;
    qsizetype end = 0;
};

// Follows word ranges that touch each other, starting with the one that begins exactly at
// position, and returns where the chain ends. A gap, a space or a punctuation range stops it. None
// means that no range starts at position, which the caller must handle itself.
std::optional<qsizetype> extendForward(const GraphemeText& text, const QList<CharacterRange>& ranges,
                                       qsizetype position)
{
    const auto startingAt = [&](qsizetype at) -> const CharacterRange* {
        for (const auto& range : ranges) {
            if (range.start == at)
                return &range;
        }
        return nullptr;
    };
    const CharacterRange* first = startingAt(position);
    if (!first)
        return std::nullopt;
    qsizetype end = first->end;
    while (true) {
        const CharacterRange* next = startingAt(end);
        if (!next || isSpaceOrPunctuation(text, *next))
            return end;
        end = next->end;
    }
}

// The mirror of extendForward: the first range must end exactly at position, and the result is the
// start of the chain.
std::optional<qsizetype> extendBackward(const GraphemeText& text, const QList<CharacterRange>& ranges,
                                        qsizetype position)
{
    const auto endingAt = [&](qsizetype at) -> const CharacterRange* {
        for (const auto& range : ranges) {
            if (range.end == at)
                return &range;
        }
        return nullptr;
    };
    const CharacterRange* first = endingAt(position);
    if (!first)
        return std::nullopt;
    qsizetype start = first->start;
    while (true) {
        const CharacterRange* previous = endingAt(start);
        if (!previous || isSpaceOrPunctuation(text, *previous))
            return start;
        start = previous->start;
    }
}

std::optional<CharacterRange> coveringSpan(qsizetype low, qsizetype high, const QList<CharacterRange>& ranges)
{
    QList<CharacterRange> selected;
    for (const auto& range : ranges) {
        // When low equals high nothing was removed on this side, so the range containing that
        // point is wanted; the overlap test would also accept a point strictly inside a range but
        // miss one at its start. Ranges are half-open, so a point on a border belongs to the range
        // starting there.
        const bool touches =
            low != high ? (range.start < high && range.end > low) : (range.start <= low && low < range.end);
        if (touches)
            selected.append(range);
    }
    if (selected.isEmpty())
        return std::nullopt;
    // The selected ranges must touch. A gap means the change reaches over a separator into another
    // word, which is not a single-word change.
    for (qsizetype i = 1; i < selected.size(); ++i) {
        if (selected[i].start != selected[i - 1].end)
            return std::nullopt;
    }
    return CharacterRange{selected.first().start, selected.last().end};
}

} // namespace

QStringList wordsOfText(const QString& text)
{
    const GraphemeText characters(text);
    QStringList words;
    QString current;
    // A piece made of punctuation alone trims to nothing and is dropped: "Hi, there - you" gives
    // "Hi", "there" and "you".
    const auto flush = [&] {
        const QString word = trimmedOfPunctuation(current);
        if (!word.isEmpty())
            words.append(word);
        current.clear();
    };
    for (const auto& character : characters.characters()) {
        if (isWhitespaceCharacter(character))
            flush();
        else
            current += character;
    }
    // Text that does not end in white space still has its last word pending here.
    flush();
    return words;
}

QStringList candidateRegions(const QString& pastedText, const QString& fieldText,
                             const CorrectionLanguageStrategy& strategy)
{
    const GraphemeText pasted(pastedText);
    const GraphemeText field(fieldText);
    if (pasted.isEmpty() || field.isEmpty())
        return {};
    const QList<qsizetype> whole = field.occurrencesOf(pasted);
    // A single exact occurrence settles the place. The region then equals the paste, so
    // changedWordSpan reports no change and detectCorrection stops before the merge search. With
    // none or several, the anchors below decide.
    if (whole.size() == 1)
        return {field.mid(whole.first(), whole.first() + pasted.size())};

    // The cuts tried for anchors are word borders of the paste; the ordered set lets them be
    // walked from either side.
    std::set<qsizetype> boundaries;
    for (const auto& range : strategy.wordRanges(pasted)) {
        boundaries.insert(range.start);
        boundaries.insert(range.end);
    }
    QList<Anchor> prefixAnchors;
    // Runs from the largest cut down, so the longest prefix still present in the field wins, with
    // all its occurrences. For the paste "send it to Jon" and the field "send it to John now",
    // with words split at spaces, cut 14 fails and cut 11 matches, giving the anchor 0 to 11.
    for (auto it = boundaries.rbegin(); it != boundaries.rend() && prefixAnchors.isEmpty(); ++it) {
        const qsizetype a = *it;
        if (a <= 0)
            continue;
        for (qsizetype occurrence : field.occurrencesOf(pasted, 0, a))
            prefixAnchors.append({occurrence, occurrence + a});
    }
    QList<Anchor> suffixAnchors;
    // Runs from the smallest cut up, which again means the longest piece first. A cut at the very
    // end is skipped because it would leave an empty suffix.
    for (auto it = boundaries.begin(); it != boundaries.end() && suffixAnchors.isEmpty(); ++it) {
        const qsizetype a = *it;
        if (a >= pasted.size())
            continue;
        for (qsizetype occurrence : field.occurrencesOf(pasted, a, pasted.size()))
            suffixAnchors.append({occurrence, occurrence + pasted.size() - a});
    }

    QStringList regions;
    if (!prefixAnchors.isEmpty() && !suffixAnchors.isEmpty()) {
        // Either end may occur several times in the field, so each pairing becomes a region,
        // except where the suffix ends before the prefix starts.
        for (const auto& prefix : prefixAnchors) {
            for (const auto& suffix : suffixAnchors) {
                if (suffix.end >= prefix.start)
                    regions.append(field.mid(prefix.start, suffix.end));
            }
        }
    } else if (!prefixAnchors.isEmpty()) {
        for (const auto& prefix : prefixAnchors) {
            // The end of the paste was altered, so the region grows over the word that now follows
            // the prefix. In the example above it grows from 11 to 15 and yields "send it to
            // John". If no word starts there, it runs to the end of the field.
            const qsizetype end = extendForward(field, strategy.wordRanges(field), prefix.end).value_or(field.size());
            if (end >= prefix.start)
                regions.append(field.mid(prefix.start, end));
        }
    } else if (!suffixAnchors.isEmpty()) {
        for (const auto& suffix : suffixAnchors) {
            const qsizetype start = extendBackward(field, strategy.wordRanges(field), suffix.start).value_or(0);
            if (suffix.end >= start)
                regions.append(field.mid(start, suffix.end));
        }
    } else {
        // Neither end survived, as when a one-word paste was itself corrected, so the whole field
        // is compared.
        regions.append(fieldText);
    }
    return regions;
}

std::optional<std::pair<QString, QString>> changedWordSpan(const QString& pastedText, const QString& regionText,
                                                           const CorrectionLanguageStrategy& strategy)
{
    if (pastedText == regionText)
        return std::nullopt;
    const GraphemeText pasted(pastedText);
    const GraphemeText region(regionText);
    const qsizetype shorter = std::min(pasted.size(), region.size());
    qsizetype prefix = 0;
    while (prefix < shorter && pasted.at(prefix) == region.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    // The bound keeps the common suffix from reusing characters already counted in the prefix.
    // "send it to Jon" against "send it to John" gives prefix 13 and suffix 1, leaving an empty
    // change at 13 in the paste and 13 to 14 in the region.
    while (suffix < shorter - prefix && pasted.at(pasted.size() - 1 - suffix) == region.at(region.size() - 1 - suffix))
        ++suffix;

    // Widens the raw difference to whole words, so the example becomes "Jon" and "John" rather
    // than an inserted "h".
    const auto spanP = coveringSpan(prefix, pasted.size() - suffix, strategy.wordRanges(pasted));
    const auto spanR = coveringSpan(prefix, region.size() - suffix, strategy.wordRanges(region));
    if (!spanP || !spanR)
        return std::nullopt;
    // Words are cut separately in each text, so the widened spans can begin or end at places that
    // do not correspond. What lies outside them must be identical, or more than this one group
    // changed.
    const bool sameStart = spanP->start == spanR->start;
    const bool sameBefore = sameStart && pasted.mid(0, spanP->start) == region.mid(0, spanR->start);
    const bool sameAfter = pasted.mid(spanP->end, pasted.size()) == region.mid(spanR->end, region.size());
    if (!sameStart || !sameBefore || !sameAfter) {
        captureLog(QStringLiteral("reject: more than one word changed"));
        return std::nullopt;
    }
    return std::pair{pasted.mid(*spanP), region.mid(*spanR)};
}

std::optional<CorrectionResult> detectSingleWordChange(const QString& pastedText, const QString& fieldText,
                                                       const CorrectionLanguageStrategy& strategy)
{
    const QStringList regions = candidateRegions(pastedText, fieldText, strategy);
    if (regions.isEmpty()) {
        captureLog(QStringLiteral("reject: pasted text region not found in field text"));
        return std::nullopt;
    }
    // Different regions may lead to the same pair, which counts once. Two different accepted pairs
    // are ambiguous, and then none is returned.
    QList<CorrectionResult> candidates;
    for (const auto& region : regions) {
        const auto span = changedWordSpan(pastedText, region, strategy);
        if (!span)
            continue;
        const QString original = trimmedOfPunctuation(span->first);
        const QString corrected = trimmedOfPunctuation(span->second);
        if (original.isEmpty() || corrected.isEmpty())
            continue;
        const CorrectionVerdict verdict = strategy.evaluateCorrection(original, corrected);
        if (!verdict)
            continue;
        const bool repeated = std::any_of(candidates.begin(), candidates.end(), [&](const CorrectionResult& known) {
            return known.originalWord == original && known.correctedWord == corrected;
        });
        if (!repeated)
            candidates.append({original, corrected, *verdict});
    }
    if (candidates.size() == 1)
        return candidates.first();
    if (candidates.size() > 1)
        captureLog(QStringLiteral("reject: more than one candidate correction looked valid, none trustworthy alone"));
    else
        captureLog(QStringLiteral("reject: no single-word change found"));
    return std::nullopt;
}

std::optional<CorrectionResult> detectMerge(const QString& pastedText, const QString& fieldText,
                                            const CorrectionLanguageStrategy& strategy)
{
    const GraphemeText pasted(pastedText);
    const GraphemeText field(fieldText);
    const QList<CharacterRange> rangesP = strategy.wordRanges(pasted);
    const QList<CharacterRange> rangesF = strategy.wordRanges(field);
    const qsizetype t = rangesP.size();
    const qsizetype v = rangesF.size();
    // A merge leaves one word fewer, so the field needs at least t - 1 words. A two-word paste has
    // no neighbours to confirm the place, so there the field must hold exactly one word.
    if (t < 2 || v < t - 1 || (t == 2 && v != 1))
        return std::nullopt;

    QStringList pastedWords;
    for (const auto& range : rangesP)
        pastedWords.append(pasted.mid(range));
    // Slides a window of t - 1 words over the field and tries each position k for the joined word.
    // Words before k must match at the same index, words after it one further on in the paste. For
    // "open data base now" and "open database now", k = 1 matches "open" with "open" and "now"
    // with pasted word 3. Case is ignored, and the first accepted match wins.
    for (qsizetype offset = 0; offset + (t - 1) <= v; ++offset) {
        QStringList fieldWords;
        for (qsizetype i = 0; i < t - 1; ++i)
            fieldWords.append(field.mid(rangesF[offset + i]));
        for (qsizetype k = 0; k <= t - 2; ++k) {
            bool matches = true;
            for (qsizetype i = 0; i < k && matches; ++i)
                matches = fieldWords[i].toLower() == pastedWords[i].toLower();
            for (qsizetype i = k + 1; i <= t - 2 && matches; ++i)
                matches = fieldWords[i].toLower() == pastedWords[i + 1].toLower();
            if (!matches)
                continue;
            const QString merged = trimmedOfPunctuation(fieldWords[k]);
            const qsizetype mergedLength = GraphemeText(merged).size();
            // The joined word must be longer than each of its halves. Otherwise deleting one word
            // would look like a merge: "data base" reduced to "base" has length 4, not more than
            // 4.
            if (merged.isEmpty() || mergedLength <= rangesP[k].end - rangesP[k].start ||
                mergedLength <= rangesP[k + 1].end - rangesP[k + 1].start)
                continue;
            const CorrectionVerdict verdict = strategy.evaluateMerge(pastedWords[k] + pastedWords[k + 1], merged);
            if (!verdict)
                continue;
            // Taken from the paste itself, so the separator stays in: "data base", while the
            // strategy was given "database".
            const QString original = pasted.mid(rangesP[k].start, rangesP[k + 1].end);
            captureLog(QStringLiteral("detected merge: '%1' -> '%2'").arg(original, merged));
            return CorrectionResult{original, merged, *verdict};
        }
    }
    return std::nullopt;
}

std::optional<CorrectionResult> detectCorrection(const QString& pastedText, const QString& fieldText,
                                                 const CorrectionLanguageStrategy& strategy)
{
    if (fieldText.size() > maximumComparedFieldLength || pastedText.size() > maximumComparedFieldLength) {
        captureLog(QStringLiteral("reject: field text of %1 chars is too long to compare").arg(fieldText.size()));
        return std::nullopt;
    }
    if (auto single = detectSingleWordChange(pastedText, fieldText, strategy))
        return single;
    const QStringList regions = candidateRegions(pastedText, fieldText, strategy);
    // The words are the same and at most spacing or outer punctuation differs, so there is no
    // merge to look for.
    if (!regions.isEmpty() && wordsOfText(regions.first()) == wordsOfText(pastedText))
        return std::nullopt;
    return detectMerge(pastedText, fieldText, strategy);
}

} // namespace velm
