#include "util/VelmorandineError.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {
// Gives different texts through its two interfaces, so the result shows which one
// userFacingMessage has read.
class FriendlyError : public Error, public UserFacingError {
public:
    QString domain() const override { return QStringLiteral("Friendly"); }
    int code() const override { return 1; }
    QString localizedDescription() const override { return QStringLiteral("technical text"); }
    QString localizedMessage() const override { return QStringLiteral("Something went wrong. Try again."); }
};
} // namespace

TEST(VelmorandineErrorTest, TextsAndCodesOfEveryCase)
{
    struct Case {
        VelmorandineError error;
        int code;
        const char* description;
        const char* failureReason;
    };
    // The rows include the edge cases of the texts. A timeout of 2 is written as 2.0, missing
    // script output becomes "Unknown error", a negative exit code keeps its sign, and an empty
    // reason leaves the description ending in a colon and a space.
    const Case cases[] = {
        {VelmorandineError::timeout(QStringLiteral("paste"), 2), 1001, "Operation 'paste' timed out after 2.0 seconds",
         "The paste operation took too long to complete"},
        {VelmorandineError::timeout(QStringLiteral("read"), 0.25), 1001, "Operation 'read' timed out after 0.25 seconds",
         "The read operation took too long to complete"},
        {VelmorandineError::appleScriptExecution(QStringLiteral("beep"), 1, std::nullopt), 1002,
         "AppleScript execution failed with exit code 1: Unknown error",
         "The AppleScript command failed to execute successfully"},
        {VelmorandineError::appleScriptExecution(QStringLiteral("x"), -1753, QStringLiteral("Syntax")), 1002,
         "AppleScript execution failed with exit code -1753: Syntax",
         "The AppleScript command failed to execute successfully"},
        {VelmorandineError::elementNotFound(QStringLiteral("button")), 1006, "UI element not found: button",
         "The required UI element could not be located"},
        {VelmorandineError::invalidInput(QStringLiteral("key"), QString()), 1007, "Invalid input for parameter 'key': ",
         "The provided input parameters are invalid"},
        {VelmorandineError::unknownError(QStringLiteral("odd")), 1009, "Unknown error: odd",
         "An unexpected error occurred"},
        {VelmorandineError::accessibilityPermissionDenied(), 1005,
         "Accessibility permission is required for this operation",
         "The application does not have accessibility permissions"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.code(), c.code) << c.description;
        EXPECT_EQ(c.error.domain(), QStringLiteral("VelmorandineErrorDomain"));
        EXPECT_EQ(c.error.localizedDescription(), QString::fromUtf8(c.description));
        EXPECT_EQ(c.error.failureReason(), QString::fromUtf8(c.failureReason));
        // The converted error must repeat the texts in its map, because code that holds only a
        // DomainError has no failureReason of this class to call.
        const auto info = c.error.toDomainError().userInfo();
        EXPECT_EQ(info.value(kLocalizedDescriptionKey).toString(), QString::fromUtf8(c.description));
        EXPECT_EQ(info.value(kLocalizedFailureReasonKey).toString(), QString::fromUtf8(c.failureReason));
        // The advice only has to exist here; its wording is pinned for one case in the next test.
        EXPECT_FALSE(info.value(kLocalizedRecoverySuggestionKey).toString().isEmpty());
    }
}

TEST(VelmorandineErrorTest, AccessibilityAdviceIsTheDesktopsNotMacOSs)
{
    // Compared in full, since the advice has to name the desktop's settings and say that open
    // applications may need a restart.
    EXPECT_EQ(VelmorandineError::accessibilityPermissionDenied().recoverySuggestion(),
              QStringLiteral("Turn on accessibility in your desktop's settings. Applications that were already open "
                             "may need to be restarted before Velmorandine can read them."));
}

TEST(VelmorandineErrorTest, UserInfoCarriesPayloadOnlyWhenPresent)
{
    const auto withoutOutput = VelmorandineError::appleScriptExecution(QStringLiteral("beep"), 1, std::nullopt);
    auto info = withoutOutput.userInfo();
    EXPECT_EQ(info.value(QStringLiteral("script")).toString(), QStringLiteral("beep"));
    EXPECT_EQ(info.value(QStringLiteral("exitCode")).toInt(), 1);
    // Absent output leaves the key out altogether, so readers can tell it from output that was
    // empty.
    EXPECT_FALSE(info.contains(QStringLiteral("output")));

    // Shared ownership lets the wrapped error live on inside the wrapper and in the maps made from
    // it.
    const auto underlying = std::make_shared<DomainError>(QStringLiteral("POSIX"), 2, QStringLiteral("No such file"));
    const auto system = VelmorandineError::systemError(underlying);
    EXPECT_EQ(system.localizedDescription(), QStringLiteral("System error: No such file"));
    // The wrapper reports its own code, 1008, while the cause keeps its code 2, which is checked
    // at the end.
    EXPECT_EQ(system.code(), 1008);
    const auto chained = system.toDomainError().userInfo().value(kUnderlyingErrorKey);
    // The variant has to hold exactly a shared pointer to const Error. For another type value()
    // would return a null pointer, and the next line would dereference it.
    ASSERT_TRUE(chained.canConvert<std::shared_ptr<const Error>>());
    EXPECT_EQ(chained.value<std::shared_ptr<const Error>>()->code(), 2);
}

TEST(VelmorandineErrorTest, ShortestDecimal)
{
    // Whole numbers keep one decimal, so 5 gives "5.0". Fractions get the fewest digits that still
    // identify the double: 0.1 stays "0.1", although the stored value is slightly larger.
    EXPECT_EQ(shortestDecimal(5), QStringLiteral("5.0"));
    EXPECT_EQ(shortestDecimal(0.25), QStringLiteral("0.25"));
    EXPECT_EQ(shortestDecimal(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(shortestDecimal(120), QStringLiteral("120.0"));
}

TEST(UserFacingMessageTest, PrefersTheUserFacingMessage)
{
    // The error has both texts, and localizedMessage wins over the technical description.
    EXPECT_EQ(userFacingMessage(FriendlyError()), QStringLiteral("Something went wrong. Try again."));
    // Without a user-facing message the localized description is used.
    EXPECT_EQ(userFacingMessage(VelmorandineError::elementNotFound(QStringLiteral("field"))),
              QStringLiteral("UI element not found: field"));
    // An exception from outside the Error hierarchy falls back to its what() text.
    EXPECT_EQ(userFacingMessage(std::runtime_error("plain")), QStringLiteral("plain"));
}
