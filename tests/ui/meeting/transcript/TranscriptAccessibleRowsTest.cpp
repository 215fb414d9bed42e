#include "support/AtspiClient.h"
#include "support/AtspiEventListener.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TestSessionBusConfig.h"

#include "ui/meeting/transcript/TranscriptAccessibleRows.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace velm;
using Row = TranscriptAccessibleRows::Row;
using Change = TranscriptAccessibleRows::Change;
using Kind = TranscriptAccessibleRows::Change::Kind;

TEST(TranscriptAccessibleRows, ChangesBetweenTwoFrames)
{
    const Row a{1, QStringLiteral("Ada"), QStringLiteral("alpha"), false};
    const Row b{2, QString(), QStringLiteral("beta"), false};
    const Row c{3, QStringLiteral("Ada"), QStringLiteral("gamma"), false};
    const auto with = [](Row row, const char* moreText, const char* speaker, bool selected) {
        if (moreText)
            row.text += QString::fromUtf8(moreText);
        if (speaker)
            row.speaker = QString::fromUtf8(speaker);
        row.selected = selected;
        return row;
    };
    struct Case {
        const char* name;
        std::vector<Row> before;
        std::vector<Row> after;
        std::vector<Change> expected;
    };
    const std::vector<Case> cases = {
        {"unchanged", {a, b}, {a, b}, {}},
        {"a block entering", {a, b}, {a, b, c}, {{2, Kind::created}}},
        {"a draft row growing", {a, b}, {with(a, " and more", nullptr, false), b}, {{0, Kind::renamed}}},
        {"a rename", {a, b}, {with(a, nullptr, "Grace", false), b}, {{0, Kind::renamed}}},
        {"the played block moving on",
         {with(a, nullptr, nullptr, true), b},
         {a, with(b, nullptr, nullptr, true)},
         {{0, Kind::unselected}, {1, Kind::selected}}},
        {"grown and played in one frame",
         {a},
         {with(a, " and more", nullptr, true)},
         {{0, Kind::renamed}, {0, Kind::selected}}},
        // A search leaves fewer rows: the last ones go, from the end, and
        // the rows now in their places read anew.
        {"filtered by a search", {a, b, c}, {c}, {{2, Kind::destroyed}, {1, Kind::destroyed}, {0, Kind::renamed}}},
        {"a new block already playing",
         {a},
         {a, with(c, nullptr, nullptr, true)},
         {{1, Kind::created}, {1, Kind::selected}}},
        {"from nothing", {}, {a, b}, {{0, Kind::created}, {1, Kind::created}}},
        {"to nothing", {a, b}, {}, {{1, Kind::destroyed}, {0, Kind::destroyed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranscriptAccessibleRows::changes(c.before, c.after), c.expected);
    }
}

namespace {

/// Starts a process and reads the first line it prints.
QByteArray firstLineOfReaderProcess(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.start(program, arguments);
    QDeadlineTimer deadline(20000);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(50);
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

void stopReaderProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

/// The transcript list in an application of its own on a private X server
/// and session bus, with a screen reader's listener on the accessibility bus.
class TranscriptScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (xvfb.isEmpty() || dbus.isEmpty())
            SKIP_OR_FAIL_UNDER_CI("Xvfb and dbus-daemon are needed for the accessibility bus");
        const QByteArray display = firstLineOfReaderProcess(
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
        m_address = QString::fromLatin1(
            firstLineOfReaderProcess(m_bus, dbus,
                                     {velm::test::testSessionBusConfigArgument(), QStringLiteral("--nofork"),
                                      QStringLiteral("--print-address=1")}));
        ASSERT_FALSE(m_address.isEmpty()) << "dbus-daemon did not start";

        listener = std::make_unique<velm::test::AtspiEventListener>(m_address, 10000);
        ASSERT_TRUE(listener->listen({QStringLiteral("object:")}, {QStringLiteral("object:property-change"),
                                                                   QStringLiteral("object:state-changed")}))
            << "the listener could not register on the accessibility bus";
        reader = std::make_unique<velm::test::AtspiClient>(m_address, 10000);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        m_app.setProcessEnvironment(environment);
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ASSERT_EQ(firstLineOfReaderProcess(m_app, QStringLiteral(VELM_TRANSCRIPT_ACCESSIBLE_APP), {}), "ready");
    }

    void TearDown() override
    {
        stopReaderProcess(m_app);
        listener.reset();
        reader.reset();
        stopReaderProcess(m_bus);
        stopReaderProcess(m_xvfb);
    }

    void command(const QString& line)
    {
        m_app.write(line.toUtf8() + '\n');
        QDeadlineTimer deadline(20000);
        while (!m_app.canReadLine() && !deadline.hasExpired() && m_app.state() == QProcess::Running)
            m_app.waitForReadyRead(50);
        ASSERT_EQ(m_app.readLine().trimmed(), "ok") << line.toStdString();
    }

    /// The events of `kind` from the transcript (not from the application's
    /// root, which tells of its window).
    QList<velm::test::AtspiEventListener::Event> heard(const QString& kind) const
    {
        QList<velm::test::AtspiEventListener::Event> found;
        for (const auto& event : listener->events())
            if (event.kind == kind && !event.source.path.endsWith(QStringLiteral("/root")))
                found << event;
        return found;
    }

    /// Waits until `count` events of `kind` have arrived.
    ::testing::AssertionResult hear(const QString& kind, qsizetype count)
    {
        if (velm::test::waitUntil([&] { return heard(kind).size() >= count; }, 20000))
            return ::testing::AssertionSuccess();
        QStringList kinds;
        for (const auto& event : listener->events())
            kinds << event.kind;
        return ::testing::AssertionFailure() << "heard " << heard(kind).size() << " of " << count << " "
                                             << kind.toStdString() << "; all: " << kinds.join(", ").toStdString();
    }

    std::string everything() const
    {
        QStringList kinds;
        for (const auto& event : listener->events())
            kinds << event.kind + QLatin1Char(' ') + event.source.path + QLatin1Char(' ') + event.name;
        return "heard: " + kinds.join(", ").toStdString();
    }

    /// The object paths of the list's items.
    QStringList itemPaths() const
    {
        QStringList paths;
        const std::optional<velm::test::AtspiNode> root = reader->application(m_app.processId());
        const auto list =
            root ? reader->find(*root,
                                [&](const velm::test::AtspiNode& node) { return reader->role(node) == kListRole; })
                 : std::nullopt;
        if (list)
            for (const velm::test::AtspiNode& child : reader->children(*list))
                if (reader->role(child) == kListItemRole)
                    paths << child.path;
        return paths;
    }

    /// The names of the list's items, as a screen reader reads them now.
    QStringList itemNames() const
    {
        QStringList names;
        const std::optional<velm::test::AtspiNode> root = reader->application(m_app.processId());
        if (!root)
            return names;
        const auto list =
            reader->find(*root, [&](const velm::test::AtspiNode& node) { return reader->role(node) == kListRole; });
        if (!list)
            return names;
        for (const velm::test::AtspiNode& child : reader->children(*list))
            if (reader->role(child) == kListItemRole)
                names << reader->name(child);
        return names;
    }

    qint64 appProcessId() const { return m_app.processId(); }

    static constexpr unsigned kListRole = 31;     // AT-SPI's list
    static constexpr unsigned kListItemRole = 32; // and its item
    std::unique_ptr<velm::test::AtspiEventListener> listener;
    std::unique_ptr<velm::test::AtspiClient> reader;

private:
    QTemporaryDir m_runtime;
    QProcess m_xvfb;
    QProcess m_bus;
    QProcess m_app;
    QString m_address;
};

} // namespace

TEST_F(TranscriptScreenReaderTest, FollowsTheLiveTranscriptWithOneEventPerRowAndFrame)
{
    const QString added = QStringLiteral("object:children-changed:add");
    const QString renamed = QStringLiteral("object:property-change:accessible-name");
    const QString selected = QStringLiteral("object:state-changed:selected");
    command(QStringLiteral("live 3"));
    // The reader looks at the list once, as a screen reader does when it
    // comes to it.
    ASSERT_TRUE(velm::test::waitUntil([&] { return itemNames().size() == 3; }, 20000))
        << itemNames().join(" | ").toStdString();

    // A new block is told as a new child, read under its speaker.
    command(QStringLiteral("add"));
    ASSERT_TRUE(hear(added, 1));
    EXPECT_EQ(itemNames().value(3), QStringLiteral("Speaker 1: Block 4 opens with a few words"));

    // Twenty words typed into the draft row within one frame: one name
    // change, carrying the whole text. The next block marks the end of
    // what the burst could have sent (the bus keeps one sender's order).
    command(QStringLiteral("grow 20"));
    command(QStringLiteral("add"));
    ASSERT_TRUE(hear(added, 2));
    const auto names = heard(renamed);
    ASSERT_EQ(names.size(), 1) << everything();
    EXPECT_TRUE(names.first().name.endsWith(QStringLiteral("word19 word20"))) << names.first().name.toStdString();
    EXPECT_EQ(itemNames().size(), 5);

    // In review, the played block is the selected item, and moving on
    // unselects the last one.
    command(QStringLiteral("review"));
    ASSERT_TRUE(hear(selected, 1));
    command(QStringLiteral("play 3"));
    ASSERT_TRUE(hear(selected, 3));
    const auto selections = heard(selected);
    EXPECT_EQ(selections.at(0).detail1, 1);
    EXPECT_TRUE(selections.at(0).name.contains(QStringLiteral("Block 1 "))) << selections.at(0).name.toStdString();
    QStringList moves;
    for (qsizetype i = 1; i < selections.size(); ++i)
        moves << QString::number(selections.at(i).detail1) + QLatin1Char(' ') +
                     selections.at(i).name.section(QLatin1Char(' '), 2, 3);
    moves.sort();
    EXPECT_EQ(moves, (QStringList{QStringLiteral("0 Block 1"), QStringLiteral("1 Block 3")}));
    EXPECT_EQ(heard(renamed).size(), 1) << "nothing but the selection changed";

    // A search leaves one block: the others leave the list, told while they
    // can still be named (the items, not the list's own controls), and the
    // one left reads in the first place.
    QStringList leaving = itemPaths();
    ASSERT_EQ(leaving.size(), 5);
    leaving.removeFirst();
    command(QStringLiteral("search Block 2"));
    const QString removed = QStringLiteral("object:children-changed:remove");
    ASSERT_TRUE(hear(removed, 4)) << everything();
    QStringList removedPaths;
    for (const auto& event : heard(removed))
        removedPaths << (event.object ? event.object->path : QString());
    removedPaths.sort();
    leaving.sort();
    EXPECT_EQ(removedPaths.join(QLatin1Char(' ')).toStdString(), leaving.join(QLatin1Char(' ')).toStdString());
    EXPECT_TRUE(velm::test::waitUntil([&] {
        return itemNames() == QStringList{QStringLiteral("Speaker 1: Block 2 opens with a few words")};
    })) << itemNames().join(" | ").toStdString();
}

// A screen reader's user opens a block's menu, arrows into it and presses
// "Rename" through the bus: the menu goes and the name field takes the
// keyboard, so the name typed next renames the block's speaker. Live, in
// the window of an ended meeting and in the review alike.
TEST_F(TranscriptScreenReaderTest, RenamesABlocksSpeakerFromItsMenuThroughTheBus)
{
    const QString focused = QStringLiteral("object:state-changed:focused");
    const struct {
        const char* name;
        QStringList setup;
    } cases[] = {
        {"live", {QStringLiteral("live 3")}},
        {"ended", {QStringLiteral("live 3"), QStringLiteral("ended")}},
        {"review", {QStringLiteral("live 3"), QStringLiteral("review")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& line : c.setup)
            command(line);
        ASSERT_TRUE(velm::test::waitUntil([&] { return itemNames().size() == 3; }, 20000))
            << itemNames().join(" | ").toStdString();
        listener->clear();
        command(QStringLiteral("menu 2"));
        command(QStringLiteral("key Down"));
        // A popup menu is no child of the application on the bus: its items
        // are reached from the one the focus moved to.
        std::optional<velm::test::AtspiNode> item;
        ASSERT_TRUE(velm::test::waitUntil(
            [&] {
                for (const auto& event : listener->events())
                    if (event.kind == focused && event.detail1 == 1 && reader->name(event.source) == "Copy")
                        item = event.source;
                return item.has_value();
            },
            20000))
            << everything();
        const std::optional<velm::test::AtspiNode> menu = reader->parent(*item);
        ASSERT_TRUE(menu);
        std::optional<velm::test::AtspiNode> rename;
        QStringList offered;
        for (const velm::test::AtspiNode& child : reader->children(*menu)) {
            offered << reader->name(child);
            if (reader->name(child).startsWith(QStringLiteral("Rename \"Speaker 1\"")))
                rename = child;
        }
        ASSERT_TRUE(rename) << "the menu offers: " << offered.join(" | ").toStdString();
        ASSERT_TRUE(reader->doAction(*rename, reader->actionNames(*rename).value(0)));

        const auto root = reader->application(appProcessId());
        ASSERT_TRUE(root);
        ASSERT_TRUE(velm::test::waitUntil(
            [&] {
                const auto field = reader->focused(*root);
                return field && reader->isFocusedTextField(*field);
            },
            20000))
            << "no name field took the keyboard";
        EXPECT_FALSE(reader->hasState(*menu, velm::test::AtspiClient::State::showing)) << "the menu stayed open";
        command(QStringLiteral("type Harriet"));
        command(QStringLiteral("key Return"));
        EXPECT_TRUE(velm::test::waitUntil(
            [&] { return itemNames().value(1).startsWith(QStringLiteral("Harriet: Block 2 ")); }, 20000))
            << itemNames().join(" | ").toStdString();
    }
}
