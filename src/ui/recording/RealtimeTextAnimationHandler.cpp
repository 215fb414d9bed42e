#include "ui/recording/RealtimeTextAnimationHandler.h"

#include <algorithm>
#include <cstring>

namespace velm {

std::vector<WordUnit> splitIntoWordUnits(const QString& text)
{
    std::vector<WordUnit> units;
    QString leading;
    QString word;
    QString trailing;
    const auto flush = [&] {
        if (word.isEmpty())
            return;
        units.push_back({leading + word, trailing});
        leading.clear();
        word.clear();
        trailing.clear();
    };
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (word.isEmpty())
                leading += c;
            else
                trailing += c;
            continue;
        }
        if (!trailing.isEmpty())
            flush();
        word += c;
    }
    flush();
    return units;
}

QString joinWordUnits(const std::vector<WordUnit>& units, size_t from, size_t to)
{
    QString text;
    for (size_t i = from; i < std::min(to, units.size()); ++i)
        text += units[i].word + units[i].trailingWhitespace;
    return text;
}

QString joinRealtimeText(const QString& confirmedText, const QString& hypothesisText)
{
    const QChar space(QLatin1Char(' '));
    if (!confirmedText.isEmpty() && !hypothesisText.isEmpty() && !confirmedText.endsWith(space) &&
        !hypothesisText.startsWith(space))
        return confirmedText + space + hypothesisText;
    return confirmedText + hypothesisText;
}

RealtimeAnimationResult RealtimeTextAnimationHandler::process(const QString& confirmedText,
                                                              const QString& hypothesisText)
{
    return processComposed(compose(confirmedText, hypothesisText));
}

QString RealtimeTextAnimationHandler::compose(const QString& confirmedText, const QString& hypothesisText) const
{
    QString text = joinRealtimeText(confirmedText, hypothesisText);
    // The cloud streams start every confirmed segment with a space; the
    // display starts at the first word.
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    text.remove(0, start);
    if (m_formatter && !text.isEmpty())
        text = m_formatter(text);
    return text;
}

RealtimeTextAnimationHandler::WordScan RealtimeTextAnimationHandler::countWords(const QString& text)
{
    // Word k's unit starts at its first character, the first word's at the
    // text's start. Counting resumes at the checkpoint when the text agrees
    // with the last one up to it and the word the shown text ends before
    // lies after it; otherwise from the start.
    qsizetype from = 0;
    int count = 0;
    if (m_displayedWordCount > 0 && m_wordsBeforeCheckpoint <= m_displayedWordCount && m_checkpoint > 0 &&
        text.size() >= m_checkpoint &&
        std::memcmp(text.constData(), m_countedText.constData(), size_t(m_checkpoint) * sizeof(QChar)) == 0) {
        from = m_checkpoint;
        count = m_wordsBeforeCheckpoint;
    }
    // The starts of the last few words, for the next checkpoint.
    constexpr int kKept = 32;
    qsizetype starts[kKept];
    WordScan scan;
    bool inWord = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const bool space = text[i].isSpace();
        if (!space && !inWord) {
            if (count == m_displayedWordCount)
                scan.shownEnd = count == 0 ? 0 : i;
            starts[count % kKept] = i;
            ++count;
        }
        inWord = !space;
    }
    scan.count = count;
    // The checkpoint: the start of a word some words before the end, so that
    // a hypothesis revising its last words still counts on from it.
    const int back = std::min(count - count / 2, kKept);
    const int at = count - back;
    if (at > m_wordsBeforeCheckpoint || (from == 0 && at > 0)) {
        m_countedText = text;
        m_checkpoint = starts[at % kKept];
        m_wordsBeforeCheckpoint = at;
    } else if (from == 0) {
        m_countedText.clear();
        m_checkpoint = 0;
        m_wordsBeforeCheckpoint = 0;
    } else {
        m_countedText = text;
    }
    return scan;
}

RealtimeAnimationResult RealtimeTextAnimationHandler::processComposed(const QString& text)
{
    const WordScan scan = countWords(text);
    const int count = scan.count;
    const qsizetype shownEnd = scan.shownEnd < 0 ? text.size() : scan.shownEnd;
    if (count == 0) {
        const bool changed = !m_stableText.isEmpty() || !m_animatingText.isEmpty();
        m_stableText.clear();
        m_animatingText.clear();
        m_wholeText.clear();
        return {{}, {}, changed};
    }
    if (count > m_displayedWordCount) {
        const QString stable = text.left(shownEnd);
        const QString animating = text.mid(shownEnd);
        const bool changed = stable != m_stableText || animating != m_animatingText;
        m_stableText = stable;
        m_animatingText = animating;
        m_wholeText = text;
        m_displayedWordCount = count;
        return {stable, animating, changed};
    }
    if (count < m_displayedWordCount)
        return {m_stableText, m_animatingText, false};
    const bool changed = text != m_stableText;
    m_stableText = text;
    m_animatingText.clear();
    m_wholeText = text;
    return {text, {}, changed};
}

void RealtimeTextAnimationHandler::commitAnimatingText()
{
    if (m_animatingText.isEmpty())
        return;
    // The two parts were cut from one text: that text, shared, rather than
    // a copy of the whole dictation.
    m_stableText = m_wholeText;
    m_animatingText.clear();
}

void RealtimeTextAnimationHandler::reset(Formatter formatter)
{
    clear();
    m_formatter = std::move(formatter);
}

void RealtimeTextAnimationHandler::clear()
{
    m_displayedWordCount = 0;
    m_countedText.clear();
    m_checkpoint = 0;
    m_wordsBeforeCheckpoint = 0;
    m_stableText.clear();
    m_animatingText.clear();
    m_wholeText.clear();
}

} // namespace velm
