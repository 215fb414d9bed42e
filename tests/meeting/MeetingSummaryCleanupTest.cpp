/*
 * Checks the string functions that tidy generated meeting notes, from reasoning blocks and code
 * fences to titles, task lines and empty sections. The functions under test take text and return
 * text, so the cases do not depend on each other or on their order. Most tests walk a table of
 * input and expected output and print the input when a case fails. The cases for polished notes
 * also show task lines and headings being brought into form as part of the whole text.
 */
#include "meeting/notes/MeetingSummaryCleanup.h"

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::MeetingSummaryCleanup;

namespace {

using TitleAndBody = std::pair<QString, QString>;

struct TextCase {
    const char* input;
    const char* expected;
};

// Decodes as UTF-8, which the cases with an accented letter or a dash outside ASCII need.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(MeetingSummaryCleanupTest, RemovesReasoningBlocks)
{
    // Removing a tagged block leaves the newline after it in place. An untagged "Think" passage
    // goes only when it comes before the title; the same word below a title is ordinary text. Tags
    // in capitals are not recognised.
    const TextCase cases[] = {
        {"<think>plan\nmore</think>\n# Title\nBody", "\n# Title\nBody"},
        {"A<think>x</think>B<think>y</think>C", "ABC"},
        {"Think\nthought \n# Title", "# Title"},
        {"# Title\nthink\n", "# Title\nthink\n"},
        {"<THINK>kept</THINK>", "<THINK>kept</THINK>"},
    };
    for (const TextCase& entry : cases)
        EXPECT_EQ(removingThinkTags(text(entry.input)), text(entry.expected)) << entry.input;
}

TEST(MeetingSummaryCleanupTest, ReadsAtMostSevenTopics)
{
    // Nine bullets are given and the list stops after the seventh. Blank lines do not count, while
    // starred and indented bullets do.
    EXPECT_EQ(parsedTopics("- a\n- b\n* c\n- d\n\n- e\n  - f\n- g\n- h\n- i"),
              (QStringList{"a", "b", "c", "d", "e", "f", "g"}));
    // Numbered lines, plain text and a bullet with nothing after it are no topics. The space after
    // the dash may be missing.
    EXPECT_EQ(parsedTopics("1. Budget\n- \n-Hiring\nText"), QStringList{"Hiring"});
}

TEST(MeetingSummaryCleanupTest, StripsOneSurroundingFence)
{
    // A short language label after the opening fence is dropped, but a longer first line is
    // content and stays. With another fence inside, the text is returned unchanged, as the outer
    // pair can no longer be told for certain.
    const TextCase cases[] = {
        {"```markdown\n# T\nBody\n```", "# T\nBody"},
        {"```\n# T\n```", "# T"},
        {"```a longer first line\nBody\n```", "a longer first line\nBody"},
        {"```md\nA\n```\ninside\n```", "```md\nA\n```\ninside\n```"},
        {"``````", "``````"},
        {"No fence", "No fence"},
    };
    for (const TextCase& entry : cases)
        EXPECT_EQ(stripCodeFence(text(entry.input)), text(entry.expected)) << entry.input;
}

TEST(MeetingSummaryCleanupTest, SplitsTheTitleLine)
{
    // The surrounding fence goes first, or the title would not be on the first line. Only a single
    // "#" makes a title, so "## Section" stays in the body and the title is empty.
    EXPECT_EQ(splitTitle("\n```markdown\n# Acme: review  \n\nBody\n```\n"), TitleAndBody("Acme: review", "Body"));
    EXPECT_EQ(splitTitle("# Only title"), TitleAndBody("Only title", ""));
    EXPECT_EQ(splitTitle("## Section\nx"), TitleAndBody("", "## Section\nx"));
}

TEST(MeetingSummaryCleanupTest, NormalizesTitles)
{
    // The first case loses "Meeting with Acme:", then "a discussion about", then everything from
    // the comma on, which leaves "Pricing". A company before the colon is kept but a speaker label
    // is not. Long titles end after eight words, and a title that says nothing specific becomes
    // empty.
    const TextCase cases[] = {
        {"Meeting with Acme: a discussion about pricing, next steps and hiring", "Pricing"},
        {"Speaker 1: weekly sync", "Weekly sync"},
        {"Sync with the other team", ""},
        {"Acme: Quarterly planning review", "Acme: Quarterly planning review"},
        {"Acme: conversation on renewal; budget", "Acme: Renewal"},
        {"one two three four five six seven eight nine ten eleven twelve", "One two three four five six seven eight"},
        {"  Acme  ", "Acme"},
        {"école: planning", "école: Planning"},
    };
    for (const TextCase& entry : cases)
        EXPECT_EQ(normalizedTitle(text(entry.input)), text(entry.expected)) << entry.input;
}

TEST(MeetingSummaryCleanupTest, BringsTaskLinesIntoOneForm)
{
    // A first name is completed from this list, so "Ann" becomes "@Ann Lee". Sam is not in it, but
    // bold type with a colon still marks an owner. A placeholder date goes together with its "by"
    // or "before", while a bracket that belongs to a Markdown link stays.
    const QStringList participants{"Bo", "Ann Lee"};
    const TextCase cases[] = {
        {"- [ ] Ann: to send the deck", "- [ ] @Ann Lee send the deck"},
        {"- [ ] Ann Lee - send the deck", "- [ ] @Ann Lee send the deck"},
        {"- [ ] Ann will send the deck", "- [ ] @Ann Lee send the deck"},
        {"- [ ] Ann Lee \u2014 send the deck", "- [ ] @Ann Lee send the deck"},
        {"- [ ] @Ann Lee: send the deck by [date]", "- [ ] @Ann Lee send the deck"},
        {"- [ ] **Sam:** book the room", "- [ ] @Sam book the room"},
        {"* [] Bo: is going to call (TBD)", "- [ ] @Bo call"},
        {"- [ ] send the deck before [deadline]", "- [ ] send the deck"},
        {"- [ ] check [the link](http://x)", "- [ ] check [the link](http://x)"},
        {"- plain bullet", "- plain bullet"},
    };
    for (const TextCase& entry : cases)
        EXPECT_EQ(normalizedTask(text(entry.input), participants), text(entry.expected)) << entry.input;
}

TEST(MeetingSummaryCleanupTest, PolishesTheNotes)
{
    const QStringList participants{"Ann Lee"};
    // A generic heading is dropped only at the top; after an intro it stays. An "Overview" label
    // with nothing behind it loses its whole line, and one with text loses just the label.
    const TextCase cases[] = {
        {"# Summary\n\nText", "\nText"},
        {"\n# Meeting notes: Acme: Quarterly planning review\nText", "\n# Acme: Quarterly planning review\nText"},
        {"# Risks\n## Risks\n- a", "## Risks\n- a"},
        {"# <title>\nText", "Text"},
        {"# Speaker 2\nText", "Text"},
        {"Intro\n# Summary", "Intro\n# Summary"},
        {"# Plan\n[Company name]\n**Overview:**\n**Overview:** We met.\n- [ ] Ann: to send the deck",
         "# Plan\nWe met.\n- [ ] @Ann Lee send the deck"},
    };
    for (const TextCase& entry : cases)
        EXPECT_EQ(polishedNotes(text(entry.input), participants), text(entry.expected)) << entry.input;
}

TEST(MeetingSummaryCleanupTest, RemovesRepeatsAndEmptySections)
{
    // Lines are compared without their outer spaces, so the indented copy is a repeat. Short lines
    // may occur again.
    EXPECT_EQ(removingRepeatedLines("Long line number one\nshort\n  Long line number one \nshort\n\n"),
              "Long line number one\nshort\nshort\n\n");
    EXPECT_EQ(removingEmptySections("end of a section\n\n## Risks\n\n## Next steps\n- call Bo\n"),
              "end of a section\n\n## Next steps\n- call Bo");
    // Only "##" sections are removed when empty. A "#" heading stays even with nothing below it.
    EXPECT_EQ(removingEmptySections("# T\n## Empty\n   \n# Other\n## Last\n"), "# T\n   \n# Other");
}
