/*
 * Checks the address, email and URL formatters against tables of spoken input and expected text.
 * Each table is bound to a fixture of its own, and its one test passes every input through apply
 * with the formatter type and compares the result exactly, so spacing and letter case count.
 * Entries whose two strings are equal pin down text that must be left alone.
 */
#include "AddressFormatter.h"
#include "EmailFormatter.h"
#include "FormatterTestSupport.h"
#include "URLFormatter.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmotransform {
namespace {

using testing::apply;
using testing::Golden;

class AddressGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(AddressGolden, writesSpokenAddresses)
{
    EXPECT_EQ(apply<AddressFormatter>(GetParam().input), GetParam().expected);
}

// Number words are joined as digits, with "oh" as zero: "seven oh one" gives 701 and "four fifty"
// gives 450. Directions are shortened before a street name, but "one two north street" has none
// after "north" and stays. A unit word needs its number: "apartment 12" becomes "Apt 12", while a
// bare "apartment" is kept although the street before it is rewritten. Numbers already in digits
// do not start an address, and "martin luther king boulevard" stays where the shorter "oak tree
// lane" is rewritten.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressGolden,
    ::testing::ValuesIn(std::vector<Golden>{
        Golden{"one two three north main street apartment four", "123 N Main Street Apt 4"},
        Golden{"one two three main street", "123 Main Street"}, Golden{"ONE TWO THREE MAIN ST", "123 Main St"},
        Golden{"four five six oak tree lane", "456 Oak Tree Lane"},
        Golden{"seven oh one south elm avenue suite two oh four", "701 S Elm Avenue Suite 204"},
        Golden{"one two main street number five", "12 Main Street # 5"},
        Golden{"one two main street apartment 12", "12 Main Street Apt 12"},
        Golden{"one two main street apartment", "12 Main Street apartment"},
        Golden{"send it to nine southwest park way today", "send it to 9 SW Park Way today"},
        Golden{"four fifty elm road", "450 Elm Road"}, Golden{"twenty three oak drive", "203 Oak Drive"},
        Golden{"123 main street", "123 main street"}, Golden{"one two three four street", "one two three four street"},
        Golden{"one two north street", "one two north street"},
        Golden{"one two three court street", "one two three court street"},
        Golden{"one two martin luther king boulevard", "one two martin luther king boulevard"},
        Golden{"we walked down the street", "we walked down the street"}}));

class EmailGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(EmailGolden, writesSpokenAddresses)
{
    EXPECT_EQ(apply<EmailFormatter>(GetParam().input), GetParam().expected);
}

// The word before the last "at" becomes the local part, so "email me at anna at example dot com"
// keeps its first "at". Runs of spaces are accepted around "at", but a tab or line break there
// prevents the rewrite. The address comes out in lower case and a closing full stop stays outside
// it. An ending such as "dot xyz" leaves the whole text untouched, spoken "at" included.
INSTANTIATE_TEST_SUITE_P(Cases, EmailGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"anna at example dot com", "anna@example.com"},
                             Golden{"anna dot berg at mail dot co dot uk", "anna.berg@mail.co.uk"},
                             Golden{"ANNA AT EXAMPLE DOT COM", "anna@example.com"},
                             Golden{"write to Anna at Example.org today", "write to anna@example.org today"},
                             Golden{"anna at example dot xyz", "anna at example dot xyz"},
                             Golden{"meet me at example dot com", "meet me@example.com"},
                             Golden{"email me at anna at example dot com", "email me at anna@example.com"},
                             Golden{"anna\tat example dot com", "anna\tat example dot com"},
                             Golden{"anna at\nexample dot com", "anna at\nexample dot com"},
                             Golden{"anna  at  example dot com", "anna@example.com"},
                             Golden{"mail anna at example dot com.", "mail anna@example.com."},
                             Golden{"nothing to see here", "nothing to see here"}}));

class UrlGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(UrlGolden, writesSpokenAddresses)
{
    EXPECT_EQ(apply<URLFormatter>(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"go to w w w dot example dot com", "go to www.example.com"},
                             Golden{"W W W DOT Example DOT Org", "www.example.org"},
                             Golden{"h t t p colon slash slash example dot net", "http://example.net"},
                             Golden{"https colon forward slash forward slash example dot net", "https://example.net"},
                             Golden{"h t t p s colon // example dot io", "https://example.io"},
                             Golden{"example dot com slash pricing", "example.com/pricing"},
                             Golden{"example dot com forward slash docs", "example.com/docs"},
                             Golden{"example dot com slash a slash b", "example.com/a slash b"},
                             Golden{"a b c dot com", "abc.com"}, Golden{"x dot com", "x.com"},
                             Golden{"my-site dot com", "my-site.com"}, Golden{"Shop-Now dot com", "Shop-now.com"},
                             Golden{"example dot co dot uk", "example.co dot uk"},
                             Golden{"example dot xyz", "example dot xyz"}, Golden{"dot com", "dot com"},
                             Golden{"example dotcom", "example dotcom"},
                             Golden{"w w w dot example dot com slash shop", "www.example.com slash shop"},
                             Golden{"my blog dot blog", "my blog.blog"},
                             // Forms left by spoken punctuation, which runs first in the pipeline.
                             Golden{"h t t p s:// example dot dev", "https://example.dev"},
                             Golden{"H T T P:// Example.net today", "http://Example.net today"},
                             Golden{"see https:// example dot io", "see https://example.io"},
                             Golden{"h t t p s:// w w w dot example dot com", "https://www.example.com"},
                             Golden{"w w w dot example dot org/ agenda", "www.example.org/agenda"},
                             Golden{"example dot com/ a/ b", "example.com/a/ b"},
                             Golden{"https://example.com/docs", "https://example.com/docs"},
                             Golden{"h t t p s:// example dot xyz", "h t t p s:// example dot xyz"},
                             Golden{"https:// later", "https:// later"}, Golden{"and/ or", "and/ or"},
                             Golden{"example dot xyz/ page", "example dot xyz/ page"},
                             Golden{"anna@example.com/ notes", "anna@example.com/ notes"}}));

} // namespace
} // namespace velmotransform
