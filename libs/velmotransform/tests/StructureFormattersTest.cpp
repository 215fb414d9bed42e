#include "FormatterTestSupport.h"
#include "ListFormatter.h"
#include "ParagraphTransformer.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmotransform {
namespace {

using testing::apply;
using testing::Golden;

class ParagraphGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(ParagraphGolden, breaksAtTransitionsAndEveryFourSentences)
{
    EXPECT_EQ(apply<ParagraphTransformer>(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParagraphGolden,
    ::testing::Values(
        // Six plain sentences: four, a blank line, two.
        Golden{"One is here. Two is here. Three is here. Four is here. Five is here. Six is here.",
               "One is here. Two is here. Three is here. Four is here.\n\nFive is here. Six is here."},
        Golden{"I agree. However, the cost is high.", "I agree.\n\nHowever, the cost is high."},
        // A single sentence or text without sentence ends comes back as it was, untrimmed.
        Golden{"  just one sentence here.  ", "  just one sentence here.  "},
        Golden{"no sentence end at all", "no sentence end at all"},
        // A first sentence with a transition gets no break before it.
        Golden{"Anyway we start. It works.", "Anyway we start. It works."},
        // Whole leading words only; a sentence that is exactly "Anyway." does not count.
        Golden{"I left. Butter is cheap.", "I left. Butter is cheap."},
        Golden{"I left. But, as I said, no.", "I left.\n\nBut, as I said, no."},
        Golden{"I left. But I said no.", "I left.\n\nBut I said no."},
        Golden{"I left. Anyway. We stayed.", "I left. Anyway. We stayed."},
        Golden{"Start here. First, the plan. Next we go.", "Start here.\n\nFirst, the plan.\n\nNext we go."},
        // The count restarts after a transition break: two and four sentences.
        Golden{"A one. A two. Also three. A four. A five. A six.",
               "A one. A two.\n\nAlso three. A four. A five. A six."}));

class ListGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(ListGolden, cutsTheTextAtSpokenMarkers)
{
    EXPECT_EQ(apply<ListFormatter>(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListGolden,
    ::testing::ValuesIn(std::vector<Golden>{
        Golden{"my plan number one buy milk, number two call mom and number three write the report",
               "my plan\n• buy milk\n• call mom\n• write the report"},
        // One marker is no list.
        Golden{"number one buy milk", "number one buy milk"},
        // Case-insensitive, whole words, one to ten only.
        Golden{"Step One open the box ITEM TWO close it", "• open the box\n• close it"},
        Golden{"numbers one and numbers two", "numbers one and numbers two"},
        Golden{"number eleven eggs and number twelve ham", "number eleven eggs and number twelve ham"},
        Golden{"point one hundred people, point two all of them", "• hundred people\n• all of them"},
        // Later sentences stay with the last item.
        Golden{"bullet one eggs bullet two ham. See you soon.", "• eggs\n• ham. See you soon."},
        // An item of a comma alone becomes an empty bullet; white space alone gives no item.
        Golden{"number one , number two tea", "• \n• tea"}, Golden{"number one number two milk", "• milk"},
        Golden{"item one apples, and item two pears and", "• apples\n• pears"}}));

TEST(ListFormatter, runsForEnglishOnly)
{
    EXPECT_EQ(ListFormatter::languages(), LanguageSet{"en"});
}

} // namespace
} // namespace velmotransform
