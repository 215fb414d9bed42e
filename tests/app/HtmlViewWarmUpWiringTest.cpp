#include "app/HtmlViewWarmUpWiring.h"

#include "modes/Mode.h"
#include "ui/recording/RealtimeTranscriptView.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// Only the live transcript is a web view: an installed agent plugin (whose
// messages show in Qt's rich text) starts no engine ahead.
TEST(HtmlViewWarmUpWiring, OnlyARealtimeModeNeedsTheEngine)
{
    Mode plain;
    plain.key = QStringLiteral("plain");
    Mode realtime = plain;
    realtime.key = QStringLiteral("live");
    realtime.realtimeOutput = true;
    const HtmlViewOptions transcript = RealtimeTranscriptView::htmlViewOptions();

    struct Case {
        const char* name;
        QList<Mode> modes;
        QList<HtmlViewOptions> expected;
    } cases[] = {
        {"nothing in use", {plain}, {}},
        {"no modes", {}, {}},
        {"a realtime mode", {plain, realtime}, {transcript}},
        {"two realtime modes", {realtime, realtime}, {transcript}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(htmlViewsInUse(c.modes), c.expected) << c.name;
}

} // namespace
} // namespace velm
