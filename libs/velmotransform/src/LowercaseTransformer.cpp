#include "LowercaseTransformer.h"

#include "TextSupport.h"

#include <unicode/uchar.h>

namespace velmotransform {

namespace {

bool isName(const std::optional<Tag>& tag)
{
    return tag == Tag::personalName || tag == Tag::organizationName || tag == Tag::placeName;
}

// iPhone, McDonald, PhD: an upper-case letter straight after a lower-case one.
bool hasInnerCapital(const icu::UnicodeString& token)
{
    bool previousLower = false;
    for (int32_t i = 0; i < token.length(); i = token.moveIndex32(i, 1)) {
        const UChar32 c = token.char32At(i);
        if (previousLower && u_isUUppercase(c)) {
            // Counted only now: a break iterator over every token of the
            // text cost more than the rest of the pass.
            return graphemeCount(token) >= 2;
        }
        previousLower = u_isULowercase(c) != 0;
    }
    return false;
}

} // namespace

const LanguageSet& LowercaseTransformer::languages()
{
    static const LanguageSet set;
    return set;
}

icu::UnicodeString LowercaseTransformer::transform(const icu::UnicodeString& text, TransformContext& context) const
{
    context.tagger.setString(text);
    icu::UnicodeString result;
    int32_t copied = 0;
    for (const TaggedToken& token : context.tagger.tokens(TagScheme::nameType)) {
        const icu::UnicodeString piece(text, token.start, token.end - token.start);
        const bool keep = isName(token.tag) || piece == icu::UnicodeString(u"I") || hasInnerCapital(piece);
        if (!keep) {
            continue;
        }
        result.append(lowerCased(icu::UnicodeString(text, copied, token.start - copied)));
        result.append(piece);
        copied = token.end;
    }
    result.append(lowerCased(icu::UnicodeString(text, copied, text.length() - copied)));
    return result;
}

} // namespace velmotransform
