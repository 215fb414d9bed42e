/*
 * Pins the default values of the editor configuration and the lookups built on them: heading sizes
 * by level, scroller visibility and theme colours. The default configuration and theme are shared
 * objects handed out by reference, so the tests change copies and then check that the shared ones
 * kept their values. A theme colour may name a semantic colour instead of holding one, and it
 * becomes a real colour when it is resolved against a palette and an appearance.
 */
#include "velmomarkdown/MarkdownEditorConfiguration.h"

#include <gtest/gtest.h>

using namespace velmomarkdown;

namespace {

TEST(HeadingStyle, LookupTable)
{
    const HeadingStyle defaults;
    // Shorter than the defaults, to show that the last entry stands in for the deeper levels.
    HeadingStyle three;
    three.fontMultipliers = {3.0, 2.0, 1.25};
    three.topSpacingEm = {0.5, 0.4, 0.3};
    HeadingStyle empty;
    empty.fontMultipliers.clear();
    empty.topSpacingEm.clear();
    struct Case {
        const HeadingStyle* style;
        int level;
        double multiplier;
        double spacing;
    };
    // Levels count from 1 and are held within the list: 0 and INT_MIN give the first entry, 7 and
    // INT_MAX the last. With three entries, level 6 gives 1.25. An empty list gives the neutral
    // multiplier 1.0 and spacing 0.0. The INT extremes also catch arithmetic on the level before
    // it is limited, as INT_MIN - 1 would overflow.
    const Case cases[] = {
        {&defaults, 1, 2.0, 0.35}, {&defaults, 6, 0.67, 0.1}, {&defaults, 7, 0.67, 0.1}, {&defaults, 0, 2.0, 0.35},
        {&defaults, -4, 2.0, 0.35}, {&defaults, INT_MIN, 2.0, 0.35}, {&defaults, INT_MAX, 0.67, 0.1},
        {&three, 3, 1.25, 0.3}, {&three, 6, 1.25, 0.3}, {&three, 2, 2.0, 0.4},
        {&empty, 1, 1.0, 0.0}, {&empty, 0, 1.0, 0.0}, {&empty, 9, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.style->fontMultiplier(c.level), c.multiplier) << c.level;
        EXPECT_EQ(c.style->topSpacingEmForLevel(c.level), c.spacing) << c.level;
    }
}

TEST(MarkdownEditorConfiguration, DefaultsAndCopies)
{
    const MarkdownEditorConfiguration& defaults = MarkdownEditorConfiguration::defaultConfiguration();
    // The same address on both calls: callers share one object, and a reference to it stays
    // usable.
    EXPECT_EQ(&defaults, &MarkdownEditorConfiguration::defaultConfiguration());
    EXPECT_EQ(defaults.readingWidth, std::nullopt);
    EXPECT_EQ(defaults.heightBehavior, MarkdownEditorConfiguration::HeightBehavior::scrolls);
    EXPECT_FALSE(defaults.rawSourceMode);
    EXPECT_EQ(defaults.lists.maximumNestingLevel, 3);
    EXPECT_EQ(defaults.lists.indentPerLevel, 27.5);
    EXPECT_EQ(defaults.markers.findMatchHighlightAlpha, 0.65);
    EXPECT_EQ(defaults.imageEmbed.unreasonableMaxWidth, 1000000);
    EXPECT_EQ(defaults.overscroll.maxPoints, 450);
    EXPECT_EQ(defaults.checkbox.circleSize, 15.0);
    EXPECT_TRUE(defaults.mention.colorsByName.isEmpty());
    EXPECT_EQ(defaults.mention.fontWeight, std::nullopt);
    EXPECT_EQ(defaults.spellChecking, (SpellCheckingPolicy{true, true, true}));
    EXPECT_EQ(defaults.scrollers, ScrollersPolicy::verticalAutohiding());
    EXPECT_EQ(ScrollersPolicy::verticalAlwaysVisible(), (ScrollersPolicy{true, false, false}));
    EXPECT_TRUE(defaults.showsVerticalScroller());

    // Only the height behaviour differs from the defaults. The scroller policy is unchanged, so
    // the height behaviour must win over it.
    MarkdownEditorConfiguration fitting = defaults;
    fitting.heightBehavior = MarkdownEditorConfiguration::HeightBehavior::fitsContent;
    EXPECT_FALSE(fitting.showsVerticalScroller()) << "fitting its content, the view never scrolls itself";

    // Copies own their lists and colours. Clearing the multipliers here must leave the six entries
    // of the shared defaults in place.
    MarkdownEditorConfiguration copy = defaults;
    copy.theme.bodyText = ThemeColor::fixed(Qt::red);
    copy.headings.fontMultipliers.clear();
    EXPECT_EQ(defaults.theme.bodyText, ThemeColor::semantic(SemanticColor::label));
    EXPECT_EQ(defaults.headings.fontMultipliers.size(), 6u);
}

TEST(MarkdownEditorTheme, ColoursResolveWhenUsed)
{
    const MarkdownEditorTheme& theme = MarkdownEditorTheme::defaultTheme();
    // The two find colours are one colour; other matches take the marker alpha.
    EXPECT_EQ(theme.findMatchHighlight, theme.findCurrentMatchHighlight);
    EXPECT_EQ(theme.resolve(theme.findMatchHighlight, Appearance::light),
              theme.palette.pair(SemanticColor::yellow).light);
    EXPECT_FLOAT_EQ(theme.resolve(theme.highlightColor, Appearance::dark).alphaF(), 0.4f);
    // QColor::rgb() reports an opaque value, so this compares the hue alone, and the 0.4 alpha is
    // checked separately above.
    EXPECT_EQ(theme.resolve(theme.highlightColor, Appearance::dark).rgb(),
              theme.palette.pair(SemanticColor::orange).dark.rgb());
    // Resolved for the dark appearance and still black: this colour does not follow the
    // appearance.
    EXPECT_EQ(theme.resolve(theme.latexLightModeText, Appearance::dark), QColor(Qt::black));

    // One configuration, restyled after the embedder's colours and the
    // appearance change: the colour is looked up when it is drawn.
    MarkdownEditorConfiguration configuration = MarkdownEditorConfiguration::defaultConfiguration();
    // Taken before the palette changes. It still gives the new colour below because it refers to
    // the label entry and not to a stored RGB value.
    const ThemeColor body = configuration.theme.bodyText;
    EXPECT_NE(configuration.theme.resolve(body, Appearance::light), configuration.theme.resolve(body, Appearance::dark));
    // The light colour comes first in a pair, so the dark appearance gives (4, 5, 6).
    configuration.theme.palette.setPair(SemanticColor::label, {QColor(1, 2, 3), QColor(4, 5, 6)});
    EXPECT_EQ(configuration.theme.resolve(body, Appearance::dark), QColor(4, 5, 6));
    // A colour can also be resolved directly against a palette, without going through a theme.
    EXPECT_EQ(configuration.checkbox.defaultAccent.resolve(configuration.theme.palette, Appearance::light),
              configuration.theme.palette.pair(SemanticColor::accent).light);
    // The palette was changed in a copy, so the shared theme still resolves the same colour to the
    // fallback palette's entry.
    EXPECT_EQ(MarkdownEditorTheme::defaultTheme().resolve(body, Appearance::dark),
              SemanticPalette::fallback().pair(SemanticColor::label).dark);
}

} // namespace
