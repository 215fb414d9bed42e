#include "ui/recording/RealtimeTextAnimationHandler.h"

#include <algorithm>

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

RealtimeAnimationResult RealtimeTextAnimationHandler::processComposed(const QString& text)
{
    // The words are counted, and the shown ones cut off, in one pass without
    // splitting the text: it holds the whole dictation. Word k's unit starts
    // at its first character, the first word's at the text's start.
    int count = 0;
    qsizetype shownEnd = text.size();
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool space = text[i].isSpace();
        if (!space && !inWord) {
            if (count == m_displayedWordCount)
                shownEnd = count == 0 ? 0 : i;
            ++count;
        }
        inWord = !space;
    }
    if (count == 0) {
        const bool changed = !m_stableText.isEmpty() || !m_animatingText.isEmpty();
        m_stableText.clear();
        m_animatingText.clear();
        return {{}, {}, changed};
    }
    if (count > m_displayedWordCount) {
        const QString stable = text.left(shownEnd);
        const QString animating = text.mid(shownEnd);
        const bool changed = stable != m_stableText || animating != m_animatingText;
        m_stableText = stable;
        m_animatingText = animating;
        m_displayedWordCount = count;
        return {stable, animating, changed};
    }
    if (count < m_displayedWordCount)
        return {m_stableText, m_animatingText, false};
    const bool changed = text != m_stableText;
    m_stableText = text;
    m_animatingText.clear();
    return {text, {}, changed};
}

void RealtimeTextAnimationHandler::commitAnimatingText()
{
    if (m_animatingText.isEmpty())
        return;
    m_stableText += m_animatingText;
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
    m_stableText.clear();
    m_animatingText.clear();
}

} // namespace velm
