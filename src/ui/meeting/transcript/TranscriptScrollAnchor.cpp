/*
 * Turns row positions and the reader's scrolling into scroll positions and follow decisions. A
 * place is taken with `capture` before the rows change, may be held for a while by `rowsReplaced`,
 * and comes back through `anchorToRestore` and then `restoredValue` on the new rows. Following and
 * the two hold deadlines are shared state: scrolling and searching end the holds, while a seek
 * turns following on. The computed positions are not clamped to the scroll range.
 */
#include "ui/meeting/transcript/TranscriptScrollAnchor.h"

#include <QRect>

namespace velm {

int TranscriptRowPlaces::rowBottom(qsizetype index) const
{
    // The last row has no next top, so `bottom` ends it: with tops 0 and 50 and bottom 80, row 0
    // ends at 50 and row 1 at 80.
    return size_t(index) + 1 < tops.size() ? tops[size_t(index) + 1] : bottom;
}

qsizetype TranscriptRowPlaces::firstRowReaching(int y) const
{
    // Binary search, which needs the tops in ascending order. With tops 0, 50, 120 and y = 50, row
    // 0 ends exactly at 50 and does not count, so the result is 1.
    qsizetype low = 0;
    qsizetype high = size();
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (rowBottom(mid) <= y)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

std::optional<qsizetype> TranscriptRowPlaces::indexOf(qint64 id) const
{
    // Checking both lengths keeps a found index valid for `tops` as well.
    for (size_t i = 0; i < ids.size() && i < tops.size(); ++i)
        if (ids[i] == id)
            return qsizetype(i);
    return std::nullopt;
}

bool TranscriptScrollAnchor::isAtBottom(int value, int maximum)
{
    return value >= maximum - kAtBottomSlack;
}

std::optional<TranscriptScrollAnchor::Anchor> TranscriptScrollAnchor::capture(const TranscriptRowPlaces& rows,
                                                                              int value)
{
    const qsizetype index = rows.firstRowReaching(value);
    if (index >= rows.size() || size_t(index) >= rows.ids.size())
        return std::nullopt;
    // The distance is negative for a row cut by the view's top: top 50 at value 70 gives -20, and
    // if the row later starts at 90 it is restored at 110.
    return Anchor{rows.ids[size_t(index)], rows.tops[size_t(index)] - value};
}

std::optional<int> TranscriptScrollAnchor::restoredValue(const TranscriptRowPlaces& rows,
                                                         const std::optional<Anchor>& anchor)
{
    if (!anchor)
        return std::nullopt;
    const std::optional<qsizetype> index = rows.indexOf(anchor->id);
    if (!index)
        return std::nullopt;
    return rows.tops[size_t(*index)] - anchor->distance;
}

std::optional<int> TranscriptScrollAnchor::centredValue(const TranscriptRowPlaces& rows, qint64 id, int value,
                                                        int height)
{
    const std::optional<qsizetype> index = rows.indexOf(id);
    if (!index)
        return std::nullopt;
    const int top = rows.tops[size_t(*index)];
    // In view coordinates, as the row's rectangle is centred on screen.
    const QRect rect(0, top - value, 1, rows.rowBottom(*index) - top);
    if (rect.isEmpty())
        return std::nullopt;
    // Value 100 with a row at 300, 41 high, in a view of 200: the on-screen centre is 220, so the
    // result is 100 + 220 - 100 = 220.
    return value + rect.center().y() - height / 2;
}

std::optional<int> TranscriptScrollAnchor::nearTopValue(const TranscriptRowPlaces& rows, qint64 id, int height)
{
    const std::optional<qsizetype> index = rows.indexOf(id);
    if (!index || rows.rowBottom(*index) <= rows.tops[size_t(*index)])
        return std::nullopt;
    return rows.tops[size_t(*index)] - int(height * 0.08);
}

bool TranscriptScrollAnchor::followsLiveEnd() const
{
    return m_context.recording && m_following && !m_context.searching;
}

void TranscriptScrollAnchor::userScrolled(int dy, bool atBottom)
{
    // Any gesture gives up the held place, even one that leaves following as it was; otherwise the
    // next layout would pull the reader back.
    m_holdAnchorUntil = -1;
    m_pinBottomUntil = -1;
    if (dy > 0)
        m_following = false;
    else if (dy < 0 && atBottom && m_context.recording && !m_context.searching)
        m_following = true;
}

void TranscriptScrollAnchor::searchChanged()
{
    m_holdAnchorUntil = -1;
    m_pinBottomUntil = -1;
    m_following = false;
}

void TranscriptScrollAnchor::searchCleared()
{
    if (m_context.playing)
        m_following = true;
}

void TranscriptScrollAnchor::rowsReplaced(const std::optional<Anchor>& anchor, bool atBottom, double seconds,
                                          double now)
{
    // Without a settling time an earlier hold stays in force.
    if (seconds <= 0)
        return;
    m_holdAnchorUntil = now + seconds;
    m_heldAnchor = anchor;
    m_pinBottomUntil = atBottom ? now + seconds : -1;
}

bool TranscriptScrollAnchor::pinsToEnd(bool wasAtBottom, double now) const
{
    return followsLiveEnd() || (wasAtBottom && now < m_pinBottomUntil);
}

bool TranscriptScrollAnchor::keepsEndWhileSettling(bool atEnd, double now) const
{
    return followsLiveEnd() || atEnd || (m_wasAtBottom && now < m_pinBottomUntil);
}

std::optional<TranscriptScrollAnchor::Anchor>
TranscriptScrollAnchor::anchorToRestore(const std::optional<Anchor>& captured, double now) const
{
    return now < m_holdAnchorUntil && m_heldAnchor ? m_heldAnchor : captured;
}

TranscriptScrollAnchor::PlaybackStep TranscriptScrollAnchor::followPlayback(std::optional<qint64> playing, bool seeked)
{
    PlaybackStep step;
    if (seeked)
        m_following = true;
    // Must run before the followed id is overwritten below, since a change of block is what
    // triggers centring. A seek centres even when the block stays the same.
    step.centre =
        playing &&
        (seeked || (playing != m_followedPlaybackID && m_context.playing && m_following && !m_context.searching));
    // Also reported when playback ends: going from block 5 to none yields 5.
    if (m_followedPlaybackID && m_followedPlaybackID != playing)
        step.stoppedPlaying = m_followedPlaybackID;
    m_followedPlaybackID = playing;
    return step;
}

} // namespace velm
