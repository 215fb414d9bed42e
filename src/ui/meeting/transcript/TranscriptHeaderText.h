#pragma once

#include <Qt>

class QFont;
class QPainter;
class QRect;
class QString;

namespace velm {

/// A transcript row's single-line header texts (the speaker chip's label,
/// the block's time), laid out once per text and font and drawn again from
/// the kept layout: a row's entrance draws its header in every frame, and
/// laying the texts out was most of such a frame. Placed and clipped as
/// QPainter::drawText places one line, so the pixels are the same. Main
/// thread only.
namespace TranscriptHeaderText {

/// Draws `text` in `font` with the painter's pen inside `rect`, vertically
/// centred and aligned horizontally by `alignment` (left, right or centre).
void draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QFont& font, const QString& text);

/// How many laid-out texts are kept now (for tests).
int keptCount();

} // namespace TranscriptHeaderText

} // namespace velm
