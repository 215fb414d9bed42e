// The calendar card's "Copy attendees" read and pressed over a real
// accessibility bus, as a screen reader does.
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/ScreenReaderDesktop.h"
#include "support/SkipOrFail.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace {

using velm::test::AtspiNode;
using velm::test::ScreenReaderDesktop;

constexpr unsigned kPushButtonRole = 43; // AT-SPI's push button

TEST(CalendarCardScreenReaderTest, CopyAttendeesIsAPushButtonThatCopiesWhenPressed)
{
    // Without both tools there is no bus to read, so the macro ends the test here.
    if (!ScreenReaderDesktop::toolsInstalled())
        SKIP_OR_FAIL_UNDER_CI("Xvfb and dbus-daemon are needed for the accessibility bus");
    ScreenReaderDesktop desktop;
    const QString error = desktop.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(desktop.launch(QStringLiteral(VELM_CALENDAR_CARD_ACCESSIBLE_APP)), "ready");
    velm::test::AtspiClient& reader = desktop.reader();
    std::optional<AtspiNode> button;
    // The application root is fetched anew on each poll, because the program may be ready before
    // its controls can be found on the bus. The button keeps the result of the last poll.
    ASSERT_TRUE(velm::test::waitUntil(
        [&] {
            const std::optional<AtspiNode> root = desktop.application();
            button = root ? reader.findControl(*root, QStringLiteral("Copy attendees")) : std::nullopt;
            return button.has_value();
        },
        20000))
        << "no control named \"Copy attendees\"";
    EXPECT_EQ(reader.role(*button), kPushButtonRole);
    // Checked before pressing, so that a failure prints the action names the button does offer.
    ASSERT_TRUE(reader.actionNames(*button).contains(QStringLiteral("Press")))
        << reader.actionNames(*button).join(", ").toStdString();
    ASSERT_TRUE(reader.doAction(*button, QStringLiteral("Press")));

    QProcess& app = desktop.program();
    QDeadlineTimer deadline(20000);
    // Waits in 50 ms slices until a whole line has arrived, 20 seconds have passed or the program
    // has ended. In the last two cases the comparison below fails instead of the test hanging.
    while (!app.canReadLine() && !deadline.hasExpired() && app.state() == QProcess::Running)
        app.waitForReadyRead(50);
    EXPECT_EQ(app.readLine().trimmed(), "copied Ana|Ben");
}

} // namespace
