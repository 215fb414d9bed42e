#pragma once

#include "velmomarkdown/MentionColorIndex.h"
#include "velmomarkdown/ThemeColor.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace velmomarkdown {

// The nested records of the editor configuration, one per concern. Points
// are Qt logical pixels; "alpha" is an opacity in 0...1.

/// How hidden Markdown markers and find matches look.
struct MarkerStyle {
    double hiddenMarkerFontSize = 0.1;
    double inlineCodeMarkerAlpha = 0.5;
    double findMatchHighlightAlpha = 0.65;
    friend bool operator==(const MarkerStyle&, const MarkerStyle&) = default;
};

struct CodeBlockStyle {
    double fontSizeScale = 0.85;
    double paragraphSpacing = 2.0;
    double horizontalIndent = 12.0;
    friend bool operator==(const CodeBlockStyle&, const CodeBlockStyle&) = default;
};

struct InlineCodeStyle {
    /// Carried for embedders; the editor does not read it.
    double fontSizeScale = 0.85;
    friend bool operator==(const InlineCodeStyle&, const InlineCodeStyle&) = default;
};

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

/// Heading sizes and spacing per level (1 to 6; shorter or longer lists work).
struct HeadingStyle {
    std::vector<double> fontMultipliers{2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
    std::vector<double> topSpacingEm{0.35, 0.3, 0.25, 0.2, 0.15, 0.1};

    /// The element of the level, clamped to the list (level 0 or below: the
    /// first; beyond the list: the last). An empty list counts 1.0, so a
    /// heading keeps the body size rather than failing.
    double fontMultiplier(int level) const { return lookup(fontMultipliers, level, 1.0); }
    /// The same; an empty list counts 0 (no space before the heading).
    double topSpacingEmForLevel(int level) const { return lookup(topSpacingEm, level, 0.0); }

    static double lookup(const std::vector<double>& values, int level, double whenEmpty)
    {
        if (values.empty()) {
            return whenEmpty;
        }
        const long long k = std::max<long long>(1, std::min<long long>(level, (long long)values.size()));
        return values[size_t(k - 1)];
    }
    friend bool operator==(const HeadingStyle&, const HeadingStyle&) = default;
};

struct ImageEmbedStyle {
    double minimumWidth = 50;
    double fallbackMaxWidth = 650;
    double unreasonableMaxWidth = 1000000;
    double paragraphSpacing = 8;
    double imageGap = 8;
    friend bool operator==(const ImageEmbedStyle&, const ImageEmbedStyle&) = default;
};

struct BlockLatexStyle {
    double paragraphSpacingBefore = 16;
    double paragraphSpacing = 20;
    /// Carried for embedders; the editor does not read it.
    double singleLetterPaddingBottom = 1;
    friend bool operator==(const BlockLatexStyle&, const BlockLatexStyle&) = default;
};

/// Carries no settings.
struct InlineLatexStyle {
    friend bool operator==(const InlineLatexStyle&, const InlineLatexStyle&) = default;
};

struct CheckboxStyle {
    double minimumExtraSpacing = 2.0;
    double extraSpacingPerFontPointFraction = 0.18;
    /// The next three are carried for embedders; the editor does not read them.
    double sizeFromFontHeightFactor = 0.92;
    double sizeFromMarkerWidthFactor = 0.95;
    double iconInsetFraction = 0.12;
    double circleSize = 15.0;
    double ringWidth = 1.5;
    double ringAlpha = 0.28;
    double ringAlphaHovered = 0.45;
    double checkmarkPointSize = 8.0;
    /// The desktop's accent, resolved when drawn, so it follows accent changes.
    ThemeColor defaultAccent = ThemeColor::semantic(SemanticColor::accent);
    friend bool operator==(const CheckboxStyle&, const CheckboxStyle&) = default;
};

struct BlockquoteStyle {
    double extraLineHeight = 0;
    friend bool operator==(const BlockquoteStyle&, const BlockquoteStyle&) = default;
};

struct LinkStyle {
    double activeLinkAlpha = 0.55;
    double incompleteLinkAlpha = 0.7;
    friend bool operator==(const LinkStyle&, const LinkStyle&) = default;
};

struct MentionStyle {
    /// The names styled as mentions, with their colours; empty styles none.
    QHash<QString, ThemeColor> colorsByName;
    /// More names styled as mentions, past those a list can hold; the
    /// longest name at an at sign wins, wherever it is listed.
    std::shared_ptr<const MentionColorIndex> moreColors;
    /// A QFont weight (1 to 1000) for mention text, when set.
    std::optional<int> fontWeight;
    /// 0 draws no chip.
    double backgroundAlpha = 0;
    double horizontalPadding = 3;
    double cornerRadius = 4;
    friend bool operator==(const MentionStyle&, const MentionStyle&) = default;
};

struct ParagraphStyle {
    double spacingFactor = 0.3;
    double lineHeightExtraSpacing = 2.0;
    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

struct OverscrollPolicy {
    double percent = 0.5;
    double maxPoints = 450;
    double minPoints = 40;
    double activationStartFraction = 0.15;
    double activationRangeFraction = 0.85;
    friend bool operator==(const OverscrollPolicy&, const OverscrollPolicy&) = default;
};

struct DragSelectionPolicy {
    double movementThreshold = 5;
    double edgeTriggerDistance = 5;
    double scrollStepPerTick = 12;
    double ticksPerSecond = 60;
    friend bool operator==(const DragSelectionPolicy&, const DragSelectionPolicy&) = default;
};

struct SafeAreaInsets {
    double top = 0;
    double leading = 0;
    double trailing = 0;
    double bottom = 0;
    friend bool operator==(const SafeAreaInsets&, const SafeAreaInsets&) = default;
};

struct ScrollersPolicy {
    bool hasVerticalScroller = true;
    bool hasHorizontalScroller = false;
    bool autohidesScrollers = true;

    static constexpr ScrollersPolicy hidden() { return {false, false, true}; }
    static constexpr ScrollersPolicy verticalAutohiding() { return {true, false, true}; }
    static constexpr ScrollersPolicy bothAutohiding() { return {true, true, true}; }
    static constexpr ScrollersPolicy verticalAlwaysVisible() { return {true, false, false}; }
    friend bool operator==(const ScrollersPolicy&, const ScrollersPolicy&) = default;
};

struct TextInsets {
    double horizontal = 0;
    double vertical = 0;
    friend bool operator==(const TextInsets&, const TextInsets&) = default;
};

struct SpellCheckingPolicy {
    bool continuousSpellChecking = true;
    bool grammarChecking = true;
    bool automaticSpellingCorrection = true;
    friend bool operator==(const SpellCheckingPolicy&, const SpellCheckingPolicy&) = default;
};

} // namespace velmomarkdown
