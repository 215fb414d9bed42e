/*
 * Hands the whole text to a single word-table replacement and ignores the context, so no tagging
 * is involved here.
 */
#include "AmericanSpellingFormatter.h"

#include "SpellingTables.h"

namespace velmotransform {

const LanguageSet& AmericanSpellingFormatter::languages()
{
    static const LanguageSet set = {"en"};
    return set;
}

icu::UnicodeString AmericanSpellingFormatter::transform(const icu::UnicodeString& text, TransformContext&) const
{
    return SpellingTables::american().replaceWordsFollowingCase(text);
}

} // namespace velmotransform
