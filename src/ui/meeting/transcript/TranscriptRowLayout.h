#pragma once

#include "ui/meeting/transcript/TranscriptLines.h"
#include "ui/meeting/transcript/TranscriptScrollAnchor.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// The heights and tops of the list's rows at one width. A row far from
/// the view starts with a height guessed from its length, so a long
/// meeting opens without laying out every block; rows near the view are
/// measured at once and the rest while the list is idle. Heights are kept
/// per row of the last layout, so a layout of the same rows after measuring
/// only restacks them. Main thread only.
class TranscriptRowLayout {
public:
    /// What one idle pass of measuring did.
    struct Refined {
        bool changed = false; ///< A measured height differed from its guess.
        bool more = false;    ///< Rows are left to measure: run another pass.
    };

    /// The places of rows that are not laid out yet, made ahead a piece at
    /// a time while a long transcript opens: each row's height as a layout
    /// would give it now (measured or guessed), stacked from 0. Allocating
    /// and filling these for a million rows in one go held the GUI thread
    /// for a frame and more.
    struct PreparedRows {
        const TranscriptLine* const* rows = nullptr; ///< The rows' storage they were made for.
        int width = 0;
        int guessCharWidth = 0;
        int guessLineHeight = 0;
        /// Heights measured at `width` were read; else none were.
        bool readMeasured = false;
        quint64 heightsRevision = 0;
        std::vector<qint64> ids;
        std::vector<int> tops;
        std::vector<int> heights;
        std::vector<bool> exact;
        qsizetype guessed = 0;
        int bottom = 0;
    };

    /// Starts the places of `expected` rows at `width`, as a layout now would
    /// make them.
    PreparedRows prepareRows(size_t expected, int width) const;
    /// Places up to `count` more of `rows` (whose storage grows without
    /// moving while they are made).
    void prepareMoreRows(PreparedRows& prepared, const std::vector<const TranscriptLine*>& rows, size_t count) const;

    /// Lays the rows out from `top` down and returns the content height
    /// (`bottomPadding` below the last row). `all` is every shown line,
    /// filtered or not, whose heights are kept. `rowsGeneration` names the
    /// rows as they stand (the owner changes it whenever they change; 0 is
    /// unknown): rows of the last layout's generation are only restacked.
    /// `prepared`: these rows' places made ahead; taken when made for the
    /// same rows at the same width from the heights measured now, else the
    /// rows are walked.
    int layOut(const std::vector<const TranscriptLine*>& rows, const std::vector<TranscriptLine>& all, int top,
               int bottomPadding, int width, quint64 rowsGeneration = 0,
               std::optional<PreparedRows> prepared = std::nullopt);
    const TranscriptRowPlaces& places() const { return m_places; }
    int listBottom() const { return m_places.bottom; }
    /// The rows were replaced: their places are gone until the next layout.
    void clearPlaces();

    /// The rows in and next to the view (one view height either side of
    /// `value`) get their exact heights; whether one changed.
    bool measureAround(const std::vector<const TranscriptLine*>& rows, int value, int viewHeight, int width);
    /// Measures up to 250 guessed rows, on from where the last pass stopped,
    /// and stops early once `deadline` has passed (after one row at least).
    Refined refine(const std::vector<const TranscriptLine*>& rows, int width,
                   QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    bool settled() const { return m_guessedHeights == 0; }

    int rowHeight(const TranscriptLine& line, int width);

private:
    /// A measured height and the text it was measured for.
    struct HeightEntry {
        QString text;
        int height = 0;
    };

    void useWidth(int width);
    static int guessedHeight(const TranscriptLine& line, int width, int charWidth, int lineHeight);
    int guessedHeight(const TranscriptLine& line, int width) const;
    bool takes(const PreparedRows& prepared, const std::vector<const TranscriptLine*>& rows, int width) const;
    const HeightEntry* measured(const TranscriptLine& line) const;
    /// Row `index` of `rows` holds the block it held in the last layout.
    bool isRowOfLastLayout(const std::vector<const TranscriptLine*>& rows, size_t index) const;
    /// ... and the rows are still those of the last layout's generation.
    bool isLaidOutRow(const std::vector<const TranscriptLine*>& rows, size_t index) const;
    bool rowIsExact(const std::vector<const TranscriptLine*>& rows, size_t index) const;
    /// Lays row `index` out for its exact height; whether the height changed.
    bool measure(const std::vector<const TranscriptLine*>& rows, size_t index, int width);
    void dropHeightsNotIn(const std::vector<TranscriptLine>& all);

    TranscriptRowPlaces m_places;
    /// Measured heights by block, kept while rows come and go.
    QHash<qint64, HeightEntry> m_heights;
    /// Changes whenever `m_heights` does: places made ahead from other
    /// heights are not taken.
    quint64 m_heightsRevision = 0;
    int m_heightsWidth = -1;
    /// The last layout's rows (their ids are the places' ids): their
    /// heights and whether these are measured.
    std::vector<int> m_rowHeights;
    std::vector<bool> m_rowExact;
    quint64 m_rowsGeneration = 0;
    /// Rows of the last layout that still have a guessed height.
    qsizetype m_guessedHeights = 0;
    /// The body font's average character width and line height, read once
    /// per width rather than once per guessed row.
    int m_guessCharWidth = 0;
    int m_guessLineHeight = 0;
    /// Where the next refining pass goes on through the rows.
    qsizetype m_refineFrom = 0;
};

} // namespace velm
