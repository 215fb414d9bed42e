// The summary templates editor worked over a real accessibility bus, as a
// screen reader's user does: the template's name is pressed into a rename
// whose field and buttons are named, and the icon button opens a grid of
// named radio buttons, the current icon checked, one pressed to choose it.
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace templates_reader {

using velm::test::AtspiClient;
using velm::test::AtspiNode;

constexpr unsigned kTextRole = 61, kEntryRole = 79, kRadioButtonRole = 44;

/// The process's first line; the ceiling is only for one that hangs.
QByteArray readyLine(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.start(program, arguments);
    QDeadlineTimer deadline(90000);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(50);
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

void end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

class TemplatesEditorScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (xvfb.isEmpty() || dbus.isEmpty())
            SKIP_OR_FAIL_UNDER_CI("Xvfb and dbus-daemon are needed for the accessibility bus");
        const QByteArray display = readyLine(
            m_xvfb, xvfb,
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
             QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
        // A runtime folder of its own: the accessibility bus puts its socket there.
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_TRUE(m_data.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_bus.setProcessEnvironment(environment);
        m_address = QString::fromLatin1(
            readyLine(m_bus, dbus,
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
        ASSERT_EQ(readyLine(m_app, QStringLiteral(VELM_TEMPLATES_EDITOR_ACCESSIBLE_APP), {m_data.path()}), "ready");
    }

    void TearDown() override
    {
        end(m_app);
        reader.reset();
        end(m_bus);
        end(m_xvfb);
    }

    std::optional<AtspiNode> root() const { return reader->application(m_app.processId()); }
    /// The showing control named `name` with an action, waited for.
    std::optional<AtspiNode> control(const QString& name) const
    {
        std::optional<AtspiNode> found;
        velm::test::waitUntil(
            [&] {
                const std::optional<AtspiNode> from = root();
                found = from ? reader->findControl(*from, name) : std::nullopt;
                return found.has_value();
            },
            20000);
        return found;
    }
    bool press(const AtspiNode& node) const
    {
        const QStringList actions = reader->actionNames(node);
        return !actions.isEmpty() && reader->doAction(node, actions.first());
    }

    std::unique_ptr<AtspiClient> reader;

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_data;
    QProcess m_xvfb;
    QProcess m_bus;
    QProcess m_app;
    QString m_address;
};

TEST_F(TemplatesEditorScreenReaderTest, TheRenameAndTheIconGridAreNamedAndWorkedByTheirActions)
{
    ASSERT_TRUE(reader->isConnected()) << "no accessibility bus";
    const std::optional<AtspiNode> name = control(QStringLiteral("Template name"));
    ASSERT_TRUE(name) << "the editor shows no template name";
    ASSERT_TRUE(press(*name));
    // The rename: a text field and its confirm button, both named.
    std::optional<AtspiNode> field;
    EXPECT_TRUE(velm::test::waitUntil(
        [&] {
            const std::optional<AtspiNode> from = root();
            field = from ? reader->find(*from,
                                        [&](const AtspiNode& node) {
                                            const unsigned role = reader->role(node);
                                            return (role == kTextRole || role == kEntryRole) &&
                                                   reader->hasState(node, AtspiClient::State::showing) &&
                                                   reader->name(node) == QLatin1String("Template name");
                                        })
                         : std::nullopt;
            return field.has_value();
        },
        20000))
        << "the rename's text field is not named \"Template name\"";
    const std::optional<AtspiNode> save = control(QStringLiteral("Save name"));
    ASSERT_TRUE(save) << "the rename's confirm button is not named \"Save name\"";
    ASSERT_TRUE(press(*save));

    // The icon grid: radio buttons named for their icons, the current one checked.
    const std::optional<AtspiNode> icon = control(QStringLiteral("Template icon"));
    ASSERT_TRUE(icon);
    ASSERT_TRUE(press(*icon));
    const std::optional<AtspiNode> star = control(QStringLiteral("Star"));
    ASSERT_TRUE(star) << "the open icon grid has no \"Star\" on the bus";
    EXPECT_EQ(reader->role(*star), kRadioButtonRole);
    const std::optional<AtspiNode> grid = reader->parent(*star);
    ASSERT_TRUE(grid);
    EXPECT_EQ(reader->name(*grid), QStringLiteral("Template icon"));
    int checked = 0;
    QStringList unnamed;
    QString other; // an icon not chosen now
    for (const AtspiNode& cell : reader->children(*grid)) {
        const bool on = reader->hasState(cell, AtspiClient::State::checked);
        checked += on ? 1 : 0;
        if (reader->name(cell).trimmed().isEmpty())
            unnamed << cell.path;
        else if (!on && other.isEmpty())
            other = reader->name(cell);
    }
    EXPECT_LE(checked, 1);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", ").toStdString();
    ASSERT_FALSE(other.isEmpty());
    const std::optional<AtspiNode> choice = control(other);
    ASSERT_TRUE(choice);
    ASSERT_TRUE(press(*choice));
    EXPECT_TRUE(velm::test::waitUntil(
        [&] {
            const std::optional<AtspiNode> from = root();
            return from && !reader->findControl(*from, other);
        },
        20000))
        << "choosing an icon left the grid open";
    const std::optional<AtspiNode> reopen = control(QStringLiteral("Template icon"));
    ASSERT_TRUE(reopen);
    ASSERT_TRUE(press(*reopen));
    const std::optional<AtspiNode> chosen = control(other);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(velm::test::waitUntil([&] { return reader->hasState(*chosen, AtspiClient::State::checked); }, 20000))
        << "the chosen icon \"" << other.toStdString() << "\" is not checked in the grid";
}

} // namespace templates_reader
