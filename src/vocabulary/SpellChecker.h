#pragma once

#include <QString>

namespace velm {

/// The three questions the alphabetic rules ask of the desktop's spell checker.
/// Languages are the capture table's spell-check ids ("en", "en_GB", "nb", ...).
class SpellChecker {
public:
    virtual ~SpellChecker() = default;
    /// A dictionary is installed for the language; false is the "no dictionary" answer.
    virtual bool hasDictionary(const QString& language) = 0;
    /// The user added the word to their personal word list.
    virtual bool isPersonalWord(const QString& word, const QString& language) = 0;
    /// The dictionary of the language knows the word.
    virtual bool isCorrectlySpelled(const QString& word, const QString& language) = 0;
};

} // namespace velm
