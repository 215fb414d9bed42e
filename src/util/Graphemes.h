#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace velm {

/// UTF-16 offsets of the extended grapheme cluster boundaries of `text`:
/// 0, every boundary inside, and text.size(). An empty text gives {0}.
QList<qsizetype> graphemeBoundaries(QStringView text);

/// The text cut into user-perceived characters.
QStringList graphemes(QStringView text);

/// The first Unicode scalar of `text`; 0 for the empty text.
char32_t firstScalar(QStringView text);

/// A character whose first scalar is white space (line breaks included).
bool isWhitespaceCharacter(QStringView character);

/// isLineBreak() of a scalar.
bool isLineBreakScalar(char32_t scalar);

/// A character whose first scalar is a line break; CR LF is one character.
bool isLineBreakCharacter(QStringView character);

/// A character whose first scalar is a letter or a number.
bool isLetterOrNumberCharacter(QStringView character);

} // namespace velm
