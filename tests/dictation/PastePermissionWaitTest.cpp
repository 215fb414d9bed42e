// A paste while the desktop asks the user whether the program may use the
// keyboard (the remote-desktop portal's dialog): the keys wait for the
// answer, the user is told why, and a question left open is told as such.
#include "dictation/InputPasteKeys.h"
#include "dictation/ResultPaster.h"
#include "input/ClipboardManager.h"
#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteConfirmation.h"
#include "input/PasteboardItems.h"
#include "input/TextTyper.h"
#include "platform/KeyOutput.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "platform/fake/ScriptedActiveWindow.h"
#include "platform/fake/ScriptedFocusedElementReader.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "support/EventLoop.h"

#include <QCoroTimer>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace velm {
namespace {

using namespace std::chrono_literals;

/// Keys that wait, as the portal's do, until the user answered.
class AskingKeyOutput final : public KeyOutput {
public:
    bool postKeystroke(quint16 virtualKeyCode, int carbonModifiers) override
    {
        // A refused stroke is not recorded, so strokes holds just those that were let through.
        if (asking)
            return false;
        strokes.push_back({virtualKeyCode, carbonModifiers});
        return true;
    }
    bool postTypingKey(const TypingKey&) override { return !asking; }
    bool awaitsPermission() const override { return asking; }
    QCoro::Task<void> untilPermissionAnswered(std::chrono::milliseconds timeout) override
    {
        // Looks at the answer every 5 ms and ends on the answer or at the timeout, without saying
        // which. The caller has to ask awaitsPermission() afterwards to tell them apart.
        QDeadlineTimer deadline(timeout);
        while (asking && !deadline.hasExpired()) {
            auto pause = QCoro::sleepFor(5ms);
            co_await pause;
        }
    }
    void answer() { asking = false; }

    // The question is open from the start; a test that wants none has to call answer() before it
    // pastes.
    bool asking = true;
    std::vector<std::pair<quint16, int>> strokes;
};

// Passes each call on to the real manager, so these tests run the real clipboard code over an
// in-memory pasteboard.
class PermissionTestClipboard final : public PasteClipboard {
public:
    explicit PermissionTestClipboard(ClipboardManager& manager) : m_manager(manager) {}
    std::optional<std::vector<PasteboardItem>> backupItems() override { return m_manager.backupItems(true); }
    bool setString(const QString& text, bool transient) override { return m_manager.setString(text, transient); }
    bool isOwnChange() const override { return m_manager.isOwnChange(); }
    void restoreItems(const std::vector<PasteboardItem>& items) override { m_manager.restoreItems(items); }

private:
    ClipboardManager& m_manager;
};

class PastePermissionWait : public ::testing::Test {
protected:
    PastePermissionWait()
    {
        // Key code 9 types "v" in this layout, which is where the 9 in the expected paste stroke
        // comes from.
        m_layout.keyTexts.insert(9, QStringLiteral("v"));
        m_keys.setPermissionWaitNotice([this] { ++m_notices; });
    }

    // The order of these members matters: many take references to ones above them, and they are
    // destroyed in reverse, so none outlives what it refers to.
    InMemoryPasteboard m_pasteboard;
    ClipboardOwnWrites m_ownWrites{m_pasteboard};
    ClipboardManager m_manager{m_ownWrites};
    PermissionTestClipboard m_clipboard{m_manager};
    ScriptedKeyboardLayout m_layout;
    KeyboardLayoutManager m_keyboard{m_layout};
    KeyboardLayoutCache m_layoutCache{m_keyboard};
    AskingKeyOutput m_output;
    ScriptedActiveWindow m_activeWindow;
    CommandKeystrokes m_keystrokes{m_output, m_layoutCache, m_activeWindow};
    TextTyper m_typer{m_layout, m_output, m_keystrokes, m_ownWrites, TextTyper::Timing{2ms, 100ms}};
    ScriptedFocusedElementReader m_reader;
    ChromiumStyleProbe m_probe;
    PasteConfirmation m_confirmation{m_activeWindow, m_reader, m_probe};
    InputPasteKeys m_keys{m_keystrokes, m_layoutCache, m_typer, m_confirmation};
    PasteSettings m_settings;
    // The settings are read through the function whenever the paster asks, so a test may change
    // m_settings after construction.
    ResultPaster m_paster{m_clipboard, m_keys, [this] { return m_settings; }};
    int m_notices = 0;
};

TEST_F(PastePermissionWait, ThePasteKeysWaitForTheUsersAnswerAndGoOnceTheFocusIsBack)
{
    // The desktop's dialog has the focus.
    ActiveWindowInfo dialog;
    // The dialog and the field differ only in their process: 7 here, 8 for the field that gets the
    // focus later.
    dialog.processIdentifier = 7;
    m_activeWindow.window = dialog;
    std::optional<PasteOutcome> outcome;
    m_paster.pasteResult(QStringLiteral("Hello there"), [&](PasteOutcome told) { outcome = told; });
    // The notice marks the moment the paste has begun to wait; the checks that follow would
    // otherwise pass before it had done anything.
    ASSERT_TRUE(test::waitUntil([&] { return m_notices == 1; })) << "the user hears why nothing is pasted yet";
    // Gives a premature verdict or stroke the time to show up.
    test::spinFor(100);
    EXPECT_FALSE(outcome) << "no verdict while the desktop asks";
    EXPECT_TRUE(m_output.strokes.empty());
    // The permission is given while the dialog's window is still in front. The answer alone must
    // not release the keys, or they would go to the dialog.
    m_output.answer();
    test::spinFor(100);
    EXPECT_TRUE(m_output.strokes.empty()) << "the dialog still has the focus";
    ActiveWindowInfo field;
    field.processIdentifier = 8;
    m_activeWindow.window = field;
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    // Just the two shortfalls that blame the permission are ruled out; whether the landing could
    // be confirmed is left open.
    EXPECT_NE(outcome->shortfall, PasteShortfall::keysUnavailable);
    EXPECT_NE(outcome->shortfall, PasteShortfall::permissionUnanswered);
    ASSERT_EQ(m_output.strokes.size(), 1u);
    EXPECT_EQ(m_output.strokes[0], (std::pair<quint16, int>{9, 4096}));
    // Still one notice, although the paste waited first for the answer and then for the focus.
    EXPECT_EQ(m_notices, 1);
}

TEST_F(PastePermissionWait, AQuestionStillOpenAtTheEndOfTheWaitIsToldAsSuch)
{
    // The question is never answered here, so the wait runs its full length; 100 ms keeps the test
    // short.
    m_keys.setPermissionWaitMs(100);
    std::optional<PasteOutcome> outcome;
    m_paster.pasteResult(QStringLiteral("Hello there"), [&](PasteOutcome told) { outcome = told; });
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    // The text is not lost: it stays on the clipboard, and the shortfall gives the open question
    // as the reason, not keys that cannot be sent.
    EXPECT_EQ(outcome->delivery, PasteDelivery::leftOnClipboard);
    EXPECT_EQ(outcome->shortfall, PasteShortfall::permissionUnanswered);
    EXPECT_TRUE(m_output.strokes.empty());
}

TEST_F(PastePermissionWait, NoQuestionNoWait)
{
    // Answered before the paste starts, so awaitsPermission() is false from the first time it is
    // asked.
    m_output.answer();
    std::optional<PasteOutcome> outcome;
    m_paster.pasteResult(QStringLiteral("Hello there"), [&](PasteOutcome told) { outcome = told; });
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    // The notice belongs to the wait alone: a paste that need not wait sends its one stroke
    // without it.
    EXPECT_EQ(m_notices, 0);
    EXPECT_EQ(m_output.strokes.size(), 1u);
}

} // namespace
} // namespace velm
