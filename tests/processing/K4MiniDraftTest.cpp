// The rule-based draft of the small clean-up model, on the documented cases.
#include "processing/K4MiniDraft.h"

#include <gtest/gtest.h>

namespace velm::test {
namespace {

using Style = K4MiniDraft::Style;

TEST(K4MiniDraftTest, Normalize)
{
    struct Case {
        const char* input;
        Style style;
        const char* expected;
    };
    const Case cases[] = {
        {"I think um the the report is ready", Style::semiFormal, "I think the report is ready."},
        {"um I think so", Style::semiFormal, "um I think so."}, // no whitespace before the filler
        {"it was very very good", Style::semiFormal, "it was very very good."},
        {"Don't worry, it's fine", Style::casual, "dont worry its fine"},
        {"it costs 1,000 dollars", Style::casual, "it costs 1,000 dollars"},
        {"I'm gonna call", Style::formal, "I am going to call."},
        {"Gonna call", Style::formal, "Going to call."},
        {"I'm gonna call", Style::semiFormal, "I'm going to call."},
        {"NASA agrees. The plan works. I agree.", Style::semiCasual, "NASA agrees. the plan works. I agree."},
        {"it works but it is slow", Style::semiCasual, "it works, but it is slow"},
        {"we tried and it worked", Style::semiFormal, "we tried, and it worked."},
        {"can you send it?", Style::formal, "can you send it?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(K4MiniDraft::normalize(QString::fromUtf8(c.input), c.style), QString::fromUtf8(c.expected))
            << c.input;
}

// The first clause holds the lead-in and the first item together, so it is split by the median
// word count of the later clauses. "We need eggs" is followed by one-word items, which makes
// "eggs" the item and "We need" the lead-in. In the last case the later clauses have 2, 2, 3 and 3
// words.
TEST(K4MiniDraftTest, Lists)
{
    // The full draft closes the last item with a full stop; formatLists alone, as used below,
    // leaves it off.
    EXPECT_EQ(K4MiniDraft::draft(QStringLiteral("We need eggs, milk, bread, and butter."), Tone::formal, false),
              QStringLiteral("We need:\n\n- Eggs\n- Milk\n- Bread\n- Butter."));
    // The earlier sentence introduces a list without a lead-in.
    EXPECT_EQ(K4MiniDraft::formatLists(QStringLiteral("I need these. Apples, pears, plums, and figs."), Style::formal),
              QStringLiteral("I need these:\n\n- Apples\n- Pears\n- Plums\n- Figs"));
    // Three clauses, or a later clause of five words, are no list.
    const QString three = QStringLiteral("We need eggs, milk, and bread.");
    EXPECT_EQ(K4MiniDraft::formatLists(three, Style::formal), three);
    const QString wordy = QStringLiteral("We need eggs, milk, bread from the corner shop, and butter.");
    EXPECT_EQ(K4MiniDraft::formatLists(wordy, Style::formal), wordy);
    // Median 2.5 rounds to 2: the first item takes two words.
    EXPECT_EQ(
        K4MiniDraft::formatLists(
            QStringLiteral("Buy red apples, green pears, ripe plums, big figs here, small dates there."),
            Style::formal),
        QStringLiteral("Buy:\n\n- Red apples\n- Green pears\n- Ripe plums\n- Big figs here\n- Small dates there"));
}

TEST(K4MiniDraftTest, EmailGreetingAndSignOff)
{
    EXPECT_EQ(K4MiniDraft::draft(QStringLiteral("hi John, can you send the file? thanks, Mary"), Tone::formal, true),
              QStringLiteral("Hi John,\n\ncan you send the file?\n\nThanks,\nMary"));
    // With nothing between greeting and sign-off no empty paragraph is left, just one blank line.
    EXPECT_EQ(K4MiniDraft::draft(QStringLiteral("Hi John, thanks, Mary"), Tone::formal, true),
              QStringLiteral("Hi John,\n\nThanks,\nMary"));
    // Casual lowers the name too, yet the commas after greeting and sign-off stay, unlike commas
    // within a sentence.
    EXPECT_EQ(K4MiniDraft::draft(QStringLiteral("hey team, ship it. cheers, Ann Lee"), Tone::casual, true),
              QStringLiteral("hey team,\n\nship it.\n\ncheers,\nann lee"));
}

TEST(K4MiniDraftTest, StylesFromTones)
{
    // No tone is not the same as the balanced tone, which gives semi-casual.
    EXPECT_EQ(K4MiniDraft::styleFor(std::nullopt), Style::semiFormal);
    EXPECT_EQ(K4MiniDraft::styleFor(Tone::balanced), Style::semiCasual);
    EXPECT_EQ(K4MiniDraft::styleFor(Tone::casual), Style::casual);
    // The replacement takes over the capital of the word it replaces.
    EXPECT_EQ(K4MiniDraft::replaceWords(QStringLiteral("Dunno, gonna see"), K4MiniDraft::informalWords()),
              QStringLiteral("Don't know, going to see"));
}

} // namespace
} // namespace velm::test
