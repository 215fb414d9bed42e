#pragma once

#include "platform/ActiveWindow.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace velm {

/// Several looks of one window over a while: every state each tile showed.
class WindowLookHistory {
public:
    /// A look of another shape (the window was resized) starts over.
    void add(const WindowTiles& look);
    bool isEmpty() const { return m_looks == 0; }
    int lookCount() const { return m_looks; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    size_t tileCount() const { return m_states.size(); }
    /// Every digest tile `index` showed while not covered.
    const QSet<quint64>& states(size_t index) const { return m_states[index]; }
    /// Of the same shape, and every tile in sight in `look` shows a state
    /// it showed before.
    bool knows(const WindowTiles& look) const;
    /// Adds every state of `other`'s tiles; one of another shape replaces
    /// what this holds.
    void merge(const WindowLookHistory& other);
    /// Forgets each tile's first state where the tile went on to hold
    /// another for two looks in a row and never showed the first again: a
    /// window still drawing its focus back after a shortcut's grab when the
    /// looks began, not a change of its own.
    void forgetStartingStates();

private:
    /// How a tile began, for forgetStartingStates.
    struct TileStart {
        std::optional<quint64> first;
        std::optional<quint64> last;
        bool heldAnother = false;
        bool firstBack = false;
    };
    int m_columns = 0;
    int m_rows = 0;
    int m_looks = 0;
    std::vector<QSet<quint64>> m_states;
    std::vector<TileStart> m_starts;
};

/// Tells, from looks of a window taken after the paste keys, whether the
/// paste showed in it, judging only tiles of its own that were still before
/// the keys: a tile that changed before them (a caret blinking, a clock)
/// or that keeps changing after (three new states or more) is not the
/// paste. A change counts once it held: unchanged across three tiles or more
/// (a line of text) for kHeldMs, or away from how it was before (a short
/// word, a caret blinking after it) for longer than a caret stays on or off.
/// Any thread.
class PasteLookJudge {
public:
    static constexpr qint64 kHeldMs = 150;
    static constexpr qint64 kBlinkMs = 700;
    static constexpr size_t kLineTiles = 3;

    explicit PasteLookJudge(WindowLookHistory before);
    /// A look taken `ms` after the keys; true once the paste is seen.
    bool showsPaste(const WindowTiles& look, qint64 ms);
    /// Every tile was seen before the keys (none under another window then),
    /// and some held still there: a change after them would have shown.
    bool sawAllBefore() const;
    /// For the log: the tiles, those still before the keys, those seen
    /// changed after them, and those that kept changing.
    QString summary() const;

private:
    struct Tile {
        QSet<quint64> seen; ///< States after the keys that it never showed before.
        std::optional<quint64> last;
        std::optional<qint64> heldSince; ///< In `last` since.
        std::optional<qint64> outSince;  ///< Away from its state before since.
    };
    WindowLookHistory m_before;
    std::vector<Tile> m_tiles;
};

/// How many tiles in sight in both show something else in `b` than in `a`
/// (of the same shape).
size_t changedTiles(const WindowTiles& a, const WindowTiles& b);

/// Whether `now` shows what `earlier` showed in every tile in sight in both,
/// leaving out tiles that kept changing by themselves in `history`; false
/// where no tile is in sight in both.
bool showsAgain(const WindowTiles& earlier, const WindowTiles& now, const WindowLookHistory& history);

/// The tiles where a caret left at the end of a pasted text can show: those
/// around the last tile of the lowest row the paste changed (`before` the
/// paste against `after` it), rows above and below taken in for a caret
/// across a tile's edge. None where no tile changed.
std::vector<bool> pasteEndTiles(const WindowLookHistory& before, const WindowLookHistory& after);

/// Whether every tile in sight in both that shows something else in `b`
/// than in `a` is one of `tiles`.
bool differsOnlyIn(const WindowTiles& a, const WindowTiles& b, const std::vector<bool>& tiles);

/// Whether `now` shows the window as a paste left it: `before` is what it
/// showed before the paste, `after` every look right after. Every tile the
/// paste changed (no state in common with before) is in sight, and every
/// tile in sight shows a state seen after (unless it kept changing there).
/// False where the paste's tiles are unknown or any is out of sight.
bool showsAsPasteLeftIt(const WindowLookHistory& before, const WindowLookHistory& after, const WindowTiles& now);

} // namespace velm
