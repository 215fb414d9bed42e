#pragma once

#include "ui/kit/ColorScheme.h"
#include "ui/meeting/transcript/TranscriptLines.h"
#include "ui/meeting/transcript/TranscriptWords.h"

#include <QColor>
#include <QFont>
#include <QList>

class QPainter;
class QRegion;
class QSize;
class QTextLayout;

namespace velm {

/// What one transcript row draws, decided by the list.
struct TranscriptRowLook {
    QString speakerLabel;     ///< Empty: no label.
    bool identifying = false; ///< The speaker is still being identified.
    QString time;             ///< Empty: no start time.
    QColor textColor;         ///< Already at half alpha for upcoming blocks.
    QColor accent;            ///< Played word, matches and the playing tint.
    QColor speakerTint;       ///< The chip.
    QColor timeColor;
    bool playing = false;
    double tint = 1;               ///< How much of the playing tint shows (it fades out).
    QList<TranscriptTextRun> runs; ///< Empty: the whole text plain.
    /// The live draft: the opacity of each reveal token of `revealed`
    /// after the steady first `revealStart` units.
    qsizetype revealStart = -1;
    QList<double> tokenOpacities;
    /// A chunk fading in after the steady first `chunkStart` units, at
    /// fade value `chunkFade` (1: settled).
    qsizetype chunkStart = -1;
    double chunkFade = 1;
    double entranceProgress = 1; ///< 0...1: the block rising into place.
    double pulse = 0.45;         ///< Opacity of the identifying bar.
};

/// Lays out and paints one row with QTextLayout: header (speaker chip and
/// time) above the block's text. Main thread only.
class TranscriptRowPainter {
public:
    static constexpr int kHorizontalPadding = 12;
    static constexpr int kVerticalPadding = 8;
    static constexpr int kHeaderHeight = 16;
    static constexpr int kSpacing = 4;
    static constexpr qreal kCornerRadius = 12;
    /// The most characters of a block a row lays out. Qt breaks a line
    /// without break opportunities in time that grows with the square of
    /// its length, so a longer block shows its start and an ellipsis; the
    /// block menu's Copy and the search still use the whole text.
    static constexpr qsizetype kShownCharacters = 4000;

    static QFont bodyFont();
    static QFont labelFont();
    static QFont timeFont();

    /// A speaker's colour: that of its slot (its colour index, else its
    /// index), the meeting's faint text for an unattributed block.
    static QColor speakerTint(const Speaker& speaker, ColorScheme scheme);

    /// What a row lays out of a block's text: the text itself, or its first
    /// `kShownCharacters` and an ellipsis.
    static QString shownText(const QString& text);

    /// The row's height at `width` for a text.
    static int height(const QString& text, int width);
    /// The text laid out at the row's text width, positioned at 0,0.
    static void layOut(QTextLayout& layout, const QString& text, int width);
    /// Breaks the layout's text into lines at the row's text width again.
    static void breakLines(QTextLayout& layout, int width);

    /// Paints the row into `rect`; `layout` holds the laid-out text (from
    /// `layOut` with the same text). With `dirty`, the header's texts are
    /// drawn only where they lie in it: laying them out is most of a frame
    /// of words fading in below them.
    static void paint(QPainter& painter, const QRect& rect, const QString& text, QTextLayout& layout,
                      const TranscriptRowLook& look, const QRegion* dirty = nullptr);
    /// The part of a row's rect below its header: all that its words'
    /// reveal and fade change.
    static QRect textArea(const QRect& rect);
    /// The list's fades over a view of `view`: under the tools once
    /// `scrolled`, and over its end in review.
    static void paintListFades(QPainter& painter, const QSize& view, const QColor& panel, int scrolled, bool review);
    /// Where the text's top-left lies inside a row's rect.
    static QPoint textOrigin(const QRect& rect);
    /// The chip's rectangle in a row's rect, for hit tests.
    static QRect chipRect(const QRect& rect, const QString& label);
    /// Where a row at `rect` draws its pulsing identifying bar.
    static QRectF identifyingBarRect(const QRect& rect);
};

} // namespace velm
