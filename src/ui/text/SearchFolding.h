#pragma once

#include <QString>

namespace velm {

/// Text folded for search, without a locale: compatibility decomposition
/// (so full-width letters and digits become ASCII ones and ligatures split),
/// combining marks removed, case folded. Safe on any thread.
QString foldedForSearch(const QString& text);

/// The letters and digits of the folded text as words joined by single
/// spaces: apostrophes (straight and curly) vanish inside words, every other
/// character separates. "Don’t STOP—now!" gives "dont stop now"; text of
/// punctuation only gives the empty text. Safe on any thread.
QString normalizedSearchText(const QString& text);

} // namespace velm
