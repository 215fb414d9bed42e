/*
 * Turns a text and a selection into the characters around it. The text is cut into grapheme
 * boundaries once, and the rest works on indexes into that list, so each result is a whole
 * character. A binary search finds the neighbours of the selection; a backward walk then finds the
 * nearest character that is not white space and notes line breaks on its way.
 */
#include "util/CursorContext.h"

#include "util/Graphemes.h"

#include <algorithm>

namespace velm {

CursorContext CursorContext::make(const std::optional<QString>& value, const std::optional<TextRange>& selection)
{
    CursorContext context;
    if (!value || !selection || selection->location < 0 || selection->length < 0 || selection->end() > value->size())
        return context;

    const QString& text = *value;
    const auto boundaries = graphemeBoundaries(text);
    const qsizetype start = selection->location;
    const qsizetype end = selection->end();
    auto slice = [&](qsizetype index) {
        return text.sliced(boundaries[index], boundaries[index + 1] - boundaries[index]);
    };

    // Index of the first boundary at or after a position.
    auto lowerBound = [&](qsizetype position) {
        return qsizetype(std::lower_bound(boundaries.begin(), boundaries.end(), position) - boundaries.begin());
    };

    const qsizetype startIndex = lowerBound(start);
    // With boundaries 0, 2, 3 a start of 2 gives index 1, and the character before is slice(0). A
    // start of 1 also gives index 1 but lies inside a character, so characterBefore stays absent
    // and the walk starts at -1, finding nothing.
    const bool startOnBoundary = boundaries[startIndex] == start;
    if (start > 0 && startOnBoundary)
        context.characterBefore = slice(startIndex - 1);

    if (end < text.size()) {
        // A position inside a character names the character that holds it.
        qsizetype endIndex = lowerBound(end);
        if (boundaries[endIndex] != end)
            --endIndex;
        context.characterAfter = slice(endIndex);
    }

    // Walk back over the characters that lie wholly before the start.
    qsizetype index = startOnBoundary ? startIndex - 1 : startIndex - 2;
    bool passedLineBreak = false;
    for (; index >= 0; --index) {
        const QString character = slice(index);
        if (!isWhitespaceCharacter(character)) {
            context.lastNonWhitespaceBefore = character;
            context.hasNewlineBeforeLastNonWhitespace = passedLineBreak;
            break;
        }
        if (isLineBreakCharacter(character))
            passedLineBreak = true;
    }
    return context;
}

} // namespace velm
