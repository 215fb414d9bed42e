/*
 * Layers sets of optional text attributes, tests them for emptiness and compares them. The three
 * operations each hand a small lambda to one helper that walks the fields of two objects in step,
 * so a field added to the type takes part in them only once it is listed there.
 */
#include "velmomarkdown/TextAttributes.h"

namespace velmomarkdown {

namespace {

// Every key once, so that overlay, empty and comparison cannot drift apart.
template <typename Fn> void forEachKey(Fn&& fn, auto& a, auto& b)
{
    fn(a.font, b.font);
    fn(a.foreground, b.foreground);
    fn(a.background, b.background);
    fn(a.paragraph, b.paragraph);
    fn(a.kern, b.kern);
    fn(a.link, b.link);
    fn(a.underline, b.underline);
    fn(a.strikethrough, b.strikethrough);
    fn(a.strikethroughColor, b.strikethroughColor);
    fn(a.spellingState, b.spellingState);
    fn(a.nodeLinkId, b.nodeLinkId);
    fn(a.taskCheckbox, b.taskCheckbox);
    fn(a.taskCheckboxAccent, b.taskCheckboxAccent);
    fn(a.mentionChip, b.mentionChip);
    fn(a.bulletListMarker, b.bulletListMarker);
    fn(a.thematicBreak, b.thematicBreak);
    fn(a.blockquoteLevel, b.blockquoteLevel);
    fn(a.renderedImage, b.renderedImage);
    fn(a.imageIsBlock, b.imageIsBlock);
    fn(a.imageBounds, b.imageBounds);
    fn(a.blockOffsetY, b.blockOffsetY);
    fn(a.scrollableNaturalWidth, b.scrollableNaturalWidth);
    fn(a.scrollableSourceId, b.scrollableSourceId);
    fn(a.scrollableTotalHeight, b.scrollableTotalHeight);
    fn(a.scrollableFullRange, b.scrollableFullRange);
}

} // namespace

void TextAttributes::overlay(const TextAttributes& later)
{
    forEachKey(
        [](auto& mine, const auto& theirs) {
            // An unset key in the later set leaves the earlier value alone, so overlaying can add
            // or replace a value but cannot clear one.
            if (theirs) {
                mine = theirs;
            }
        },
        *this, later);
}

bool TextAttributes::empty() const
{
    bool any = false;
    forEachKey([&any](const auto& mine, const auto&) { any = any || mine.has_value(); }, *this, *this);
    return !any;
}

bool operator==(const TextAttributes& a, const TextAttributes& b)
{
    bool same = true;
    // After the first unequal pair the flag stays false; later pairs are visited but no longer
    // compared.
    forEachKey([&same](const auto& x, const auto& y) { same = same && x == y; }, a, b);
    return same;
}

} // namespace velmomarkdown
