/*
 * Turns repeated, overlapping guesses at the same speech into words that are confirmed once.
 * timedWords attaches times to a text; ingest then replaces the pending words with the new guess,
 * minus what was already committed, and confirmAgreedWords releases the leading words on which the
 * latest guesses agree. commit releases pending words by time instead, without waiting for
 * agreement. Both release paths record the last committed time and the recent word keys, which the
 * next ingest uses to filter out repeats.
 */
#include "transcription/LocalAgreementBuffer.h"

#include <QChar>
#include <QHash>

#include <algorithm>
#include <optional>

namespace velm {
namespace {

// Punctuation, spaces, marks and control characters do not count when words are compared. Symbols
// do, so "C++" and "C" stay different.
bool isDroppedCategory(QChar::Category category)
{
    switch (category) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned: return true;
    default: return false;
    }
}

// Plain ASCII needs no composition: keep letters, digits and symbols, lower-cased.
std::optional<QString> asciiKey(const QString& word)
{
    QString kept;
    kept.reserve(word.size());
    for (const QChar ch : word) {
        const char16_t unit = ch.unicode();
        // One non-ASCII character sends the whole word down the Unicode path in normalizedWordKey.
        if (unit >= 0x80)
            return std::nullopt;
        if (unit >= 'A' && unit <= 'Z')
            kept.append(QChar(char16_t(unit + ('a' - 'A'))));
        else if ((unit >= 'a' && unit <= 'z') || (unit >= '0' && unit <= '9'))
            kept.append(ch);
        else if (!isDroppedCategory(ch.category()))
            kept.append(ch);
    }
    return kept;
}

// Words spelled alike share a key; only different spellings need the full comparison.
bool sameKey(const QString& a, const QString& b)
{
    return a == b || normalizedWordKey(a) == normalizedWordKey(b);
}

// An ASCII letter or digit always survives normalization, so finding one settles the answer
// without building the key.
bool hasKey(const QString& word)
{
    for (const QChar ch : word) {
        const char16_t unit = ch.unicode();
        if ((unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9'))
            return true;
    }
    return !normalizedWordKey(word).isEmpty();
}

} // namespace

// Gives the form in which words are compared: "Don't," becomes "dont". A word of punctuation alone
// gives an empty key.
QString normalizedWordKey(const QString& word)
{
    if (std::optional<QString> key = asciiKey(word))
        return *key;
    // Composition comes before filtering so that a letter followed by a combining accent becomes
    // one accented letter where such a letter exists. Otherwise the accent would be dropped as a
    // mark.
    const QString composed = word.normalized(QString::NormalizationForm_KC);
    QString kept;
    kept.reserve(composed.size());
    // Works on whole code points. Taken as separate UTF-16 units, both halves of a surrogate pair
    // would fall into a dropped category.
    for (const char32_t scalar : composed.toUcs4()) {
        if (isDroppedCategory(QChar::category(scalar)))
            continue;
        if (QChar::requiresSurrogates(scalar)) {
            kept.append(QChar(QChar::highSurrogate(scalar)));
            kept.append(QChar(QChar::lowSurrogate(scalar)));
        } else {
            kept.append(QChar(char16_t(scalar)));
        }
    }
    return kept.toLower();
}

// Returns one entry per whitespace-separated piece of the text, in the text's own spelling. Pieces
// are matched to timings by key, and those without a match get times interpolated from their
// neighbours and a score of 0.
QList<TimedWord> timedWords(const QString& text, const QList<TimedWord>& wordTimings, float duration)
{
    QStringList pieces;
    qsizetype pieceStart = -1;
    // Runs one step past the end and treats that position as a space, which closes a last piece
    // with no space after it.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text[i].isSpace();
        if (space && pieceStart >= 0) {
            pieces.append(text.mid(pieceStart, i - pieceStart));
            pieceStart = -1;
        } else if (!space && pieceStart < 0) {
            pieceStart = i;
        }
    }
    if (pieces.isEmpty())
        return {};

    QHash<QString, QList<TimedWord>> timingsByKey;
    for (const TimedWord& timing : wordTimings) {
        const QString key = normalizedWordKey(timing.text);
        if (!key.isEmpty())
            timingsByKey[key].append(timing);
    }
    // Counts the timings used per key, so the second "the" in the text takes the second timing for
    // "the" and no timing is used twice.
    QHash<QString, int> taken;
    QList<std::optional<TimedWord>> matched;
    matched.reserve(pieces.size());
    for (const QString& piece : pieces) {
        const QString key = normalizedWordKey(piece);
        const QList<TimedWord> candidates = timingsByKey.value(key);
        int& index = taken[key];
        if (!key.isEmpty() && index < candidates.size())
            matched.append(candidates[index++]);
        else
            matched.append(std::nullopt);
    }

    QList<TimedWord> words;
    words.reserve(pieces.size());
    qsizetype i = 0;
    while (i < pieces.size()) {
        if (matched[i]) {
            const TimedWord& timing = *matched[i];
            // Keeps the end from falling before the start when a timing is reversed.
            words.append({pieces[i], timing.start, std::max(timing.start, timing.end), timing.score});
            ++i;
            continue;
        }
        const qsizetype runStart = i;
        while (i < pieces.size() && !matched[i])
            ++i;
        // The run is spread evenly over the gap around it. Two pieces between an end of 1.0 and a
        // start of 2.0 get 1.0 to 1.5 and 1.5 to 2.0. If the next start lies before the previous
        // end, the step is 0 and the pieces get zero length.
        const float before = words.isEmpty() ? 0.0f : words.last().end;
        const float after = i < pieces.size() ? matched[i]->start : std::max(0.0f, duration);
        const float step = (std::max(after, before) - before) / float(i - runStart);
        for (qsizetype k = 0; k < i - runStart; ++k)
            words.append({pieces[runStart + k], before + float(k) * step, before + float(k + 1) * step, 0.0f});
    }
    return words;
}

// Replaces the pending words instead of adding to them, since each call brings a fresh guess. The
// offset shifts the words' times onto the same time line as m_lastCommittedTime.
void LocalAgreementBuffer::ingest(const QList<TimedWord>& words, float offset)
{
    QList<TimedWord> kept;
    kept.reserve(words.size());
    const float earliest = m_lastCommittedTime - m_tuning.overlapToleranceSeconds;
    for (TimedWord word : words) {
        word.start += offset;
        word.end += offset;
        // The tolerance lets through a word whose start has drifted slightly before the committed
        // time; withoutRestatement then removes it if it repeats committed words. Words without a
        // key are dropped, as they would shift the position-by-position comparison in
        // confirmAgreedWords.
        if (word.start > earliest && hasKey(word.text))
            kept.append(word);
    }
    m_pendingWords = withoutRestatement(std::move(kept));
}

QList<TimedWord> LocalAgreementBuffer::withoutRestatement(QList<TimedWord> words) const
{
    // A guess that starts long enough after the last commit is taken as new speech, so a phrase
    // really said twice is kept.
    if (m_recentConfirmedKeys.isEmpty() || words.isEmpty() || m_tuning.maxDedupNgram <= 0 ||
        !(words.first().start - m_lastCommittedTime < m_tuning.restatementWindowSeconds))
        return words;
    const qsizetype longest = std::min({qsizetype(m_tuning.maxDedupNgram), m_recentConfirmedKeys.size(), words.size()});
    // Compares the end of the committed keys with the start of the new words, longest overlap
    // first. After "going to the", the guess "to the store" fails at three words, matches at two
    // and leaves "store".
    for (qsizetype n = longest; n >= 1; --n) {
        const qsizetype keyStart = m_recentConfirmedKeys.size() - n;
        bool same = true;
        for (qsizetype i = 0; i < n && same; ++i)
            same = m_recentConfirmedKeys[keyStart + i] == normalizedWordKey(words[i].text);
        if (same) {
            words.remove(0, n);
            return words;
        }
    }
    return words;
}

// Call once after each ingest: every call adds the pending words to the history, so a second call
// would count the same guess twice. An empty guess counts too, and prevents agreement while it is
// among those compared.
QList<TimedWord> LocalAgreementBuffer::confirmAgreedWords()
{
    m_history.append(m_pendingWords);
    // A count of 0 or less acts as 1, which confirms each guess immediately.
    const qsizetype count = qsizetype(std::max(1, m_tuning.agreementCount));
    if (m_history.size() < count)
        return {};

    QList<QList<TimedWord>> taken = m_history.mid(m_history.size() - count);
    qsizetype shortest = taken.first().size();
    for (const auto& hypothesis : taken)
        shortest = std::min(shortest, hypothesis.size());

    QList<TimedWord> agreed;
    for (qsizetype i = 0; i < shortest; ++i) {
        const QString& newest = taken.last()[i].text;
        const bool allSame = std::all_of(taken.cbegin(), taken.cend(), [&](const QList<TimedWord>& hypothesis) {
            return sameKey(hypothesis[i].text, newest);
        });
        if (!allSame)
            break;
        agreed.append(taken.last()[i]);
    }

    if (!agreed.isEmpty()) {
        recordCommitted(agreed);
        // The confirmed words leave every guess kept, so that position 0 again means the first
        // unconfirmed word when the next guess arrives. The pending words are cut likewise, or
        // commit would release them a second time.
        for (auto& hypothesis : taken)
            hypothesis.remove(0, agreed.size());
        m_history = taken;
        m_pendingWords.remove(0, std::min(m_pendingWords.size(), agreed.size()));
    }
    if (m_history.size() > count)
        m_history = m_history.mid(m_history.size() - count);
    return agreed;
}

QList<TimedWord> LocalAgreementBuffer::commit(float time)
{
    qsizetype k = 0;
    // Stops at the first word that ends after the given time, even if a later one ends sooner, so
    // the words leave in order.
    while (k < m_pendingWords.size() && m_pendingWords[k].end <= time)
        ++k;
    if (k == 0)
        return {};
    const QList<TimedWord> committed = m_pendingWords.first(k);
    recordCommitted(committed);
    m_pendingWords.remove(0, k);
    // Older guesses still begin with the words just committed and would no longer line up. The
    // remaining words start the history afresh as a single guess.
    m_history.clear();
    if (!m_pendingWords.isEmpty())
        m_history.append(m_pendingWords);
    return committed;
}

// Sets the time directly, so unlike recordCommitted it can also move it backwards. The recent keys
// stay, so repeats of committed words can still be recognized.
void LocalAgreementBuffer::restartAt(float time)
{
    clearUncommitted();
    m_lastCommittedTime = time;
}

void LocalAgreementBuffer::recordCommitted(const QList<TimedWord>& words)
{
    if (words.isEmpty())
        return;
    // The maximum keeps the committed time from moving back when the last word ends earlier than a
    // previous commit.
    m_lastCommittedTime = std::max(m_lastCommittedTime, words.last().end);
    // Only the newest keys are kept, so only those are computed.
    for (qsizetype i = std::max<qsizetype>(0, words.size() - kRecentKeyLimit); i < words.size(); ++i)
        m_recentConfirmedKeys.append(normalizedWordKey(words[i].text));
    if (m_recentConfirmedKeys.size() > kRecentKeyLimit)
        m_recentConfirmedKeys.remove(0, m_recentConfirmedKeys.size() - kRecentKeyLimit);
}

void LocalAgreementBuffer::clearUncommitted()
{
    m_history.clear();
    m_pendingWords.clear();
}

} // namespace velm
