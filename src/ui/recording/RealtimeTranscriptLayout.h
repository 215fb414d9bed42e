#pragma once

#include "ui/recording/RealtimeReveal.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QTextCharFormat>
#include <QTextDocument>

#include <utility>
#include <vector>

class QColor;
class QPainter;
class QTextBlock;
class QTextCursor;

namespace velm {

/// Lays the realtime area's content out once per change: the settled text as
/// rich text, the tail after it in the same paragraph (laid out in place but
/// drawn one character at a time, so that revealing it moves nothing), and
/// where the cursor goes. Coordinates are the content's, without padding.
/// A change that only appends plain words to a plain last paragraph (or
/// revises its last lines) edits the end of the document instead of
/// converting and laying out the whole text again, and the lines that can no
/// longer change are split off into blocks of their own, so that the cost of
/// an update does not grow with the length of the text. Main thread only.
class RealtimeTranscriptLayout {
public:
    static constexpr qreal kFontPixels = 14;
    /// Width of the waveform cursor with its gap before the text.
    static constexpr qreal kWaveformCursorWidth = 16;

    RealtimeTranscriptLayout();

    /// Lays `content` out at `width`; does nothing when none of them changed.
    void setContent(const RealtimeTranscriptContent& content, const QFont& font, qreal width);
    const RealtimeTranscriptContent& content() const { return m_content; }
    /// The reveal's end: the tail joins the settled text as it stands, so
    /// that `settledText`, which the caller vouches begins with the settled
    /// text, is taken without comparing or laying it out again. False when
    /// the document would change: then setContent does it.
    bool settleTail(const QString& settledText);

    /// Where the last change begins, in content coordinates: nothing drawn
    /// above it moved or changed (0 after anything but words appended or
    /// revised in place).
    qreal changedFrom() const { return m_changedFrom; }

    /// The height of the text and the cursor.
    qreal height() const;
    /// Characters (grapheme clusters) of the tail.
    int tailLength() const { return int(m_graphemes.size()); }
    /// The tail's characters [from, to) as text.
    QString tailText(int from, int to) const;
    /// The box of the tail's characters [from, to).
    QRectF tailBounds(int from, int to) const;
    /// Where the cursor stands with `revealed` characters of the tail in view.
    QRectF cursorBox(int revealed) const;

    /// The settled text in `color`, within `clip`.
    void drawSettled(QPainter& painter, const QColor& color, const QRectF& clip) const;
    /// The tail's character `index` in `color` with `look`; nothing when it
    /// lies outside `clip` (none: drawn wherever it is).
    void drawTailCharacter(QPainter& painter, int index, const QColor& color, const RevealAppearance& look,
                           const QRectF& clip = {}) const;

private:
    void rebuild();
    bool appendInPlace(const RealtimeTranscriptContent& content);
    /// The tail as the document holds it, after a space when `afterText`.
    QString tailRun(bool afterText) const;
    void insertTail(QTextCursor& cursor, bool afterText);
    void placeGraphemes(int start);
    void splitSettledLines();
    static void keepLiveGlyphs(const QTextBlock& block);
    void placeTailGlyphs() const;
    void placeSettledBands() const;
    std::pair<QPointF, qreal> caretAt(int position) const;

    RealtimeTranscriptContent m_content;
    QFont m_font;
    qreal m_width = -1;
    QTextDocument m_document;
    /// Document position and length of each tail character.
    std::vector<std::pair<int, int>> m_graphemes;
    /// The glyphs of each tail character where the layout put them; made at
    /// the first draw after a change, so that a frame only paints.
    mutable std::vector<QList<QGlyphRun>> m_tailGlyphs;
    /// The ink of each, with room for the soft copies beside it.
    mutable std::vector<QRectF> m_tailInk;
    /// Where the settled text is drawn while there is a tail, made with the glyphs.
    mutable std::vector<QRectF> m_settledBands;
    mutable bool m_tailGlyphsPlaced = false;
    bool m_built = false;
    qreal m_changedFrom = 0;

    // The incremental path. The document holds the conversion of m_baseText
    // and, after it, m_appended: plain words typed into its last paragraph
    // as the rich text shows them (spaces collapsed). Lines settled for good
    // were split off; edits start at or after m_liveOffset of m_appended.
    QString m_baseText;
    bool m_baseAppendable = false;
    int m_baseEnd = 0;
    QString m_appended;
    QString m_tailRun; ///< the tail as the document holds it, after the settled text
    int m_liveOffset = 0;
    int m_splits = 0;
    int m_settledEnd = 0;
    QTextCharFormat m_appendFormat;
};

} // namespace velm
