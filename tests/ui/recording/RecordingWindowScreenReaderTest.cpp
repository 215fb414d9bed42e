// The recording window worked over a real accessibility bus: a screen
// reader finds the window by its name and presses its controls through
// their actions, while the field the text goes to keeps the focus.
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TestSessionBusConfig.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

using velm::test::AtspiClient;
using velm::test::AtspiNode;

// Role and state numbers as they travel over the accessibility bus. They belong to the AT-SPI
// protocol, so they must match it and cannot be renumbered here.
constexpr unsigned kFrameRole = 23;
constexpr unsigned kPushButtonRole = 43;
constexpr unsigned kRadioButtonRole = 44;
constexpr unsigned kCheckedState = 4;

// Starts the process and returns its first full output line, trimmed, while the process runs on.
// The result is empty if the process cannot start, ends without a line or prints none within 20
// seconds, so callers treat empty as failure. Later output stays buffered in the process object.
QByteArray firstLineOf(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.start(program, arguments);
    QDeadlineTimer deadline(20000);
    // Waits in short slices so that both the deadline and an early exit are noticed. A line that
    // is already complete ends the loop even if the process has just stopped.
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(50);
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

// Asks the process to end and kills it if it is still there after 5 seconds. Does nothing for one
// that never started, so it can be called after a SetUp that stopped halfway.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Builds a private desktop for each test: a virtual X server, a session bus on it, a client that
// plays the screen reader, and the application under test as a separate process. The test steers
// the application by lines on its standard input and reads what happened from its standard output,
// while the client looks at it and presses its controls over the bus.
class RecordingWindowScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (xvfb.isEmpty() || dbus.isEmpty())
            SKIP_OR_FAIL_UNDER_CI("Xvfb and dbus-daemon are needed for the accessibility bus");
        // With -displayfd 1 the server picks a free display number itself and writes it to
        // standard output, so parallel runs do not collide. If it writes 99, the display name used
        // below is ":99".
        const QByteArray display = firstLineOf(
            m_xvfb, xvfb,
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
             QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
        // The bus gets this desktop's display and a runtime folder of its
        // own: the accessibility bus it starts puts its socket there, and
        // tests running side by side must not share one.
        ASSERT_TRUE(m_runtime.isValid());
        QProcessEnvironment busEnvironment = QProcessEnvironment::systemEnvironment();
        busEnvironment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
        busEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_bus.setProcessEnvironment(busEnvironment);
        // The daemon prints its address on standard output. With --nofork it stays the process
        // started here; a forked daemon would escape stop().
        const QString address =
            QString::fromLatin1(firstLineOf(m_bus, dbus,
                                            {velm::test::testSessionBusConfigArgument(), QStringLiteral("--nofork"),
                                             QStringLiteral("--print-address=1")}));
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not start";
        reader = std::make_unique<AtspiClient>(address, 10000);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // Puts the application on the virtual X server even when the surrounding session uses
        // another platform.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Without this Qt may leave its accessibility bridge off until it finds assistive
        // technology running.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        // An inherited address would lead the application to the accessibility bus of the
        // surrounding session, where this reader would not find it.
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        m_app.setProcessEnvironment(environment);
        // Error output goes straight to the test's own, which keeps standard output free for the
        // line protocol.
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ASSERT_EQ(firstLineOf(m_app, QStringLiteral(VELM_RECORDING_ACCESSIBLE_APP), {}), "ready");
        // The application may print "ready" before the bus knows it, so this polls for its process
        // id. The lambda also fills root, which all later searches start from.
        ASSERT_TRUE(
            velm::test::waitUntil([&] { return (root = reader->application(m_app.processId())).has_value(); }, 20000))
            << "the application did not register on the accessibility bus";
    }

    // GoogleTest calls this even when SetUp failed or skipped, so the reader may be null and
    // processes may not have started. The order is the reverse of the start: the application and
    // the reader leave the bus before it stops, and the X server goes last.
    void TearDown() override
    {
        stop(m_app);
        reader.reset();
        stop(m_bus);
        stop(m_xvfb);
    }

    /// Reads what the application printed so far.
    void readLines()
    {
        // Takes complete lines; a half-written one stays in the process's buffer until its end
        // arrives.
        while (m_app.canReadLine())
            m_lines << QString::fromUtf8(m_app.readLine().trimmed());
    }

    /// Waits until the application has printed `line`, and takes it.
    ::testing::AssertionResult heard(const QString& line)
    {
        const bool found = velm::test::waitUntil(
            [&] {
                // The result is ignored on purpose: a timeout here just means no new data in this
                // round, and lines buffered earlier still have to be read.
                m_app.waitForReadyRead(10);
                readLines();
                return m_lines.contains(line);
            },
            20000);
        if (!found)
            return ::testing::AssertionFailure()
                   << "never heard \"" << line.toStdString() << "\"; heard " << m_lines.join(", ").toStdString();
        // Removes one occurrence, so the same word can be awaited again and an old line does not
        // answer a later wait. Other lines stay in the list for later checks.
        m_lines.removeOne(line);
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult command(const QString& line)
    {
        // The application answers a command with "ok". Whatever it prints before that is collected
        // too and can be looked up once this returns.
        m_app.write(line.toUtf8() + '\n');
        return heard(QStringLiteral("ok"));
    }

    // Polls for up to 10 seconds, since a control may reach the bus after the command that shows
    // it was answered. The result of the wait is not needed: on a timeout found is simply empty.
    // Needs root from SetUp.
    std::optional<AtspiNode> control(const QString& name) const
    {
        std::optional<AtspiNode> found;
        velm::test::waitUntil([&] { return (found = reader->findControl(*root, name)).has_value(); }, 10000);
        return found;
    }

    /// The field in front still has the keyboard, for the application and
    /// on the bus.
    void expectTheFieldKeepsTheFocus()
    {
        ASSERT_TRUE(command(QStringLiteral("focus")));
        // Checked without waiting, so the application has to print this line before its "ok".
        // Removing it keeps an old answer from satisfying the next call.
        EXPECT_TRUE(m_lines.removeOne(QStringLiteral("focus field"))) << m_lines.join(", ").toStdString();
        const auto field = reader->find(*root, [&](const AtspiNode& n) { return reader->name(n) == "Notes field"; });
        ASSERT_TRUE(field.has_value());
        EXPECT_TRUE(reader->isFocusedTextField(*field));
    }

    std::unique_ptr<AtspiClient> reader;
    std::optional<AtspiNode> root;

private:
    // Declared before the processes and so destroyed after them: the folder holding the bus's
    // socket outlives those that use it.
    QTemporaryDir m_runtime;
    QProcess m_xvfb;
    QProcess m_bus;
    QProcess m_app;
    QStringList m_lines;
};

} // namespace

TEST_F(RecordingWindowScreenReaderTest, TheWindowIsAFrameNamedForPeopleWhoseButtonsPressWithoutTakingTheFocus)
{
    std::optional<AtspiNode> window;
    ASSERT_TRUE(velm::test::waitUntil(
        [&] {
            // Role and name must match on the same child, so a frame with another name does not
            // count.
            for (const AtspiNode& child : reader->children(*root))
                if (reader->role(child) == kFrameRole && reader->name(child) == "Recording")
                    window = child;
            return window.has_value();
        },
        10000));
    // Searches below the whole application, not just the frame, for the run-together name that
    // people should not hear.
    EXPECT_FALSE(reader->find(*root, [&](const AtspiNode& n) { return reader->name(n) == "RecordingWindow"; }));

    ASSERT_TRUE(command(QStringLiteral("recording")));
    // Pairs the name a user hears with the line the application prints when that control is
    // pressed: pressing "Stop" must bring "toggle".
    const struct Case {
        const char* control;
        const char* heard;
    } cases[] = {
        {"Stop", "toggle"},
        {"Cancel", "cancel"},
        {"Mode: Email", "switch"},
        {"Minimize", "minimize"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const std::optional<AtspiNode> button = control(QString::fromUtf8(c.control));
        ASSERT_TRUE(button.has_value()) << "no such control on the bus";
        EXPECT_EQ(reader->role(*button), kPushButtonRole);
        // Checked before the press; the field's focus is checked after it, so both moments are
        // covered.
        EXPECT_FALSE(reader->hasState(*button, AtspiClient::State::focused));
        ASSERT_TRUE(reader->doAction(*button, QStringLiteral("Press")));
        // Waiting for this line proves that the press crossed the bus and reached the application,
        // not merely that the call was accepted.
        EXPECT_TRUE(heard(QString::fromUtf8(c.heard)));
        expectTheFieldKeepsTheFocus();
    }
}

TEST_F(RecordingWindowScreenReaderTest, TheModeSwitcherOffersItsModesAsRadioButtons)
{
    ASSERT_TRUE(command(QStringLiteral("switcher")));
    QList<AtspiNode> radios;
    ASSERT_TRUE(velm::test::waitUntil(
        [&] {
            // The search may run several times. Without clearing, two buttons found in one round
            // and three in the next would add up to five and never match.
            radios.clear();
            reader->find(*root, [&](const AtspiNode& n) {
                if (reader->role(n) == kRadioButtonRole)
                    radios << n;
                // Answering false makes the search go on through the whole tree, so it serves as a
                // visit to each node and its own result is not used.
                return false;
            });
            // Waits for the full set, so a list that is still being filled is not judged too
            // early.
            return radios.size() == 3;
        },
        10000))
        << radios.size() << " radio buttons";
    QStringList names, checked;
    for (const AtspiNode& radio : radios) {
        names << reader->name(radio);
        if (reader->hasState(radio, AtspiClient::State(kCheckedState)))
            checked << reader->name(radio);
    }
    // The names come in the order the tree was walked, so this also fixes the order of the modes.
    EXPECT_EQ(names.join(", ").toStdString(), "Default, Email, Notes");
    EXPECT_EQ(checked.join(", ").toStdString(), "Email");
    // Index 2 is "Notes", as the list just compared shows. The application reports the mode's key,
    // hence "notes" in lower case.
    ASSERT_TRUE(reader->doAction(radios.at(2), QStringLiteral("Press")));
    EXPECT_TRUE(heard(QStringLiteral("chosen notes")));
    expectTheFieldKeepsTheFocus();
}
