/*
 * Rewrites spoken web addresses as written ones, going from the most specific phrase to the most
 * general, and finally closes gaps in addresses that are already partly written. DotRuns carries
 * the text through the spoken passes and keeps a word index in step with it, so that each pass
 * searches only near the word "dot". The readers look at the text through a pointer to the one
 * held by DotRuns, which changes only after a pass has finished. Text without "dot" goes straight
 * to the closing step.
 */
#include "URLFormatter.h"

#include "CompiledPattern.h"
#include "TextSupport.h"
#include "WordIndex.h"

#include <array>
#include <optional>
#include <vector>

namespace velmotransform {

namespace {

// Yields "com|org|net|…" without brackets; the patterns that use it supply the group around it.
const icu::UnicodeString& domainAlternation()
{
    static const icu::UnicodeString alternation = [] {
        icu::UnicodeString out;
        for (const char* ending : {"com", "org", "net", "edu", "gov", "io", "co", "app", "dev", "ai", "me", "us", "uk",
                                   "de", "fr", "jp", "cn", "au", "ca", "info", "biz", "tech", "online", "site", "web",
                                   "blog"}) {
            if (!out.isEmpty()) {
                out.append(u'|');
            }
            out.append(fromUtf8(ending));
        }
        return out;
    }();
    return alternation;
}

struct UrlPatterns {
    CompiledPattern www;
    std::array<CompiledPattern, 3> schemes;
    CompiledPattern spelledLetters;
    CompiledPattern word;
    // Spoken punctuation runs first and leaves "h t t p s:// example.dev" or
    // "example.org/ agenda"; these join such a scheme and one path word.
    CompiledPattern writtenScheme;
    CompiledPattern writtenPath;
};

const UrlPatterns& urlPatterns()
{
    static const UrlPatterns built = [] {
        const icu::UnicodeString& domains = domainAlternation();
        // Closes a group that the pattern must have opened just before it. The \b makes the ending
        // a whole word, so "dot community" is not taken for "dot com".
        const icu::UnicodeString close = domains + u")\\b";
        // A written host name with a known ending.
        const icu::UnicodeString host = u"[\\w-]+(?:\\.[\\w-]+)*\\.(?:" + close;
        // Initialisers follow the member order of UrlPatterns. In the spoken patterns group 1 is
        // the name and group 2 the ending; `word` adds an optional group 3 for one path word.
        return UrlPatterns{
            CompiledPattern(u"(?i)\\bw\\s+w\\s+w\\s+dot\\s+(\\w+)\\s+dot\\s+(" + close),
            {
                CompiledPattern(u"(?i)\\bh\\s+t\\s+t\\s+p\\s+s\\s+colon\\s+(?:slash\\s+slash|forward slash forward "
                                u"slash|\\/\\/)\\s+(\\w+)\\s+dot\\s+(" +
                                close),
                CompiledPattern(u"(?i)\\bh\\s+t\\s+t\\s+p\\s+colon\\s+(?:slash\\s+slash|forward slash forward "
                                u"slash|\\/\\/)\\s+(\\w+)\\s+dot\\s+(" +
                                close),
                CompiledPattern(
                    u"(?i)\\bhttps?\\s+colon\\s+(?:slash\\s+slash|forward slash forward slash)\\s+(\\w+)\\s+dot\\s+(" +
                    close),
            },
            CompiledPattern(u"(?i)\\b((?:[a-z]\\s+){2,})dot\\s+(" + close),
            CompiledPattern(u"(?i)\\b(\\w+)\\s+dot\\s+(" + domains +
                            u")(?:\\s+(?:slash|forward slash)\\s+(\\w+))?\\b"),
            CompiledPattern(u"(?i)\\b(h[ \\t]+t[ \\t]+t[ \\t]+p(?:[ \\t]+s)?|https?)://([ \\t]*)(?=" + host + u")"),
            CompiledPattern(u"(?i)(?<![\\w@.-])(" + host + u")/[ \\t]+(?=\\w)"),
        };
    }();
    return built;
}

// Used to the left of "dot", where the slashes may already be written, as in "h t t p s colon //
// example dot com".
bool isSchemeCharacter(UChar32 c)
{
    return isWordOrSpace(c) || c == u'/';
}

bool isWrittenAddressCharacter(UChar32 c)
{
    return isWordOrSpace(c) || c == u'/' || c == u':' || c == u'.' || c == u'-';
}

// Joins the written scheme and the first path word to their host where a space
// was left between them; only runs around a "/" are searched.
icu::UnicodeString joinedWrittenParts(icu::UnicodeString text, const UrlPatterns& p)
{
    // Both patterns below need a "/", so other text can skip them.
    if (text.indexOf(u'/') < 0) {
        return text;
    }
    const std::vector<icu::UnicodeString> slash{u"/"};
    // Points at the variable, not at a copy. During the first replace it still shows the old text,
    // which the match positions refer to; after the assignment it shows the new text for the
    // second.
    const icu::UnicodeString* source = &text;
    text = p.writtenScheme.replace(text, keywordRuns(text, slash, isWrittenAddressCharacter),
                                   [&](const PatternMatch& m) -> std::optional<icu::UnicodeString> {
                                       const std::vector<icu::UnicodeString> letters =
                                           splitHorizontal(lowerCased(m.group(*source, 1)));
                                       // A written "https://" already joined to its host stays as it is.
                                       if (letters.size() == 1 && m.group(*source, 2).isEmpty()) {
                                           return std::nullopt;
                                       }
                                       icu::UnicodeString scheme;
                                       for (const icu::UnicodeString& letter : letters) {
                                           scheme.append(letter);
                                       }
                                       return scheme + u"://";
                                   });
    // The runs are computed afresh because the first replace may have moved everything.
    // "example.org/ agenda" becomes "example.org/agenda"; a host preceded by "@" is left alone, so
    // the domain of a mail address does not match.
    return p.writtenPath.replace(text, keywordRuns(text, slash, isWrittenAddressCharacter), [&](const PatternMatch& m) {
        return std::optional<icu::UnicodeString>(m.group(*source, 1) + u"/");
    });
}

// Every address holds the word "dot" in a run of word characters and white
// space (and written slashes before it); only such runs are searched, and a
// text without the word is left at once.
class DotRuns {
public:
    explicit DotRuns(const icu::UnicodeString& text) : m_text(text), m_index(text) {}

    bool hasDot() const { return m_index.find(kDot) != nullptr; }
    const icu::UnicodeString& text() const { return m_text; }

    // Runs one pattern over the current text. The replacement may read text() while it runs, since
    // m_text is assigned only after the replace has returned.
    void apply(const CompiledPattern& pattern, const CompiledPattern::Replacement& replacement)
    {
        const CompiledPattern::Regions regions =
            wordRegions(m_text, m_index, {kDot}, isSchemeCharacter, isWordOrSpace);
        if (regions.empty()) {
            return;
        }
        std::vector<TextEdit> edits;
        icu::UnicodeString out = pattern.replace(m_text, regions, replacement, &edits);
        // The index describes m_text, so the two must change together; a stale index would give
        // the next pass wrong regions.
        if (out != m_text) {
            m_text = std::move(out);
            m_index.update(m_text, edits);
        }
    }

private:
    inline static const icu::UnicodeString kDot = u"dot";
    icu::UnicodeString m_text;
    WordIndex m_index;
};

} // namespace

const LanguageSet& URLFormatter::languages()
{
    // Empty means that no language is excluded.
    static const LanguageSet all;
    return all;
}

icu::UnicodeString URLFormatter::transform(const icu::UnicodeString& input, TransformContext&) const
{
    const UrlPatterns& p = urlPatterns();
    DotRuns runs(input);
    // Addresses whose punctuation is already written hold no spoken "dot" but may still have gaps
    // to close.
    if (!runs.hasDot()) {
        return joinedWrittenParts(input, p);
    }
    // Stays valid through all passes, because apply() assigns to the same member and the pointer
    // therefore shows each pass its own input.
    const icu::UnicodeString* source = &runs.text();

    // Comes first because the general pattern would turn "w w w dot example dot com" into "w w w
    // dot example.com", which this one no longer matches.
    runs.apply(p.www, [&](const PatternMatch& m) {
        return std::optional<icu::UnicodeString>(u"www." + lowerCased(m.group(*source, 1)) + u"." +
                                                 lowerCased(m.group(*source, 2)));
    });

    for (const CompiledPattern& scheme : p.schemes) {
        runs.apply(scheme, [&](const PatternMatch& m) {
            const icu::UnicodeString whole = lowerCased(m.group(*source, 0));
            // One reader serves all three patterns, and the last of them accepts both schemes, so
            // the choice is made from the matched words.
            const bool secure = contains(whole, u"h t t p s") || contains(whole, u"https");
            return std::optional<icu::UnicodeString>(icu::UnicodeString(secure ? u"https" : u"http") + u"://" +
                                                     lowerCased(m.group(*source, 1)) + u"." +
                                                     lowerCased(m.group(*source, 2)));
        });
    }

    // Must run before the single-word pass: "a b c dot com" becomes "abc.com" here, but would
    // become "a b c.com" there.
    runs.apply(p.spelledLetters, [&](const PatternMatch& m) -> std::optional<icu::UnicodeString> {
        icu::UnicodeString letters;
        for (const icu::UnicodeString& piece : splitHorizontal(lowerCased(m.group(*source, 1)))) {
            if (piece.countChar32() == 1) {
                letters.append(piece);
            }
        }
        // Fewer than two collected letters do not make a spelled name, so the match is left
        // unchanged.
        if (letters.countChar32() < 2) {
            return std::nullopt;
        }
        return letters + u"." + lowerCased(m.group(*source, 2));
    });

    // The general case takes just one word before "dot", so "my example dot com slash about"
    // becomes "my example.com/about".
    runs.apply(p.word, [&](const PatternMatch& m) {
        icu::UnicodeString out = lowerCased(m.group(*source, 1)) + u"." + lowerCased(m.group(*source, 2));
        // The group is absent when no "slash" and word follow the ending.
        if (m.hasGroup(3)) {
            out.append(u'/').append(lowerCased(m.group(*source, 3)));
        }
        return std::optional<icu::UnicodeString>(out);
    });
    return joinedWrittenParts(runs.text(), p);
}

} // namespace velmotransform
