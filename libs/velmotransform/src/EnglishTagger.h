#pragma once

#include "ClosedClassWords.h"
#include "WordNetLexicon.h"

#include <velmotransform/TextTagger.h>

#include <unicode/brkiter.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmotransform {

class ProperNounList;

/// A small rule tagger for what the formatters ask: lexical classes of English
/// words (function-word lists, WordNet for the rest, neighbour rules for words
/// that can be several classes) and names (capitalised words inside a
/// sentence, names of a word list anywhere). Tags are computed lazily per
/// token, so setting a new string is cheap. Not thread-safe: one run at a time.
class EnglishTagger final : public TextTagger {
public:
    /// Uses the shared lexicon and name list.
    EnglishTagger();
    EnglishTagger(const WordNetLexicon& lexicon, const ProperNounList& names);
    ~EnglishTagger() override;

    void setString(const icu::UnicodeString& text) override;
    const icu::UnicodeString& string() const override { return m_text; }
    std::optional<Tag> tag(int32_t offset, TagScheme scheme) override;
    std::vector<TaggedToken> tokens(TagScheme scheme) override;

private:
    struct Token {
        int32_t start = 0;
        int32_t end = 0;
        bool isWord = false;
        bool isNumber = false;
        std::string lower; ///< lower case, typographic apostrophe as "'"
        std::optional<ClosedClass> closedClass;
        size_t sentence = 0; ///< number of the sentence within the tokens
        std::optional<Tag> lexical;
        bool lexicalDone = false;
    };

    /// Tokens of [from, to) replace the current ones.
    void tokenize(int32_t from, int32_t to);
    void tokenizeAll();
    /// Bounds of the sentence around `offset`: after the end of the previous one
    /// (a terminator followed by white space, or a line break) up to its own end.
    std::pair<int32_t, int32_t> sentenceAround(int32_t offset) const;
    std::optional<size_t> tokenAt(int32_t offset);
    std::optional<Tag> tagOf(size_t index, TagScheme scheme);
    std::optional<Tag> punctuationTag(const Token& token) const;
    Tag lexicalTag(size_t index);
    Tag openClassTag(size_t index, const WordNetLexicon::Entry& entry);
    std::optional<Tag> nameTag(size_t index);

    std::optional<size_t> previousWord(size_t index) const;
    std::optional<size_t> nextWord(size_t index) const;
    bool endsSentence(const Token& token) const;
    bool startsSentence(size_t index) const;
    const WordNetLexicon::Entry& entryOf(size_t index);
    bool couldBeVerb(size_t index);
    bool isInfinitiveTo(size_t index);
    bool isNounLike(size_t index);
    bool capitalisesNouns();
    bool isTitleCased(size_t sentence);

    const WordNetLexicon& m_lexicon;
    const ProperNounList& m_names;
    std::unique_ptr<icu::BreakIterator> m_wordIterator;
    icu::UnicodeString m_text;
    // The tokens cover [m_tokensFrom, m_tokensTo) of the text: one sentence when
    // a single tag is asked for, the whole text when all tokens are.
    int32_t m_tokensFrom = 0;
    int32_t m_tokensTo = -1;
    std::vector<Token> m_tokens;
    std::vector<std::optional<WordNetLexicon::Entry>> m_entries;
    std::unordered_map<std::string, WordNetLexicon::Entry> m_lexiconCache;
    std::optional<bool> m_capitalisesNouns;
    std::vector<std::optional<bool>> m_titleCased; ///< per sentence of the tokens
};

} // namespace velmotransform
