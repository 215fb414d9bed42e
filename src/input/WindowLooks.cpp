/*
 * Remembers which states each tile of a window showed and judges from them whether a paste
 * appeared, and later whether the window still looks as the paste left it. Looks gathered before
 * the keys go into a WindowLookHistory, which PasteLookJudge takes over and compares with each
 * later look. The free functions compare single looks, or a history from before the paste with one
 * from after it. Tiles are matched by index, row by row, so results mean something only between
 * looks of one shape. A covered tile has no state and is mostly passed over rather than counted as
 * changed.
 */
#include "input/WindowLooks.h"

namespace velm {

namespace {

/// A tile that showed this many states or more keeps changing by itself; a
/// caret blinking over text shows two.
constexpr qsizetype kAnimatedStates = 3;
/// A tile showing a video gathers a state a look: past a few it is known
/// to change by itself, and more tell nothing.
constexpr qsizetype kKeptStates = 16;

} // namespace

// Records each visible tile's state and how the tile began. The states A, B, B set heldAnother; A,
// B, A set firstBack. A covered tile leaves its entry untouched, so B, covered, B still counts as
// two looks in a row.
void WindowLookHistory::add(const WindowTiles& look)
{
    if (m_looks == 0 || look.columns != m_columns || look.rows != m_rows) {
        m_columns = look.columns;
        m_rows = look.rows;
        m_looks = 0;
        m_states.assign(look.tiles.size(), {});
        m_starts.assign(look.tiles.size(), {});
    }
    ++m_looks;
    for (size_t i = 0; i < look.tiles.size() && i < m_states.size(); ++i) {
        if (!look.tiles[i])
            continue;
        const quint64 state = *look.tiles[i];
        if (m_states[i].size() < kKeptStates)
            m_states[i].insert(state);
        TileStart& start = m_starts[i];
        if (!start.first)
            start.first = state;
        else if (state == *start.first)
            start.firstBack = start.firstBack || start.last != state;
        else if (start.last == state)
            start.heldAnother = true;
        start.last = state;
    }
}

// Dropping the first state can bring a tile from two states to one, which makes it still for
// PasteLookJudge. Call it before handing the history over, since the judge keeps its own. Where
// heldAnother is set, first is set too, so it can be dereferenced.
void WindowLookHistory::forgetStartingStates()
{
    for (size_t i = 0; i < m_states.size() && i < m_starts.size(); ++i)
        if (m_starts[i].heldAnother && !m_starts[i].firstBack)
            m_states[i].remove(*m_starts[i].first);
}

// Covered tiles are passed over, but a visible tile that was never seen before fails, its set
// being empty.
bool WindowLookHistory::knows(const WindowTiles& look) const
{
    if (isEmpty() || look.columns != m_columns || look.rows != m_rows || look.tiles.size() != m_states.size())
        return false;
    for (size_t i = 0; i < look.tiles.size(); ++i)
        if (look.tiles[i] && !m_states[i].contains(*look.tiles[i]))
            return false;
    return true;
}

// Leaves m_starts alone when the shapes match, so forgetStartingStates() goes on judging by this
// history's own looks.
void WindowLookHistory::merge(const WindowLookHistory& other)
{
    if (other.isEmpty())
        return;
    if (isEmpty() || other.m_columns != m_columns || other.m_rows != m_rows) {
        *this = other;
        return;
    }
    m_looks += other.m_looks;
    for (size_t i = 0; i < m_states.size() && i < other.m_states.size(); ++i)
        for (quint64 state : other.m_states[i])
            if (m_states[i].size() < kKeptStates)
                m_states[i].insert(state);
}

// m_tiles is sized from m_before, not from the parameter, which is already moved from. This relies
// on m_before being declared first.
PasteLookJudge::PasteLookJudge(WindowLookHistory before) : m_before(std::move(before)), m_tiles(m_before.tileCount()) {}

// Keeps its findings per tile between calls, so pass looks in time order with ms counted from the
// same moment.
bool PasteLookJudge::showsPaste(const WindowTiles& look, qint64 ms)
{
    // Resized or never seen before: something happened, and nothing more can be told.
    if (m_before.isEmpty() || look.columns != m_before.columns() || look.rows != m_before.rows())
        return true;
    size_t held = 0;
    bool outLong = false;
    for (size_t i = 0; i < look.tiles.size() && i < m_tiles.size(); ++i) {
        const QSet<quint64>& before = m_before.states(i);
        Tile& tile = m_tiles[i];
        // Still before the keys, and in sight now.
        if (before.size() != 1 || !look.tiles[i])
            continue;
        const quint64 state = *look.tiles[i];
        if (before.contains(state)) {
            tile.outSince.reset(); // Back as it was: a blink.
            tile.heldSince.reset();
            continue;
        }
        tile.seen.insert(state);
        // seen never shrinks, so a tile that reaches three new states is out for good, for both
        // tests below.
        if (tile.seen.size() >= kAnimatedStates)
            continue; // It keeps changing: not text that arrived.
        if (!tile.outSince)
            tile.outSince = ms;
        if (tile.last != std::optional(state))
            tile.heldSince = ms;
        tile.last = state;
        if (ms - *tile.heldSince >= kHeldMs)
            ++held;
        outLong = outLong || ms - *tile.outSince >= kBlinkMs;
    }
    // Three tiles first seen changed at 100 ms and the same since pass at 250 ms. A single tile
    // away from its old state since 100 ms passes at 800 ms, even if it went through two new
    // states.
    return held >= kLineTiles || outLong;
}

// Does not check the shape: with 4 columns index 5 is row 1, column 1, with 5 columns it is row 1,
// column 0.
size_t changedTiles(const WindowTiles& a, const WindowTiles& b)
{
    size_t changed = 0;
    for (size_t i = 0; i < a.tiles.size() && i < b.tiles.size(); ++i)
        if (a.tiles[i] && b.tiles[i] && *a.tiles[i] != *b.tiles[i])
            ++changed;
    return changed;
}

bool showsAgain(const WindowTiles& earlier, const WindowTiles& now, const WindowLookHistory& history)
{
    if (!earlier.sameShape(now) || earlier.tiles.size() != now.tiles.size())
        return false;
    bool compared = false;
    for (size_t i = 0; i < now.tiles.size(); ++i) {
        if (!earlier.tiles[i] || !now.tiles[i])
            continue;
        // Animated tiles neither fail the comparison nor count as compared, so a look where
        // nothing else is visible gives false.
        if (i < history.tileCount() && history.states(i).size() >= kAnimatedStates)
            continue;
        if (*earlier.tiles[i] != *now.tiles[i])
            return false;
        compared = true;
    }
    return compared;
}

// An empty result means no known place, and differsOnlyIn() then allows no difference at all.
std::vector<bool> pasteEndTiles(const WindowLookHistory& before, const WindowLookHistory& after)
{
    std::vector<bool> end;
    if (before.isEmpty() || after.isEmpty() || before.columns() != after.columns() || before.rows() != after.rows())
        return end;
    const int columns = after.columns();
    int lastRow = -1, lastColumn = -1;
    for (size_t i = 0; i < after.tileCount() && i < before.tileCount(); ++i) {
        const QSet<quint64>& left = after.states(i);
        const QSet<quint64>& was = before.states(i);
        // Changed means no state in common: {A} to {B} counts, {A} to {A, B} does not, as a caret
        // blinking there would give that.
        if (left.isEmpty() || was.isEmpty() || left.intersects(was))
            continue;
        const int row = int(i) / columns, column = int(i) % columns;
        if (row > lastRow || (row == lastRow && column > lastColumn)) {
            lastRow = row;
            lastColumn = column;
        }
    }
    if (lastRow < 0)
        return end;
    end.assign(after.tileCount(), false);
    // With 10 columns and 37 as the last changed tile (row 3, column 7), marks 27, 28, 37, 38, 47
    // and 48. The limits keep the block inside the window at its edges.
    for (int row = std::max(0, lastRow - 1); row <= std::min(after.rows() - 1, lastRow + 1); ++row)
        for (int column = lastColumn; column <= std::min(columns - 1, lastColumn + 1); ++column)
            end[size_t(row * columns + column)] = true;
    return end;
}

bool differsOnlyIn(const WindowTiles& a, const WindowTiles& b, const std::vector<bool>& tiles)
{
    if (!a.sameShape(b) || a.tiles.size() != b.tiles.size())
        return false;
    for (size_t i = 0; i < a.tiles.size(); ++i)
        if (a.tiles[i] && b.tiles[i] && *a.tiles[i] != *b.tiles[i] && (i >= tiles.size() || !tiles[i]))
            return false;
    return true;
}

// Starts from false, so a history without tiles gives false too.
bool PasteLookJudge::sawAllBefore() const
{
    bool still = false;
    for (size_t i = 0; i < m_before.tileCount(); ++i) {
        if (m_before.states(i).isEmpty())
            return false;
        still = still || m_before.states(i).size() == 1;
    }
    return still;
}

// The changed count covers only tiles that were still before, since showsPaste() fills seen for no
// others, and those that kept changing are among them.
QString PasteLookJudge::summary() const
{
    int unseen = 0, still = 0, changed = 0, animated = 0;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        unseen += m_before.states(i).isEmpty() ? 1 : 0;
        still += m_before.states(i).size() == 1 ? 1 : 0;
        changed += m_tiles[i].seen.isEmpty() ? 0 : 1;
        animated += m_tiles[i].seen.size() >= kAnimatedStates ? 1 : 0;
    }
    return QStringLiteral("%1 tiles in %2 looks before the keys, %3 unseen and %4 still there, %5 changed after "
                          "them, %6 kept changing")
        .arg(m_tiles.size())
        .arg(m_before.lookCount())
        .arg(unseen)
        .arg(still)
        .arg(changed)
        .arg(animated);
}

bool showsAsPasteLeftIt(const WindowLookHistory& before, const WindowLookHistory& after, const WindowTiles& now)
{
    if (before.isEmpty() || after.isEmpty() || now.columns != after.columns() || now.rows != after.rows() ||
        before.columns() != after.columns() || before.rows() != after.rows())
        return false;
    bool pastedSeen = false;
    for (size_t i = 0; i < now.tiles.size() && i < after.tileCount(); ++i) {
        const QSet<quint64>& left = after.states(i);
        const QSet<quint64>& was = before.states(i);
        // A tile that was {A} and then {B, C} is pasted: now showing C passes, showing A again
        // fails. One with three or more states after is not, since it may change by itself.
        const bool pasted = !left.isEmpty() && !was.isEmpty() && !left.intersects(was) && left.size() < kAnimatedStates;
        // Where the paste went must be in sight: what cannot be seen (under
        // the recording window) may have changed.
        if (pasted && !now.tiles[i])
            return false;
        // Never seen after the paste, out of sight, or changing by itself:
        // nothing to compare.
        if (!now.tiles[i] || left.isEmpty() || left.size() >= kAnimatedStates)
            continue;
        if (!left.contains(*now.tiles[i]))
            return false;
        pastedSeen = pastedSeen || pasted;
    }
    // False when no tile counted as pasted, even if every comparison passed: nothing then ties the
    // look to the paste.
    return pastedSeen;
}

} // namespace velm
