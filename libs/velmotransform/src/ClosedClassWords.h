#pragma once

#include <optional>
#include <string_view>

namespace velmotransform {

/// English function words, which WordNet leaves out.
enum class ClosedClass {
    determiner,
    possessive,     ///< my, your, their: a determiner before a noun
    subjectPronoun, ///< I, we, they: a verb follows
    objectPronoun,
    pronoun,
    preposition,
    to, ///< preposition or infinitive particle
    conjunction,
    particle,
    modal,     ///< can, will, should
    auxiliary, ///< be, have and do forms
    adverb,    ///< not, never, always: come between subject and verb
    interjection,
    number,
};

class ClosedClassWords {
public:
    /// Class of a lower-case word, none for open-class words.
    static std::optional<ClosedClass> classOf(std::string_view word);
};

} // namespace velmotransform
