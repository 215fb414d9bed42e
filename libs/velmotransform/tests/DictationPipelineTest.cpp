/*
 * Sends dictated English sentences through the shared Velmotransform registry with chosen
 * transformers switched on together, and compares the complete written text. Each transformer
 * works on text that others may already have changed, so these rows catch faults that tests of a
 * single transformer cannot, such as one formatter rewriting the digits another has just produced.
 * A row names its set of transformers, the spoken words and the result; a single test body runs
 * them all.
 */
#include "TextSupport.h"

#include <velmotransform/Velmotransform.h>

#include <gtest/gtest.h>

#include <vector>

#include <set>
#include <string>

namespace velmotransform {
namespace {

struct Dictation {
    const char* name;
    // A std::set does not remember the order inside the braces, so a row chooses which
    // transformers take part but cannot choose their sequence.
    std::set<Transformer> transformers;
    std::string spoken;
    std::string written;
};

// Only the name is printed, so it should be unique among the rows for a failure to be traced.
std::ostream& operator<<(std::ostream& out, const Dictation& d)
{
    return out << d.name;
}

// Every formatter together with spoken punctuation, which runs before them.
std::set<Transformer> allFormattersWithSpokenPunctuation()
{
    // This is a local copy, so the added value does not reach the rows that use allFormatters() by
    // itself.
    std::set<Transformer> set = allFormatters();
    set.insert(Transformer::punctuationDictation);
    return set;
}

class DictationPipeline : public ::testing::TestWithParam<Dictation> {};

// The shared registry with every formatter, through the set form the
// application uses.
TEST_P(DictationPipeline, writesWhatWasMeant)
{
    // All rows use one registry, so the result of a row must not depend on the rows that ran
    // before it.
    EXPECT_EQ(Velmotransform::shared().run(GetParam().spoken, GetParam().transformers, std::string("en"), false),
              GetParam().written);
}

// In "url with spoken punctuation", both slashes must join the address while the comma ends up
// behind it. In the clean-up row, "period" must become a full stop, and the output has a paragraph
// break before "Anyway". "quarter to five" is 5:00 less 15 minutes, so 4:45. In the money row a
// plain 3 is spelled out as three, but the digits of $5, £2.50, March 5 and 2024 must survive that
// step. Fillers such as "uh" may stand inside a phrase, as in "number two uh milk", and must not
// break it.
INSTANTIATE_TEST_SUITE_P(
    Realistic, DictationPipeline,
    ::testing::ValuesIn(std::vector<Dictation>{
        Dictation{"list",
                  {Transformer::fillerWords, Transformer::list},
                  "um my shopping list number one eggs, number two uh milk and number three bread",
                  "my shopping list\n• eggs\n• milk\n• bread"},
        Dictation{"address",
                  {Transformer::fillerWords, Transformer::address},
                  "please send it to uh one two three north main street apartment four by friday",
                  "please send it to 123 N Main Street Apt 4 by friday"},
        Dictation{"email",
                  {Transformer::fillerWords, Transformer::email, Transformer::url, Transformer::numbers},
                  "my email is um anna dot berg at example dot com and the site is w w w dot example dot org",
                  "my email is anna.berg@example.com and the site is www.example.org"},
        Dictation{"url",
                  {Transformer::email, Transformer::url},
                  "the docs live at h t t p s colon slash slash example dot dev and pricing is on example dot com "
                  "slash pricing",
                  "the docs live at https://example.dev and pricing is on example.com/pricing"},
        Dictation{"url with every formatter", allFormattersWithSpokenPunctuation(),
                  "the docs live at h t t p s colon slash slash example dot dev and the agenda is at w w w dot "
                  "example dot org slash agenda",
                  "the docs live at https://example.dev and the agenda is at www.example.org/agenda"},
        Dictation{"url with spoken punctuation",
                  {Transformer::punctuationDictation, Transformer::url},
                  "open h t t p colon forward slash forward slash example dot com slash pricing comma please",
                  "open http://example.com/pricing, please"},
        Dictation{"spoken punctuation",
                  {Transformer::fillerWords, Transformer::punctuationDictation},
                  "uh dear team comma new line thanks for coming today period see you soon exclamation point",
                  "dear team,\nthanks for coming today. see you soon!"},
        Dictation{"clean-up",
                  {Transformer::fillerWords, Transformer::punctuationDictation, Transformer::aiCleanup,
                   Transformer::profanity, Transformer::paragraph},
                  "The build failed again period This is shit period Anyway comma we ship tomorrow period",
                  "The build failed again. This is crap.\n\nAnyway, we ship tomorrow."},
        Dictation{"emoji", {Transformer::emoji}, "great work thumbs up and party emoji", "great work 👍 and 🥳"},
        Dictation{"times with every formatter", allFormatters(),
                  "see you at five thirty pm, doors open at seven o'clock or quarter to five",
                  "see you at 5:30 PM, doors open at 7:00 or 4:45"},
        Dictation{"money and dates with every formatter", allFormatters(),
                  "it costs five dollars or two pounds fifty, due march fifth or the third of may, not january "
                  "ninth twenty twenty four, for 3 people",
                  "it costs $5 or £2.50, due March 5 or May 3, not January 9, 2024, for three people"}}));

} // namespace
} // namespace velmotransform
