#pragma once

#include "util/NameTagger.h"
#include "util/TextRange.h"

#include <QString>

#include <optional>

namespace velm {

/// What to do with the first letter of inserted text.
enum class CapitalizationChange { none, lowercase, uppercase };

/// The first word of a text and where it lies (UTF-16 offsets).
struct FirstWord {
    QString word;
    TextRange range;
};

// Text rules for fitting inserted text to the characters around the insertion
// point. They hold no state; any thread.

/// A letter or number, or a character made only of visible ASCII and the
/// dashes, curly quotes and ellipsis: text that a sentence continues after.
bool isWordOrPunctuation(QStringView character);

/// From the last non-whitespace character before the insertion point and
/// whether a line break lies between.
CapitalizationChange capitalizationChange(const std::optional<QString>& after, bool lineBreakBetween);

/// The first run of non-whitespace characters; absent for a text of only
/// white space.
std::optional<FirstWord> firstWord(const QString& text);

/// `text` with `range` replaced by `replacement`; the range is clamped to the text.
QString replacingSubrange(TextRange range, const QString& replacement, const QString& text);

/// `text` with its first word's first letter lower- or upper-cased as the
/// context asks. The bare pronoun "I" and names keep their capital.
QString applyContextCapitalization(const QString& text, const std::optional<QString>& after, bool lineBreakBetween,
                                   const NameTagger& tagger = defaultNameTagger());

/// One space after a closing ".", "!" or "?" when the text continues a
/// sentence and the next character is not blank.
QString appendSpaceAfterSentenceEnd(const QString& text, CapitalizationChange change, bool nextCharacterIsBlank);

} // namespace velm
