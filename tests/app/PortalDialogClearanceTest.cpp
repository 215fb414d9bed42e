/*
 * Checks that windows kept on top give way while the desktop asks the user for permission, and
 * return once it is answered. A flag in the fake key output plays the question; the test changes
 * it, calls update() and reads the window flags.
 */
#include "app/PortalDialogClearance.h"
#include "platform/KeyOutput.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace velm {
namespace {

/// Keys whose desktop may be asking the user.
class QuestionedKeys final : public KeyOutput {
public:
    bool postKeystroke(quint16, int) override { return !asking; }
    bool postTypingKey(const TypingKey&) override { return !asking; }
    bool awaitsPermission() const override { return asking; }
    bool asking = false;
};

// Reads the native window's flags, since the widget's own flags are expected to stay unchanged. A
// widget never shown may have no handle, which counts as not on top.
bool staysOnTop(QWidget& window)
{
    return window.windowHandle() && (window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}

TEST(PortalDialogClearance, OurWindowsStayBelowTheDesktopsQuestionUntilItIsAnswered)
{
    QuestionedKeys keys;
    PortalDialogClearance clearance(keys);
    QWidget recording(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QWidget notice(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QWidget settings; // an ordinary window is left as it is
    recording.show();
    settings.show();
    ASSERT_TRUE(staysOnTop(recording));

    keys.asking = true;
    clearance.update();
    EXPECT_FALSE(staysOnTop(recording));
    notice.show(); // shown while the question is up
    EXPECT_FALSE(staysOnTop(notice));
    // The recording and the notice; the settings window never had the hint.
    EXPECT_EQ(clearance.lowered().size(), 2);
    EXPECT_TRUE(recording.windowFlags() & Qt::WindowStaysOnTopHint) << "the widget keeps its flags";
    EXPECT_TRUE(recording.isVisible()) << "lowered, not hidden";

    keys.asking = false;
    clearance.update();
    EXPECT_TRUE(staysOnTop(recording));
    EXPECT_TRUE(staysOnTop(notice));
    EXPECT_TRUE(clearance.lowered().isEmpty());
    EXPECT_TRUE(settings.isVisible());
}

} // namespace
} // namespace velm
