/*
 * Holds the fixed catalogue of transformers and answers lookups of their names, descriptions and
 * registry ids, along with a few ready-made groups. Lookups by enum value index straight into the
 * table, while the lookup by raw name scans it. The registry ids link this table to the factories
 * in Velmotransform, which finds a step's formatter by that id. The table is constant, and the
 * list and the sets are built on first use and shared by reference.
 */
#include <velmotransform/Transformer.h>

#include <array>

namespace velmotransform {

namespace {

// The views point at string literals, so the ones handed out by the functions below stay valid for
// the whole run of the program.
struct CatalogueRow {
    Transformer transformer;
    std::string_view raw;
    std::string_view displayName;
    std::string_view description;
    std::string_view registryId;
};

// Row order must follow the declaration order of Transformer, because row() uses the enum value as
// the index; a swapped pair would give each the other's names and id. Change the array size along
// with the rows: a size too large leaves blank rows at the end, one too small does not compile.
// The last column must equal the kId of the formatter class, such as "time" or "url", or the step
// is skipped at run time.
constexpr std::array<CatalogueRow, 18> kCatalogue = {{
    {Transformer::fillerWords, "fillerWords", "Filler Words", "Removes um, uh, like, you know", "fwt"},
    {Transformer::punctuationDictation, "punctuationDictation", "Punctuation Dictation",
     "Converts 'period' to '.', 'comma' to ','", "punctuation"},
    {Transformer::aiCleanup, "aiCleanup", "AI Cleanup", "Removes AI artifacts like em-dashes", "aic"},
    {Transformer::profanity, "profanity", "Profanity Filter", "Softens profanity with asterisks", "profanity"},
    {Transformer::paragraph, "paragraph", "Paragraphs", "Adds paragraph breaks at natural points", "para"},
    {Transformer::list, "list", "List Formatting", "Formats numbered and bulleted lists", "list"},
    {Transformer::lowercase, "lowercase", "Lowercase", "Converts text to lowercase", "lct"},
    {Transformer::time, "time", "Time", "Formats times: 'ten thirty' → '10:30'", "time"},
    {Transformer::date, "date", "Date", "Formats dates: 'march fifteenth' → 'March 15'", "date"},
    {Transformer::currency, "currency", "Currency", "Formats money: 'fifty dollars' → '$50'", "currency"},
    {Transformer::phone, "phone", "Phone Numbers", "Formats phone numbers", "phone"},
    {Transformer::email, "email", "Email Addresses", "Formats emails: 'anna at example dot com' → 'anna@example.com'",
     "email"},
    {Transformer::url, "url", "URLs", "Formats URLs: 'w w w dot' → 'www.'", "url"},
    {Transformer::address, "address", "Addresses", "Formats street addresses", "address"},
    {Transformer::numbers, "numbers", "Numbers", "Normalizes numbers; set digits: true for all-digit output", "num"},
    {Transformer::emoji, "emoji", "Emoji", "Converts descriptions to emoji: 'thumbs up' → '👍'", "emoji"},
    {Transformer::americanSpelling, "americanSpelling", "American Spelling", "Converts to American spelling",
     "american"},
    {Transformer::britishSpelling, "britishSpelling", "British Spelling", "Converts to British spelling", "british"},
}};

// Does no range check; the value must be a declared enumerator that has a row.
const CatalogueRow& row(Transformer transformer)
{
    return kCatalogue[static_cast<size_t>(transformer)];
}

} // namespace

std::string_view rawValue(Transformer transformer)
{
    return row(transformer).raw;
}

// Compares exactly, including case, and only with the raw name. "numbers" is found, while its
// registry id "num" gives no value.
std::optional<Transformer> transformerFromRawValue(std::string_view raw)
{
    for (const CatalogueRow& entry : kCatalogue) {
        if (entry.raw == raw) {
            return entry.transformer;
        }
    }
    return std::nullopt;
}

std::string_view displayName(Transformer transformer)
{
    return row(transformer).displayName;
}

std::string_view description(Transformer transformer)
{
    return row(transformer).description;
}

std::string_view registryId(Transformer transformer)
{
    return row(transformer).registryId;
}

// Leaves digit output off. Steps that want it are made with TransformStep::numbers instead.
TransformStep step(Transformer transformer)
{
    return TransformStep{transformer, false};
}

// Derived from the catalogue, so a new row shows up here by itself, in table order.
const std::vector<Transformer>& allTransformers()
{
    static const std::vector<Transformer> all = [] {
        std::vector<Transformer> out;
        for (const CatalogueRow& entry : kCatalogue) {
            out.push_back(entry.transformer);
        }
        return out;
    }();
    return all;
}

// This set and the two below are written by hand, so a new transformer joins them only when it is
// added here. The two spelling transformers belong to none of them.
const std::set<Transformer>& allCleanup()
{
    static const std::set<Transformer> set = {Transformer::fillerWords, Transformer::punctuationDictation,
                                              Transformer::aiCleanup,   Transformer::profanity,
                                              Transformer::paragraph,   Transformer::list,
                                              Transformer::lowercase};
    return set;
}

const std::set<Transformer>& allFormatters()
{
    static const std::set<Transformer> set = {Transformer::time,    Transformer::date,    Transformer::currency,
                                              Transformer::phone,   Transformer::email,   Transformer::url,
                                              Transformer::address, Transformer::numbers, Transformer::emoji};
    return set;
}

// A subset of allFormatters() without address, numbers and emoji.
const std::set<Transformer>& voiceDefaults()
{
    static const std::set<Transformer> set = {Transformer::time,  Transformer::date,  Transformer::currency,
                                              Transformer::phone, Transformer::email, Transformer::url};
    return set;
}

} // namespace velmotransform
