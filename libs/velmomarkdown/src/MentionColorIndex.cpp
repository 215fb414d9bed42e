/*
 * Keeps one colour per mention name under a case-folded key. Insertion and lookup go through the
 * same folding, which is what lets "ANN" find "Ann".
 */
#include "velmomarkdown/MentionColorIndex.h"

#include <QChar>

#include <algorithm>

namespace velmomarkdown {

QString MentionColorIndex::folded(QStringView text)
{
    // Code point by code point, as a comparison that ignores case folds.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t folding = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, text[i + 1]));
            out.append(QChar::fromUcs4(folding));
            ++i;
        } else {
            out.append(unit.toCaseFolded());
        }
    }
    return out;
}

void MentionColorIndex::insert(const QString& name, ThemeColor colour)
{
    if (name.isEmpty())
        return;
    const QString key = folded(name);
    // The first entry wins: a name that folds to a known key changes neither the colour nor the
    // lengths.
    if (m_colours.contains(key))
        return;
    m_colours.insert(key, colour);
    const int length = int(name.size());
    // Keeps m_lengths sorted from longest to shortest without duplicates: adding 4 to 5, 3 gives
    // 5, 4, 3.
    const auto at = std::lower_bound(m_lengths.begin(), m_lengths.end(), length, std::greater<>());
    if (at == m_lengths.end() || *at != length)
        m_lengths.insert(at, length);
}

const ThemeColor* MentionColorIndex::find(QStringView candidate) const
{
    const auto found = m_colours.constFind(folded(candidate));
    // The pointer leads into m_colours, so don't hold it across an insert.
    return found == m_colours.cend() ? nullptr : &found.value();
}

} // namespace velmomarkdown
