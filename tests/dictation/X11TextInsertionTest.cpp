// Under the Xvfb that the test main starts for X11 suites: a dictation's text
// goes through the real paste (clipboard, XTest chord, restore) into a text
// field of a window of this process, and the automatic Return arrives after it.
#include "CompletionFakes.h"
#include "FieldReadBack.h"
#include "dictation/InputPasteKeys.h"
#include "dictation/ResultPaster.h"
#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteConfirmation.h"
#include "input/PasteboardItems.h"
#include "input/TextTyper.h"
#include "platform/fake/ScriptedFocusedElementReader.h"
#include "platform/linux/QtClipboardPasteboard.h"
#include "platform/linux/X11ActiveWindow.h"
#include "platform/linux/XTestKeyOutput.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// The paste's clipboard over the desktop clipboard and its own-write record.
class DesktopPasteClipboard final : public PasteClipboard {
public:
    explicit DesktopPasteClipboard(ClipboardOwnWrites& ownWrites) : m_ownWrites(ownWrites) {}
    std::optional<std::vector<PasteboardItem>> backupItems() override
    {
        // An empty list becomes nullopt, so a returned value holds at least one item.
        auto items = m_ownWrites.pasteboard().backupItems();
        if (items.empty())
            return std::nullopt;
        return items;
    }
    // Writing, asking about ownership and restoring all go through the same record, so
    // `isOwnChange` is answered by the object that made the write.
    bool setString(const QString& text, bool transient) override { return m_ownWrites.writeText(text, transient); }
    bool isOwnChange() const override { return m_ownWrites.isOwnChange(); }
    void restoreItems(const std::vector<PasteboardItem>& items) override { m_ownWrites.restoreItems(items); }

private:
    ClipboardOwnWrites& m_ownWrites;
};

/// The fake neighbours, with the engine's paste and the Return key made real.
class DesktopEnvironment final : public test::FakeCompletionEnvironment {
public:
    DesktopEnvironment(ResultPaster& paster, KeyOutput& keys) : m_paster(paster), m_keys(keys) {}
    void pasteResult(const QString& text, std::function<void(PasteOutcome)> delivered) override
    {
        // The recorded entry's second member stays empty because `delivered` itself is moved on to
        // the real paster, which reports the outcome of the real paste.
        pastes.push_back({text, {}});
        m_paster.pasteResult(text, std::move(delivered));
    }
    void postReturnKey() override
    {
        // Counts the requests for a Return, while the test's `returns` counts the presses that
        // reached the field. Comparing both shows that one request gave one press.
        ++returnKeys;
        m_keys.postKeystroke(36, 0);
    }

private:
    ResultPaster& m_paster;
    KeyOutput& m_keys;
};

} // namespace

TEST(X11TextInsertion, DictationLandsInTheFieldThenReturnAndTheClipboardComesBack)
{
    // Comes before the layout objects are built, so that whatever they read from the server is the
    // US map and not one left by an earlier test.
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}), 0);
    QLineEdit field;
    field.setText(QStringLiteral("Note:"));
    QString textAtReturn;
    int returns = 0;
    // The text is copied inside the handler, at the moment of the Return. Read later, the field
    // would look right even if the Return had overtaken the paste.
    QObject::connect(&field, &QLineEdit::returnPressed, [&] {
        ++returns;
        textAtReturn = field.text();
    });
    field.show();
    field.activateWindow();
    // XTest keys go to whichever window has the input focus, so nothing may be sent before this
    // field has it.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == &field && field.isActiveWindow(); }));
    // Puts the cursor behind "Note:" without selecting anything; a paste would replace a selection
    // instead of adding to the text.
    field.end(false);
    test::spinFor(100);

    QtClipboardPasteboard pasteboard;
    ClipboardOwnWrites ownWrites(pasteboard);
    // Has to be on the clipboard before the dictation starts, as this is what the restore must
    // bring back at the end.
    ASSERT_TRUE(pasteboard.writeItems({textPasteboardItem(QStringLiteral("the user's clipboard"))}, false));
    XkbKeyboardLayout layout;
    KeyboardLayoutManager keyboard(layout);
    KeyboardLayoutCache layoutCache(keyboard);
    XTestKeyOutput output;
    ASSERT_TRUE(output.isAvailable());
    X11ActiveWindow activeWindow;
    CommandKeystrokes keystrokes(output, layoutCache, activeWindow);
    TextTyper typer(layout, output, keystrokes, ownWrites);
    ScriptedFocusedElementReader reader;
    // The field belongs to this process, so its read-back is registered under the process's own
    // id. It lets the confirmation see the paste land.
    reader.setFocusedElement(qint32(QCoreApplication::applicationPid()), test::readBackOf(field));
    ChromiumStyleProbe probe;
    PasteConfirmation confirmation(activeWindow, reader, probe);
    InputPasteKeys keys(keystrokes, layoutCache, typer, confirmation);
    DesktopPasteClipboard clipboard(ownWrites);
    PasteSettings settings;
    settings.clipboardBehaviour = QStringLiteral("bypass");
    settings.restoreClipboardTimeDelay = 0.5;
    // The settings are fetched through a callable that captures them by reference, so `settings`
    // has to outlive the paster.
    ResultPaster paster(clipboard, keys, [&] { return settings; });

    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    defaults.setValue(QStringLiteral("autoSubmitAfterPaste"), true);
    NotificationCenter bus;
    ApplicationState state(defaults, bus);
    DesktopEnvironment environment(paster, output);
    ModeScriptRunner scripts;
    RunnerLeaseManager leases;
    // One environment fills all the neighbour roles, so the overridden paste and Return work on
    // the same object as the fake's counters. Insertion, completion and stage are built in this
    // order because each later one takes the earlier by reference.
    TextInsertion insertion(
        {environment, environment, environment, environment, environment, environment, state, defaults, bus});
    DictationCompletion completion({environment, environment, environment, environment, environment, environment,
                                    environment, insertion, state, defaults, bus, scripts});
    LanguageModelStage stage({environment, environment, environment, environment, completion, leases, state, bus});

    environment.mode.type = ModeType::voice;
    environment.shift = true; // Shift+Return was asked for with the shortcut
    // Describes the field as it stands before the paste: the text "Note:" and the position 5,
    // which matches the cursor set by `field.end(false)`. The expected text depends on it: the
    // dictation gains a space in front, its "M" becomes "m", and a space follows the full stop.
    environment.element = test::focusedElement(QStringLiteral("AXTextField"), field.text(), field.text().size());
    environment.resultText = QStringLiteral("Meeting moved to Friday.");

    // The context is asked for ahead of the transcript, and the short spin lets the event loop
    // work on it before the text arrives.
    insertion.prefetchPasteContext();
    test::spinFor(20);
    stage.handleTranscriptionComplete(environment.resultText);

    // Fitted to the cursor: lower case after the colon, a space after the full stop.
    const QString expected = QStringLiteral("Note: meeting moved to Friday. ");
    // Waits for the Return and not for the text, because `textAtReturn` is filled only once the
    // Return has arrived.
    ASSERT_TRUE(test::waitUntil([&] { return returns == 1; }, 10000)) << field.text().toStdString();
    EXPECT_EQ(textAtReturn, expected) << "Return came after the whole text";
    EXPECT_EQ(field.text(), expected);
    EXPECT_EQ(environment.returnKeys, 1);
    EXPECT_EQ(environment.windowCloses, 1);
    // The restore runs after a delay, so the clipboard is polled instead of read once.
    ASSERT_TRUE(test::waitUntil([&] { return pasteboard.text() == QLatin1String("the user's clipboard"); }, 5000))
        << pasteboard.text().toStdString();
    // A second Return could still be on its way when the first is counted; further event
    // processing gives it time to show up.
    test::spinFor(200);
    EXPECT_EQ(returns, 1);
}
