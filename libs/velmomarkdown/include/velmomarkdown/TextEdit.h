#pragma once

namespace velmomarkdown {

/// One change of a text, in UTF-16 units: `removed` units at `position` were
/// replaced by `added` units (what QTextDocument::contentsChange reports).
struct TextEdit {
    int position = 0;
    int removed = 0;
    int added = 0;

    /// The one edit that does what this one followed by `next` does, on a
    /// text of `lengthBefore` units before this edit.
    TextEdit followedBy(TextEdit next, int lengthBefore) const
    {
        const int lengthBetween = lengthBefore - removed + added;
        const int lengthAfter = lengthBetween - next.removed + next.added;
        const int keptHead = position < next.position ? position : next.position;
        const int tail = lengthBefore - position - removed;
        const int nextTail = lengthBetween - next.position - next.removed;
        const int keptTail = tail < nextTail ? tail : nextTail;
        return {keptHead, lengthBefore - keptHead - keptTail, lengthAfter - keptHead - keptTail};
    }

    friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

} // namespace velmomarkdown
