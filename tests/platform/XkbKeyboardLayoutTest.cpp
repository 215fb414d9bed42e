// Key caps of a few XKB layouts, compiled from their names as a desktop
// without an X server (Wayland) gets them from its environment.
#include "platform/linux/XkbKeyboardLayout.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

struct Cap {
    quint16 code; ///< US position
    const char* plain;
    const char* shifted;
};

struct LayoutCase {
    const char* layout;
    std::vector<Cap> caps;
};

// Codes: 12 Q, 13 W, 0 A, 6 Z, 16 Y, 41 ;, 18 1, 50 `, 10 the ISO key, 61 right Alt.
const LayoutCase kLayouts[] = {
    {"us",
     {{12, "q", "Q"}, {0, "a", "A"}, {6, "z", "Z"}, {16, "y", "Y"}, {41, ";", ":"}, {18, "1", "!"}, {50, "`", "~"}}},
    {"de",
     {{12, "q", "Q"},
      {6, "y", "Y"},
      {16, "z", "Z"},
      {41, "\u00F6", "\u00D6"},
      {18, "1", "!"},
      {50, "^", "\u00B0"},
      {10, "<", ">"},
      {61, "AltGr", ""}}},
    {"fr",
     {{12, "a", "A"},
      {13, "z", "Z"},
      {0, "q", "Q"},
      {6, "w", "W"},
      {41, "m", "M"},
      {18, "&", "1"},
      {10, "<", ">"},
      {61, "AltGr", ""}}},
};

class XkbKeyCaps : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(XkbKeyCaps, ShowTheLayoutsCharacters)
{
    const LayoutCase& c = GetParam();
    const auto layout = XkbKeyboardLayout::fromNames({{}, QStringLiteral("pc105"), QString::fromLatin1(c.layout)});
    ASSERT_TRUE(layout->isAvailable()) << "xkb-data (scripts/install-deps)";
    for (const Cap& cap : c.caps) {
        const auto legend = layout->keyLegend(cap.code);
        ASSERT_TRUE(legend) << c.layout << " key " << cap.code;
        EXPECT_EQ(legend->plain, QString::fromUtf8(cap.plain)) << c.layout << " key " << cap.code;
        EXPECT_EQ(legend->shifted, QString::fromUtf8(cap.shifted)) << c.layout << " key " << cap.code;
    }
    // Keys that type nothing have no cap of their own.
    EXPECT_FALSE(layout->keyLegend(59)) << "Ctrl";
    EXPECT_FALSE(layout->keyLegend(0xFFFF)) << "no such key";
}

INSTANTIATE_TEST_SUITE_P(Layouts, XkbKeyCaps, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.layout);
                         });

TEST(XkbKeyboardLayoutNames, ALayoutThatDoesNotExistIsUnavailable)
{
    EXPECT_FALSE(XkbKeyboardLayout::fromNames({{}, {}, QStringLiteral("no-such-layout-here")})->isAvailable());
}

} // namespace
} // namespace velm
