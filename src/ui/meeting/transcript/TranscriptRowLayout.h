#pragma once

#include "ui/meeting/transcript/TranscriptLines.h"
#include "ui/meeting/transcript/TranscriptScrollAnchor.h"

#include <QHash>
#include <QString>

#include <vector>

namespace velm {

/// The heights and tops of the list's rows at one width. A row far from
/// the view starts with a height guessed from its length, so a long
/// meeting opens without laying out every block; rows near the view are
/// measured at once and the rest while the list is idle. Main thread only.
class TranscriptRowLayout {
public:
    /// What one idle pass of measuring did.
    struct Refined {
        bool changed = false; ///< A measured height differed from its guess.
        bool more = false;    ///< Rows are left to measure: run another pass.
    };

    /// Lays the rows out from `top` down and returns the content height
    /// (`bottomPadding` below the last row). `all` is every shown line,
    /// filtered or not, whose heights are kept.
    int layOut(const std::vector<const TranscriptLine*>& rows, const std::vector<TranscriptLine>& all, int top,
               int bottomPadding, int width);
    const TranscriptRowPlaces& places() const { return m_places; }
    int listBottom() const { return m_places.bottom; }
    /// The rows were replaced: their places are gone until the next layout.
    void clearPlaces();

    /// The rows in and next to the view (one view height either side of
    /// `value`) get their exact heights; whether one changed.
    bool measureAround(const std::vector<const TranscriptLine*>& rows, int value, int viewHeight, int width);
    /// Measures up to 250 guessed rows, on from where the last pass stopped.
    Refined refine(const std::vector<const TranscriptLine*>& rows, int width);
    bool settled() const { return m_guessedHeights == 0; }

    int rowHeight(const TranscriptLine& line, int width);

private:
    struct HeightEntry {
        QString text;
        int height = 0;
        bool exact = true; ///< Measured, not guessed from the length.
    };

    /// Lays the row out for its exact height; whether the height changed.
    bool measure(const TranscriptLine& line, int width);
    void dropHeightsNotIn(const std::vector<TranscriptLine>& all);

    TranscriptRowPlaces m_places;
    QHash<qint64, HeightEntry> m_heights;
    int m_heightsWidth = -1;
    qsizetype m_guessedHeights = 0;
    /// The body font's average character width and line height, read once
    /// per width rather than once per guessed row.
    int m_guessCharWidth = 0;
    int m_guessLineHeight = 0;
    /// Where the next refining pass goes on through the rows.
    qsizetype m_refineFrom = 0;
};

} // namespace velm
