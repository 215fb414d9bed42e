#include "input/HIDManager.h"
#include "platform/fake/ScriptedKeyboardDeviceMonitor.h"
#include "platform/linux/EvdevKeyboardDeviceMonitor.h"

#include "UtilTestHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace velm;

namespace {

// Virtual key codes of the keys used here.
constexpr int kF1 = 122, kF5 = 96, kF13 = 105, kA = 0, kLeftShift = 56, kRightCommand = 54, kLeftOption = 58;

class HIDManagerFixture : public ::testing::Test {
protected:
    HIDManagerFixture()
    {
        QObject::connect(&manager, &HIDManager::hidEvent, [this](const HIDEvent& event) { events.append(event); });
        QObject::connect(&manager, &HIDManager::streamFinished, [this] { ++finished; });
    }
    void tap(int key)
    {
        keyboards.key(key, 0, true);
        keyboards.key(key, 0, false);
    }

    test::LogCapture log;
    ScriptedKeyboardDeviceMonitor keyboards;
    HIDManager manager{keyboards};
    QList<HIDEvent> events;
    int finished = 0;
};

TEST_F(HIDManagerFixture, FunctionKeysAreDeliveredWithTheHeldModifiersOtherKeysOnlyTracked)
{
    ASSERT_EQ(manager.startMonitoring(), std::nullopt);

    keyboards.key(kA, 30, true, 1000);
    EXPECT_TRUE(manager.pressedKeys().contains(KeyCode::a));
    EXPECT_TRUE(events.isEmpty());
    keyboards.key(kA, 30, false, 1001);
    EXPECT_TRUE(manager.pressedKeys().isEmpty());

    struct Case {
        const char* what;
        QList<int> held;
        int key;
        int carbonModifiers;
    };
    const Case cases[] = {
        {"F5 alone", {}, kF5, 0},
        {"Left Shift and Right Command with F1", {kLeftShift, kRightCommand}, kF1, 0x300},
        {"Option with F13", {kLeftOption}, kF13, 0x800},
    };
    for (const Case& c : cases) {
        events.clear();
        for (int modifier : c.held)
            keyboards.key(modifier, 0, true);
        EXPECT_EQ(manager.modifiers().size(), c.held.size()) << c.what;
        tap(c.key);
        for (int modifier : c.held)
            keyboards.key(modifier, 0, false);
        ASSERT_EQ(events.size(), 2) << c.what;
        EXPECT_EQ(events[0].type, HIDEvent::Type::keyDown) << c.what;
        EXPECT_TRUE(events[0].isKeyDown) << c.what;
        EXPECT_EQ(events[1].type, HIDEvent::Type::keyUp) << c.what;
        for (const HIDEvent& event : events) {
            EXPECT_EQ(event.keyCode, c.key) << c.what;
            EXPECT_EQ(event.modifierFlags, c.carbonModifiers) << c.what;
            EXPECT_EQ(event.usagePage, 7u) << c.what;
            EXPECT_EQ(event.buttonNumber, -1) << c.what;
            EXPECT_FALSE(event.isRepeat) << c.what;
        }
    }
    EXPECT_TRUE(manager.modifiers().isEmpty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("YIELDING HIDEVENT")).size(), 6);
}

TEST_F(HIDManagerFixture, UnknownKeysAreLoggedAndDroppedTheReservedCodeSilently)
{
    ASSERT_EQ(manager.startMonitoring(), std::nullopt);
    keyboards.key(std::nullopt, 0, true);
    keyboards.key(std::nullopt, 240, true);
    EXPECT_TRUE(manager.pressedKeys().isEmpty());
    EXPECT_TRUE(events.isEmpty());
    const QStringList unknown = log.linesContaining(QStringLiteral("Received HID event with unknown KeyCode: "));
    ASSERT_EQ(unknown.size(), 1);
    EXPECT_TRUE(unknown[0].endsWith(QStringLiteral("unknown KeyCode: 240")));
}

TEST_F(HIDManagerFixture, StopFinishesTheStreamAndLateReportsAreNotDelivered)
{
    ASSERT_EQ(manager.startMonitoring(), std::nullopt);
    manager.stopMonitoring();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(keyboards.isOpen);

    keyboards.isOpen = true; // a report still in flight from the device
    tap(kF5);
    EXPECT_TRUE(events.isEmpty());

    manager.stopMonitoring();
    EXPECT_EQ(finished, 1); // a finished stream stays finished

    ASSERT_EQ(manager.startMonitoring(), std::nullopt); // a new stream
    tap(kF5);
    EXPECT_EQ(events.size(), 2);
}

TEST_F(HIDManagerFixture, AFailedStartReportsTheStatusAndLeavesTheStream)
{
    keyboards.openStatus = -EACCES;
    const auto error = manager.startMonitoring();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, -EACCES);
    EXPECT_EQ(error->description(), QStringLiteral("Failed to open HID manager with code: -13"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to open HID manager with code: -13")).size(), 1);
    EXPECT_FALSE(manager.isStreaming());
    EXPECT_EQ(finished, 0);
}

TEST_F(HIDManagerFixture, FunctionKeyModeChangesAreLoggedOnce)
{
    keyboards.functionKeyMode = true;
    manager.handleKeyboardPreferencesChange();
    manager.handleKeyboardPreferencesChange();
    EXPECT_EQ(log.linesContaining(QStringLiteral("Standard function keys are now enabled")).size(), 1);

    keyboards.functionKeyMode.reset(); // unreadable counts as off
    EXPECT_FALSE(manager.readFunctionKeyMode());
    manager.handleKeyboardPreferencesChange();
    EXPECT_EQ(log.linesContaining(QStringLiteral("Standard function keys are now disabled")).size(), 1);
}

TEST(EvdevKeyboardDeviceMonitor, NoReadableKeyboardFailsToOpenAndTheFnModeIsTheDriversSetting)
{
    QTemporaryDir folder;
    const QString fnMode = folder.filePath(QStringLiteral("fnmode"));
    EvdevKeyboardDeviceMonitor keyboards(folder.path(), fnMode);
    EXPECT_EQ(keyboards.open(), -ENOENT);
    EXPECT_EQ(keyboards.standardFunctionKeys(), std::nullopt);

    const std::pair<const char*, std::optional<bool>> modes[] = {
        {"2\n", true}, {"1\n", false}, {"0", false}, {"x", std::nullopt}};
    for (const auto& [content, expected] : modes) {
        QFile file(fnMode);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_EQ(keyboards.standardFunctionKeys(), expected) << content;
    }
}

} // namespace
