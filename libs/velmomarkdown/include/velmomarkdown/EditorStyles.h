#pragma once

namespace velmomarkdown {

/// List styling and the list editing rules.
struct ListStyle {
    /// Paragraph styling and decorations of list items, and the Return and Tab rules.
    bool helpersEnabled = true;
    /// Typing an opening bracket inserts its closing partner.
    bool autoClosePairsEnabled = true;
    /// Points of indentation per nesting level; also the spacing of the 24 tab stops.
    double indentPerLevel = 27.5;
    /// Deepest level Tab reaches. The editing rules read it from the shared
    /// default, not from an editor's own configuration.
    int maximumNestingLevel = 3;
    /// Points added to the line height of list lines.
    double extraLineHeight = 2.0;

    friend bool operator==(const ListStyle&, const ListStyle&) = default;
};

} // namespace velmomarkdown
