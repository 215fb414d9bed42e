#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velm {

/// A decoded word on the stream clock (seconds).
struct TimedWord {
    QString text;
    float start = 0;
    float end = 0;
    float score = 0; ///< 0 for a word whose times were interpolated.
    bool operator==(const TimedWord&) const = default;
};

/// The comparison key of a word: NFKC, without punctuation, separators,
/// marks, controls and unassigned scalars, lower-cased. Letters, digits and
/// symbols survive.
QString normalizedWordKey(const QString& word);

/// A pass's words from the decoder's text and word timings; words without a
/// timing are spread evenly between their timed neighbours.
QList<TimedWord> timedWords(const QString& text, const QList<TimedWord>& wordTimings, float duration);

/// How a local agreement buffer commits; the defaults are what every stream uses.
struct LocalAgreementTuning {
    int agreementCount = 2;                ///< How many latest hypotheses must agree.
    float overlapToleranceSeconds = 0.1f;  ///< How far before the last commit a new word may start.
    int maxDedupNgram = 12;                ///< Longest run recognised as a restatement.
    float restatementWindowSeconds = 1.0f; ///< Restatements are looked for only this close to the last commit.
    bool operator==(const LocalAgreementTuning&) const = default;
};

/// Turns overlapping re-decodings of a growing window into an append-only
/// word stream: a word is committed once the latest hypotheses agree on it,
/// or when the owner forces a commit up to a time. A plain value owned by one
/// serialised owner.
class LocalAgreementBuffer {
public:
    using Tuning = LocalAgreementTuning;

    static constexpr int kRecentKeyLimit = 32;

    explicit LocalAgreementBuffer(Tuning tuning = {}) : m_tuning(tuning) {}

    /// Replaces the pending words with one pass's words, shifted by `offset`.
    void ingest(const QList<TimedWord>& words, float offset);
    /// Records the pending words as the newest hypothesis; returns (and
    /// commits) the words the latest hypotheses agree on.
    QList<TimedWord> confirmAgreedWords();
    /// Commits the leading pending words that end at or before `time`.
    QList<TimedWord> commit(float time);
    /// Marks a non-empty list of words as committed.
    void recordCommitted(const QList<TimedWord>& words);
    /// Drops every uncommitted word (history and pending words).
    void clearUncommitted();
    /// Drops every uncommitted word and takes `time` as the committed point:
    /// the audio before it was given up, not transcribed.
    void restartAt(float time);

    const Tuning& tuning() const { return m_tuning; }
    float lastCommittedTime() const { return m_lastCommittedTime; }
    const QList<QList<TimedWord>>& history() const { return m_history; }
    const QList<TimedWord>& pendingWords() const { return m_pendingWords; }
    const QStringList& recentConfirmedKeys() const { return m_recentConfirmedKeys; }

    bool operator==(const LocalAgreementBuffer&) const = default;

private:
    QList<TimedWord> withoutRestatement(QList<TimedWord> words) const;

    Tuning m_tuning;
    float m_lastCommittedTime = 0;
    QList<QList<TimedWord>> m_history;
    QList<TimedWord> m_pendingWords;
    QStringList m_recentConfirmedKeys;
};

} // namespace velm
