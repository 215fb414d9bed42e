// The tray's menu on a desktop with an XEmbed tray and no status notifier
// host, read over a real accessibility bus as a screen reader walks it: Qt
// pops the menu up itself, and its items must be found under the
// application, not only heard of through focus events.
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using velm::test::AtspiClient;
using velm::test::AtspiNode;

/// The process's first line; the ceiling is only for one that hangs.
QByteArray firstLineOf(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.start(program, arguments);
    QDeadlineTimer deadline(90000);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(50);
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

class TrayMenuScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (xvfb.isEmpty() || dbus.isEmpty())
            SKIP_OR_FAIL_UNDER_CI("Xvfb and dbus-daemon are needed for the accessibility bus");
        const QByteArray display = firstLineOf(
            m_xvfb, xvfb,
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
             QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
        // A runtime folder of its own: the accessibility bus puts its socket there.
        ASSERT_TRUE(m_runtime.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_bus.setProcessEnvironment(environment);
        m_address = QString::fromLatin1(firstLineOf(
            m_bus, dbus,
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}));
        ASSERT_FALSE(m_address.isEmpty()) << "dbus-daemon did not start";
        reader = std::make_unique<AtspiClient>(m_address, 10000);

        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        m_app.setProcessEnvironment(environment);
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ASSERT_EQ(firstLineOf(m_app, QStringLiteral(VELM_TRAY_MENU_ACCESSIBLE_APP), {}), "ready")
            << "the tray item did not come up on an XEmbed tray";
    }

    void TearDown() override
    {
        stop(m_app);
        reader.reset();
        stop(m_bus);
        stop(m_xvfb);
    }

    void command(const char* line)
    {
        m_app.write(QByteArray(line) + '\n');
        QDeadlineTimer deadline(20000);
        while (!m_app.canReadLine() && !deadline.hasExpired() && m_app.state() == QProcess::Running)
            m_app.waitForReadyRead(50);
        ASSERT_EQ(m_app.readLine().trimmed(), "ok") << line;
    }

    /// The showing menu item named `name`, found by walking down from the application.
    std::optional<AtspiNode> menuItem(const QString& name) const
    {
        const std::optional<AtspiNode> root = reader->application(m_app.processId());
        return root ? reader->findControl(*root, name) : std::nullopt;
    }

    std::unique_ptr<AtspiClient> reader;
    QProcess m_app;

private:
    QTemporaryDir m_runtime;
    QProcess m_xvfb;
    QProcess m_bus;
    QString m_address;
};

} // namespace

TEST_F(TrayMenuScreenReaderTest, TheOpenMenusItemsAreFoundUnderTheApplication)
{
    ASSERT_TRUE(reader->isConnected()) << "no accessibility bus";
    ASSERT_TRUE(velm::test::waitUntil([&] { return reader->application(m_app.processId()).has_value(); }, 20000))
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
        EXPECT_EQ(reader->parent(*menu), reader->application(m_app.processId())) << "the menu is not the root's child";
    }
    ASSERT_NO_FATAL_FAILURE(command("close"));
    EXPECT_TRUE(velm::test::waitUntil([&] { return !menuItem(QStringLiteral("Settings...")); }, 20000))
        << "the closed menu is still found";
}
