/*
 * Looks up the class of a function word in one constant table that is filled on first use. Each
 * word has exactly one class, whatever other roles it can play in a sentence, so callers get a
 * single answer without regard to context. The lists are added in a fixed order, and that order
 * settles which class wins for a word listed twice.
 */
#include "ClosedClassWords.h"

#include <string>
#include <unordered_map>

namespace velmotransform {

namespace {

// The keys are views of string literals, which live as long as the program, so the map owns no
// text.
const std::unordered_map<std::string_view, ClosedClass>& table()
{
    static const auto words = [] {
        std::unordered_map<std::string_view, ClosedClass> out;
        auto add = [&out](ClosedClass cls, std::initializer_list<std::string_view> list) {
            for (std::string_view word : list) {
                // `emplace` leaves an existing key alone, so the first list to name a word wins.
                // "no" is a determiner here although the interjections list it too; moving the
                // lists around would change that.
                out.emplace(word, cls);
            }
        };
        add(ClosedClass::determiner,
            {"a",    "an",  "the",     "this",    "that",   "these",   "those", "each", "every",
             "some", "any", "no",      "another", "either", "neither", "all",   "both", "much",
             "many", "few", "several", "such",    "what",   "which",   "whose"});
        add(ClosedClass::possessive, {"my", "your", "his", "her", "its", "our", "their"});
        // Contractions are filed under the pronoun they begin with, though they contain a verb:
        // "i'm" and "we'll" are subject pronouns.
        add(ClosedClass::subjectPronoun,
            {"i",    "we",    "they", "he",    "she",     "you",    "i'm", "we're", "they're", "you're",
             "he's", "she's", "i'll", "we'll", "they'll", "you'll", "i'd", "we'd",  "they'd",  "you'd"});
        // "it" is found only as an object pronoun, and "you" only as a subject pronoun, even where
        // the sentence uses them the other way.
        add(ClosedClass::objectPronoun, {"me", "us", "them", "him", "it"});
        // "one" is a pronoun and is left out of the numbers below; adding it there would have no
        // effect, as this list comes first.
        add(ClosedClass::pronoun,
            {"mine",     "yours",     "hers",       "ours",      "theirs",     "myself",     "yourself",
             "himself",  "herself",   "itself",     "ourselves", "yourselves", "themselves", "who",
             "whom",     "someone",   "somebody",   "something", "anyone",     "anybody",    "anything",
             "everyone", "everybody", "everything", "nobody",    "nothing",    "one",        "it's"});
        // Words that can also join clauses, such as "before", "after", "since" and "until", count
        // as prepositions.
        add(ClosedClass::preposition,
            {"of",      "in",     "on",      "at",     "by",      "for",     "with",       "about",   "against",
             "between", "into",   "through", "during", "before",  "after",   "above",      "below",   "from",
             "up",      "down",   "out",     "off",    "over",    "under",   "again",      "towards", "toward",
             "upon",    "within", "without", "across", "behind",  "beyond",  "near",       "onto",    "among",
             "amongst", "around", "along",   "beside", "besides", "despite", "except",     "inside",  "outside",
             "since",   "until",  "till",    "via",    "per",     "unlike",  "throughout", "beneath", "underneath"});
        // Kept apart from the prepositions, because a verb can follow it as well as a noun.
        add(ClosedClass::to, {"to"});
        add(ClosedClass::conjunction, {"and", "or", "but", "nor", "so", "yet", "because", "although", "though", "while",
                                       "whereas", "unless", "if", "whether", "than", "whilst"});
        add(ClosedClass::particle, {"please"});
        add(ClosedClass::modal, {"can", "could", "will", "would", "shall", "should", "may", "might", "must", "can't",
                                 "cannot", "couldn't", "won't", "wouldn't", "shouldn't", "mustn't", "shan't"});
        add(ClosedClass::auxiliary,
            {"am",     "is",     "are",     "was",     "were",   "be",     "been",    "being",  "have",
             "has",    "had",    "do",      "does",    "did",    "don't",  "doesn't", "didn't", "isn't",
             "aren't", "wasn't", "weren't", "haven't", "hasn't", "hadn't", "let's"});
        add(ClosedClass::adverb,
            {"not",  "never", "always",  "often",  "usually", "sometimes", "rarely",    "seldom",   "also",
             "just", "still", "already", "really", "only",    "even",      "ever",      "then",     "now",
             "here", "there", "very",    "too",    "quite",   "daily",     "regularly", "generally"});
        add(ClosedClass::interjection,
            {"oh", "ah", "uh", "um", "hmm", "wow", "hey", "hello", "hi", "yes", "no", "okay", "ok", "yeah", "thanks"});
        // Holds cardinal and ordinal words alike; digits such as "12" are not in the table.
        add(ClosedClass::number,
            {"zero",     "two",      "three",   "four",     "five",     "six",     "seven",   "eight",     "nine",
             "ten",      "eleven",   "twelve",  "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen",
             "nineteen", "twenty",   "thirty",  "forty",    "fifty",    "sixty",   "seventy", "eighty",    "ninety",
             "hundred",  "thousand", "million", "billion",  "first",    "second",  "third",   "fourth",    "fifth",
             "sixth",    "seventh",  "eighth",  "ninth",    "tenth"});
        return out;
    }();
    return words;
}

} // namespace

// The match is exact: "The" is not found, nor is "don’t" with the typographic apostrophe, since
// the keys use the plain one. An empty word gives no class either.
std::optional<ClosedClass> ClosedClassWords::classOf(std::string_view word)
{
    const auto& words = table();
    auto it = words.find(word);
    if (it == words.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace velmotransform
