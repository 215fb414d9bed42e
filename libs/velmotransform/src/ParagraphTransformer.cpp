/*
 * Cuts the text into sentences with ICU and joins them again, putting a blank line where a new
 * paragraph should start. A paragraph ends after four sentences, or earlier when the next sentence
 * opens with a transition phrase. Texts of fewer than two sentences are returned untouched, as are
 * all texts if the iterator cannot be created.
 */
#include "ParagraphTransformer.h"

#include "TextSupport.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <memory>
#include <vector>

namespace velmotransform {

namespace {

constexpr int kParagraphLimit = 4;

// The phrases must be lower case, since they are compared with lower-cased sentences.
const std::vector<icu::UnicodeString>& transitionPhrases()
{
    static const std::vector<icu::UnicodeString> phrases = [] {
        const char* const words[] = {
            "anyway",  "anyways",    "moving on",   "on another note",  "speaking of",      "by the way",
            "incidentally", "on a different note", "first", "second", "third", "finally", "lastly", "next",
            "then",    "after that", "before that", "later",            "earlier",          "meanwhile",
            "however", "but",        "although",    "on the other hand", "conversely",      "that said",
            "having said that", "nevertheless", "nonetheless", "also", "additionally",   "furthermore",
            "moreover", "in conclusion", "to summarize", "in summary",  "overall",          "all in all",
            "to wrap up", "so basically", "so yeah",
        };
        std::vector<icu::UnicodeString> out;
        for (const char* word : words) {
            out.push_back(fromUtf8(word));
        }
        return out;
    }();
    return phrases;
}

// Sentence iterators are costly to create; each thread keeps one.
icu::BreakIterator* sentenceIterator()
{
    // An iterator holds its text and position, so threads cannot share one. A failed creation is
    // kept as null and not tried again on that thread.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            it.reset();
        }
        return it;
    }();
    return iterator.get();
}

bool isWhitespaceOrBreak(UChar32 c)
{
    return u_isUWhiteSpace(c) != 0;
}

// Cuts the characters accepted by `skip` off the end, and off the start too unless `atStart` is
// false.
icu::UnicodeString trimmed(const icu::UnicodeString& text, bool (*skip)(UChar32), bool atStart = true)
{
    int32_t start = 0;
    int32_t end = text.length();
    while (atStart && start < end && skip(text.char32At(start))) {
        start = text.moveIndex32(start, 1);
    }
    while (end > start && skip(text.char32At(text.moveIndex32(end, -1)))) {
        end = text.moveIndex32(end, -1);
    }
    return icu::UnicodeString(text, start, end - start);
}

bool isSpaceOrTab(UChar32 c)
{
    return c == u' ' || c == u'\t';
}

bool opensWithTransition(const icu::UnicodeString& sentence)
{
    const icu::UnicodeString lowered = lowerCased(trimmed(sentence, isWhitespaceOrBreak));
    for (const icu::UnicodeString& phrase : transitionPhrases()) {
        if (lowered == phrase) {
            return true;
        }
        // The phrase has to end at a space or comma: "Next, we" matches "next", but "Nextdoor"
        // does not. The length check ensures that there is a character after the phrase to look
        // at.
        if (lowered.length() > phrase.length() && lowered.startsWith(phrase)) {
            const char16_t next = lowered.charAt(phrase.length());
            if (next == u' ' || next == u',') {
                return true;
            }
        }
    }
    return false;
}

} // namespace

const LanguageSet& ParagraphTransformer::languages()
{
    static const LanguageSet all;
    return all;
}

icu::UnicodeString ParagraphTransformer::transform(const icu::UnicodeString& text, TransformContext&) const
{
    // The registry has already given the tagger this text; sentences come from
    // the platform's sentence rules, each keeping the spaces that follow it.
    icu::BreakIterator* it = sentenceIterator();
    if (it == nullptr) {
        return text;
    }
    it->setText(text);
    std::vector<icu::UnicodeString> sentences;
    // Each pair of neighbouring boundaries is one sentence, so the pieces joined together give the
    // whole text again.
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        sentences.emplace_back(text, start, end - start);
    }
    if (sentences.size() < 2) {
        return text;
    }

    icu::UnicodeString result;
    int count = 0;
    for (size_t i = 0; i < sentences.size(); ++i) {
        // The first sentence never gets a break before it. Six sentences without transitions are
        // split before the fifth, when the count is 4, into paragraphs of four and two.
        if (i > 0 && (count >= kParagraphLimit || opensWithTransition(sentences[i]))) {
            // Removes the spaces that the previous sentence brought along, which would otherwise
            // stand before the blank line. Line breaks already in the text are not removed here.
            result = trimmed(result, isSpaceOrTab);
            result.append(u"\n\n");
            count = 0;
        }
        result.append(sentences[i]);
        // Counted after a possible reset, so the sentence that opens a paragraph is its number
        // one.
        ++count;
    }
    // The last sentence may still carry white space, and line breaks at both ends go as well.
    return trimmed(result, isWhitespaceOrBreak);
}

} // namespace velmotransform
