#include "app/PasteFailureNotice.h"
#include "dictation/ResultPaster.h"
#include "input/PasteConfirmation.h"
#include "platform/fake/RecordingDesktopNotifications.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// A clipboard whose owner withdrew it mid-session: the first write is
/// taken, the later ones refused.
class WithdrawnClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString&, bool) override { return writes++ == 0; }
    bool isOwnChange() const override { return writes > 0; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
    int writes = 0;
};

class CountingKeys final : public PasteKeys {
public:
    bool postPasteKeystroke() override
    {
        ++pastes;
        return true;
    }
    QCoro::Task<TypingResult> typeText(QString) override { co_return TypingResult{}; }
    std::optional<FocusedFieldSnapshot> captureFocusedEditableField() override { return std::nullopt; }
    QCoro::Task<PasteLanding> pasteLanding(FocusedFieldSnapshot) override { co_return PasteLanding::landed; }
    int pastes = 0;
};

} // namespace

TEST(PasteFailureNotice, AClipboardThatStopsTakingTextIsToldToTheUserEachTime)
{
    WithdrawnClipboard clipboard;
    CountingKeys keys;
    ResultPaster paster(clipboard, keys, [] { return PasteSettings{}; });
    RecordingDesktopNotifications notifications;
    tellRefusedClipboardWrites(paster, notifications);

    paster.pasteResult(QStringLiteral("first"));
    ASSERT_TRUE(test::waitUntil([&] { return paster.isIdle(); }, 3000));
    EXPECT_EQ(keys.pastes, 1);
    EXPECT_TRUE(notifications.shown.isEmpty());

    paster.pasteResult(QStringLiteral("second"));
    paster.pasteResult(QStringLiteral("third"));
    ASSERT_TRUE(test::waitUntil([&] { return paster.isIdle() && notifications.shown.size() == 2; }, 3000));
    EXPECT_EQ(keys.pastes, 1) << "no paste keys for a text the clipboard never took";
    EXPECT_TRUE(notifications.shown[0].notice.body.contains(QStringLiteral("history window")));
}

TEST(PasteFailureNotice, EveryReasonATextWasNotPastedSaysWhyAndWhereTheTextIs)
{
    struct Case {
        PasteShortfall why;
        ClipboardReach reach;
        const char* says;
    };
    const Case cases[] = {
        {PasteShortfall::missing, ClipboardReach::everyWindow, "did not change"},
        {PasteShortfall::keysHeld, ClipboardReach::everyWindow, "still held down"},
        {PasteShortfall::keysUnavailable, ClipboardReach::everyWindow, "send no keys"},
        {PasteShortfall::noFocusedWindow, ClipboardReach::everyWindow, "No window had the keyboard focus"},
        {PasteShortfall::ownWindow, ClipboardReach::everyWindow, "A Velmorandine window had the keyboard focus"},
        {PasteShortfall::charactersDropped, ClipboardReach::everyWindow, "could not be typed"},
        {PasteShortfall::keysUnavailable, ClipboardReach::x11WindowsOnly, "only X11 (XWayland) windows"},
    };
    for (const Case& c : cases) {
        const QString reason = textNotPastedReason(c.why, QStringLiteral("Shift+Insert"), c.reach);
        SCOPED_TRACE(reason.toStdString());
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.says)));
        EXPECT_TRUE(reason.contains(QStringLiteral("clipboard")) || reason.contains(QStringLiteral("history")));
    }
}
