/*
 * Turns addresses dictated as "name at domain dot ending" into written e-mail addresses, in two
 * passes over the text. The first pass takes domains whose dots are spoken, the second those that
 * already hold full stops. In each pass the word index narrows the search to stretches around the
 * word "at", a regular expression finds candidates there, and readAddress rebuilds or refuses each
 * one. The list of endings feeds both the expressions and the final check, so the two agree on
 * what may close a domain.
 */
#include "EmailFormatter.h"

#include "CompiledPattern.h"
#include "TextSupport.h"
#include "WordIndex.h"

#include <optional>
#include <vector>

namespace velmotransform {

namespace {

const std::vector<icu::UnicodeString>& endings()
{
    static const std::vector<icu::UnicodeString> list = [] {
        std::vector<icu::UnicodeString> out;
        for (const char* ending : {"com", "org", "net", "edu", "gov", "io", "co", "app", "dev", "ai", "me", "us", "uk",
                                   "de", "fr", "jp", "cn", "au", "ca", "info", "biz", "tech", "online", "site", "web"}) {
            out.push_back(fromUtf8(ending));
        }
        return out;
    }();
    return list;
}

// List order, not longest first: "com" before "co" and "dev" before "de".
icu::UnicodeString endingsAlternation()
{
    icu::UnicodeString out;
    for (const icu::UnicodeString& ending : endings()) {
        if (!out.isEmpty()) {
            out.append(u'|');
        }
        out.append(ending);
    }
    return out;
}

// Ends with an open group for the domain, which both patterns close with their second ")". The \\b
// after it refuses an ending that only begins a longer word: "dot community" matches neither "com"
// nor "co".
const icu::UnicodeString kLocalPart = u"(?i)\\b([\\w]+(?:\\s+dot\\s+[\\w]+)*)\\s+at\\s+(";

const CompiledPattern& spokenDotPattern()
{
    static const CompiledPattern pattern(kLocalPart + u"[\\w]+(?:\\s+dot\\s+[\\w]+)*\\s+dot\\s+(" +
                                         endingsAlternation() + u"))\\b");
    return pattern;
}

const CompiledPattern& writtenDotPattern()
{
    static const CompiledPattern pattern(kLocalPart + u"[\\w]+(?:\\.[\\w]+)*\\.(" + endingsAlternation() +
                                         u"))\\b");
    return pattern;
}

icu::UnicodeString spokenToWritten(const icu::UnicodeString& part)
{
    // Removing the spaces left over also covers wider gaps: "anna  dot  smith" becomes "anna .
    // smith" and then "anna.smith".
    icu::UnicodeString out = replacingAll(part, u" dot ", u".");
    out.findAndReplace(u" ", u"");
    return out;
}

std::optional<icu::UnicodeString> readAddress(const icu::UnicodeString& matched, bool spokenDomain)
{
    const icu::UnicodeString lowered = lowerCased(matched);
    const icu::UnicodeString separator(u" at ");
    const int32_t at = lowered.indexOf(separator);
    // The patterns accept any white space around "at", but the split needs plain spaces and
    // exactly one " at ". "anna at x dot at dot com" holds two and yields no address.
    if (at < 0 || lowered.indexOf(separator, at + separator.length()) >= 0) {
        return std::nullopt;
    }
    const icu::UnicodeString local = spokenToWritten(icu::UnicodeString(lowered, 0, at));
    const icu::UnicodeString rest(lowered, at + separator.length());
    const icu::UnicodeString domain = spokenDomain ? spokenToWritten(rest) : trimHorizontal(rest);
    for (const icu::UnicodeString& ending : endings()) {
        // Fails when the white space around a spoken dot was not plain spaces, since
        // spokenToWritten then leaves the word "dot" in place. The result is lower case
        // throughout, as it is cut from the lowered match.
        if (domain.endsWith(u"." + ending)) {
            return local + u"@" + domain;
        }
    }
    return std::nullopt;
}

bool isAddressCharacter(UChar32 c)
{
    return isWordOrSpace(c) || c == u'.';
}

} // namespace

const LanguageSet& EmailFormatter::languages()
{
    static const LanguageSet all;
    return all;
}

icu::UnicodeString EmailFormatter::transform(const icu::UnicodeString& input, TransformContext&) const
{
    // Every address holds the word "at" inside a run of word characters, white
    // space and full stops; only such runs are searched.
    const icu::UnicodeString at(u"at");
    icu::UnicodeString text = input;
    WordIndex index(text);
    for (bool spoken : {true, false}) {
        const CompiledPattern::Regions regions = wordRegions(text, index, {at}, isWordOrSpace, isAddressCharacter);
        if (regions.empty()) {
            return text;
        }
        const CompiledPattern& pattern = spoken ? spokenDotPattern() : writtenDotPattern();
        std::vector<TextEdit> edits;
        icu::UnicodeString out = pattern.replace(
            text, regions,
            [&](const PatternMatch& match) {
                // Match offsets refer to `text`, so it must stay unchanged until the replacement
                // is complete.
                return readAddress(icu::UnicodeString(text, match.start(), match.end() - match.start()), spoken);
            },
            &edits);
        // Only the spoken pass has a successor that reads the index; without this update the
        // second pass would look for "at" at outdated offsets.
        if (spoken && out != text) {
            index.update(out, edits);
        }
        text = std::move(out);
    }
    return text;
}

} // namespace velmotransform
