#include "input/AppleScriptManager.h"

#include "UtilTestHelpers.h"
#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteboardItems.h"
#include "input/PasteboardManager.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "platform/fake/RecordingKeyOutput.h"
#include "platform/fake/ScriptedActiveWindow.h"
#include "platform/fake/ScriptedAlertVolume.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/fake/ScriptedUserActivity.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "util/Timeout.h"
#include "util/VelmorandineError.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace velm;

namespace {

class AppleScriptManagerTest : public ::testing::Test {
protected:
    AppleScriptManagerTest()
    {
        layout.keyTexts = {{9, QStringLiteral("v")}, {8, QStringLiteral("c")}};
        pasteboard.setForeignItems({textPasteboardItem(QStringLiteral("user's clipboard"))});
        // The frontmost application answers the copy chord with its selection.
        output.onStroke = [this](const RecordingKeyOutput::Stroke& stroke) {
            if (stroke.keyCode == 8 && !selection.isEmpty())
                QTimer::singleShot(5, [this] { pasteboard.setForeignItems({textPasteboardItem(selection)}); });
        };
    }

    InMemoryPasteboard pasteboard;
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    KeyboardLayoutCache layoutCache{keyboard};
    RecordingKeyOutput output;
    ScriptedActiveWindow activeWindow;
    CommandKeystrokes keystrokes{output, layoutCache, activeWindow};
    ClipboardOwnWrites ownWrites{pasteboard};
    ScriptedUserActivity userActivity;
    PasteboardManager pasteboardManager{ownWrites, keystrokes, userActivity};
    ScriptedAlertVolume alertVolume;
    AppleScriptManager manager{alertVolume, pasteboardManager};
    QString selection = QStringLiteral("selected words");
};

} // namespace

TEST_F(AppleScriptManagerTest, CopiesWithAlertsMutedAndBringsTheVolumeBack)
{
    alertVolume.volume = 40;
    test::LogCapture log;
    EXPECT_EQ(test::waitForValue(manager.withMutedAlertVolume()), QStringLiteral("selected words"));
    EXPECT_EQ(alertVolume.volume, 0);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("user's clipboard"));
    ASSERT_TRUE(test::waitUntil([&] { return alertVolume.volume == 40; }, 3000));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Successfully muted alert volume, original: 40")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Alert volume restored to 40")).size(), 1);

    // Nothing selected: no text, and the volume still comes back.
    selection.clear();
    EXPECT_EQ(test::waitForValue(manager.withMutedAlertVolume()), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return alertVolume.volume == 40; }, 3000));
}

TEST_F(AppleScriptManagerTest, NoRestoreAfterAZeroVolumeOrAFailedMute)
{
    alertVolume.volume = 0;
    EXPECT_EQ(test::waitForValue(manager.withMutedAlertVolume()), QStringLiteral("selected words"));
    test::spinFor(1300);
    EXPECT_EQ(alertVolume.history, std::vector<int>{0});

    alertVolume.volume = 30;
    alertVolume.muteFails = true;
    test::LogCapture log;
    EXPECT_EQ(test::waitForValue(manager.withMutedAlertVolume()), QStringLiteral("selected words"));
    EXPECT_EQ(log.linesContaining(QStringLiteral(", continuing with operation")).size(), 1);
    test::spinFor(1300);
    EXPECT_EQ(alertVolume.volume, 30);
}

TEST_F(AppleScriptManagerTest, ALateMuteEndsAtTheBoundAndPutsTheVolumeBack)
{
    alertVolume.volume = 70;
    alertVolume.muteDelayMs = 3500; // well past the 2-second bound, even on a loaded machine
    auto outcome = test::waitForOutcome(manager.muteAlertVolume());
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(outcome));
    EXPECT_THROW(std::rethrow_exception(std::get<std::exception_ptr>(outcome)), TimeoutError);
    // The call came back before the slow mute finished...
    EXPECT_EQ(alertVolume.volume, 70);
    EXPECT_TRUE(alertVolume.history.empty());
    // ...and the mute, once it lands, undoes itself.
    ASSERT_TRUE(test::waitUntil([&] { return alertVolume.history.size() == 2; }, 5000));
    EXPECT_EQ(alertVolume.history, (std::vector<int>{0, 70}));
    EXPECT_EQ(alertVolume.volume, 70);
}

TEST(AppleScriptRunner, ScriptsReportThatTheyCannotRun)
{
    auto outcome = test::waitForOutcome(AppleScriptManager::runAppleScript(QStringLiteral("return 1")));
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(outcome));
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const VelmorandineError& error) {
        EXPECT_EQ(error.kind(), VelmorandineError::Kind::appleScriptExecution);
    }
}
