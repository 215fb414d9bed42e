#pragma once

#include "transcription/RecordingSegment.h"
#include "transcription/TextVocabulary.h"

#include <QStringList>

#include <mutex>

namespace velm {

/// Keeps one prepared vocabulary for the current term list and swaps its
/// terms into transcripts. The composition root owns one; any thread may
/// call it, and corrections run outside the lock.
class VelmovocabCache {
public:
    explicit VelmovocabCache(TextVocabularyFactory factory);

    struct Swapped {
        QString text;
        QList<RecordingSegment> segments;
    };

    /// The prepared vocabulary for `terms`; rebuilt only when the list
    /// (texts and order) differs from the cached one.
    std::shared_ptr<const TextVocabulary> vocabulary(const QStringList& terms);

    /// Corrects the text and each segment's text; without a prepared
    /// vocabulary (the factory gave none) both pass through unchanged. Segments keep their times
    /// and words; confidence, speaker and language are cleared.
    Swapped swapTerms(const QString& text, const QList<RecordingSegment>& segments, const QStringList& terms);

private:
    TextVocabularyFactory m_factory;
    std::mutex m_mutex;
    std::shared_ptr<const TextVocabulary> m_vocabulary;
    QStringList m_terms;
};

} // namespace velm
