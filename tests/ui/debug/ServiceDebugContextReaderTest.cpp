/*
 * Checks the reader that serves real snapshots, with the real accessibility manager over scripted
 * platform parts. The fixture puts one text field in focus for one frontmost process; each test
 * changes that field or the focus, awaits the reader's coroutines, and checks the answers and the
 * requests they caused. The focused element is read before the selection, as the second read
 * reuses what the first found.
 */
#include "DebugTestSupport.h"

#include "accessibility/AxManager.h"
#include "platform/ApplicationElementProvider.h"
#include "platform/fake/ScriptedAccessibilityStatus.h"
#include "platform/fake/ScriptedAccessibleElement.h"
#include "platform/fake/ScriptedFocusedElementReader.h"
#include "platform/fake/ScriptedFrontmostApplication.h"
#include "support/EventLoop.h"
#include "ui/debug/ServiceDebugContextReader.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// The frontmost application and the scripted focus must use the same id, or the focused field
// would not be found for the application in front.
constexpr qint32 kPid = 5150;

class NoApplications final : public ApplicationElementProvider {
public:
    AccessibleElementPtr applicationElement(qint32) override { return nullptr; }
};

// Runs a coroutine to its end from ordinary test code by turning the event loop. If it does not
// finish in time, the expectation fails and a default value is returned.
template <typename T> T awaited(QCoro::Task<T> task)
{
    // The outer optional only marks completion, so a task that answers with an empty optional
    // still counts as finished.
    std::optional<T> result;
    // The task and the result are parameters, not captures: parameters live in the coroutine's
    // frame, while captures would vanish with this temporary lambda at the end of the statement.
    [](QCoro::Task<T> inner, std::optional<T>& out) -> QCoro::Task<> {
        T value = co_await std::move(inner);
        out = std::move(value);
    }(std::move(task), result);
    EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    return result.value_or(T{});
}

/// The reader over the real accessibility manager, on a scripted focused
/// field; a keyboard copy in the other program would be counted.
struct ReaderFixture : ::testing::Test {
    ScriptedFrontmostApplication frontmost;
    ScriptedFocusedElementReader focus;
    NoApplications applications;
    ScriptedAccessibilityStatus status;
    AxManager accessibility{frontmost, focus, applications, &status};
    test::ManualClock clock;
    test::FakeDebugReader clipboardSide{clock};
    ServiceDebugContextReader reader{
        {status, accessibility, frontmost, clipboardSide.clipboard, clipboardSide.pasteboard, nullptr, {}}};
    std::shared_ptr<ScriptedAccessibleElement> field =
        std::make_shared<ScriptedAccessibleElement>(QStringLiteral("AXTextField"), QStringLiteral("hello world"), true);
    int keyboardCopies = 0;

    ReaderFixture()
    {
        frontmost.setFrontmost(RunningApplication{kPid, 1, "Editor", "editor", {}, {}, {}, {}});
        focus.setFrontmostProcess(kPid);
        focus.setFocusedElement(kPid, field);
        // An unwanted copy would show twice, in the counter and as the text "copied".
        accessibility.setSelectionCopies(nullptr, [this]() -> QCoro::Task<std::optional<QString>> {
            ++keyboardCopies;
            co_return std::optional<QString>(QStringLiteral("copied"));
        });
    }
};

TEST_F(ReaderFixture, OneSnapshotSearchesTheFocusOnceAndReadsTheSelectionFromTheField)
{
    // Five units from position 6 of "hello world" cover "world".
    field->setSelectedTextRange(TextRange{6, 5});
    const std::optional<DebugFocusedElement> element = awaited(reader.focusedElement());
    ASSERT_TRUE(element);
    EXPECT_EQ(element->role, QStringLiteral("AXTextField"));
    EXPECT_TRUE(element->isTextInput);
    EXPECT_EQ(element->value, QStringLiteral("hello world"));
    EXPECT_EQ(element->selectionLocation, 6);
    EXPECT_EQ(awaited(reader.selectedText()), QStringLiteral("world")) << "the part of the value the range covers";
    EXPECT_EQ(focus.requests.size(), 1u) << "the selection read reuses the element just found";

    // The range still covers "world", so getting "hello" shows that the element's own selected
    // text goes before the part cut from the value.
    field->setAttribute(QStringLiteral("AXSelectedText"), QStringLiteral("hello"));
    EXPECT_EQ(awaited(reader.selectedText()), QStringLiteral("hello"));
}

TEST_F(ReaderFixture, WithoutASelectionNothingIsCopiedInTheOtherProgram)
{
    field->setSelectedTextRange(std::nullopt);
    EXPECT_EQ(awaited(reader.selectedText()), std::nullopt);
    EXPECT_EQ(keyboardCopies, 0) << "a snapshot never presses Copy in the user's application";
    focus.setFocusedElement(kPid, nullptr);
    EXPECT_FALSE(awaited(reader.focusedElement()));
    // The process id comes from the frontmost application, so it is still answered when nothing
    // has the focus.
    EXPECT_EQ(reader.frontmostProcessIdentifier(), kPid);
}

} // namespace
} // namespace velm
