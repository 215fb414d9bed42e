#include "ui/meeting/transcript/TranscriptRowLayout.h"

#include "ui/meeting/transcript/TranscriptRowPainter.h"

#include <QFontMetrics>
#include <QSet>

#include <algorithm>

namespace velm {

int TranscriptRowLayout::rowHeight(const TranscriptLine& line, int width)
{
    if (width != m_heightsWidth || m_guessLineHeight == 0) {
        m_heights.clear();
        m_heightsWidth = width;
        m_guessedHeights = 0;
        const QFontMetrics metrics(TranscriptRowPainter::bodyFont());
        m_guessCharWidth = metrics.averageCharWidth();
        m_guessLineHeight = metrics.height();
    }
    auto found = m_heights.find(line.segment->id);
    if (found != m_heights.end() && found->text == line.text)
        return found->height;
    if (found != m_heights.end() && !found->exact)
        --m_guessedHeights;
    // The guess reads no more of the text than the row lays out.
    const int textWidth = std::max(1, width - 2 * TranscriptRowPainter::kHorizontalPadding);
    const qsizetype shownSize = std::min(line.text.size(), TranscriptRowPainter::kShownCharacters + 1);
    const int lines = std::max<qsizetype>(1, (shownSize * m_guessCharWidth * 11 / 10) / textWidth + 1);
    const int height = 2 * TranscriptRowPainter::kVerticalPadding + TranscriptRowPainter::kHeaderHeight +
                       TranscriptRowPainter::kSpacing + lines * m_guessLineHeight;
    m_heights.insert(line.segment->id, {line.text, height, false});
    ++m_guessedHeights;
    return height;
}

bool TranscriptRowLayout::measure(const TranscriptLine& line, int width)
{
    const int guess = rowHeight(line, width);
    HeightEntry& entry = m_heights[line.segment->id];
    if (entry.exact)
        return false;
    entry.height = TranscriptRowPainter::height(line.text, width);
    entry.exact = true;
    --m_guessedHeights;
    return entry.height != guess;
}

bool TranscriptRowLayout::measureAround(const std::vector<const TranscriptLine*>& rows, int value, int viewHeight,
                                        int width)
{
    const int height = std::max(1, viewHeight);
    bool changed = false;
    for (qsizetype i = m_places.firstRowReaching(std::max(0, value - height)); i < qsizetype(rows.size()); ++i) {
        if (size_t(i) >= m_places.tops.size() || m_places.tops[size_t(i)] > value + 2 * height)
            break;
        changed = measure(*rows[size_t(i)], width) || changed;
    }
    return changed;
}

TranscriptRowLayout::Refined TranscriptRowLayout::refine(const std::vector<const TranscriptLine*>& rows, int width)
{
    int budget = 250;
    Refined refined;
    // On from where the last pass stopped: the rows before it are measured
    // (or were measured and changed since, which their own pass handles).
    if (m_refineFrom >= qsizetype(rows.size()))
        m_refineFrom = 0;
    const qsizetype startedAt = m_refineFrom;
    for (; m_refineFrom < qsizetype(rows.size()); ++m_refineFrom) {
        const TranscriptLine* line = rows[size_t(m_refineFrom)];
        if (budget == 0)
            break;
        const auto found = m_heights.constFind(line->segment->id);
        if (found != m_heights.constEnd() && found->exact && found->text == line->text)
            continue;
        refined.changed = measure(*line, width) || refined.changed;
        --budget;
    }
    // Rows before where this pass started may have been guessed again.
    refined.more = budget == 0 || (startedAt > 0 && m_guessedHeights > 0);
    return refined;
}

int TranscriptRowLayout::layOut(const std::vector<const TranscriptLine*>& rows, const std::vector<TranscriptLine>& all,
                                int top, int bottomPadding, int width)
{
    m_places.tops.resize(rows.size());
    m_places.ids.resize(rows.size());
    int y = top;
    for (size_t i = 0; i < rows.size(); ++i) {
        m_places.tops[i] = y;
        m_places.ids[i] = rows[i]->segment->id;
        y += rowHeight(*rows[i], width);
    }
    m_places.bottom = y;
    // Heights of blocks no longer shown are dropped with them.
    if (m_heights.size() > qsizetype(all.size()) * 2 + 64)
        dropHeightsNotIn(all);
    return y + bottomPadding;
}

void TranscriptRowLayout::clearPlaces()
{
    m_places.tops.clear();
    m_places.ids.clear();
}

void TranscriptRowLayout::dropHeightsNotIn(const std::vector<TranscriptLine>& all)
{
    QSet<qint64> shown;
    for (const TranscriptLine& line : all)
        shown.insert(line.segment->id);
    for (auto it = m_heights.begin(); it != m_heights.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        if (!it->exact)
            --m_guessedHeights;
        it = m_heights.erase(it);
    }
}

} // namespace velm
