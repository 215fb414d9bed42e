/*
 * Stacks transcript rows by height while most text may still be unmeasured. layOut() gives each
 * row its measured height or a guess from its length; measureAround() and refine() later replace
 * guesses with real heights and report whether a new layout is needed. Measured heights are kept
 * by block id for one width, beside per-row heights and exact flags from the last layout.
 * prepareRows() and prepareMoreRows() build the same stack in steps outside that state, and
 * layOut() adopts it only if takes() finds it still matches.
 */
#include "ui/meeting/transcript/TranscriptRowLayout.h"

#include "ui/meeting/transcript/TranscriptRowPainter.h"

#include <QFontMetrics>
#include <QSet>

#include <algorithm>

namespace velm {

void TranscriptRowLayout::useWidth(int width)
{
    // A line height of 0 means the font has not been read yet, so the first call goes on even if
    // the width happens to match.
    if (width == m_heightsWidth && m_guessLineHeight != 0)
        return;
    m_heights.clear();
    // Every change to the measured heights raises the revision, which is how takes() notices that
    // rows prepared from them are out of date.
    ++m_heightsRevision;
    m_heightsWidth = width;
    // The rows' heights belong to the old width: the next layout guesses anew.
    m_rowsGeneration = 0;
    std::fill(m_rowExact.begin(), m_rowExact.end(), false);
    // Keeps m_guessedHeights equal to the number of false flags in m_rowExact, on which refine()
    // relies.
    m_guessedHeights = qsizetype(m_rowExact.size());
    const QFontMetrics metrics(TranscriptRowPainter::bodyFont());
    m_guessCharWidth = metrics.averageCharWidth();
    m_guessLineHeight = metrics.height();
}

int TranscriptRowLayout::guessedHeight(const TranscriptLine& line, int width, int charWidth, int lineHeight)
{
    // The guess reads no more of the text than the row lays out.
    const int textWidth = std::max(1, width - 2 * TranscriptRowPainter::kHorizontalPadding);
    const qsizetype shownSize = std::min(line.text.size(), TranscriptRowPainter::kShownCharacters + 1);
    // The text width is taken a tenth larger, as words wrap before the edge, and one line is added
    // for the remainder: 100 characters of 7 pixels make 770, which in a width of 350 gives 2 + 1
    // = 3 lines.
    const int lines = std::max<qsizetype>(1, (shownSize * charWidth * 11 / 10) / textWidth + 1);
    return 2 * TranscriptRowPainter::kVerticalPadding + TranscriptRowPainter::kHeaderHeight +
           TranscriptRowPainter::kSpacing + lines * lineHeight;
}

int TranscriptRowLayout::guessedHeight(const TranscriptLine& line, int width) const
{
    return guessedHeight(line, width, m_guessCharWidth, m_guessLineHeight);
}

const TranscriptRowLayout::HeightEntry* TranscriptRowLayout::measured(const TranscriptLine& line) const
{
    if (m_heights.isEmpty())
        return nullptr;
    const auto found = m_heights.constFind(line.id);
    // The id alone is not enough: a block whose text has changed keeps its id, and its old height
    // must not be used.
    return found != m_heights.constEnd() && found->text == line.text ? &*found : nullptr;
}

int TranscriptRowLayout::rowHeight(const TranscriptLine& line, int width)
{
    useWidth(width);
    if (const HeightEntry* entry = measured(line))
        return entry->height;
    return guessedHeight(line, width);
}

bool TranscriptRowLayout::isRowOfLastLayout(const std::vector<const TranscriptLine*>& rows, size_t index) const
{
    // A matching id shows that the index still means the same row; the stored arrays may come from
    // a different list of rows.
    return index < m_rowHeights.size() && index < m_places.ids.size() && m_places.ids[index] == rows[index]->id;
}

bool TranscriptRowLayout::isLaidOutRow(const std::vector<const TranscriptLine*>& rows, size_t index) const
{
    // A generation of 0 marks the stored heights as outdated, after a change of width for example,
    // so they are not read even when the ids match.
    return m_rowsGeneration != 0 && rows.size() == m_rowHeights.size() && isRowOfLastLayout(rows, index);
}

bool TranscriptRowLayout::rowIsExact(const std::vector<const TranscriptLine*>& rows, size_t index) const
{
    // The flag answers without a lookup or a comparison of texts, which keeps refine() cheap when
    // it passes over many measured rows.
    if (isLaidOutRow(rows, index))
        return m_rowExact[index];
    return measured(*rows[index]) != nullptr;
}

bool TranscriptRowLayout::measure(const std::vector<const TranscriptLine*>& rows, size_t index, int width)
{
    useWidth(width);
    if (rowIsExact(rows, index))
        return false;
    const TranscriptLine& line = *rows[index];
    // The height the row has been taking up so far. The result tells the caller whether the
    // measurement differs from it; the tops of the rows below are not moved until the next
    // layOut().
    const int before = isLaidOutRow(rows, index) ? m_rowHeights[index] : guessedHeight(line, width);
    const int height = TranscriptRowPainter::height(line.text, width);
    m_heights.insert(line.id, {line.text, height});
    ++m_heightsRevision;
    // The guess count drops only when a flag turns from false to true, so measuring a row again
    // cannot lower it twice.
    if (isRowOfLastLayout(rows, index) && !m_rowExact[index]) {
        m_rowHeights[index] = height;
        m_rowExact[index] = true;
        --m_guessedHeights;
    }
    return height != before;
}

bool TranscriptRowLayout::measureAround(const std::vector<const TranscriptLine*>& rows, int value, int viewHeight,
                                        int width)
{
    const int height = std::max(1, viewHeight);
    bool changed = false;
    // Covers one view height above the view and one below it: a value of 1000 with a height of 400
    // takes rows from the one reaching 600 to the last with a top of at most 1800.
    for (qsizetype i = m_places.firstRowReaching(std::max(0, value - height)); i < qsizetype(rows.size()); ++i) {
        if (size_t(i) >= m_places.tops.size() || m_places.tops[size_t(i)] > value + 2 * height)
            break;
        // measure() stands first so that it runs for each row; after `changed ||` it would be
        // skipped once one row had changed.
        changed = measure(rows, size_t(i), width) || changed;
    }
    return changed;
}

TranscriptRowLayout::Refined TranscriptRowLayout::refine(const std::vector<const TranscriptLine*>& rows, int width,
                                                         QDeadlineTimer deadline)
{
    // Counts measurements, not rows walked: rows already exact are passed over for free.
    int budget = 250;
    Refined refined;
    // On from where the last pass stopped: the rows before it are measured
    // (or were measured and changed since, which their own pass handles).
    if (m_refineFrom >= qsizetype(rows.size()))
        m_refineFrom = 0;
    // Guesses left before this position are reached only after m_refineFrom has wrapped to 0, so a
    // pass that began further on asks for another while guesses remain.
    const qsizetype startedAt = m_refineFrom;
    bool outOfTime = false;
    for (; m_refineFrom < qsizetype(rows.size()); ++m_refineFrom) {
        if (budget == 0 || outOfTime)
            break;
        if (rowIsExact(rows, size_t(m_refineFrom)))
            continue;
        refined.changed = measure(rows, size_t(m_refineFrom), width) || refined.changed;
        --budget;
        // Checked after a measurement, so even an expired deadline lets one guessed row be
        // measured and repeated passes move forward.
        outOfTime = deadline.hasExpired();
    }
    // Rows before where this pass started may have been guessed again.
    refined.more = budget == 0 || (outOfTime && m_guessedHeights > 0) || (startedAt > 0 && m_guessedHeights > 0);
    return refined;
}

TranscriptRowLayout::PreparedRows TranscriptRowLayout::prepareRows(size_t expected, int width) const
{
    PreparedRows prepared;
    prepared.width = width;
    // At another width a layout starts from no measured heights.
    prepared.readMeasured = width == m_heightsWidth && m_guessLineHeight != 0;
    if (prepared.readMeasured) {
        prepared.guessCharWidth = m_guessCharWidth;
        prepared.guessLineHeight = m_guessLineHeight;
    } else {
        const QFontMetrics metrics(TranscriptRowPainter::bodyFont());
        prepared.guessCharWidth = metrics.averageCharWidth();
        prepared.guessLineHeight = metrics.height();
    }
    // Lets takes() tell whether a height was measured or dropped while the rows were being
    // prepared.
    prepared.heightsRevision = m_heightsRevision;
    prepared.ids.reserve(expected);
    prepared.tops.reserve(expected);
    prepared.heights.reserve(expected);
    prepared.exact.reserve(expected);
    return prepared;
}

void TranscriptRowLayout::prepareMoreRows(PreparedRows& prepared, const std::vector<const TranscriptLine*>& rows,
                                          size_t count) const
{
    if (prepared.ids.empty())
        prepared.rows = rows.data();
    // Rows whose storage moved are not those the places began with.
    if (prepared.rows != rows.data())
        return;
    // Goes on from the rows already placed: with 100,000 rows and a count of 65,536, the first
    // call places 65,536 and the second the other 34,464.
    const size_t to = std::min(rows.size(), prepared.ids.size() + count);
    for (size_t i = prepared.ids.size(); i < to; ++i) {
        const TranscriptLine& line = *rows[i];
        const HeightEntry* entry = prepared.readMeasured ? measured(line) : nullptr;
        const int height = entry
                               ? entry->height
                               : guessedHeight(line, prepared.width, prepared.guessCharWidth, prepared.guessLineHeight);
        prepared.ids.push_back(line.id);
        // Tops here leave out the list's top padding, which layOut() adds when it adopts them.
        prepared.tops.push_back(prepared.bottom);
        prepared.heights.push_back(height);
        prepared.exact.push_back(entry != nullptr);
        if (!entry)
            ++prepared.guessed;
        prepared.bottom += height;
    }
}

// The row count also turns away a preparation that has not reached the last row. One made without
// measured heights holds guesses only, so it fits only while there are still none.
bool TranscriptRowLayout::takes(const PreparedRows& prepared, const std::vector<const TranscriptLine*>& rows,
                                int width) const
{
    // The rows walked now would take the same heights: the same rows at the
    // same width and font, and the same measured heights.
    const bool sameHeights =
        prepared.readMeasured ? prepared.heightsRevision == m_heightsRevision : m_heights.isEmpty();
    return prepared.rows == rows.data() && prepared.ids.size() == rows.size() && prepared.width == width &&
           prepared.guessCharWidth == m_guessCharWidth && prepared.guessLineHeight == m_guessLineHeight && sameHeights;
}

int TranscriptRowLayout::layOut(const std::vector<const TranscriptLine*>& rows, const std::vector<TranscriptLine>& all,
                                int top, int bottomPadding, int width, quint64 rowsGeneration,
                                std::optional<PreparedRows> prepared)
{
    // Must come first: a new width resets m_rowsGeneration, so the old heights are not reused
    // below, and it reads the font figures that takes() and the guesses need.
    useWidth(width);
    const bool sameRows =
        rowsGeneration != 0 && rowsGeneration == m_rowsGeneration && rows.size() == m_rowHeights.size();
    int y = top;
    // Adopting the prepared arrays saves reading every row's text again; only the tops need a
    // shift, so with a top of 12, tops of 0 and 40 become 12 and 52.
    if (!sameRows && prepared && takes(*prepared, rows, width)) {
        m_places.ids = std::move(prepared->ids);
        m_places.tops = std::move(prepared->tops);
        m_rowHeights = std::move(prepared->heights);
        m_rowExact = std::move(prepared->exact);
        m_guessedHeights = prepared->guessed;
        for (int& rowTop : m_places.tops)
            rowTop += top;
        y = top + prepared->bottom;
        m_rowsGeneration = rowsGeneration;
    } else if (!sameRows) {
        m_places.tops.resize(rows.size());
        // The rows changed: each takes its measured height, if its text was
        // measured, else a guess; stacked in the same walk.
        m_rowHeights.resize(rows.size());
        m_rowExact.assign(rows.size(), false);
        m_guessedHeights = 0;
        m_places.ids.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            m_places.ids[i] = rows[i]->id;
            if (const HeightEntry* entry = measured(*rows[i])) {
                m_rowHeights[i] = entry->height;
                m_rowExact[i] = true;
            } else {
                m_rowHeights[i] = guessedHeight(*rows[i], width);
                ++m_guessedHeights;
            }
            m_places.tops[i] = y;
            y += m_rowHeights[i];
        }
        m_rowsGeneration = rowsGeneration;
    } else {
        // The same rows keep their heights, some perhaps measured since the last layout, so only
        // the tops are stacked again and no text is read.
        m_places.tops.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            m_places.tops[i] = y;
            y += m_rowHeights[i];
        }
    }
    m_places.bottom = y;
    // Heights of blocks no longer shown are dropped with them.
    if (m_heights.size() > qsizetype(all.size()) * 2 + 64)
        dropHeightsNotIn(all);
    // The padding counts in the returned height but not in m_places.bottom, which stays at the end
    // of the last row.
    return y + bottomPadding;
}

// Measured heights stay in m_heights for the next layout. The emptied ids keep isRowOfLastLayout()
// from matching the row heights left behind, and the zero generation makes layOut() fill
// everything again.
void TranscriptRowLayout::clearPlaces()
{
    m_places.tops.clear();
    m_places.ids.clear();
    m_rowsGeneration = 0;
}

// Runs only once the stored heights exceed twice the blocks plus 64, so above 264 for 100 blocks;
// building the set of ids is thus not paid on each layout.
void TranscriptRowLayout::dropHeightsNotIn(const std::vector<TranscriptLine>& all)
{
    QSet<qint64> shown;
    for (const TranscriptLine& line : all)
        shown.insert(line.id);
    for (auto it = m_heights.begin(); it != m_heights.end();) {
        if (shown.contains(it.key())) {
            ++it;
        } else {
            // erase() gives the next entry, so the iterator moves forward only in the other
            // branch.
            it = m_heights.erase(it);
            ++m_heightsRevision;
        }
    }
}

} // namespace velm
