#include "platform/FnComboMatcher.h"
#include "platform/linux/EvdevFnComboTap.h"
#include "platform/linux/EvdevKeyTranslator.h"
#include "support/TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velm;
using Kind = FnComboMatcher::Action::Kind;
using Action = FnComboMatcher::Action;

namespace {

constexpr quint32 kKeyFn = 464, kKeyA = 30, kKeyLeftShift = 42, kKeyB = 48;

struct RecordedEvent {
    quint32 code;
    int value; // 0 up, 1 down, 2 repeat
};

/// Plays a recorded evdev stream through the translator and the matcher.
std::vector<Action> play(FnComboMatcher& matcher, const std::vector<RecordedEvent>& stream)
{
    EvdevKeyTranslator translator;
    std::vector<Action> actions;
    for (const RecordedEvent& event : stream)
        if (const auto key = translator.translate(event.code, event.value))
            if (const Action action = matcher.process(key->type, key->keyCode, key->flags, key->isRepeat);
                action.kind != Kind::pass)
                actions.push_back(action);
    return actions;
}

FnComboMatcher matcherFor(std::initializer_list<FnComboMatcher::Combo> combos)
{
    FnComboMatcher matcher;
    matcher.combos = combos;
    return matcher;
}

} // namespace

TEST(FnComboStreams, RecordedStreamsGiveComboPressesAndReleases)
{
    struct Row {
        const char* what;
        std::vector<RecordedEvent> stream;
        std::vector<Action> expected;
    };
    const QString click = QStringLiteral("clickToTalk");
    const std::vector<Row> rows = {
        {"Fn+A with a repeat",
         {{kKeyFn, 1}, {kKeyA, 1}, {kKeyA, 2}, {kKeyA, 2}, {kKeyA, 0}, {kKeyFn, 0}},
         {{Kind::press, click}, {Kind::swallow, {}}, {Kind::swallow, {}}, {Kind::release, click}}},
        {"A without Fn", {{kKeyA, 1}, {kKeyA, 0}}, {}},
        {"Fn+Shift+A does not match a combination without Shift",
         {{kKeyFn, 1}, {kKeyLeftShift, 1}, {kKeyA, 1}, {kKeyA, 0}, {kKeyLeftShift, 0}, {kKeyFn, 0}},
         {}},
        {"Fn let go before A: the release still comes with A",
         {{kKeyFn, 1}, {kKeyA, 1}, {kKeyFn, 0}, {kKeyA, 0}},
         {{Kind::press, click}, {Kind::release, click}}},
        {"Fn+B is no combination", {{kKeyFn, 1}, {kKeyB, 1}, {kKeyB, 0}, {kKeyFn, 0}}, {}},
    };
    for (const Row& row : rows) {
        FnComboMatcher matcher = matcherFor({{click, 0, 0}});
        EXPECT_EQ(play(matcher, row.stream), row.expected) << row.what;
    }

    FnComboMatcher shifted = matcherFor({{QStringLiteral("pushToTalk"), 0, 0x200}});
    EXPECT_EQ(play(shifted, {{kKeyFn, 1}, {kKeyLeftShift, 1}, {kKeyA, 1}, {kKeyA, 0}}),
              (std::vector<Action>{{Kind::press, QStringLiteral("pushToTalk")},
                                   {Kind::release, QStringLiteral("pushToTalk")}}));
}

TEST(FnComboStreams, PauseAndHeldKeyRules)
{
    const QString click = QStringLiteral("clickToTalk");
    FnComboMatcher matcher = matcherFor({{click, 0, 0}});
    matcher.process(FnComboMatcher::EventType::flagsChanged, 63, FnComboMatcher::kFnFlag, false);
    EXPECT_EQ(matcher.process(FnComboMatcher::EventType::keyDown, 0, FnComboMatcher::kFnFlag, false),
              (Action{Kind::press, click}));
    // Pressed again without a release, still matching: released and pressed again.
    EXPECT_EQ(matcher.process(FnComboMatcher::EventType::keyDown, 0, FnComboMatcher::kFnFlag, false),
              (Action{Kind::repress, click}));
    // Pressed again without Fn: released, and the key goes through.
    EXPECT_EQ(matcher.process(FnComboMatcher::EventType::keyDown, 0, 0, false), (Action{Kind::releaseAndPass, click}));

    matcher.process(FnComboMatcher::EventType::flagsChanged, 63, FnComboMatcher::kFnFlag, false);
    matcher.process(FnComboMatcher::EventType::keyDown, 0, FnComboMatcher::kFnFlag, false);
    matcher.isPaused = true;
    EXPECT_EQ(matcher.releaseAll(), QStringList{click});
    EXPECT_EQ(matcher.process(FnComboMatcher::EventType::keyDown, 0, FnComboMatcher::kFnFlag, false),
              (Action{Kind::pass, {}}));
}

TEST(FnComboStreams, TapWithoutReadableKeyboardsFailsToStart)
{
    test::TempDir folder;
    folder.write(QStringLiteral("event0"), "not a device");
    EvdevFnComboTap tap(folder.path());
    EXPECT_FALSE(tap.start());
    EvdevFnComboTap missing(folder.filePath(QStringLiteral("absent")));
    EXPECT_FALSE(missing.start());
}
