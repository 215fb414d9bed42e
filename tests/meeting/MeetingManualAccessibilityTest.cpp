// Holds on other applications' accessibility trees: owners per process, the
// desktop-wide screen-reader flag turned on only when it was off, off again
// at the last release, at exit and at the next launch after a crash.
#include "meeting/detection/MeetingManualAccessibility.h"
#include "platform/linux/DbusScreenReaderFlag.h"
#include "support/DBusMockBus.h"
#include "support/TempDir.h"

#include <QDBusVariant>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace velm {
namespace {

using Owner = MeetingManualAccessibility::Owner;

// Stands in for the real flag without a bus. An empty value makes isOn report nothing and set fail
// too, while refuseSet fails writes only and leaves the reading intact.
class ScriptedFlag final : public ScreenReaderFlag {
public:
    std::optional<bool> value = false;
    bool refuseSet = false;
    int sets = 0;
    std::optional<bool> isOn() override { return value; }
    bool set(bool on) override
    {
        // Counted before the refusal check, so a rejected attempt counts as well. That makes a
        // count of 0 proof that nobody even tried to switch the flag.
        ++sets;
        if (refuseSet || !value)
            return false;
        value = on;
        return true;
    }
};

class ManualAccessibilityTest : public ::testing::Test {
protected:
    test::TempDir folder;
    // Built from folder, so folder has to be declared first. Nothing in the fixture creates the
    // state subfolder.
    QString record = folder.filePath(QStringLiteral("state/screen-reader-flag"));
    ScriptedFlag flag;
};

TEST_F(ManualAccessibilityTest, OwnersShareOneHoldPerProcess)
{
    MeetingManualAccessibility registry(flag, record);
    registry.acquire(10, Owner::callPresence);
    // The repeat must not add a second hold: one release by callPresence has to be enough later,
    // whatever the number of acquires.
    registry.acquire(10, Owner::callPresence);
    registry.acquire(10, Owner::speakerCapture);
    registry.acquire(11, Owner::callPresence);
    EXPECT_EQ(flag.value, true);
    EXPECT_TRUE(QFileInfo::exists(record));

    registry.release(Owner::callPresence, {11}); // 11 kept; 10 stays with the speaker capture
    EXPECT_TRUE(registry.holds(10));
    EXPECT_TRUE(registry.holds(11));
    // The list names the processes the owner keeps, so an empty one drops all its holds. Process
    // 10 loses its last owner here, while 11 is still held by callPresence and keeps the flag on.
    registry.release(Owner::speakerCapture, {});
    EXPECT_FALSE(registry.holds(10));
    EXPECT_EQ(flag.value, true) << "process 11 still needs its tree";
    registry.release(Owner::callPresence, {});
    EXPECT_FALSE(registry.holds(11));
    EXPECT_EQ(flag.value, false);
    EXPECT_FALSE(QFileInfo::exists(record));
}

TEST_F(ManualAccessibilityTest, FlagAlreadyOnIsLeftOn)
{
    flag.value = true;
    MeetingManualAccessibility registry(flag, record);
    registry.acquire(10, Owner::callPresence);
    registry.release(Owner::callPresence, {});
    EXPECT_EQ(flag.value, true);
    EXPECT_EQ(flag.sets, 0);
    EXPECT_FALSE(QFileInfo::exists(record));
}

TEST_F(ManualAccessibilityTest, FailedSwitchIsRetriedByTheNextAcquire)
{
    MeetingManualAccessibility registry(flag, record);
    flag.refuseSet = true;
    registry.acquire(10, Owner::callPresence);
    // A refused switch still leaves the hold in place. Only the flag and its record file are
    // missing, which is what lets the next acquire try again.
    EXPECT_TRUE(registry.holds(10));
    EXPECT_FALSE(registry.turnedFlagOn());
    EXPECT_FALSE(QFileInfo::exists(record));
    flag.refuseSet = false;
    // Process 10 is already held, so the retry must not depend on a process being new to the
    // registry.
    registry.acquire(10, Owner::speakerCapture);
    EXPECT_TRUE(registry.turnedFlagOn());
    registry.releaseAll();
    EXPECT_EQ(flag.value, false);
}

TEST(ManualAccessibilityOnTheBus, RestoredAtExitAndAfterACrash)
{
    test::DBusMockBus bus;
    ASSERT_TRUE(bus.isRunning());
    const QString service = QStringLiteral("org.a11y.Bus");
    const QString path = QStringLiteral("/org/a11y/bus");
    ASSERT_TRUE(bus.startMock({}, service, path, QStringLiteral("org.a11y.Status")));
    bus.callMock(service, path, QStringLiteral("AddProperty"),
                 {QStringLiteral("org.a11y.Status"), QStringLiteral("ScreenReaderEnabled"),
                  QVariant::fromValue(QDBusVariant(false))});
    DbusScreenReaderFlag flag(2000, bus.connect(QStringLiteral("velm-screen-reader")));
    // The starting value has to be off, or the registry would leave the flag alone and the checks
    // below would prove nothing.
    ASSERT_EQ(flag.isOn(), false);
    test::TempDir folder;
    const QString record = folder.filePath(QStringLiteral("screen-reader-flag"));

    {
        MeetingManualAccessibility registry(flag, record);
        registry.acquire(42, Owner::callPresence);
        EXPECT_EQ(flag.isOn(), true);
        registry.releaseAll(); // quitting
        EXPECT_EQ(flag.isOn(), false);
    }
    {
        // The inner scope destroys this registry while it still holds process 42. The flag is
        // expected to stay on afterwards, so a release in the destructor would break the test.
        MeetingManualAccessibility crashed(flag, record);
        crashed.acquire(42, Owner::callPresence);
        ASSERT_EQ(flag.isOn(), true);
        // The run ends without releasing anything, as a SIGKILL would.
    }
    EXPECT_EQ(flag.isOn(), true);
    MeetingManualAccessibility nextLaunch(flag, record);
    // This registry has acquired nothing itself. The record file at the shared path is its only
    // sign that an earlier run turned the flag on.
    nextLaunch.recoverLeftover();
    EXPECT_EQ(flag.isOn(), false);
    EXPECT_FALSE(QFileInfo::exists(record));
}

} // namespace
} // namespace velm
