#pragma once

#include <QString>
#include <QStringList>

namespace velm {

// The words of a transcript as two engines that heard the same sentence
// would agree on them: lower case, letters and digits only, contractions
// spelt out ("let's" is "let us") and number words as digits ("ten
// thousand" is "10000", as "10,000" is). Pure; any thread.
namespace SpokenWordKeys {

/// The keys of `words` in order; a word may give none (punctuation) or two
/// (a contraction), a run of number words one.
QStringList keysOf(const QStringList& words);

/// One word's key: its letters and digits in lower case, a number word as
/// its digits; empty for punctuation.
QString keyOf(const QString& word);

} // namespace SpokenWordKeys
} // namespace velm
