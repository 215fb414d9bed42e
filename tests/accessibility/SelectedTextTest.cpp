/*
 * Checks the order in which AxManager looks for the selected text: the focused field's attributes,
 * then a press of the application's Copy menu item, then a muted keyboard copy handed in as a
 * callback. Scripted fakes stand for the application, its menus and the clipboard, so each step
 * can be made to succeed or fail on its own. Counters of presses and muted copies show how far the
 * search went, and the clipboard must hold the user's text again at the end.
 */
#include "accessibility/AxManager.h"
#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteboardItems.h"
#include "input/PasteboardManager.h"
#include "platform/ApplicationElementProvider.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "platform/fake/RecordingKeyOutput.h"
#include "platform/fake/ScriptedAccessibleElement.h"
#include "platform/fake/ScriptedActiveWindow.h"
#include "platform/fake/ScriptedFocusedElementReader.h"
#include "platform/fake/ScriptedFrontmostApplication.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/fake/ScriptedUserActivity.h"
#include "support/EventLoop.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace velm;
using namespace std::chrono_literals;

namespace {

// The frontmost application, the focused element reader and the element provider must all use this
// same id, or the manager would find no field or no menus.
constexpr qint32 kPid = 4242;

/// A menu bar, menu or menu item of the fake application.
class MenuNode final : public AccessibleElement {
public:
    QString identifier;
    bool enabled = true;
    AccessibleElementList children;
    AccessibleElementPtr menuBar;
    // When unset, a press reports success but changes nothing.
    std::function<AccessibilityError()> onPress;
    int presses = 0;

    AccessibilityRead<QString> stringAttribute(const QString& name) override
    {
        // An empty identifier reads as a missing attribute, so default nodes act as unrelated
        // menus and items that the search has to pass over.
        if (name == QLatin1String("AXIdentifier") && !identifier.isEmpty())
            return {identifier};
        return AccessibilityRead<QString>::failure(AccessibilityError::noValue);
    }
    AccessibilityRead<bool> boolAttribute(const QString& name) override
    {
        if (name == QLatin1String("AXEnabled"))
            return {enabled};
        return AccessibilityRead<bool>::failure(AccessibilityError::noValue);
    }
    std::optional<TextRange> selectedTextRange() override { return std::nullopt; }
    void setMessagingTimeout(double) override {}
    AccessibilityRead<AccessibilityValue> attributeValue(const QString& name) override
    {
        // Only the application's node has a menu bar set; the bar, the menus and the items report
        // noValue here.
        if (name == QLatin1String("AXMenuBar") && menuBar)
            return {AccessibilityValue{menuBar}};
        if (name == QLatin1String("AXChildren") && !children.empty())
            return {AccessibilityValue{children}};
        return AccessibilityRead<AccessibilityValue>::failure(AccessibilityError::noValue);
    }
    AccessibilityError performAction(const QString& action) override
    {
        if (action != QLatin1String("AXPress"))
            return AccessibilityError::attributeUnsupported;
        // Counted before onPress runs, so a press that fails is counted too.
        ++presses;
        return onPress ? onPress() : AccessibilityError::none;
    }
};

class OneApplication final : public ApplicationElementProvider {
public:
    AccessibleElementPtr application;
    AccessibleElementPtr applicationElement(qint32 processIdentifier) override
    {
        return processIdentifier == kPid ? application : nullptr;
    }
};

// Runs the task on the event loop and returns its result. The outer optional tells whether the
// task has finished, the inner one is its answer, so a finished task that found nothing is not
// mistaken for one still running. On a timeout the expectation fails and nullopt is returned.
std::optional<QString> await(QCoro::Task<std::optional<QString>> task)
{
    std::optional<std::optional<QString>> result;
    // The lambda captures nothing and takes the task and the output as parameters, because
    // parameters are kept in the coroutine frame while the closure itself is gone after this
    // statement.
    [](QCoro::Task<std::optional<QString>> inner, auto& out) -> QCoro::Task<> { out = co_await inner; }(std::move(task),
                                                                                                        result);
    EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    return result.value_or(std::nullopt);
}

/// The focused field tells no selection; the application has a File and an
/// Edit menu with a Copy item, and the clipboard holds the user's text.
class SelectedTextFixture : public ::testing::Test {
protected:
    SelectedTextFixture()
    {
        RunningApplication application;
        application.processIdentifier = kPid;
        frontmost.setFrontmost(application);
        reader.setFrontmostProcess(kPid);
        reader.setFocusedElement(kPid, field);
        copyItem->identifier = QStringLiteral("copy:");
        auto editMenu = std::make_shared<MenuNode>();
        // The blank node before the Copy item, like the blank menu before the Edit menu below,
        // makes sure the search goes on past the first child at both levels.
        editMenu->children = {std::make_shared<MenuNode>(), copyItem};
        auto bar = std::make_shared<MenuNode>();
        bar->children = {std::make_shared<MenuNode>(), editMenu};
        auto app = std::make_shared<MenuNode>();
        app->menuBar = bar;
        applications.application = app;
        pasteboard.setForeignItems({textPasteboardItem(QStringLiteral("user's clipboard"))});
        layout.keyTexts = {{8, QStringLiteral("c")}};
    }

    /// The Copy item copies `text`, a moment later as applications do.
    void copyItemCopies(const QString& text)
    {
        copyItem->onPress = [this, text] {
            // The press returns before the clipboard changes, so code that reads the clipboard
            // straight after pressing would still see the old text. It has to wait for the change.
            QTimer::singleShot(5ms, [this, text] { pasteboard.setForeignItems({textPasteboardItem(text)}); });
            return AccessibilityError::none;
        };
    }
    /// The muted keyboard copy as the script runner gives it.
    AxManager::MutedAlertCopy mutedCopyGiving(std::optional<QString> text)
    {
        // The counter rises when the callback runs, not when it is handed over, so it stays 0 if
        // the manager never gets as far as this step.
        return [this, text]() -> QCoro::Task<std::optional<QString>> {
            ++mutedCopies;
            co_return text;
        };
    }
    QString clipboardText() { return pasteboard.text(); }

    ScriptedFrontmostApplication frontmost;
    ScriptedFocusedElementReader reader;
    OneApplication applications;
    std::shared_ptr<ScriptedAccessibleElement> field =
        std::make_shared<ScriptedAccessibleElement>(QStringLiteral("AXTextArea"), QStringLiteral("some words"), true);
    std::shared_ptr<MenuNode> copyItem = std::make_shared<MenuNode>();
    int mutedCopies = 0;

    // From here on the declaration order matters: the objects are built from references to members
    // above them, for example keyboard from layout and keystrokes from layoutCache. AxManager
    // comes last and is therefore destroyed first.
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
    AxManager manager{frontmost, reader, applications, nullptr};
};

} // namespace

TEST_F(SelectedTextFixture, AttributesAnswerWithoutAnyCopy)
{
    // An empty string is a valid answer, meaning that nothing is selected, and differs from
    // nullopt. It must end the search without touching the menu or the clipboard.
    field->setAttribute(QStringLiteral("AXSelectedText"), QString());
    manager.setSelectionCopies(&pasteboardManager, mutedCopyGiving(QStringLiteral("muted")));
    EXPECT_EQ(await(manager.selectedText()), QString());
    EXPECT_EQ(copyItem->presses, 0);
    EXPECT_EQ(mutedCopies, 0);
}

TEST_F(SelectedTextFixture, CopyItemGivesTheSelectionAndTheClipboardComesBack)
{
    copyItemCopies(QStringLiteral("copied words"));
    manager.setSelectionCopies(&pasteboardManager, mutedCopyGiving(QStringLiteral("muted")));
    EXPECT_EQ(await(manager.selectedText()), QStringLiteral("copied words"));
    EXPECT_EQ(copyItem->presses, 1);
    EXPECT_EQ(mutedCopies, 0);
    // The user's text is back by the time the task finishes, although the copy had replaced it.
    EXPECT_EQ(clipboardText(), QStringLiteral("user's clipboard"));
}

TEST_F(SelectedTextFixture, EachFailureOfTheMenuCopyFallsToTheMutedKeyboardCopy)
{
    struct Case {
        const char* name;
        std::function<void(MenuNode& copyItem)> arrange;
    };
    // The last case leaves the item as reset below: the press succeeds but no new text arrives, so
    // success of the press alone must not count as a copy.
    const std::vector<Case> cases{
        {"no Copy item", [](MenuNode& item) { item.identifier = QStringLiteral("other:"); }},
        {"Copy disabled", [](MenuNode& item) { item.enabled = false; }},
        {"press fails", [](MenuNode& item) { item.onPress = [] { return AccessibilityError::cannotComplete; }; }},
        {"clipboard unchanged", [](MenuNode&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so what an earlier case changed is undone first. Otherwise
        // "Copy disabled" would still find the identifier "other:" and fail for the wrong reason.
        copyItem->identifier = QStringLiteral("copy:");
        copyItem->enabled = true;
        copyItem->onPress = nullptr;
        mutedCopies = 0;
        c.arrange(*copyItem);
        manager.setSelectionCopies(&pasteboardManager, mutedCopyGiving(QStringLiteral("from the keyboard")));
        EXPECT_EQ(await(manager.selectedText()), QStringLiteral("from the keyboard"));
        // Exactly one muted copy per case shows that the fallback ran and was not repeated.
        EXPECT_EQ(mutedCopies, 1);
        EXPECT_EQ(clipboardText(), QStringLiteral("user's clipboard"));
    }
}

TEST_F(SelectedTextFixture, NothingWhenEveryStepFails)
{
    manager.setSelectionCopies(&pasteboardManager, mutedCopyGiving(std::nullopt));
    // The default Copy item is found and pressed here, but the clipboard stays unchanged; the
    // muted copy then runs and gives nothing either.
    EXPECT_EQ(await(manager.selectedText()), std::nullopt);
    EXPECT_EQ(mutedCopies, 1);
    // Without the copies handed in, the attribute steps alone decide.
    manager.setSelectionCopies(nullptr, {});
    EXPECT_EQ(await(manager.selectedText()), std::nullopt);
    // The single press comes from the first call. A second one would mean that the menu copy still
    // ran after the pasteboard manager was taken away.
    EXPECT_EQ(copyItem->presses, 1);
}
