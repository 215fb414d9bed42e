/*
 * Scripted accessibility elements, handed out by a scripted reader, go through
 * focusedElementSnapshot and cursorContextOf, and the tests check which parts survive when an
 * attribute fails or has the wrong type. The last test wraps the same reader in a provider and
 * lets PasteConfirmationMonitor poll it while the element's value changes. Tests keep their own
 * shared pointer to the element, so they can alter or inspect it after the reader has it.
 */
#include "platform/FocusedElementSnapshot.h"
#include "platform/fake/ScriptedAccessibleElement.h"
#include "platform/fake/ScriptedFocusedElementReader.h"

#include "support/EventLoop.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(FocusedElementSnapshot, ReadsRoleValueAndEditableFlag)
{
    ScriptedFocusedElementReader reader;
    auto element = std::make_shared<ScriptedAccessibleElement>("AXTextArea", QString("Hello"), true);
    reader.setFocusedElement(42, element);

    const auto snapshot = focusedElementSnapshot(reader, 42);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->role, "AXTextArea");
    EXPECT_EQ(snapshot->value, QString("Hello"));
    EXPECT_TRUE(snapshot->isEditable);
    // The read goes through the same object the test holds, so the timeout found on it here is the
    // one in force after the snapshot was taken.
    EXPECT_EQ(element->messagingTimeout, 0.25);
    EXPECT_EQ(reader.requests, (std::vector<std::optional<qint32>>{42}));
}

TEST(FocusedElementSnapshot, UnreadableParts)
{
    // An unreadable role costs the whole snapshot, whereas an unreadable value or editable flag
    // costs just that field: the value becomes nullopt, the flag false, and the other field keeps
    // what was read.
    struct Case {
        const char* name;
        std::function<void(ScriptedAccessibleElement&)> setUp;
        bool hasSnapshot;
        std::optional<QString> value;
        bool editable;
    };
    const Case cases[] = {
        {"role error", [](auto& e) { e.setError(kAXRoleAttribute, AccessibilityError::cannotComplete); }, false,
         std::nullopt, false},
        {"role not text", [](auto& e) { e.setAttribute(kAXRoleAttribute, 5); }, false, std::nullopt, false},
        {"value error", [](auto& e) { e.setError(kAXValueAttribute, AccessibilityError::failure); }, true, std::nullopt,
         true},
        {"value not text", [](auto& e) { e.setAttribute(kAXValueAttribute, 3.5); }, true, std::nullopt, true},
        {"editable error", [](auto& e) { e.setError(kAXEditableAttribute, AccessibilityError::attributeUnsupported); },
         true, QString("v"), false},
        {"editable not a flag", [](auto& e) { e.setAttribute(kAXEditableAttribute, QString("yes")); }, true,
         QString("v"), false},
    };
    for (const Case& c : cases) {
        ScriptedFocusedElementReader reader;
        auto element = std::make_shared<ScriptedAccessibleElement>("AXTextField", QString("v"), true);
        c.setUp(*element);
        reader.setFocusedElement(1, element);
        const auto snapshot = focusedElementSnapshot(reader, 1);
        ASSERT_EQ(snapshot.has_value(), c.hasSnapshot) << c.name;
        // Rows without a snapshot have no fields to compare, and dereferencing the empty optional
        // would be undefined.
        if (!snapshot)
            continue;
        EXPECT_EQ(snapshot->value, c.value) << c.name;
        EXPECT_EQ(snapshot->isEditable, c.editable) << c.name;
    }

    ScriptedFocusedElementReader empty;
    EXPECT_FALSE(focusedElementSnapshot(empty, 1).has_value()) << "no focused element";
}

TEST(FocusedElementSnapshot, CursorContextFromValueAndSelection)
{
    ScriptedAccessibleElement element("AXTextArea", QString("Hello, world"), true);
    // The range starts at 7 and covers "world" up to the end at 12. Index 6 is the space before
    // it, index 5 the comma, and nothing follows index 11, hence the nullopt below.
    element.setSelectedTextRange(TextRange{7, 5});
    const CursorContext context = cursorContextOf(element);
    EXPECT_EQ(context.characterBefore, QString(" "));
    EXPECT_EQ(context.characterAfter, std::nullopt);
    EXPECT_EQ(context.lastNonWhitespaceBefore, QString(","));

    ScriptedAccessibleElement noValue;
    noValue.setSelectedTextRange(TextRange{0, 0});
    EXPECT_EQ(cursorContextOf(noValue), CursorContext{});
}

TEST(FocusedElementSnapshot, DrivesThePasteConfirmation)
{
    ScriptedFocusedElementReader reader;
    auto element = std::make_shared<ScriptedAccessibleElement>("AXWebArea", QString("old text"), false);
    reader.setFocusedElement(9, element);
    PasteConfirmationMonitor monitor(focusedElementSnapshotProvider(reader));
    std::optional<bool> unconfirmed;
    monitor.start(
        9, "new text", 40, PasteConfirmationMonitor::Interval(0.01), [] { return false; },
        [&](bool result) { unconfirmed = result; });
    // Time passes with the old value first, so the pasted text shows up as a change during
    // monitoring.
    test::spinFor(40);
    element->setAttribute(kAXValueAttribute, QString("old text new text"));
    ASSERT_TRUE(test::waitUntil([&] { return unconfirmed.has_value(); }, 5000));
    EXPECT_FALSE(*unconfirmed);
}
