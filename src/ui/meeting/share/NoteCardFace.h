#pragma once

#include "ui/kit/ColorScheme.h"
#include "ui/meeting/share/NoteCardPreview.h"

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace velm {

/// The face of the note card's sheet of paper at a scale: the paper, its
/// hairline and shadow, and either the note (title, subtitle, preview) or
/// the "Copied" face. One paint function draws it for the card on screen
/// and for the paper bitmap of a drag. Main thread only.
struct NoteCardFace {
    static constexpr qreal kWidth = 131;
    static constexpr qreal kHeight = 177;
    static constexpr qreal kCornerRadius = 9;
    static constexpr qreal kContentWidth = 111;

    qreal scale = 1;
    QString title;
    std::optional<QString> subtitle;
    QList<NoteCardLine> lines;
    bool isCopied = false;
    std::optional<QString> copiedFilename;
    QColor shadowColor = Qt::transparent;
    qreal shadowRadius = 0;
    qreal shadowY = 0;
    bool squareCorners = false;
    qreal titleTrailingInset = 0;

    QSizeF size() const { return {kWidth * scale, kHeight * scale}; }

    /// The paper's colours, light and dark.
    enum class Ink { paperFill, paperInk, paperMutedInk, paperBodyInk, paperHeadingInk, paperHairline };
    static QColor color(Ink ink, ColorScheme scheme);

    /// The title's lines: at most two, at 12 points, in the width the
    /// trailing inset leaves.
    QStringList titleLines() const;
    /// The subtitle's line, empty when there is none.
    QString subtitleLine() const;

    /// Draws the face with its top-left corner at the painter's origin; the
    /// shadow falls outside size().
    void paint(QPainter& painter, ColorScheme scheme) const;
};

} // namespace velm
