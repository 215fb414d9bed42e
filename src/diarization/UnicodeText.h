#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velm::unicode {

/// The Unicode White_Space property (tabs, line breaks, no-break and
/// ideographic spaces included), as ICU answers it.
bool isWhitespace(char32_t scalar);

/// `text` without white space and line breaks at either end.
QString trimmed(QStringView text);

/// The maximal runs of scalars that are not white space.
QStringList tokens(QStringView text);

/// The number of tokens, without making them.
qsizetype tokenCount(QStringView text);

/// Empty, or white space only.
bool isBlank(QStringView text);

/// `text` with every white-space scalar removed.
QString withoutWhitespace(QStringView text);

/// The number of user-perceived characters (extended grapheme clusters).
qsizetype characterCount(QStringView text);

} // namespace velm::unicode
