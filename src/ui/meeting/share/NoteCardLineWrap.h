#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace velm {

/// Line breaking of the note card's texts at their base size, so a card
/// drawn at any scale (a lift, a bounce, a 2x bitmap) breaks its lines in
/// the same places. Results are kept per (size, width, line count, text)
/// in one cache that is emptied when it outgrows 200 entries. Main thread only.
namespace NoteCardLineWrap {

constexpr int kCacheLimit = 200;

/// The system font at `size` points of `weight`, as the card draws it:
/// a reference font whose size is reached by scaling the painter, so that
/// fractional sizes (6.5, 5.5) are drawn and measured exactly.
QFont font(QFont::Weight weight = QFont::Normal);
/// The reference font's size in pixels; draw with a painter scaled by
/// size / kReferenceSize.
constexpr qreal kReferenceSize = 100;

/// `text` broken into at most `maxLines` lines (0 or more) of at most
/// `width` points in the regular font at `fontSize`; each line trimmed.
/// When text is left over, the last line ends with an ellipsis, shortened
/// one grapheme at a time until it fits. Never empty: at least one line.
QStringList lines(const QString& text, int maxLines, qreal fontSize, qreal width, QFont::Weight weight = QFont::Normal);

/// The width of `text` in the font at `fontSize`, in points.
qreal width(const QString& text, qreal fontSize, QFont::Weight weight = QFont::Normal);
/// The height of one line in the font at `fontSize`, in points.
qreal lineHeight(qreal fontSize, QFont::Weight weight = QFont::Normal);
/// The distance from a line's top to its baseline, in points.
qreal ascent(qreal fontSize, QFont::Weight weight = QFont::Normal);

/// The cache's key: size, width and line count in their default textual
/// form (12 is "12.0"), then the text, joined by '|'.
QString cacheKey(const QString& text, int maxLines, qreal fontSize, qreal width);
int cacheSize();
void clearCache();

} // namespace NoteCardLineWrap

} // namespace velm
