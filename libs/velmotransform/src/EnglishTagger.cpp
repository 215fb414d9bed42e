/*
 * Splits a text into words and the pieces between them and tags each as a part of speech, a kind
 * of name or a kind of punctuation. setString comes first; tag() then tokenizes just the sentence
 * around the offset asked for, while tokens() covers the whole text. Parts of speech come from
 * closed word classes, then from lexicon entries weighed by neighbouring words, then from word
 * endings. Names come from a list or from capitals inside a sentence. Tokens, entries and tags are
 * kept between calls, so asking for a tag changes the object's state.
 */
#include "EnglishTagger.h"

#include "LanguageRecognizer.h"
#include "ProperNounList.h"
#include "TextSupport.h"

#include <unicode/locid.h>
#include <unicode/rbbi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <set>

namespace velmotransform {

namespace {

using Lexicon = WordNetLexicon;

// Lexicon answers kept across texts; dictation reuses a small vocabulary.
constexpr size_t kLexiconCacheSize = 20000;

// The word must be longer than the suffix: "less" alone does not count as ending in "less".
bool endsWith(const std::string& word, std::string_view suffix)
{
    return word.size() > suffix.size() && word.compare(word.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Tag tagOfClosedClass(ClosedClass cls)
{
    switch (cls) {
    case ClosedClass::determiner:
    case ClosedClass::possessive: return Tag::determiner;
    case ClosedClass::subjectPronoun:
    case ClosedClass::objectPronoun:
    case ClosedClass::pronoun: return Tag::pronoun;
    case ClosedClass::preposition:
    // Default for "to"; lexicalTag turns it into a particle when it introduces an infinitive.
    case ClosedClass::to: return Tag::preposition;
    case ClosedClass::conjunction: return Tag::conjunction;
    case ClosedClass::particle: return Tag::particle;
    case ClosedClass::modal:
    case ClosedClass::auxiliary: return Tag::verb;
    case ClosedClass::adverb: return Tag::adverb;
    case ClosedClass::interjection: return Tag::interjection;
    case ClosedClass::number: return Tag::number;
    }
    return Tag::otherWord;
}

Tag tagOfPartOfSpeech(Lexicon::PartOfSpeech pos)
{
    switch (pos) {
    case Lexicon::kNoun: return Tag::noun;
    case Lexicon::kVerb: return Tag::verb;
    case Lexicon::kAdjective: return Tag::adjective;
    case Lexicon::kAdverb: return Tag::adverb;
    }
    return Tag::otherWord;
}

// The class a word of unknown lexicon entry most likely has, from its ending.
Tag guessedTag(const std::string& lower, bool capitalised)
{
    // A capital outranks the endings, so an unknown "Bering" is a noun although it ends in "ing".
    // Uncapitalised, "zorbly" gives adverb, "zorbing" verb, "zorbic" adjective and "zorb" noun.
    if (capitalised) {
        return Tag::noun;
    }
    if (endsWith(lower, "ly")) {
        return Tag::adverb;
    }
    if (endsWith(lower, "ing") || endsWith(lower, "ed")) {
        return Tag::verb;
    }
    for (std::string_view suffix : {"ous", "ful", "ive", "able", "ible", "al", "ic", "less"}) {
        if (endsWith(lower, suffix)) {
            return Tag::adjective;
        }
    }
    return Tag::noun;
}

// The most frequent part of speech of an entry; ties go to noun, verb, adjective, adverb.
Lexicon::PartOfSpeech likeliest(const Lexicon::Entry& entry)
{
    std::optional<Lexicon::PartOfSpeech> best;
    for (uint8_t pos = 0; pos < 4; ++pos) {
        const auto candidate = static_cast<Lexicon::PartOfSpeech>(pos);
        // Only parts of speech the entry has can win, so one with a count of 0 still beats those
        // that are absent. An entry with none at all comes out as noun.
        if (entry.has(candidate) && (!best || entry.counts[pos] > entry.counts[*best])) {
            best = candidate;
        }
    }
    return best.value_or(Lexicon::kNoun);
}

// Words followed by a bare verb, as in "did check" or "let's check". openClassTag needs them apart
// from other auxiliaries, after which it asks for an "ing" or "ed" form.
bool isDoForm(const std::string& word)
{
    static const std::set<std::string, std::less<>> forms = {"do",      "does",   "did",  "don't",
                                                             "doesn't", "didn't", "let's"};
    return forms.count(word) > 0;
}

} // namespace

EnglishTagger::EnglishTagger() : EnglishTagger(WordNetLexicon::shared(), ProperNounList::shared()) {}

EnglishTagger::EnglishTagger(const WordNetLexicon& lexicon, const ProperNounList& names)
    : m_lexicon(lexicon), m_names(names)
{
    UErrorCode status = U_ZERO_ERROR;
    m_wordIterator.reset(icu::BreakIterator::createWordInstance(icu::Locale("en"), status));
    if (U_FAILURE(status)) {
        // Without an iterator tokenize yields no tokens, so tag() gives no value and tokens() an
        // empty list.
        m_wordIterator.reset();
    }
}

EnglishTagger::~EnglishTagger() = default;

void EnglishTagger::setString(const icu::UnicodeString& text)
{
    m_text = text;
    m_tokensFrom = 0;
    // An end of -1 marks the window as empty: each valid offset lies outside it, and even an empty
    // text differs from it, so the next request tokenizes afresh. The lexicon cache stays, since
    // its answers depend on the word and not on the text.
    m_tokensTo = -1;
    m_tokens.clear();
    m_entries.clear();
    m_capitalisesNouns.reset();
}

// Replaces the current window by [from, to) and drops everything known about the old one. Token
// indices and entry references obtained earlier are invalid afterwards.
void EnglishTagger::tokenize(int32_t from, int32_t to)
{
    m_tokensFrom = from;
    m_tokensTo = to;
    m_tokens.clear();
    m_entries.clear();
    if (!m_wordIterator || from >= to) {
        return;
    }
    const icu::UnicodeString part(m_text, from, to - from);
    // The iterator keeps referring to the string it is given, so `part` must stay alive and
    // unchanged throughout the loop.
    m_wordIterator->setText(part);
    int32_t start = m_wordIterator->first();
    for (int32_t end = m_wordIterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = m_wordIterator->next()) {
        Token token;
        // The iterator counts from the start of `part`; adding `from` makes the offsets refer to
        // m_text, which the other methods index directly.
        token.start = from + start;
        token.end = from + end;
        const int32_t status = m_wordIterator->getRuleStatus();
        // Statuses below this limit belong to white space and punctuation. Numbers lie above it,
        // so "42" is both a word and a number, and code that treats them differently has to test
        // isNumber first.
        token.isWord = status >= UBRK_WORD_NONE_LIMIT;
        token.isNumber = status >= UBRK_WORD_NUMBER && status < UBRK_WORD_NUMBER_LIMIT;
        if (token.isWord) {
            icu::UnicodeString lower = lowerCased(icu::UnicodeString(part, start, end - start));
            // Brings typographic apostrophes into the form the word lists use, so that "don’t" is
            // found as "don't".
            lower.findAndReplace(u"’", u"'");
            token.lower = toUtf8(lower);
            token.closedClass = ClosedClassWords::classOf(token.lower);
        }
        m_tokens.push_back(std::move(token));
    }
    // Runs parallel to m_tokens; entryOf fills a slot when its word is first looked up.
    m_entries.assign(m_tokens.size(), std::nullopt);
    // Number the sentences: one ends at a token holding a terminator or line break.
    size_t sentence = 0;
    for (Token& token : m_tokens) {
        token.sentence = sentence;
        // The terminator still belongs to the sentence it closes. Words are exempt, so the full
        // stop inside "3.5" ends nothing.
        if (!token.isWord && endsSentence(token)) {
            ++sentence;
        }
    }
    // One slot more than there are terminators, because tokens after the last one carry that
    // number too. "Hi. Bye" has sentences 0 and 1 and needs two slots.
    m_titleCased.assign(sentence + 1, std::nullopt);
}

void EnglishTagger::tokenizeAll()
{
    // Tokens that already span the whole text are kept, together with the tags worked out for
    // them.
    if (m_tokensFrom != 0 || m_tokensTo != m_text.length()) {
        tokenize(0, m_text.length());
    }
}

// Gives the half-open range of the sentence holding `offset`, its terminator included. In "Hi. Go
// on." offset 4 gives {3, 10}: the search backwards stops behind the first full stop, the one
// forwards at the last.
std::pair<int32_t, int32_t> EnglishTagger::sentenceAround(int32_t offset) const
{
    // Hides the member of the same name and is stricter: a full stop, "!" or "?" counts only
    // before white space or at the end of the text, so "3.5" or "example.com" is not cut apart.
    // Line breaks always count.
    auto endsSentence = [this](int32_t i) {
        const UChar c = m_text.charAt(i);
        if (c == u'\n' || c == 0x2029) {
            return true;
        }
        if (c != u'.' && c != u'!' && c != u'?') {
            return false;
        }
        return i + 1 >= m_text.length() || u_isUWhiteSpace(m_text.char32At(i + 1));
    };
    int32_t from = offset;
    while (from > 0 && !endsSentence(from - 1)) {
        --from;
    }
    int32_t to = offset;
    while (to < m_text.length() && !endsSentence(to)) {
        ++to;
    }
    return {from, std::min(to + 1, m_text.length())};
}

// Finds the token covering `offset`, moving the window to its sentence when it lies outside. The
// index returned holds only until the window moves again.
std::optional<size_t> EnglishTagger::tokenAt(int32_t offset)
{
    if (offset < 0 || offset >= m_text.length()) {
        return std::nullopt;
    }
    if (offset < m_tokensFrom || offset >= m_tokensTo) {
        const auto [from, to] = sentenceAround(offset);
        tokenize(from, to);
    }
    // Finds the first token that starts after the offset and steps back by one. With starts 0, 2
    // and 3, offset 2 leads to the token at 3 and so to index 1.
    auto it = std::upper_bound(m_tokens.begin(), m_tokens.end(), offset,
                               [](int32_t value, const Token& token) { return value < token.start; });
    if (it == m_tokens.begin()) {
        return std::nullopt;
    }
    return static_cast<size_t>(std::distance(m_tokens.begin(), it) - 1);
}

std::optional<Tag> EnglishTagger::tag(int32_t offset, TagScheme scheme)
{
    const auto index = tokenAt(offset);
    if (!index) {
        return std::nullopt;
    }
    return tagOf(*index, scheme);
}

std::vector<TaggedToken> EnglishTagger::tokens(TagScheme scheme)
{
    // Widens the window to the full text, so later tag() calls find their offset inside it and
    // reuse these tokens.
    tokenizeAll();
    std::vector<TaggedToken> out;
    out.reserve(m_tokens.size());
    for (size_t i = 0; i < m_tokens.size(); ++i) {
        out.push_back(TaggedToken{m_tokens[i].start, m_tokens[i].end, tagOf(i, scheme)});
    }
    return out;
}

std::optional<Tag> EnglishTagger::tagOf(size_t index, TagScheme scheme)
{
    const Token& token = m_tokens[index];
    // Pieces between words get the same tag under each scheme.
    if (!token.isWord) {
        return punctuationTag(token);
    }
    switch (scheme) {
    case TagScheme::lexicalClass: return lexicalTag(index);
    // A word that is no name is still tagged here, as otherWord; the combined scheme falls back to
    // its part of speech instead.
    case TagScheme::nameType: return nameTag(index).value_or(Tag::otherWord);
    case TagScheme::nameTypeOrLexicalClass:
        if (auto name = nameTag(index)) {
            return name;
        }
        return lexicalTag(index);
    }
    return std::nullopt;
}

std::optional<Tag> EnglishTagger::punctuationTag(const Token& token) const
{
    const icu::UnicodeString piece(m_text, token.start, token.end - token.start);
    bool allSpace = true;
    bool lineBreak = false;
    for (int32_t i = 0; i < piece.length(); i = piece.moveIndex32(i, 1)) {
        const UChar32 c = piece.char32At(i);
        allSpace = allSpace && u_isUWhiteSpace(c);
        lineBreak = lineBreak || c == u'\n' || c == u'\r' || c == 0x2029;
    }
    // A piece made up wholly of white space is a paragraph break as soon as it holds one line
    // break. For other pieces the first character alone decides.
    if (allSpace) {
        return lineBreak ? Tag::paragraphBreak : Tag::whitespace;
    }
    const UChar32 c = piece.char32At(0);
    switch (c) {
    case u'.':
    case u'!':
    case u'?':
    case 0x2026: return Tag::sentenceTerminator;
    case 0x201C:
    case 0x2018:
    case 0x00AB: return Tag::openQuote;
    case 0x201D:
    case 0x2019:
    case 0x00BB: return Tag::closeQuote;
    case u'"':
    case u'\'':
        // Straight quotes look the same on both sides, so the character before decides: at the
        // start of the text or after white space they open, elsewhere they close.
        return token.start == 0 || u_isUWhiteSpace(m_text.char32At(token.start - 1)) ? Tag::openQuote : Tag::closeQuote;
    case u'(':
    case u'[':
    case u'{': return Tag::openParenthesis;
    case u')':
    case u']':
    case u'}': return Tag::closeParenthesis;
    case u'-':
    case 0x2013:
    case 0x2014: return Tag::dash;
    default: return Tag::otherPunctuation;
    }
}

// Looks back for the nearest word, numbers included, without leaving the sentence. Commas, quotes
// and spaces are passed over; a terminator yields no value, which keeps the context rules from
// reading across sentences.
std::optional<size_t> EnglishTagger::previousWord(size_t index) const
{
    for (size_t i = index; i-- > 0;) {
        const Token& token = m_tokens[i];
        if (token.isWord) {
            return i;
        }
        if (endsSentence(token)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<size_t> EnglishTagger::nextWord(size_t index) const
{
    for (size_t i = index + 1; i < m_tokens.size(); ++i) {
        const Token& token = m_tokens[i];
        if (token.isWord) {
            return i;
        }
        if (endsSentence(token)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// True if a terminator or line break stands anywhere in the token. Callers rule out words
// beforehand, as a number such as "3.5" would otherwise qualify.
bool EnglishTagger::endsSentence(const Token& token) const
{
    for (int32_t k = token.start; k < token.end; ++k) {
        const UChar c = m_text.charAt(k);
        if (c == u'.' || c == u'!' || c == u'?' || c == u'\n' || c == 0x2029) {
            return true;
        }
    }
    return false;
}

// Only a word in between makes this false, so the first word after an opening quote or bracket
// still starts the sentence.
bool EnglishTagger::startsSentence(size_t index) const
{
    for (size_t i = index; i-- > 0;) {
        const Token& token = m_tokens[i];
        if (token.isWord) {
            return false;
        }
        if (endsSentence(token)) {
            return true;
        }
    }
    return true;
}

// Looks in the token's own slot, then in the cache shared across texts, then in the lexicon. The
// slot holds its own copy, so the reference returned survives a clearing of the cache and lasts
// until the next tokenize.
const WordNetLexicon::Entry& EnglishTagger::entryOf(size_t index)
{
    if (!m_entries[index]) {
        const std::string& word = m_tokens[index].lower;
        auto cached = m_lexiconCache.find(word);
        if (cached == m_lexiconCache.end()) {
            // The full cache is emptied as a whole and refills on demand. This has to happen
            // before the insertion, because clearing would invalidate the iterator read below.
            if (m_lexiconCache.size() >= kLexiconCacheSize) {
                m_lexiconCache.clear();
            }
            cached = m_lexiconCache.emplace(word, m_lexicon.lookup(word)).first;
        }
        m_entries[index] = cached->second;
    }
    return *m_entries[index];
}

bool EnglishTagger::couldBeVerb(size_t index)
{
    const Token& token = m_tokens[index];
    // The closed class settles the matter where there is one; the lexicon is asked only about the
    // other words.
    if (token.closedClass) {
        return token.closedClass == ClosedClass::modal || token.closedClass == ClosedClass::auxiliary;
    }
    return entryOf(index).has(Lexicon::kVerb);
}

bool EnglishTagger::isNounLike(size_t index)
{
    const Token& token = m_tokens[index];
    if (token.closedClass || token.isNumber) {
        return false;
    }
    const auto& entry = entryOf(index);
    // A word missing from the lexicon passes as a noun, in line with the default of guessedTag.
    return entry.mask == 0 || entry.has(Lexicon::kNoun);
}

// Tells the "to" of "want to check" from the one of "to school"; `index` is the position of "to"
// itself. The next word must be outside the closed classes and have a verb sense.
bool EnglishTagger::isInfinitiveTo(size_t index)
{
    // Verbs and adjectives that take an infinitive: "want to check", "able to pay".
    static const std::set<std::string, std::less<>> governors = {
        "want",    "wants",   "wanted", "need",     "needs",   "needed",   "have",      "has",     "had",
        "going",   "able",    "try",    "tries",    "tried",   "trying",   "like",      "likes",   "liked",
        "love",    "loves",   "hope",   "hopes",    "hoped",   "plan",     "plans",     "planned", "decide",
        "decided", "forget",  "forgot", "remember", "learn",   "learned",  "learnt",    "how",     "used",
        "ought",   "begin",   "began",  "start",    "started", "continue", "continued", "agree",   "agreed",
        "refuse",  "refused", "expect", "expected", "promise", "promised", "seem",      "seems",   "seemed",
        "wish",    "would",   "sure",   "ready",    "glad",    "happy",    "easy",      "hard",    "time",
        "order",   "helps",   "help",   "helped",   "asked",   "told",     "allowed"};
    const auto next = nextWord(index);
    if (!next || m_tokens[*next].closedClass || !couldBeVerb(*next)) {
        return false;
    }
    if (const auto previous = previousWord(index); previous && governors.count(m_tokens[*previous].lower) > 0) {
        return true;
    }
    const auto& entry = entryOf(*next);
    // With no governing word before it, frequency decides, and a tie favours the verb: counts of
    // 10 and 10 make an infinitive, 4 as verb against 9 as noun do not.
    return !entry.has(Lexicon::kNoun) || entry.counts[Lexicon::kVerb] >= entry.counts[Lexicon::kNoun];
}

// Works out a token's part of speech once and stores it. The context rules read only the
// neighbours' classes, spelling and lexicon entries, never their finished tags, so the result does
// not depend on the order in which tokens are asked for and no recursion arises.
Tag EnglishTagger::lexicalTag(size_t index)
{
    Token& token = m_tokens[index];
    if (token.lexicalDone) {
        return *token.lexical;
    }
    Tag result = Tag::otherWord;
    if (token.isNumber) {
        result = Tag::number;
    } else if (token.closedClass) {
        result = tagOfClosedClass(*token.closedClass);
        const auto previous = previousWord(index);
        const bool afterDeterminer = previous && !startsSentence(index) &&
                                     (m_tokens[*previous].closedClass == ClosedClass::determiner ||
                                      m_tokens[*previous].closedClass == ClosedClass::possessive);
        if (token.closedClass == ClosedClass::to) {
            if (isInfinitiveTo(index)) {
                result = Tag::particle;
            }
        } else if (afterDeterminer && token.closedClass == ClosedClass::modal && entryOf(index).has(Lexicon::kNoun)) {
            result = Tag::noun; // "a can", "the will"
        }
    } else {
        const auto& entry = entryOf(index);
        // Not in the lexicon, so only spelling is left to go by. The capital is read from the
        // text, as token.lower has lost it.
        if (entry.mask == 0) {
            const UChar32 first = m_text.char32At(token.start);
            result = guessedTag(token.lower, u_isUUppercase(first) != 0);
        } else {
            result = openClassTag(index, entry);
        }
    }
    token.lexical = result;
    token.lexicalDone = true;
    return result;
}

// Chooses among several parts of speech for a word the lexicon knows. The first rule that fits
// wins: the word before, then the start of a sentence or clause, then the word after, and finally
// plain frequency. Moving a rule changes results wherever two of them apply.
Tag EnglishTagger::openClassTag(size_t index, const WordNetLexicon::Entry& entry)
{
    const bool noun = entry.has(Lexicon::kNoun);
    const bool verb = entry.has(Lexicon::kVerb);
    const bool adjective = entry.has(Lexicon::kAdjective);
    if (std::popcount(entry.mask) == 1) {
        return tagOfPartOfSpeech(likeliest(entry));
    }
    const std::string& word = m_tokens[index].lower;
    const auto previous = startsSentence(index) ? std::nullopt : previousWord(index);
    const auto next = nextWord(index);

    if (previous) {
        const Token& before = m_tokens[*previous];
        const auto cls = before.closedClass;
        // Numbers and possessive forms such as "anna's" or "students'" announce a noun phrase just
        // as "the" does.
        const bool determinerBefore = cls == ClosedClass::determiner || cls == ClosedClass::possessive ||
                                      before.isNumber || cls == ClosedClass::number || endsWith(before.lower, "'s") ||
                                      endsWith(before.lower, "s'");
        if (determinerBefore) {
            // The adjective needs a noun to follow: "light" is an adjective in "the light box" but
            // a noun in "the light is". A word with neither sense goes on to the rules below.
            if (adjective && next && isNounLike(*next)) {
                return Tag::adjective;
            }
            if (noun) {
                return Tag::noun;
            }
            if (adjective) {
                return Tag::adjective;
            }
        }
        if (cls == ClosedClass::to) {
            // Asks about the "to" before this word with the same test lexicalTag uses, so the two
            // tags agree: particle and verb, or preposition and noun.
            if (verb && isInfinitiveTo(*previous)) {
                return Tag::verb;
            }
            if (noun) {
                return Tag::noun;
            }
        }
        if ((cls == ClosedClass::modal || cls == ClosedClass::subjectPronoun) && verb) {
            return Tag::verb;
        }
        // After "did" any verb sense is enough; after other auxiliaries the form must show it, as
        // in "is checking" or "has walked". Otherwise the later rules decide.
        if (cls == ClosedClass::auxiliary && verb &&
            (isDoForm(before.lower) || endsWith(word, "ing") || endsWith(word, "ed"))) {
            return Tag::verb;
        }
        if (cls == ClosedClass::adverb && verb) {
            // "they always practice", "we never check"
            const auto earlier = previousWord(*previous);
            if (earlier && (m_tokens[*earlier].closedClass == ClosedClass::subjectPronoun ||
                            m_tokens[*earlier].closedClass == ClosedClass::modal)) {
                return Tag::verb;
            }
        }
        if (cls == ClosedClass::preposition && noun) {
            return Tag::noun;
        }
        // The word before must be chiefly an adjective and have no verb sense, since a verb there
        // could be taking this word as its object.
        if (!cls && noun && entryOf(*previous).mask != 0 && likeliest(entryOf(*previous)) == Lexicon::kAdjective &&
            !entryOf(*previous).has(Lexicon::kVerb)) {
            return Tag::noun; // "a quick check"
        }
    }
    // A conjunction opens a new clause, so "and check the list" is read like "Check the list",
    // where the determiner makes "check" a verb. In "Water can boil" the modal makes "water" a
    // noun.
    if (!previous || m_tokens[*previous].closedClass == ClosedClass::conjunction) {
        // Sentence start: an imperative takes an object; a subject is followed by its verb.
        if (next) {
            const Token& after = m_tokens[*next];
            const auto cls = after.closedClass;
            if (verb && (cls == ClosedClass::determiner || cls == ClosedClass::possessive ||
                         cls == ClosedClass::objectPronoun || cls == ClosedClass::number || after.isNumber)) {
                return Tag::verb;
            }
            if (noun && (cls == ClosedClass::modal || cls == ClosedClass::auxiliary ||
                         (!cls && endsWith(after.lower, "s") && couldBeVerb(*next)))) {
                return Tag::noun;
            }
        }
    }
    // Applies anywhere in the sentence: in "people check the list" the determiner after "check"
    // marks an object and so a verb.
    if (next && verb) {
        const auto cls = m_tokens[*next].closedClass;
        if (cls == ClosedClass::determiner || cls == ClosedClass::possessive || cls == ClosedClass::objectPronoun) {
            return Tag::verb;
        }
    }
    return tagOfPartOfSpeech(likeliest(entry));
}

bool EnglishTagger::isTitleCased(size_t sentence)
{
    if (!m_titleCased[sentence]) {
        // Function words inside a sentence are capitalised only in title case.
        bool titleCased = false;
        bool first = true;
        for (const Token& token : m_tokens) {
            if (token.sentence != sentence || !token.isWord) {
                continue;
            }
            // The first word is capitalised anyway and "I" always is, so neither proves anything.
            // "The Lord Of The Rings" is title case because of "Of"; "We met Anna in Paris" is
            // not.
            if (!first && token.closedClass && token.lower != "i" && u_isUUppercase(m_text.char32At(token.start))) {
                titleCased = true;
                break;
            }
            first = false;
        }
        m_titleCased[sentence] = titleCased;
    }
    return *m_titleCased[sentence];
}

// In German and Luxembourgish every noun has a capital, so a capital is no sign of a name there.
// The language is judged from the whole text, not the current window, and only once until
// setString is called again.
bool EnglishTagger::capitalisesNouns()
{
    if (!m_capitalisesNouns) {
        const auto language = LanguageRecognizer::dominantLanguage(m_text);
        m_capitalisesNouns = language == "de" || language == "lb";
    }
    return *m_capitalisesNouns;
}

std::optional<Tag> EnglishTagger::nameTag(size_t index)
{
    const Token& token = m_tokens[index];
    if (!token.isWord || token.isNumber) {
        return std::nullopt;
    }
    const icu::UnicodeString word(m_text, token.start, token.end - token.start);
    // Words wholly in capitals are refused, as their capitals say nothing about names; this
    // includes single letters such as "A".
    if (!u_isUUppercase(word.char32At(0)) || word == icu::UnicodeString(u"I") || word == upperCased(word)) {
        return std::nullopt;
    }
    const bool listed = m_names.isName(toUtf8(word));
    // A capital is evidence only where spelling rules do not demand one, so the first word of a
    // sentence has to be in the name list. The language check stands last because it is the
    // costliest and is often not reached.
    bool capitalisedInside = !startsSentence(index) && !token.closedClass && !capitalisesNouns();
    if (capitalisedInside && isTitleCased(token.sentence)) {
        // In a sentence whose every word is capitalised, a capital says nothing of
        // a common word; only words unknown to the lexicon are taken for names.
        capitalisedInside = entryOf(index).mask == 0;
    }
    if (!listed && !capitalisedInside) {
        return std::nullopt;
    }
    // The kind of name from the preposition before it; a person otherwise.
    static const std::set<std::string, std::less<>> places = {"in",     "from",  "near",    "to",       "into",
                                                              "across", "visit", "visited", "visiting", "around"};
    static const std::set<std::string, std::less<>> organisations = {"at", "for", "joined", "join"};
    // Only the word directly before counts, compared in lower case. In "We met Anna in Paris",
    // "met" is in neither set and leaves Anna a person, while "in" makes Paris a place. A name
    // that opens its sentence has no word before it and is a person too.
    if (const auto previous = previousWord(index)) {
        const std::string& before = m_tokens[*previous].lower;
        if (places.count(before) > 0) {
            return Tag::placeName;
        }
        if (organisations.count(before) > 0) {
            return Tag::organizationName;
        }
    }
    return Tag::personalName;
}

} // namespace velmotransform
