/*
 * Corrects transcripts with a vocabulary prepared from the user's terms and keeps the latest one
 * for reuse. A swap fetches the vocabulary under the lock, then corrects the full text and each
 * segment separately without it.
 */
#include "transcription/VelmovocabCache.h"

#include "util/Logger.h"

namespace velm {

std::pair<QString, int> TextVocabulary::correctCountingReplacements(const QString& text,
                                                                    std::optional<int> minRatio) const
{
    Correction correction = correctWithSwaps(text, minRatio);
    return {correction.text, int(correction.swaps.size())};
}

VelmovocabCache::VelmovocabCache(TextVocabularyFactory factory) : m_factory(std::move(factory)) {}

std::shared_ptr<const TextVocabulary> VelmovocabCache::vocabulary(const QStringList& terms)
{
    std::lock_guard lock(m_mutex);
    // A null vocabulary does not count as cached: the factory is asked again on the next call,
    // even for the same terms.
    if (m_vocabulary && m_terms == terms)
        return m_vocabulary;
    // Built under the lock, so threads asking for the same new list build it once. The factory
    // must not call back into this cache, as the mutex is not recursive. Callers still using the
    // previous vocabulary keep it alive through their own pointer.
    m_vocabulary = m_factory(terms);
    m_terms = terms;
    return m_vocabulary;
}

VelmovocabCache::Swapped VelmovocabCache::swapTerms(const QString& text, const QList<RecordingSegment>& segments,
                                                    const QStringList& terms)
{
    const std::shared_ptr<const TextVocabulary> prepared = vocabulary(terms);
    if (!prepared)
        return Swapped{text, segments};
    Swapped result;
    const TextVocabulary::Correction correction = prepared->correctWithSwaps(text);
    result.text = correction.text;
    // Transcript words stay out of the log: sizes only.
    for (const TextVocabulary::Swap& swap : correction.swaps)
        logDebug(QStringLiteral("[Velmovocab][Text][swap] %1 characters \u2192 a term of %2 characters")
                     .arg(swap.replaced.size())
                     .arg(swap.term.size()));
    result.segments.reserve(segments.size());
    for (const RecordingSegment& segment : segments) {
        RecordingSegment corrected;
        // Each segment is matched alone, so a term spread over two segments can be swapped in the
        // full text but not here.
        corrected.text = prepared->correctCountingReplacements(segment.text).first;
        corrected.start = segment.start;
        corrected.end = segment.end;
        // Word timings keep the words as recognised, so they can differ from the corrected segment
        // text.
        corrected.words = segment.words;
        result.segments.append(corrected);
    }
    return result;
}

} // namespace velm
