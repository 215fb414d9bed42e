#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace velm {

/// A wrapping row of words: words keep their natural size, lines break at
/// the width limit and before words that follow a line feed, and a word
/// wider than the limit stands whole on a line of its own. Pure.
namespace WordFlow {

struct Item {
    QSizeF size;
    bool breaksLineBefore = false;
};

struct Layout {
    QList<QRectF> frames; ///< one per item, top-left aligned within the flow
    QSizeF size;
};

/// Lays out `items` with `spacing` between words on a line, for a proposed
/// width (none: lines break only before flagged words, and the flow is as
/// wide as its widest line). No items lay out to zero size.
Layout layout(const QList<Item>& items, qreal spacing, std::optional<qreal> proposedWidth);

} // namespace WordFlow

} // namespace velm
