/*
 * Applies the fixed word table first and then three passes for words whose spelling depends on
 * their lexical class. Each pass works on the output of the one before and searches it afresh, so
 * offsets never carry over between passes. The context's tagger is shared by them and is reloaded
 * at the start of every pass.
 */
#include "BritishSpellingFormatter.h"

#include "BritishSenseRules.h"
#include "SpellingTables.h"

namespace velmotransform {

const LanguageSet& BritishSpellingFormatter::languages()
{
    static const LanguageSet set = {"en"};
    return set;
}

icu::UnicodeString BritishSpellingFormatter::transform(const icu::UnicodeString& text, TransformContext& context) const
{
    icu::UnicodeString current = SpellingTables::british().replaceWordsFollowingCase(text);
    current = taggedPass(current, SpellingTables::britishNouns(), Tag::noun, context.tagger);
    current = taggedPass(current, SpellingTables::britishVerbs(), Tag::verb, context.tagger);
    current = taggedPass(current, SpellingTables::britishLicence(), Tag::noun, context.tagger);
    return current;
}

icu::UnicodeString BritishSpellingFormatter::taggedPass(const icu::UnicodeString& text, const WordTable& table,
                                                        Tag required, TextTagger& tagger)
{
    // The tagger may still hold the text of an earlier pass, so it is loaded before any tag is
    // asked for.
    tagger.setString(text);
    const std::vector<PatternMatch> matches = table.matches(text);
    if (matches.empty()) {
        return text;
    }
    icu::UnicodeString current = text;
    // Going from last to first keeps the remaining offsets valid: a replacement such as "check" by
    // "cheque" shifts only the text behind it.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        if (tagger.tag(it->start(), TagScheme::lexicalClass) != required) {
            continue;
        }
        // The tag alone is not enough, as "check" is a noun in both senses; this looks at the
        // neighbouring words.
        if (!BritishSenseRules::britishFormFits(current, it->start(), it->end())) {
            continue;
        }
        const icu::UnicodeString word = it->group(current, 0);
        const icu::UnicodeString* value = table.valueFor(word);
        if (value == nullptr) {
            continue;
        }
        current.replace(it->start(), it->end() - it->start(), followingCase(word, *value));
        // Later tags are asked for against the changed text, so the tagger must be given it again
        // after each replacement.
        tagger.setString(current);
    }
    return current;
}

} // namespace velmotransform
