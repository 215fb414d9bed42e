// Return and keypad Enter for the capture, from the desktop's raw key events
// and from the application's own windows, with and without a modifier.
#include "vocabulary/CaptureReturnKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace velm;

namespace {

constexpr quint16 kReturn = 36;
constexpr quint16 kKeypadEnter = 76;
constexpr quint16 kShift = 56;
constexpr quint16 kRightCommand = 54;
constexpr quint16 kLetterA = 0;

class CaptureReturnKeysTest : public ::testing::Test {
protected:
    void record(CaptureReturnKeys& keys)
    {
        QObject::connect(&keys, &CaptureReturnKeys::returnPressed, [this](bool modified) { presses.append(modified); });
    }
    ScriptedGlobalKeyMonitor monitor;
    QList<bool> presses;
};

TEST_F(CaptureReturnKeysTest, ModifiersComeFromTheEventStreamNotFromAQueryAfterwards)
{
    CaptureReturnKeys keys(monitor, false);
    record(keys);
    // Shift is already released by the time the queued events are handled:
    // the server's answer to "what is held now" says nothing.
    monitor.flags = 0;
    monitor.key(kShift, true);
    monitor.key(kReturn, true);
    monitor.key(kReturn, false);
    monitor.key(kShift, false);
    monitor.key(kReturn, true);
    monitor.key(kRightCommand, true);
    monitor.key(kKeypadEnter, true);
    monitor.key(kRightCommand, false);
    monitor.key(kKeypadEnter, true);
    monitor.key(kLetterA, true);
    EXPECT_EQ(presses, (QList<bool>{true, false, true, false}));
}

TEST_F(CaptureReturnKeysTest, OwnWindowsAreWatchedOnlyWhenAsked)
{
    QWindow window;
    for (const bool watchOwnWindows : {false, true}) {
        presses.clear();
        CaptureReturnKeys keys(monitor, watchOwnWindows);
        record(keys);
        QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &plain);
        QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
        QCoreApplication::sendEvent(&window, &shifted);
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &letter);
        const QList<bool> expected = watchOwnWindows ? QList<bool>{false, true} : QList<bool>{};
        EXPECT_EQ(presses, expected) << watchOwnWindows;
    }
}

} // namespace
