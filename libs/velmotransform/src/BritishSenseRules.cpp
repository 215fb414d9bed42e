/*
 * Decides from nearby words whether an ambiguous American word may take its British form.
 * `britishFormFits` lets unguarded words through at once, refuses hyphenated compounds, and
 * otherwise collects a few words on either side with `contextAround`. It then asks the one rule
 * that belongs to the word. The rules are plain set lookups that look for positive evidence, so a
 * word without telling neighbours keeps its American spelling. No state is kept between calls
 * apart from the constant word sets.
 */
#include "BritishSenseRules.h"

#include "TextSupport.h"

#include <unicode/uchar.h>

#include <set>
#include <string>
#include <vector>

namespace velmotransform {

namespace {

using WordSet = std::set<std::string, std::less<>>;

// Words looked at on each side. Four is just enough for "wrote him a large check", where the verb
// is the fourth word back.
constexpr size_t kWindow = 4;

struct Context {
    std::vector<std::string> before; // nearest first, same sentence
    std::vector<std::string> after;  // nearest first, same sentence
};

// A full stop counts wherever it stands, even inside a number: before "3.50 meters" only "50" is
// collected, which is still an amount.
bool isSentenceEnd(UChar32 c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u'\n';
}

// Currency signs, apostrophes and hyphens belong to the word, so that "$50", "cashier's" and
// "post-dated" arrive in one piece, as the word sets and `isAmount` expect them.
bool isWordChar(UChar32 c)
{
    return u_isalnum(c) || c == u'\'' || c == 0x2019 || c == u'$' || c == 0x00A3 || c == 0x20AC || c == u'-';
}

// Lower-cased words around the range, stopping at sentence ends; the typographic
// apostrophe is read as the plain one.
Context contextAround(const icu::UnicodeString& text, int32_t start, int32_t end)
{
    Context context;
    int32_t i = start;
    while (context.before.size() < kWindow && i > 0) {
        while (i > 0 && !isWordChar(text.char32At(text.moveIndex32(i, -1)))) {
            i = text.moveIndex32(i, -1);
            if (isSentenceEnd(text.char32At(i))) {
                // Jumping to the start of the text ends both loops: no word can be read from
                // there, so the check below breaks out.
                i = 0;
            }
        }
        const int32_t wordEnd = i;
        while (i > 0 && isWordChar(text.char32At(text.moveIndex32(i, -1)))) {
            i = text.moveIndex32(i, -1);
        }
        if (i == wordEnd) {
            break;
        }
        context.before.push_back(
            toUtf8(lowerCased(icu::UnicodeString(text, i, wordEnd - i)).findAndReplace(u"’", u"'")));
    }
    i = end;
    const int32_t n = text.length();
    while (context.after.size() < kWindow && i < n) {
        bool stop = false;
        while (i < n && !isWordChar(text.char32At(i))) {
            // The flag is only noted here and acted on after the gap has been skipped. Words
            // beyond a sentence end are never collected, so `after` is empty when the sentence
            // ends right behind the range.
            stop = stop || isSentenceEnd(text.char32At(i));
            i = text.moveIndex32(i, 1);
        }
        if (stop) {
            break;
        }
        const int32_t wordStart = i;
        while (i < n && isWordChar(text.char32At(i))) {
            i = text.moveIndex32(i, 1);
        }
        if (i == wordStart) {
            break;
        }
        context.after.push_back(
            toUtf8(lowerCased(icu::UnicodeString(text, wordStart, i - wordStart)).findAndReplace(u"’", u"'")));
    }
    return context;
}

// Reads past the end as an empty word, which is in none of the sets, so the rules need no size
// checks. The reference is only good as long as `words` is.
const std::string& at(const std::vector<std::string>& words, size_t index)
{
    static const std::string empty;
    return index < words.size() ? words[index] : empty;
}

bool in(const WordSet& set, const std::string& word)
{
    return set.count(word) > 0;
}

const WordSet& determiners()
{
    static const WordSet set = {"a",       "an",  "the",   "my",   "your",  "his",   "her",
                                "its",     "our", "their", "this", "that",  "these", "those",
                                "another", "one", "any",   "each", "every", "no",    "some"};
    return set;
}

bool isNumberWord(const std::string& word)
{
    static const WordSet words = {"one",      "two",     "three",     "four",      "five",     "six",      "seven",
                                  "eight",    "nine",    "ten",       "eleven",    "twelve",   "thirteen", "fourteen",
                                  "fifteen",  "sixteen", "seventeen", "eighteen",  "nineteen", "twenty",   "thirty",
                                  "forty",    "fifty",   "sixty",     "seventy",   "eighty",   "ninety",   "hundred",
                                  "thousand", "million", "hundreds",  "thousands", "half",     "few",      "several",
                                  "dozen",    "dozens",  "many"};
    return in(words, word);
}

bool isAmount(const std::string& word)
{
    if (word.empty()) {
        return false;
    }
    const unsigned char first = static_cast<unsigned char>(word[0]);
    // The pound and euro signs take several bytes in UTF-8, so they are compared as prefixes and
    // not by the first byte.
    return (first >= '0' && first <= '9') || first == '$' || word.rfind("£", 0) == 0 || word.rfind("€", 0) == 0 ||
           isNumberWord(word);
}

// The nearest word before the range that is not a determiner, an indirect
// object or one of a few plain adjectives ("wrote him a large check").
std::string headBefore(const Context& context)
{
    // For "wrote him a large check" the words come as "large", "a", "him", "wrote"; the first
    // three are skipped and "wrote" is returned. If nothing else is left, the result is empty and
    // matches no set.
    static const WordSet skippable = {"new",    "big",   "large", "small", "single", "separate",
                                      "second", "first", "final", "huge",  "hefty",  "old",
                                      "fat",    "me",    "you",   "him",   "us",     "them"};
    for (const std::string& word : context.before) {
        if (!in(determiners(), word) && !in(skippable, word)) {
            return word;
        }
    }
    return {};
}

// Payment verbs are sought through `headBefore`, across articles and plain adjectives, while the
// telling adjectives must stand directly before the word.
bool chequeFits(const Context& context)
{
    static const WordSet verbs = {
        "write",    "writes",   "wrote",     "written",    "writing", "cash",   "cashes",  "cashed",  "cashing",
        "deposit",  "deposits", "deposited", "depositing", "sign",    "signs",  "signed",  "signing", "endorse",
        "endorses", "endorsed", "endorsing", "forge",      "forges",  "forged", "forging", "bounce",  "bounced",
        "mail",     "mailed",   "issue",     "issues",     "issued",  "cut",    "cuts",    "send",    "sends",
        "sent",     "accept",   "accepts",   "accepted",   "pay",     "pays",   "paid"};
    static const WordSet adjectives = {"blank",      "certified", "cashier's", "traveler's", "traveller's",
                                       "travelers",  "rubber",    "bounced",   "uncashed",   "postdated",
                                       "post-dated", "void",      "voided",    "personal"};
    static const WordSet payments = {"pay", "paid", "paying", "pays", "payment", "payments"};
    static const WordSet following = {"bounced", "bounces", "bounce", "payable", "book", "books"};
    const std::string& previous = at(context.before, 0);
    if (in(verbs, headBefore(context)) || in(adjectives, previous)) {
        return true;
    }
    // The words are stored nearest first, so "paid by check" has "by" at 0 and "paid" at 1.
    if (previous == "by" && in(payments, at(context.before, 1))) {
        return true;
    }
    const std::string& next = at(context.after, 0);
    // "for" alone proves nothing: "check for $50" is a payment, "check for errors" is not.
    return in(following, next) || (next == "for" && isAmount(at(context.after, 1))) ||
           (next == "made" && at(context.after, 1) == "out");
}

// "bitter" is in two sets on purpose of position: before the word it describes the cold, after it
// the beer.
bool draughtFits(const Context& context)
{
    static const WordSet cold = {"cold", "chilly", "icy", "freezing", "bitter", "nasty"};
    static const WordSet drinks = {"beer", "beers", "ale", "ales", "lager", "lagers", "cider", "stout", "bitter"};
    static const WordSet animals = {"horse", "horses", "animal", "animals", "ox", "oxen", "excluder", "excluders"};
    const std::string& next = at(context.after, 0);
    if (in(cold, headBefore(context)) || in(drinks, next) || in(animals, next)) {
        return true;
    }
    // "beer on draft", "it's on draft."
    return at(context.before, 0) == "on" && (in(drinks, at(context.before, 1)) || context.after.empty());
}

bool kerbFits(const Context& context)
{
    static const WordSet places = {"on",    "off",      "onto",   "against",   "along",  "at",   "to",
                                   "from",  "over",     "by",     "near",      "beside", "into", "down",
                                   "up",    "past",     "across", "alongside", "hit",    "hits", "mounted",
                                   "mount", "mounting", "kerb",   "edge"};
    static const WordSet definite = {"the", "a", "that", "this"};
    if (at(context.after, 0) == "appeal") {
        return true;
    }
    // Both words are needed: "on the curb" fits, but "rules that curb spending" does not, since
    // "rules" is no place word.
    return in(definite, at(context.before, 0)) && in(places, at(context.before, 1));
}

// A length shows by an amount or unit word directly before it, or a measure directly after it:
// "ten meters", "square meter", "meters deep". "parking meter" has none of these and stays.
bool metreFits(const Context& context, const std::string& word)
{
    static const WordSet units = {"square", "cubic", "linear", "per"};
    static const WordSet measures = {"long",        "wide",       "high",  "tall",    "deep",  "away",
                                     "thick",       "across",     "apart", "squared", "below", "above",
                                     "underground", "underwater", "per",   "of"};
    const std::string& previous = at(context.before, 0);
    if (isAmount(previous) || in(units, previous) || in(measures, at(context.after, 0))) {
        return true;
    }
    // Only the plural counts here: "measured in meters" names the unit.
    return word == "meters" && previous == "in";
}

} // namespace

// `start` and `end` are UTF-16 offsets into `text` and must enclose the whole word, since it is
// compared in full after lower-casing.
bool BritishSenseRules::britishFormFits(const icu::UnicodeString& text, int32_t start, int32_t end)
{
    const std::string word = toUtf8(lowerCased(icu::UnicodeString(text, start, end - start)));
    // A word added here also needs its own branch below, or it falls through to the rule for
    // metres.
    const bool guarded = word == "check" || word == "checks" || word == "draft" || word == "drafts" || word == "curb" ||
                         word == "curbs" || word == "meter" || word == "meters";
    if (!guarded) {
        return true;
    }
    // Part of a compound: check-in, spot-check, draft-dodger.
    if ((start > 0 && text.charAt(start - 1) == u'-') || (end < text.length() && text.charAt(end) == u'-')) {
        return false;
    }
    // Has to come after the compound test: hyphens are word characters here, so "check-in" would
    // yield "-in" as the next word.
    const Context context = contextAround(text, start, end);
    if (word == "check" || word == "checks") {
        return chequeFits(context);
    }
    if (word == "draft" || word == "drafts") {
        return draughtFits(context);
    }
    if (word == "curb" || word == "curbs") {
        return kerbFits(context);
    }
    return metreFits(context, word);
}

} // namespace velmotransform
