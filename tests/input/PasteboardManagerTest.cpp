/*
 * Tests reading a selection through the clipboard, pasting text through it, and telling whether a
 * paste arrived. PasteboardManager saves the clipboard, fires a trigger such as the copy chord,
 * waits for a change, puts the saved items back and then watches a while for a late copy.
 * PasteConfirmation takes a snapshot of the focused field before the keys go out and compares
 * later reads with it. Timers fire only while the Qt event loop runs, which is why the tests go
 * through await(), waitUntil() or spinFor().
 */
#include "input/PasteboardManager.h"
#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteConfirmation.h"
#include "input/PasteboardItems.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "platform/fake/RecordingKeyOutput.h"
#include "platform/fake/ScriptedAccessibleElement.h"
#include "platform/fake/ScriptedActiveWindow.h"
#include "platform/fake/ScriptedFocusedElementReader.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/fake/ScriptedUserActivity.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include "UtilTestHelpers.h"

#include <QCoroTask>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velm;
using namespace std::chrono_literals;

namespace {

// Runs a task to its end by turning the event loop until the result is there. The inner lambda
// takes the task and the target as parameters, not captures: parameters live in the coroutine's
// frame, while the lambda object is gone at the end of the statement, before a suspended coroutine
// resumes.
template <typename T> T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    [](QCoro::Task<T> inner, std::optional<T>& out) -> QCoro::Task<> { out = co_await inner; }(std::move(task), result);
    EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    return *result;
}

void awaitVoid(QCoro::Task<void> task)
{
    bool done = false;
    [](QCoro::Task<void> inner, bool& out) -> QCoro::Task<> {
        co_await inner;
        out = true;
    }(std::move(task), done);
    EXPECT_TRUE(test::waitUntil([&] { return done; }));
}

// Two formats in one item, so a backup that kept only the plain text would fail the comparisons.
PasteboardItem richItem()
{
    return PasteboardItem{{{QStringLiteral("text/plain"), QByteArrayLiteral("user's words")},
                           {QStringLiteral("text/html"), QByteArrayLiteral("<b>user's words</b>")}}};
}

// Wires the real clipboard, layout and chord classes to fakes and starts with a rich item copied
// by another program. Members are built in the order declared and several take earlier ones, as
// keystrokes takes output, layoutCache and activeWindow, so that order must hold.
class PasteboardManagerFixture : public ::testing::Test {
protected:
    PasteboardManagerFixture()
    {
        layout.keyTexts = {{9, QStringLiteral("v")}, {8, QStringLiteral("c")}};
        pasteboard.setForeignItems({richItem()});
    }

    /// The application answers the copy chord by copying `text` after `delay`.
    void copyOnChord(const QString& text, std::chrono::milliseconds delay)
    {
        // Text and delay are captured by value, as the handler runs after this call has returned.
        // Only key 8 sets it off, so a paste chord with key 9 copies nothing.
        output.onStroke = [this, text, delay](const RecordingKeyOutput::Stroke& stroke) {
            if (stroke.keyCode == 8)
                QTimer::singleShot(delay, [this, text] { pasteboard.setForeignItems({textPasteboardItem(text)}); });
        };
    }
    std::vector<PasteboardItem> withMarker(std::vector<PasteboardItem> items)
    {
        // Items put back by nextPasteboardContent() carry the transient marker. Comparing with it
        // proves that a restore really wrote the clipboard; the bare richItem() would also match
        // one never touched.
        for (PasteboardItem& item : items)
            item.formats.append({kTransientPasteboardType, kTransientPasteboardValue});
        return items;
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
    test::LogCapture log;
};

} // namespace

TEST_F(PasteboardManagerFixture, ReadsACopyAndRestoresTheClipboard)
{
    PasteboardManager manager(ownWrites, keystrokes, userActivity);
    copyOnChord(QStringLiteral("secret selection"), 10ms);
    EXPECT_EQ(await(manager.nextPasteboardContent(true, 0s)), QStringLiteral("secret selection"));
    EXPECT_EQ(pasteboard.items(), withMarker({richItem()}));
    // The restore changes the clipboard too and must be known as the program's own, or it would
    // pass for a new copy by the user.
    EXPECT_TRUE(ownWrites.isOwnChange());
    EXPECT_EQ(output.strokes.front(), (RecordingKeyOutput::Stroke{false, 8, 4096}));
    // Contents never reach the log, only their length.
    EXPECT_TRUE(log.linesContaining(QStringLiteral("secret")).isEmpty());
    // "secret selection" is 6 + 1 + 9 = 16 characters.
    EXPECT_EQ(log.linesContaining(QStringLiteral("New Pasteboard content: 16 characters")).size(), 1);
}

TEST_F(PasteboardManagerFixture, ContentWithoutTextIsEmptyNotNothing)
{
    PasteboardManager manager(ownWrites, keystrokes, userActivity);
    const auto content = await(manager.nextPasteboardContent([this] {
        pasteboard.setForeignItems({PasteboardItem{{{QStringLiteral("image/png"), "png"}}}});
    }));
    // A change that brings no text gives an optional holding an empty string; an empty optional,
    // as after a timeout, would not compare equal.
    EXPECT_EQ(content, QString());
}

TEST_F(PasteboardManagerFixture, ThrowingTriggerGivesNothingAndRestores)
{
    PasteboardManager manager(ownWrites, keystrokes, userActivity);
    // The exception must end inside the task: its message goes to the log and the caller gets an
    // empty optional. The restore still runs, as the marker on the items shows.
    const auto content = await(manager.nextPasteboardContent([] { throw std::runtime_error("menu gone"); }));
    EXPECT_FALSE(content);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to execute trigger action: menu gone")).size(), 1);
    EXPECT_EQ(pasteboard.items(), withMarker({richItem()}));
}

TEST_F(PasteboardManagerFixture, LateCopyIsUndoneWhenTheUserDidNothing)
{
    PasteboardManager manager(ownWrites, keystrokes, userActivity);
    // The wait is over before 300 ms have passed, so the first restore comes before the
    // application's copy, and the watch that follows has to undo that copy.
    copyOnChord(QStringLiteral("late"), 300ms);
    EXPECT_FALSE(await(manager.nextPasteboardContent(true, 0s)));
    EXPECT_EQ(log.linesContaining(QStringLiteral("pollTask timeout")).size(), 1);
    EXPECT_EQ(pasteboard.items(), withMarker({richItem()}));
    ASSERT_TRUE(test::waitUntil([&] { return log.linesContaining(QStringLiteral("restoring again")).size() == 1; }));
    EXPECT_EQ(pasteboard.items(), withMarker({richItem()}));
}

TEST_F(PasteboardManagerFixture, UsersOwnCopyAfterTheRestoreIsNeverReplaced)
{
    PasteboardManager manager(ownWrites, keystrokes, userActivity);
    output.onStroke = {}; // the application never copies
    EXPECT_FALSE(await(manager.nextPasteboardContent(true, 0s)));
    // The user presses keys and copies something of their own within the watch.
    test::spinFor(100);
    // Activity comes first: a change without user input before it would be taken for a late copy
    // and undone.
    userActivity.userActed();
    pasteboard.setForeignItems({textPasteboardItem(QStringLiteral("mine"))});
    // Nothing signals that the watch let a change pass, so the test waits 600 ms, twice the delay
    // of the late copy above, before it looks.
    test::spinFor(600);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("mine"));
    EXPECT_TRUE(log.linesContaining(QStringLiteral("restoring again")).isEmpty());

    // When the system cannot tell, the change is left alone too.
    userActivity.known = false;
    EXPECT_FALSE(await(manager.nextPasteboardContent(true, 0s)));
    pasteboard.setForeignItems({textPasteboardItem(QStringLiteral("mine again"))});
    test::spinFor(600);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("mine again"));
}

TEST_F(PasteboardManagerFixture, EmptyClipboardIsRestoredAsAnOwnClear)
{
    pasteboard.setForeignItems({});
    PasteboardManager manager(ownWrites, keystrokes, userActivity);
    // The trigger copies nothing, so there is no content. Restoring an empty backup means
    // clearing, and that clear has to be recorded as an own change too.
    EXPECT_FALSE(await(manager.nextPasteboardContent([] {})));
    EXPECT_TRUE(pasteboard.items().empty());
    EXPECT_TRUE(ownWrites.isOwnChange());
}

// An owner that handed over nothing is no empty clipboard: clearing it
// afterwards, as for an empty one, would wipe what the user copied.
TEST_F(PasteboardManagerFixture, FailedBackupIsNotRestoredAsAnEmptyClipboard)
{
    pasteboard.failBackups = true;
    PasteboardManager manager(ownWrites, keystrokes, userActivity);
    EXPECT_FALSE(await(manager.nextPasteboardContent([] {})));
    // Compared without withMarker(): these must be the untouched originals, not a rewrite.
    EXPECT_EQ(pasteboard.items(), std::vector<PasteboardItem>{richItem()});
    EXPECT_EQ(log.linesContaining(QStringLiteral("original contents were unavailable")).size(), 1);

    // A failed backup does not stop the reading. The selection is returned and then stays on the
    // clipboard, since there is nothing to put back.
    copyOnChord(QStringLiteral("selection"), 10ms);
    EXPECT_EQ(await(manager.nextPasteboardContent(true, 0s)), QStringLiteral("selection"));
    test::spinFor(600); // the late-copy watch must not put "nothing" back either
    EXPECT_EQ(pasteboard.text(), QStringLiteral("selection"));
}

TEST_F(PasteboardManagerFixture, PasteFallsBackToTheChordWithoutAMenuItem)
{
    PasteboardManager manager(ownWrites, keystrokes, userActivity);
    // This manager was given no menu action, so the menu attempt fails and the chord is used: key
    // 9 with 4096, that is Ctrl+V.
    awaitVoid(manager.pasteText(QStringLiteral("dictated words"), true, 0s));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to paste via menu action: ")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Falling back to keyboard shortcut paste")).size(), 1);
    EXPECT_EQ(output.strokes, (std::vector<RecordingKeyOutput::Stroke>{{false, 9, 4096}}));
    // After pasteText() the original is there without the transient marker that
    // nextPasteboardContent() leaves.
    EXPECT_EQ(pasteboard.items(), std::vector<PasteboardItem>{richItem()});
    EXPECT_TRUE(log.linesContaining(QStringLiteral("dictated")).isEmpty());

    int presses = 0;
    // When the menu action succeeds no chord may follow, or the text would be pasted twice. The
    // stroke count stays at the one from the first paste.
    PasteboardManager withMenu(ownWrites, keystrokes, userActivity, [&] { ++presses; });
    awaitVoid(withMenu.pasteText(QStringLiteral("more"), false, 0s));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(output.strokes.size(), 1u);

    awaitVoid(manager.pasteText(QString(), false, 0s));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to copy text to pasteboard")).size(), 2);
}

TEST_F(PasteboardManagerFixture, RestoringAnEmptyBackupKeepsTheClipboard)
{
    // Called directly, an empty list is refused and nothing is cleared. Clearing for an empty
    // clipboard is left to the manager, as EmptyClipboardIsRestoredAsAnOwnClear shows.
    EXPECT_FALSE(restorePasteboardItems(pasteboard, {}));
    EXPECT_EQ(log.linesContaining(QStringLiteral("No pasteboard items to restore")).size(), 1);
    EXPECT_EQ(pasteboard.items(), std::vector<PasteboardItem>{richItem()});
}

namespace {

// Sets up two program folders that both hold the two .pak files; only electron also has
// resources/app.asar, which sets them apart. Window, focused element and frontmost process all use
// id 7, so the reader finds the field for the active window.
class PasteConfirmationFixture : public ::testing::Test {
protected:
    PasteConfirmationFixture()
    {
        folder.write(QStringLiteral("chrome/resources.pak"), "x");
        folder.write(QStringLiteral("chrome/chrome_100_percent.pak"), "x");
        folder.write(QStringLiteral("chrome/chrome"), "x");
        folder.write(QStringLiteral("electron/resources.pak"), "x");
        folder.write(QStringLiteral("electron/chrome_100_percent.pak"), "x");
        folder.write(QStringLiteral("electron/resources/app.asar"), "x");
        folder.write(QStringLiteral("electron/app"), "x");
        window.window = ActiveWindowInfo{7, QStringLiteral("Chromium"), QStringLiteral("chromium"),
                                         folder.filePath(QStringLiteral("chrome/chrome"))};
        field = std::make_shared<ScriptedAccessibleElement>(QStringLiteral("AXTextField"), QString(), true);
        reader.setFocusedElement(7, field);
        reader.setFrontmostProcess(7);
    }

    test::TempDir folder;
    ScriptedActiveWindow window;
    ScriptedFocusedElementReader reader;
    ChromiumStyleProbe probe;
    PasteConfirmation confirmation{window, reader, probe};
    std::shared_ptr<ScriptedAccessibleElement> field;
};

} // namespace

TEST_F(PasteConfirmationFixture, ProbeTellsChromiumFromElectron)
{
    EXPECT_TRUE(probe.hasChromiumStyleFramework(folder.filePath(QStringLiteral("chrome/chrome"))));
    EXPECT_FALSE(probe.hasChromiumStyleFramework(folder.filePath(QStringLiteral("electron/app"))));
    EXPECT_FALSE(probe.hasChromiumStyleFramework(QString()));
}

TEST_F(PasteConfirmationFixture, SnapshotOnlyOfEditableFieldsInChromiumStylePrograms)
{
    const auto snapshot = confirmation.captureFocusedEditableField();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->value, QString());
    EXPECT_EQ(snapshot->bundleIdentifier, QStringLiteral("Chromium"));
    // Capturing also puts a 0.1 s limit on calls to the field, so a program that does not answer
    // cannot hold things up for long.
    EXPECT_EQ(field->messagingTimeout, 0.1);

    field->setAttribute(kAXRoleAttribute, QStringLiteral("AXButton"));
    field->setAttribute(kAXEditableAttribute, false);
    EXPECT_FALSE(confirmation.captureFocusedEditableField());

    window.window->executablePath = folder.filePath(QStringLiteral("electron/app"));
    field->setAttribute(kAXRoleAttribute, QStringLiteral("AXTextArea"));
    EXPECT_FALSE(confirmation.captureFocusedEditableField());
}

TEST_F(PasteConfirmationFixture, LandingCheck)
{
    // Unchanged and still focused: the paste did not land.
    EXPECT_TRUE(await(confirmation.pasteDidNotLand(field, QString())));
    // A change answers at once.
    field->setAttribute(kAXValueAttribute, QStringLiteral("pasted"));
    EXPECT_FALSE(await(confirmation.pasteDidNotLand(field, QString())));
    // Unchanged but the focus moved on.
    reader.setFocusedElement(7, std::make_shared<ScriptedAccessibleElement>());
    // The baseline is now "pasted", the value set above, so the text is unchanged and only the
    // focus can turn the answer.
    EXPECT_FALSE(await(confirmation.pasteDidNotLand(field, QStringLiteral("pasted"))));
    // A read failure never repeats the paste.
    field->setError(kAXValueAttribute, AccessibilityError::cannotComplete);
    EXPECT_FALSE(await(confirmation.pasteDidNotLand(field, QStringLiteral("pasted"))));
}

namespace {

/// A view of the field as a reader over a bus builds it: a new object for
/// every read, whose identity is the field's address on the bus.
class FieldOnTheBus final : public AccessibleElement {
public:
    // Shares the field but copies the address. Views made at different times see the same text,
    // yet each keeps the address the reader had when it was made.
    FieldOnTheBus(std::shared_ptr<ScriptedAccessibleElement> field, QString address)
        : m_field(std::move(field)), m_address(std::move(address))
    {
    }
    AccessibilityRead<QString> stringAttribute(const QString& name) override { return m_field->stringAttribute(name); }
    AccessibilityRead<bool> boolAttribute(const QString& name) override { return m_field->boolAttribute(name); }
    std::optional<TextRange> selectedTextRange() override { return m_field->selectedTextRange(); }
    void setMessagingTimeout(double seconds) override { m_field->setMessagingTimeout(seconds); }
    // Two views of one field are different objects, so comparing pointers would take them for two
    // fields; their addresses are equal.
    QString identity() const override { return m_address; }

private:
    std::shared_ptr<ScriptedAccessibleElement> m_field;
    QString m_address;
};

class BusReader final : public FocusedElementReader {
public:
    std::shared_ptr<AccessibleElement> focusedAXElement(std::optional<qint32>) override
    {
        return std::make_shared<FieldOnTheBus>(field, address);
    }
    std::shared_ptr<ScriptedAccessibleElement> field = std::make_shared<ScriptedAccessibleElement>(
        QStringLiteral("AXTextField"), QStringLiteral("Fixed text."), false);
    QString address = QStringLiteral(":1.42/org/a11y/atspi/accessible/7");
};

} // namespace

TEST(PasteConfirmationOverTheBus, OnlyThePastedTextIsALanding)
{
    struct Case {
        const char* name;
        QString pasted;
        QString afterPaste;
        PasteLanding expected;
    };
    // A changed text is not enough for landed. In the last row "text" occurs once in "Fixed text."
    // and twice afterwards, so the pasted text has to occur more often than before, not just be
    // present.
    const Case cases[] = {
        {"the text arrived", QStringLiteral(" Pasted."), QStringLiteral("Fixed text. Pasted."), PasteLanding::landed},
        {"a chord that lost its Ctrl typed v", QStringLiteral(" Pasted."), QStringLiteral("Fixed text.v"),
         PasteLanding::otherText},
        {"a key left down repeated", QStringLiteral(" Pasted."), QStringLiteral("Fixed text.vvvvvvvvvvvv"),
         PasteLanding::otherText},
        {"the clipboard held another text", QStringLiteral(" Pasted."), QStringLiteral("Fixed text.old clipboard"),
         PasteLanding::otherText},
        {"a one-line field shows its breaks as spaces", QStringLiteral(" one\ntwo"),
         QStringLiteral("Fixed text. one two"), PasteLanding::landed},
        {"the text was there already and came once more", QStringLiteral("text"), QStringLiteral("Fixed text.text"),
         PasteLanding::landed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedActiveWindow window;
        // The empty program path makes the probe say no, so captureReadableField() must work
        // without a Chromium-style program.
        window.window = ActiveWindowInfo{7, QStringLiteral("Python3"), QStringLiteral("python3"), QString()};
        BusReader reader;
        ChromiumStyleProbe probe;
        PasteConfirmation confirmation{window, reader, probe};
        std::optional<FocusedFieldSnapshot> snapshot = confirmation.captureReadableField();
        ASSERT_TRUE(snapshot);
        // The snapshot is taken before the paste, so the caller adds the text it is about to send,
        // and watchPaste() can tell it from other changes.
        snapshot->pasted = c.pasted;
        reader.field->setAttribute(kAXValueAttribute, c.afterPaste);
        EXPECT_EQ(await(confirmation.watchPaste(*snapshot, 100)), c.expected);
    }
}

TEST(PasteConfirmationOverTheBus, AFieldReadAsANewObjectEachTimeIsKnownByItsAddress)
{
    struct Case {
        const char* name;
        QString afterPaste;   ///< The field's text once the keys went out.
        QString focusAddress; ///< Where the focus is then.
        PasteLanding expected;
    };
    const QString field = QStringLiteral(":1.42/org/a11y/atspi/accessible/7");
    // missing needs both the old text and the old address. With the focus on the address ending in
    // 9 instead of 7, unchanged text proves nothing, hence unknown.
    const Case cases[] = {
        {"a read-only field kept its text and the focus", QStringLiteral("Fixed text."), field, PasteLanding::missing},
        {"the text changed", QStringLiteral("Fixed text. Pasted."), field, PasteLanding::landed},
        {"the focus moved to another field", QStringLiteral("Fixed text."),
         QStringLiteral(":1.42/org/a11y/atspi/accessible/9"), PasteLanding::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedActiveWindow window;
        window.window = ActiveWindowInfo{7, QStringLiteral("Python3"), QStringLiteral("python3"), QString()};
        BusReader reader;
        ChromiumStyleProbe probe;
        PasteConfirmation confirmation{window, reader, probe};
        std::optional<FocusedFieldSnapshot> snapshot = confirmation.captureReadableField();
        ASSERT_TRUE(snapshot) << "a read-only text field is read back";
        EXPECT_EQ(snapshot->value, QStringLiteral("Fixed text."));
        // This test does not fill in the snapshot's pasted text, so a changed value alone counts
        // as landed, unlike in the test above.
        reader.field->setAttribute(kAXValueAttribute, c.afterPaste);
        // Set only after the capture: the snapshot's view keeps the address ending in 7, and later
        // reads get the new one.
        reader.address = c.focusAddress;
        EXPECT_EQ(await(confirmation.watchPaste(*snapshot, 100)), c.expected);
    }
}
