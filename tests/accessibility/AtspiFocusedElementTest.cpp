/*
 * Drives the test application's text and password fields by command and reads them back through
 * the accessibility bus, both as raw attributes from the reader and as the snapshots the manager
 * builds. A command takes effect in another process, so the tests poll until the new state shows
 * before they check details. Ordinary text must come back with exact UTF-16 offsets, while the
 * password field must be recognisable yet give up neither its text nor its length.
 */
#include "AccessibilityDesktopFixture.h"

#include "platform/FocusedElementSnapshot.h"
#include "support/EventLoop.h"

using namespace velm;
using namespace velm::test;

namespace {

std::optional<QString> valueOf(AccessibleElement& element)
{
    // A failed read becomes nullopt, which keeps it apart from a field that was read and is empty.
    const auto value = element.stringAttribute(QStringLiteral("AXValue"));
    return value.failed() ? std::nullopt : value.value;
}

} // namespace

using AtspiFocusedElement = AccessibilityDesktopTest;

TEST_F(AtspiFocusedElement, ReadsTextSelectionAndCaretInUtf16Units)
{
    startApplication();
    // "é" is one unit, "👋" two, "👩‍💻" five: offsets must count UTF-16 units.
    const QString text = QStringLiteral("Grüße 👋 an 👩‍💻 Zoë");
    struct Case {
        const char* command;
        TextRange expected;
    };
    // Ranges are {location, length} in UTF-16 units. "Grüße " fills 0 to 5, the wave 6 and 7, a
    // space 8, so "an" starts at 9; counted in code points it would start at 8. The joined
    // sequence fills 12 to 16 (two units, the joiner, two units), and the text ends at 21.
    const Case cases[] = {
        {"select 9 2", {9, 2}},   // "an", after the emoji
        {"select 6 2", {6, 2}},   // the emoji itself
        {"select 12 5", {12, 5}}, // the joined emoji sequence
        {"caret 21", {21, 0}},    // the end of the text
        {"caret 0", {0, 0}},
    };
    commandAndWait(QStringLiteral("text ") + text, [&] {
        const auto element = reader->focusedAXElement(std::nullopt);
        return element && valueOf(*element) == text;
    });
    for (const Case& c : cases) {
        // Both live outside the predicate so that the checks below see the element and range of
        // the last poll, and a mismatch prints the range that was really read.
        std::optional<TextRange> range;
        std::shared_ptr<AccessibleElement> element;
        commandAndWait(QString::fromLatin1(c.command), [&] {
            element = reader->focusedAXElement(std::nullopt);
            range = element ? element->selectedTextRange() : std::nullopt;
            return range == c.expected;
        });
        EXPECT_EQ(range, c.expected) << c.command;
        ASSERT_TRUE(element);
        const auto selected = element->stringAttribute(QStringLiteral("AXSelectedText"));
        ASSERT_FALSE(selected.failed()) << c.command;
        // For the two caret cases the length is 0, so the selected text must read as an empty
        // string and not as a failure.
        EXPECT_EQ(selected.value, text.mid(c.expected.location, c.expected.length)) << c.command;
    }
}

TEST_F(AtspiFocusedElement, SnapshotAndCursorContextOfTheFocusedField)
{
    startApplication();
    commandAndWait(QStringLiteral("text Hi 👋 there"), [&] {
        const auto element = manager->focusedElement();
        return element && element->value == QStringLiteral("Hi 👋 there");
    });
    // "Hi " is 0 to 2, the emoji 3 and 4, a space 5, so {6, 5} selects "there" up to the end of
    // the text at 11.
    commandAndWait(QStringLiteral("select 6 5"), [&] {
        const auto element = manager->focusedElement();
        return element && element->textSelection().range == TextRange{6, 5};
    });
    VLUIElementPtr element;
    ASSERT_TRUE(waitUntil([&] { return (element = manager->focusedElement()) != nullptr; }));
    EXPECT_EQ(element->role, "AXTextField");
    EXPECT_TRUE(element->isTextInput());
    EXPECT_EQ(element->title, QStringLiteral("Message"));
    EXPECT_EQ(element->enabled, true);
    EXPECT_GT(element->size.width(), 0);
    // Before the selection come a space and then the emoji, which must be returned whole and not
    // as half of its surrogate pair. The selection reaches the end of the text, so there is no
    // character after it.
    const CursorContext context = element->cursorContext();
    EXPECT_EQ(context.characterBefore, QStringLiteral(" "));
    EXPECT_EQ(context.lastNonWhitespaceBefore, QStringLiteral("👋"));
    EXPECT_EQ(context.characterAfter, std::nullopt);
    EXPECT_FALSE(context.hasNewlineBeforeLastNonWhitespace);

    // The paste confirmation's snapshot reads the same field.
    std::optional<PasteConfirmationSnapshot> snapshot;
    ASSERT_TRUE(waitUntil([&] {
        return (snapshot = focusedElementSnapshot(*reader, qint32(application->processIdentifier()))).has_value();
    }));
    EXPECT_EQ(snapshot->value, QStringLiteral("Hi 👋 there"));
    EXPECT_TRUE(snapshot->isEditable);

    // The coroutine lambda captures by reference; waitFor blocks within the same full expression,
    // so the closure outlives the coroutine that uses it.
    QCoro::waitFor(
        [&]() -> QCoro::Task<void> { EXPECT_EQ(co_await manager->selectedText(), QStringLiteral("there")); }());
}

TEST_F(AtspiFocusedElement, PasswordFieldIsNeverRead)
{
    startApplication();
    // Waits for the secure subrole, because until the focus change has arrived the reader may
    // still return the ordinary text field, whose value is readable.
    commandAndWait(QStringLiteral("focus password"), [&] {
        const auto element = reader->focusedAXElement(std::nullopt);
        if (!element)
            return false;
        const auto subrole = element->stringAttribute(QStringLiteral("AXSubrole"));
        return !subrole.failed() && subrole.value == QStringLiteral("AXSecureTextField");
    });
    std::shared_ptr<AccessibleElement> element;
    ASSERT_TRUE(waitUntil([&] { return (element = reader->focusedAXElement(std::nullopt)) != nullptr; }));
    // The character count is refused as well, since it would give away the length of the password.
    for (const char* attribute : {"AXValue", "AXSelectedText", "AXSelectedTextRange", "AXNumberOfCharacters"}) {
        const auto read = element->attributeValue(QString::fromLatin1(attribute));
        EXPECT_TRUE(read.failed()) << attribute;
    }
    EXPECT_EQ(element->selectedTextRange(), std::nullopt);

    VLUIElementPtr snapshot;
    ASSERT_TRUE(waitUntil([&] { return (snapshot = manager->focusedElement()) != nullptr; }));
    EXPECT_EQ(snapshot->value, std::nullopt);
    EXPECT_EQ(snapshot->textSelection(), VLUIElement::TextSelection{});
    EXPECT_FALSE(snapshot->debugDescription().contains(QStringLiteral("hunter2")));
    std::optional<PasteConfirmationSnapshot> confirmation;
    ASSERT_TRUE(waitUntil([&] {
        return (confirmation = focusedElementSnapshot(*reader, qint32(application->processIdentifier()))).has_value();
    }));
    // The confirmation snapshot still exists for a password field; only its value is absent, so
    // callers must handle a snapshot without text.
    EXPECT_EQ(confirmation->value, std::nullopt);
    QCoro::waitFor([&]() -> QCoro::Task<void> { EXPECT_EQ(co_await manager->selectedText(), std::nullopt); }());
}
