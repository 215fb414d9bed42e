// The notes editor worked over a real accessibility bus, as a screen reader
// (or a dictation tool typing through it) does: it is an editable text named
// for what it holds, its text is set through EditableText and undone like
// typing, and its table is a table whose cells read.
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TestSessionBusConfig.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <iostream>
#include <memory>

namespace {

using velm::test::AtspiClient;
using velm::test::AtspiNode;

// Role numbers of the AT-SPI protocol as reader->role() returns them. They must match the
// protocol's own numbering.
constexpr unsigned kTextRole = 61;
constexpr unsigned kTableRole = 55;
constexpr unsigned kCheckBoxRole = 7;

/// Waits for the process's first line while it runs; the ceiling is only for
/// a process that hangs, well inside the test's own time limit.
QByteArray firstLineOf(QProcess& process, const QString& program, const QStringList& arguments)
{
    // Waits in slices of 50 ms and also ends when the process stops, so a program that cannot
    // start or quits early gives an empty result at once instead of after 90 seconds.
    process.start(program, arguments);
    QDeadlineTimer deadline(90000);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(50);
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

/// A fontconfig setup holding only the fonts the system picks for sans-serif,
/// serif and monospace, written under `directory`; empty when fc-match is
/// missing. With every font of the machine, the first measurement of a
/// glyph the editor's fonts lack (the task boxes) walks all the fallback
/// faces, for each size: tens of seconds on a busy machine with many fonts.
QString pinnedFontConfig(const QString& directory)
{
    const QString match = QStandardPaths::findExecutable(QStringLiteral("fc-match"));
    if (match.isEmpty())
        return {};
    const QDir fonts(directory + QStringLiteral("/fonts"));
    if (!fonts.mkpath(QStringLiteral(".")))
        return {};
    for (const char* pattern : {"sans-serif", "sans-serif:bold", "sans-serif:italic", "sans-serif:bold:italic", "serif",
                                "monospace", "monospace:bold"}) {
        // One query that fails or takes too long gives up the whole setup, because a font set with
        // gaps would change what the application shows.
        QProcess query;
        query.start(match, {QStringLiteral("-f"), QStringLiteral("%{file}"), QString::fromLatin1(pattern)});
        if (!query.waitForFinished(30000) || query.exitCode() != 0)
            return {};
        const QFileInfo file(QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed());
        // Several patterns may pick the same file. The second link then fails because the name
        // exists, and that is harmless, so the result is ignored.
        if (file.exists())
            QFile::link(file.absoluteFilePath(), fonts.filePath(file.fileName()));
    }
    if (fonts.isEmpty())
        return {};
    QFile config(directory + QStringLiteral("/fonts.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return {};
    // Both paths are escaped, as a "&" or "<" in a directory name would break the XML. The cache
    // gets a directory of its own, beside the fonts.
    config.write(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig><dir>" +
        fonts.absolutePath().toHtmlEscaped().toUtf8() + "</dir><cachedir>" +
        (directory + QStringLiteral("/fontcache")).toHtmlEscaped().toUtf8() + "</cachedir></fontconfig>\n");
    // The file is flushed and closed when it goes out of scope, before the caller can pass the
    // path on.
    return config.fileName();
}

// Asks first and kills only after five seconds. A process that was never started is left alone,
// which TearDown() needs when SetUp() ended early.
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

// Runs a display, a session bus and the application as child processes and talks to the
// application in two ways: through the accessibility bus with `reader`, and through its standard
// input and output with command() and heard().
class NotesScreenReaderTest : public ::testing::Test {
protected:
    // Each step needs the one before: the bus gets the display number, the reader and the
    // application get the bus address, and the application must be up before it can be looked for.
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (xvfb.isEmpty() || dbus.isEmpty())
            SKIP_OR_FAIL_UNDER_CI("Xvfb and dbus-daemon are needed for the accessibility bus");
        // With -displayfd the server picks a free display itself and prints its number, so test
        // runs side by side do not collide. An answer of 99 becomes the display ":99".
        const QByteArray display = firstLineOf(
            m_xvfb, xvfb,
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
             QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(m_runtime.isValid());
        QProcessEnvironment busEnvironment = QProcessEnvironment::systemEnvironment();
        busEnvironment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
        busEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_bus.setProcessEnvironment(busEnvironment);
        // --nofork keeps the daemon a direct child, so stop() ends the daemon itself; its first
        // line is the address.
        const QString address =
            QString::fromLatin1(firstLineOf(m_bus, dbus,
                                            {velm::test::testSessionBusConfigArgument(), QStringLiteral("--nofork"),
                                             QStringLiteral("--print-address=1")}));
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not start";
        reader = std::make_unique<AtspiClient>(address, 10000);

        QProcessEnvironment environment = busEnvironment;
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Qt otherwise turns its accessibility bridge on only when the desktop reports an
        // assistive tool, and there is none on this bus.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        // An address inherited from the surrounding desktop would lead the application to that
        // accessibility bus instead of the one started here.
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        // Without a pinned setup the variable stays as it was and the test still runs, only with
        // more fonts to search.
        if (const QString fonts = pinnedFontConfig(m_runtime.path()); !fonts.isEmpty())
            environment.insert(QStringLiteral("FONTCONFIG_FILE"), fonts);
        m_app.setProcessEnvironment(environment);
        // Errors go to the test's own output, so standard output carries nothing but the lines
        // that heard() reads.
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ASSERT_EQ(firstLineOf(m_app, QStringLiteral(VELM_NOTES_ACCESSIBLE_APP), {}), "ready");
        // "ready" does not yet mean registered on the bus, so the application is looked up by its
        // process id until it appears. The lambda stores the node in `root`, where the test starts
        // its searches.
        ASSERT_TRUE(
            velm::test::waitUntil([&] { return (root = reader->application(m_app.processId())).has_value(); }, 20000))
            << "the application did not register on the accessibility bus";
    }

    // Runs even after a skipped or failed SetUp(), when some of these were never started. The
    // order is the reverse of the start: the application goes while its bus and display still
    // exist, and the reader lets go of the bus before the daemon ends.
    void TearDown() override
    {
        stop(m_app);
        reader.reset();
        stop(m_bus);
        stop(m_xvfb);
    }

    /// Waits until the application has printed `line`, and takes it.
    ::testing::AssertionResult heard(const QString& line)
    {
        // All lines that have arrived are kept, not just the one waited for, so a line printed
        // earlier or in between is still found by a later call.
        const bool found = velm::test::waitUntil(
            [&] {
                m_app.waitForReadyRead(10);
                while (m_app.canReadLine())
                    m_lines << QString::fromUtf8(m_app.readLine().trimmed());
                return m_lines.contains(line);
            },
            20000);
        if (!found)
            return ::testing::AssertionFailure()
                   << "never heard \"" << line.toStdString() << "\"; heard " << m_lines.join(" | ").toStdString();
        // Takes out one copy only, so hearing the same line twice needs it printed twice.
        m_lines.removeOne(line);
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult command(const QString& line)
    {
        // The answer "ok" is waited for, so the command has been handled when this returns. Other
        // lines printed meanwhile stay in m_lines for heard().
        m_app.write(line.toUtf8() + '\n');
        return heard(QStringLiteral("ok"));
    }

    std::unique_ptr<AtspiClient> reader;
    std::optional<AtspiNode> root;

private:
    // Declared before the processes and therefore destroyed after them, so the directory they use
    // outlives them.
    QTemporaryDir m_runtime;
    QProcess m_xvfb;
    QProcess m_bus;
    QProcess m_app;
    QStringList m_lines;
};

} // namespace

// The steps build on each other: the tick is undone before the table is read, and the three edits
// at the end are undone to return to the first text.
TEST_F(NotesScreenReaderTest, TheNotesAreSetThroughEditableTextUndoneAndTheirTableReadCellByCell)
{
    std::optional<AtspiNode> notes;
    // The editor may reach the bus later than the application itself, so the search is repeated
    // for up to ten seconds.
    ASSERT_TRUE(velm::test::waitUntil(
        [&] {
            notes = reader->find(*root, [&](const AtspiNode& n) { return reader->role(n) == kTextRole; });
            return notes.has_value();
        },
        10000))
        << "no text on the bus";
    EXPECT_EQ(reader->name(*notes), "Private notes") << "named by its placeholder or nothing";
    EXPECT_TRUE(reader->interfaces(*notes).contains(QStringLiteral("org.a11y.atspi.EditableText")))
        << reader->interfaces(*notes).join(", ").toStdString();
    // What is read is the shown text, not the Markdown source: cells are split by tabs, the row of
    // dashes and the bold marks are gone, and the task boxes are single characters.
    EXPECT_EQ(reader->text(*notes), "Plan\n\nName\tRole\nAnn\tLead\nBo\tDev\n\nEnd\n☐ Call Bo\n☑ Send notes");

    // Every task box is a check box with its state, as Qt's own check box
    // beside the notes reads: its role and its checked state, and the
    // "checkable" state exactly when the bridge sends it for Qt's own.
    const auto own = reader->find(*root, [&](const AtspiNode& n) { return reader->name(n) == "Qt's own box"; });
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(reader->role(*own), kCheckBoxRole);
    EXPECT_TRUE(reader->hasState(*own, AtspiClient::State::checked));
    // Whether this state is sent depends on the Qt in use, so the value is taken from Qt's own box
    // and the task boxes are held to the same, instead of to a fixed answer.
    const bool bridgeSendsCheckable = reader->hasState(*own, AtspiClient::State::checkable);
    const auto done = reader->find(*notes, [&](const AtspiNode& n) {
        return reader->role(n) == kCheckBoxRole && reader->name(n) == "Send notes";
    });
    ASSERT_TRUE(done.has_value()) << "the ticked task box is not on the bus";
    EXPECT_TRUE(reader->hasState(*done, AtspiClient::State::checked));
    EXPECT_EQ(reader->hasState(*done, AtspiClient::State::checkable), bridgeSendsCheckable);
    const auto task = reader->find(
        *notes, [&](const AtspiNode& n) { return reader->role(n) == kCheckBoxRole && reader->name(n) == "Call Bo"; });
    ASSERT_TRUE(task.has_value()) << "the task box is not on the bus";
    EXPECT_FALSE(reader->hasState(*task, AtspiClient::State::checked));
    EXPECT_EQ(reader->hasState(*task, AtspiClient::State::checkable), bridgeSendsCheckable);
    std::cout << "[ bridge   ] Qt's own check box is " << (bridgeSendsCheckable ? "" : "not ") << "checkable on the bus"
              << std::endl;
    const QStringList actions = reader->actionNames(*task);
    ASSERT_FALSE(actions.isEmpty());
    // Pressing the box through its first action must change the source as well: "- [ ] Call Bo" is
    // stored as "- [x] Call Bo" and the rest stays as it was, the bold mark included.
    ASSERT_TRUE(reader->doAction(*task, actions.first()));
    EXPECT_TRUE(heard(QStringLiteral("stored Plan\\n\\n| Name | Role |\\n|---|---|\\n| Ann | **Lead** |\\n| Bo | Dev "
                                     "|\\n\\nEnd\\n- [x] Call Bo\\n- [x] Send notes")));
    // The state on the bus may follow the stored text a little later, so it is waited for.
    EXPECT_TRUE(velm::test::waitUntil([&] { return reader->hasState(*task, AtspiClient::State::checked); }, 5000))
        << "the ticked box does not read as checked";
    // Takes the tick back, so the box is empty again for the rest of the test.
    ASSERT_TRUE(command(QStringLiteral("undo")));

    // The table is a table of its cells, the header row first.
    const auto table = reader->find(*notes, [&](const AtspiNode& n) { return reader->role(n) == kTableRole; });
    ASSERT_TRUE(table.has_value()) << "the table is not a table on the bus";
    // The header and two body rows make three; the row of dashes in the source is not counted.
    ASSERT_EQ(reader->tableRows(*table), 3);
    ASSERT_EQ(reader->tableColumns(*table), 2);
    const QStringList cells{"Name", "Role", "Ann", "Lead", "Bo", "Dev"};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column) {
            const auto cell = reader->tableCell(*table, row, column);
            ASSERT_TRUE(cell.has_value()) << row << "," << column;
            // The list runs row by row: row 2, column 1 is index 5, "Dev".
            EXPECT_EQ(reader->name(*cell), cells[row * 2 + column]);
        }

    // Set whole, the notes are saved; edited by offsets, too; undone, back.
    ASSERT_TRUE(reader->setTextContents(*notes, QStringLiteral("Ask Ann")));
    EXPECT_TRUE(heard(QStringLiteral("stored Ask Ann")));
    EXPECT_EQ(reader->text(*notes), "Ask Ann");
    // Offset 7 is the length of "Ask Ann", so the text is added at the very end.
    ASSERT_TRUE(reader->insertText(*notes, 7, QStringLiteral(" and Bo")));
    EXPECT_TRUE(heard(QStringLiteral("stored Ask Ann and Bo")));
    // Removes the four characters of "Ask ", with its blank, which leaves "Ann and Bo".
    ASSERT_TRUE(reader->deleteText(*notes, 0, 4));
    EXPECT_TRUE(heard(QStringLiteral("stored Ann and Bo")));
    // One undo for each of the three edits, the replacement, the insertion and the deletion: every
    // edit made over the bus counts as one step.
    for (int undo = 0; undo < 3; ++undo)
        ASSERT_TRUE(command(QStringLiteral("undo")));
    EXPECT_TRUE(heard(QStringLiteral("stored Plan\\n\\n| Name | Role |\\n|---|---|\\n| Ann | **Lead** |\\n| Bo | Dev "
                                     "|\\n\\nEnd\\n- [ ] Call Bo\\n- [x] Send notes")));
    // The text on the bus is checked apart from the stored line, since a reader hears this one.
    EXPECT_TRUE(velm::test::waitUntil([&] { return reader->text(*notes).startsWith(QStringLiteral("Plan")); }, 5000))
        << reader->text(*notes).toStdString();
}
