#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmotransform {

enum class TagScheme {
    lexicalClass,
    nameType,
    nameTypeOrLexicalClass,
};

enum class Tag {
    noun,
    verb,
    adjective,
    adverb,
    pronoun,
    determiner,
    particle,
    preposition,
    number,
    conjunction,
    interjection,
    otherWord,
    sentenceTerminator,
    openQuote,
    closeQuote,
    openParenthesis,
    closeParenthesis,
    dash,
    otherPunctuation,
    paragraphBreak,
    whitespace,
    personalName,
    placeName,
    organizationName,
};

/// One token of the tagged text in word units; offsets are UTF-16 units.
struct TaggedToken {
    int32_t start = 0;
    int32_t end = 0;
    std::optional<Tag> tag;
};

/// Lexical classes and name types of a text, in word units (white space and
/// punctuation come as tokens of their own). One instance is driven by one
/// run at a time.
class TextTagger {
public:
    virtual ~TextTagger() = default;

    virtual void setString(const icu::UnicodeString& text) = 0;
    virtual const icu::UnicodeString& string() const = 0;

    /// Tag of the token that contains `offset`; none outside the text.
    virtual std::optional<Tag> tag(int32_t offset, TagScheme scheme) = 0;
    /// Every token of the whole text, in text order.
    virtual std::vector<TaggedToken> tokens(TagScheme scheme) = 0;
};

} // namespace velmotransform
