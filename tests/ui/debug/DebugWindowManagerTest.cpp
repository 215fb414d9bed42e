/*
 * Checks how the debug window manager takes its snapshots: when its timer starts them, what one
 * carries, and what happens when a read fails or is slow. Each fixture test sets the answers of a
 * scripted reader, lets the manager read them through the event loop, and compares the published
 * information. Two kinds of time are involved: the refresh timer runs in real milliseconds, while
 * timestamps and clipboard age come from the manual clock. The rule for the character before the
 * cursor is tested separately as a plain function.
 */
#include "DebugTestSupport.h"

#include "support/EventLoop.h"
#include "ui/debug/DebugWindowManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::FakeDebugReader;
using test::ManualClock;

// Keeps the event loop turning for at least this long in real time, with no condition to end it
// early. That suits checks that something does not happen; a plain sleep would block the timers
// under test.
void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The manager is declared last because it uses the reader and the clock; it is then destroyed
// first, while both still exist.
struct ManagerFixture : ::testing::Test {
    ManualClock clock;
    FakeDebugReader reader{clock};
    DebugWindowManager manager{reader, [this] { return clock.now; }};
};

TEST_F(ManagerFixture, MonitoringTakesOneSnapshotPerIntervalAndNoneAtStartOrAfterStop)
{
    const DebugInfo initial = manager.debugInfo();
    EXPECT_EQ(initial, DebugInfo::initial(clock.now));
    EXPECT_FALSE(manager.isEnabled());

    manager.setRefreshRate(0.05);
    manager.startMonitoring();
    EXPECT_TRUE(manager.isEnabled());
    EXPECT_EQ(manager.timerInterval(), 50);
    EXPECT_EQ(reader.snapshotsBegun, 0) << "the first snapshot comes one interval later";

    // A second start replaces the timer: the rate stays one per interval.
    manager.startMonitoring();
    // At 50 ms per interval, 520 ms has room for about ten snapshots. Two timers running side by
    // side would give about twenty and break the upper bound, while the lower bound of five leaves
    // slack for a slow machine.
    spin(520);
    EXPECT_GE(reader.snapshotsBegun, 5);
    EXPECT_LE(reader.snapshotsBegun, 11);

    manager.stopMonitoring();
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_EQ(manager.timerInterval(), 0);
    // Both the count and the published information are kept, so the wait below shows that stopping
    // ends the reads and also leaves the last snapshot on display.
    const int taken = reader.snapshotsBegun;
    const DebugInfo last = manager.debugInfo();
    spin(200);
    EXPECT_EQ(reader.snapshotsBegun, taken);
    EXPECT_EQ(manager.debugInfo(), last);
}

TEST_F(ManagerFixture, WithoutAccessibilityASnapshotStopsWithItsErrorAndReadsNothingElse)
{
    reader.enabled = false;
    // The reader is given real answers here so that the empty fields checked below prove the reads
    // were skipped, not that there was nothing to read.
    reader.copyElsewhere("secret clipboard text");
    reader.selection = "selected";
    reader.application = WorkspaceApplication::make("Editor", std::nullopt);
    ASSERT_TRUE(test::takeSnapshot(manager));
    const DebugInfo& info = manager.debugInfo();
    EXPECT_FALSE(info.axPermissionGranted);
    EXPECT_EQ(info.errorMessage, QStringLiteral("Accessibility permission not granted"));
    EXPECT_FALSE(info.clipboardContent);
    EXPECT_EQ(info.clipboardChangeCount, 0);
    EXPECT_FALSE(info.selectedText);
    EXPECT_FALSE(info.activeApplicationName);
    EXPECT_EQ(reader.clipboardReads, 0);
}

TEST_F(ManagerFixture, ASnapshotCarriesEveryReadAndNothingOfTheOneBefore)
{
    DebugFocusedElement element;
    element.role = "AXTextField";
    element.title = "To";
    element.value = "ab";
    element.isTextInput = true;
    element.frame = QRectF(12.9, -3.7, 100, 20);
    element.text = "ab";
    // The cursor stands after both characters of "ab", so the character before it is the "b"
    // expected in textBeforeCursor.
    element.selectionLocation = 2;
    reader.element = element;
    reader.selection = "b";
    reader.application = WorkspaceApplication::make("Browser", QString("https://example.org/page"));
    reader.record = DebugApplicationRecord{"browser", "Web browser", "plain"};
    reader.pid = 4242;
    reader.copyElsewhere("copied text");
    ASSERT_TRUE(test::takeSnapshot(manager));
    // Taken as a copy, unlike the reference in the test above, and assigned again after the second
    // snapshot.
    DebugInfo info = manager.debugInfo();
    EXPECT_TRUE(info.axPermissionGranted);
    EXPECT_FALSE(info.errorMessage);
    EXPECT_EQ(info.focusedElementRole, QStringLiteral("AXTextField"));
    EXPECT_EQ(info.focusedElementIsInput, true);
    EXPECT_EQ(info.textBeforeCursor, QStringLiteral("b"));
    EXPECT_EQ(info.selectedText, QStringLiteral("b"));
    EXPECT_EQ(info.activeApplicationName, QStringLiteral("Browser"));
    EXPECT_EQ(info.activeApplicationDomain, QStringLiteral("example.org"));
    EXPECT_EQ(info.activeAppCategory, QStringLiteral("browser"));
    EXPECT_EQ(info.activeApplicationPID, 4242);
    EXPECT_EQ(info.clipboardContent, QStringLiteral("copied text"));
    EXPECT_FALSE(info.selectedRange) << "no snapshot fills the range";

    // Nothing is carried over: the next snapshot without an element or
    // application has those fields empty; a failed selection read goes on.
    reader.element.reset();
    reader.application.reset();
    // The selection read now throws. The snapshot must still finish, with the selection left empty
    // and the later reads, such as the process id, still made.
    reader.selectionFails = true;
    reader.copyElsewhere(QString());
    ASSERT_TRUE(test::takeSnapshot(manager));
    info = manager.debugInfo();
    EXPECT_FALSE(info.focusedElementRole);
    EXPECT_FALSE(info.textBeforeCursor);
    EXPECT_FALSE(info.selectedText);
    EXPECT_FALSE(info.activeApplicationName);
    EXPECT_FALSE(info.activeAppCategory);
    EXPECT_FALSE(info.clipboardContent) << "an empty clipboard text is no content";
    // The id is present because the reader still answers 4242, not because it was kept from the
    // snapshot before.
    EXPECT_EQ(info.activeApplicationPID, 4242);
}

TEST_F(ManagerFixture, ClipboardLastUpdatedShowsWithinFiveSecondsOfAChangeOnly)
{
    QCoreApplication::processEvents(); // the clipboard manager's first count
    reader.copyElsewhere("fresh");
    // Polling by hand makes the manager notice the copy at the present manual time, before the
    // clock moves; the age of the change is counted from here.
    reader.clipboard.poll();
    QCoreApplication::processEvents();
    clock.advance(2000);
    ASSERT_TRUE(test::takeSnapshot(manager));
    // The field holds the time of the snapshot, not of the copy: the copy is 2000 ms old here, yet
    // the value equals the clock's present time.
    EXPECT_EQ(manager.debugInfo().clipboardLastUpdated, clock.now);
    // The change is now 2000 + 4000 = 6000 ms old, past the five seconds. Only the update time
    // disappears; the content is still read.
    clock.advance(4000);
    ASSERT_TRUE(test::takeSnapshot(manager));
    EXPECT_FALSE(manager.debugInfo().clipboardLastUpdated);
    EXPECT_EQ(manager.debugInfo().clipboardContent, QStringLiteral("fresh"));
}

TEST(FindCharacterBefore, TakesTheCharacterThatBeginsJustBeforeTheSelection)
{
    struct Case {
        std::optional<QString> text;
        std::optional<qint64> location;
        std::optional<QString> expected;
    };
    const QString pair = QString::fromUtf8("a\xF0\x9F\x98\x80"); // "a" and one emoji (two UTF-16 units)
    // Locations count UTF-16 units. In the emoji string, unit 0 is "a" and units 1 and 2 are the
    // emoji, so location 2 yields both emoji units, while location 3 would start inside the pair
    // and yields nothing. A location of 0 or past the end also yields nothing.
    const Case cases[] = {
        {QString("ab"), 2, QString("b")},
        {QString("ab"), 1, QString("a")},
        {QString("ab"), 0, std::nullopt},
        {QString("ab"), 3, std::nullopt},
        {QString(), 1, std::nullopt},
        {std::nullopt, 1, std::nullopt},
        {QString("ab"), std::nullopt, std::nullopt},
        {pair, 3, std::nullopt}, // the unit before is the emoji's second half
        {pair, 2, pair.mid(1)},  // the emoji begins at the unit before
        {pair, 1, QString("a")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findCharacterBefore(c.text, c.location), c.expected)
            << c.text.value_or("<none>").toStdString() << " @" << c.location.value_or(-1);
}

TEST_F(ManagerFixture, ASlowSnapshotIsNeverOvertakenAndFiringsWhileItRunsAreSkipped)
{
    reader.application = WorkspaceApplication::make("Slow", std::nullopt);
    // Each snapshot now lasts about six timer intervals of 50 ms, so firings are certain to fall
    // inside a running one.
    reader.applicationDelayMs = 300;
    QList<QDateTime> published;
    QObject::connect(&manager, &DebugWindowManager::debugInfoChanged,
                     [&] { published.append(manager.debugInfo().timestamp); });
    manager.setRefreshRate(0.05);
    manager.startMonitoring();
    // The clock moves with the test so that each snapshot has its own time.
    QTimer ticking;
    // Without this the manual clock would stand still, all timestamps would be equal, and the
    // strict comparison at the end would fail even with the right order.
    QObject::connect(&ticking, &QTimer::timeout, [&] { clock.advance(10); });
    ticking.start(10);
    ASSERT_TRUE(test::waitUntil([&] { return manager.isSnapshotRunning(); }, 2000));
    // This stays shorter than the 300 ms read, so the first snapshot is still waiting when the
    // counts are checked.
    spin(200);
    EXPECT_EQ(reader.snapshotsBegun, 1) << "no second snapshot starts while one waits";
    EXPECT_GT(manager.skippedFirings(), 0);
    // At least two publications are needed, or the loop below would compare no pair and pass
    // without testing anything.
    ASSERT_TRUE(test::waitUntil([&] { return published.size() >= 2; }, 3000));
    manager.stopMonitoring();
    for (qsizetype i = 1; i < published.size(); ++i)
        EXPECT_LT(published[i - 1], published[i]) << "an older snapshot replaced a newer one";
}

} // namespace
} // namespace velm
