// The tray's menu on a desktop with an XEmbed tray and no status notifier
// host, read over a real accessibility bus as a screen reader walks it: Qt
// pops the menu up itself, and its items must be found under the
// application, not only heard of through focus events.
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/ScreenReaderDesktop.h"
#include "support/SkipOrFail.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using velm::test::AtspiClient;
using velm::test::AtspiNode;
using velm::test::ScreenReaderDesktop;

class TrayMenuScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScreenReaderDesktop::toolsInstalled())
            SKIP_OR_FAIL_UNDER_CI("Xvfb and dbus-daemon are needed for the accessibility bus");
        const QString error = m_desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        reader = &m_desktop.reader();
        ASSERT_EQ(m_desktop.launch(QStringLiteral(VELM_TRAY_MENU_ACCESSIBLE_APP)), "ready")
            << "the tray item did not come up on an XEmbed tray";
    }

    void command(const char* line)
    {
        QProcess& app = m_desktop.program();
        app.write(QByteArray(line) + '\n');
        QDeadlineTimer deadline(20000);
        while (!app.canReadLine() && !deadline.hasExpired() && app.state() == QProcess::Running)
            app.waitForReadyRead(50);
        ASSERT_EQ(app.readLine().trimmed().toStdString(), "ok") << line;
    }

    /// The showing menu item named `name`, found by walking down from the application.
    std::optional<AtspiNode> menuItem(const QString& name) const
    {
        const std::optional<AtspiNode> root = m_desktop.application();
        return root ? reader->findControl(*root, name) : std::nullopt;
    }

    AtspiClient* reader = nullptr;
    ScreenReaderDesktop m_desktop;
};

} // namespace

TEST_F(TrayMenuScreenReaderTest, TheOpenMenusItemsAreFoundUnderTheApplication)
{
    ASSERT_TRUE(reader->isConnected()) << "no accessibility bus";
    ASSERT_TRUE(velm::test::waitUntil([&] { return m_desktop.application().has_value(); }, 20000))
        << "the application never registered on the accessibility bus";
    EXPECT_FALSE(menuItem(QStringLiteral("Settings...")));
    ASSERT_NO_FATAL_FAILURE(command("popup"));
    std::optional<AtspiNode> settings;
    EXPECT_TRUE(velm::test::waitUntil(
        [&] {
            settings = menuItem(QStringLiteral("Settings..."));
            return settings.has_value();
        },
        20000))
        << "no menu item \"Settings...\" under the application while the menu is open";
    if (settings) {
        EXPECT_TRUE(menuItem(QStringLiteral("Quit")));
        const std::optional<AtspiNode> menu = reader->parent(*settings);
        ASSERT_TRUE(menu);
        EXPECT_EQ(reader->parent(*menu), m_desktop.application()) << "the menu is not the root's child";
    }
    ASSERT_NO_FATAL_FAILURE(command("close"));
    EXPECT_TRUE(velm::test::waitUntil([&] { return !menuItem(QStringLiteral("Settings...")); }, 20000))
        << "the closed menu is still found";
}

// The menu walked with the keyboard from the X server, as its user does:
// Down to "Microphone:", then Right opens its submenu (as Return does), whose
// entries are then on show under the application, once each.
TEST_F(TrayMenuScreenReaderTest, RightOpensTheMicrophoneSubmenuFromTheKeyboard)
{
    ASSERT_TRUE(reader->isConnected()) << "no accessibility bus";
    ASSERT_TRUE(velm::test::waitUntil([&] { return m_desktop.application().has_value(); }, 20000));
    const auto key = [&](const char* name) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(m_desktop.environment());
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(name)});
        return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
    };
    const auto shownEntries = [&] {
        int count = 0;
        const std::optional<AtspiNode> root = m_desktop.application();
        if (root)
            reader->find(*root, [&](const AtspiNode& node) {
                if (reader->name(node) == QStringLiteral("USB Headset") &&
                    reader->hasState(node, AtspiClient::State::showing))
                    ++count;
                return false;
            });
        return count;
    };
    for (const char* opener : {"Return", "Right"}) {
        SCOPED_TRACE(opener);
        ASSERT_NO_FATAL_FAILURE(command("popup"));
        std::optional<AtspiNode> microphone;
        ASSERT_TRUE(velm::test::waitUntil(
            [&] { return (microphone = menuItem(QStringLiteral("Microphone:"))).has_value(); }, 20000));
        // Down until the submenu's item is the lit one.
        const auto lit = [&] {
            return reader->hasState(*microphone, AtspiClient::State::focused) ||
                   reader->hasState(*microphone, AtspiClient::State::selected);
        };
        for (int press = 0; press < 6 && !lit(); ++press) {
            ASSERT_TRUE(key("Down"));
            velm::test::waitUntil(lit, 1000);
        }
        ASSERT_TRUE(lit()) << "Down never lit \"Microphone:\"";
        EXPECT_EQ(shownEntries(), 0) << "the submenu was open before the key";
        ASSERT_TRUE(key(opener));
        EXPECT_TRUE(velm::test::waitUntil([&] { return shownEntries() > 0; }, 10000))
            << opener << " did not open the submenu";
        EXPECT_EQ(shownEntries(), 1) << "the submenu's entry is read more than once";
        ASSERT_TRUE(key("Escape"));
        ASSERT_TRUE(key("Escape"));
        ASSERT_NO_FATAL_FAILURE(command("close"));
        ASSERT_TRUE(velm::test::waitUntil([&] { return !menuItem(QStringLiteral("Microphone:")); }, 20000));
    }
}

// The tray's item on an XEmbed tray is a little window of the program's own,
// never shown as a window: it does not read the program's icon (some 100 kB
// decoded), and the windows to come still get it.
TEST_F(TrayMenuScreenReaderTest, TheTrayItemsWindowLeavesTheProgramsIconUnread)
{
    ASSERT_NO_FATAL_FAILURE(command("window-icon"));
}
