// The Meetings page in the real running application, over meetings written
// into its data folder through the project's own database code before its
// start: the page is picked in the settings window over the accessibility
// bus and lists the meetings by day; a duration word completed from the
// suggestion popup narrows the list; the gear's sheet writes the capture
// language and the voice model picked in it into the meeting mode's file,
// and its Notifications card the detection mode into the settings file;
// "New recording" starts a meeting in the meeting window whose
// card shows a sentence spoken into the microphone and answered by the
// loopback speech server, and after End the meeting is a row of today.
#include "DictationDesktop.h"
#include "KeyPresser.h"
#include "MeetingSpeechServer.h"
#include "MeetingVoices.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "VelmorandineProcess.h"
#include "WindowWatcher.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingMetadataWriter.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

// Compared with whole element names by isShown, so this text has to match the page's wording
// letter for letter for the check to find it.
const QString kPlaceholder = QStringLiteral("The Meetings page is not part of this version yet.");

// One meeting to write ahead of the start. secondsAgo picks both its day and its time, seconds is
// its length, and said adds words that a search can find in this meeting and in no other; left
// null, the transcript ends with the title.
struct SeededMeeting {
    const char* title;
    qint64 secondsAgo;
    qint64 seconds;
    const char* said = nullptr; ///< Besides "We talked about" and the title.
};
// The lengths lie on both sides of the bounds the tests search for: 90 seconds under 5 minutes, 10
// minutes under 15, exactly 30 minutes on the bound itself, 40 and 45 above it. The third entry,
// 87000 seconds back, is yesterday's and the other four are today's. Titles must stay unique
// because listedTitles knows rows by title, and a new entry also has to go into everyMeeting and
// the expected lists of the search cases.
const SeededMeeting kMeetings[] = {
    {"Budget planning", 600, 45 * 60},
    {"Hiring loop", 1200, 10 * 60},
    {"Roadmap review", 86400 + 600, 30 * 60},
    {"Zoo visit", 1500, 40 * 60, "and the walrus pool"},
    {"Quick sync", 1800, 90},
};

/// The meetings' folders and rows, written before the application starts.
QString seedMeetings(const DictationDesktop& desktop)
{
    const QString databaseFolder = QDir(desktop.dataHome()).filePath(QStringLiteral("velmorandine/database"));
    const QString recordings = QDir(userDataFolder(desktop)).filePath(QStringLiteral("recordings"));
    if (!QDir().mkpath(databaseFolder) || !QDir().mkpath(recordings))
        return QStringLiteral("cannot make the data folders");
    // Local to this function, so the test's own database object is gone before startApplication
    // launches the process that works on the same data folder.
    DatabaseManager database(QDir(databaseFolder).filePath(QString::fromLatin1(DatabaseManager::kFileName)));
    if (!database.open())
        return QStringLiteral("the database did not open: ") + database.openError();
    RecordingMetadataWriter writer;
    std::vector<RecordingTable> rows;
    const QDateTime now = QDateTime::currentDateTime();
    int index = 0;
    for (const SeededMeeting& seeded : kMeetings) {
        // On its day however soon after midnight the test runs: a meeting of
        // today stays today, yesterday's stays yesterday (a second apart, so
        // their folders differ).
        const QDate day = now.date().addDays(-(seeded.secondsAgo / 86400));
        // The later of the two times wins. Run at 00:10, "Hiring loop" (1200 seconds ago) would
        // fall at 23:50 yesterday, so it is moved to 00:00:02 today, index being 1 by then. Run at
        // noon, it keeps its real time of 11:40. The index counts up for each meeting, moved or
        // not, so two moved meetings of one day cannot share a second.
        const QDateTime when =
            std::max(now.addSecs(-seeded.secondsAgo), QDateTime(day, QTime(0, 0)).addSecs(1 + index++));
        // The folder is named after the start in whole seconds, and the same name goes into the
        // table row below. That is how row and folder belong together, and why two meetings must
        // not start in the same second.
        const QString folder = QDir(recordings).filePath(QString::number(when.toSecsSinceEpoch()));
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot make ") + folder;
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(when);
        metadata.title = QString::fromUtf8(seeded.title);
        metadata.rawResult = QStringLiteral("We talked about ") + QString::fromUtf8(seeded.title);
        // Without a said text the transcript is just "We talked about Hiring loop". The word
        // "talked" is thus in every seeded meeting, while "walrus" is in "Zoo visit" alone; the
        // search cases build on both.
        if (seeded.said)
            metadata.rawResult += QLatin1Char(' ') + QString::fromUtf8(seeded.said);
        metadata.result = metadata.rawResult;
        // Metadata holds milliseconds: 45 minutes are 2700 seconds here and 2700000 there.
        metadata.duration = seeded.seconds * 1000;
        metadata.modeName = QStringLiteral("Meeting");
        metadata.kind = recordingKindFromText(RecordingKindText::meeting);
        writer.write(folder, metadata);
        rows.push_back(metadata.makeTableRow(std::nullopt, QFileInfo(folder).fileName(), false));
    }
    // All rows go in with one write. Its result is compared with the number of seeded meetings, so
    // a partial write is reported with its count instead of showing up later as a missing row on
    // the page.
    const qint64 written = database.queue()->write(
        [&rows](SqlConnection& db) { return RecordingRepository::upsertRecordings(std::move(rows), db); });
    return written == qint64(std::size(kMeetings)) ? QString() : QStringLiteral("%1 meetings written").arg(written);
}

// Runs the real application on a private desktop and looks at it from outside, through the
// accessibility bus, key presses and the files it writes. Each test calls startApplication and
// then openMeetingsPage; the lookup helpers dereference `application`, so they work only after
// startApplication has filled it. Whatever the application does arrives with a delay, so a changed
// state is polled for with waitUntil, while isShown asks about this very moment.
class MeetingsListEndToEndTest : public ::testing::Test {
protected:
    /// The desktop without a tray host: the settings window opens at launch.
    void startApplication()
    {
        // The order matters: the server must listen first because its port is written into the
        // mode and model files, the desktop must run before files go into its folders, and the
        // meetings must be in place before the process starts, so that its first listing already
        // finds them.
        ASSERT_TRUE(server.listen());
        desktop.leaveOutTray();
        QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = writeLoopbackMeetingMode(desktop, server.port());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = writeSecondSpeechModel(desktop, server.port());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = seedMeetings(desktop);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        app = std::make_unique<VelmorandineProcess>(desktop);
        ASSERT_TRUE(app->start()) << "velmorandine did not start\n" << app->log().toStdString();
        accessibility =
            std::make_unique<AtspiClient>(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
        // The process is looked up by its id until it has registered on the bus. The same
        // expression stores the node and tests it, so `application` is filled once the wait
        // succeeds.
        ASSERT_TRUE(
            waitUntil([&] { return (application = accessibility->application(app->processId())).has_value(); }, 20000))
            << "the application never appeared on the accessibility bus";
    }

    void TearDown() override
    {
        // Null when startApplication failed before it made the process. After the restart test
        // this is the second process, the first having been stopped in the test itself.
        if (app)
            app->stop();
    }

    std::string diagnosis() const
    {
        // The last 4000 characters of the log, enough to follow a failure message; without a
        // process the log part is empty.
        return ("application log:\n" + (app ? app->log().right(4000) : QString())).toStdString();
    }

    /// The first showing element whose name `matches` (with an action when asked).
    std::optional<AtspiNode> shownWhere(const std::function<bool(const QString&)>& matches, bool actionable,
                                        int timeoutMs = 10000)
    {
        // Each poll searches the tree again, so an element that appears late is found and a
        // timeout leaves the result empty. With `actionable` set the node had at least one action
        // when found, which is why callers go on to take the first of its action names without a
        // check of their own.
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                found = accessibility->find(*application, [&](const AtspiNode& node) {
                    return matches(accessibility->name(node)) &&
                           accessibility->hasState(node, AtspiClient::State::showing) &&
                           (!actionable || !accessibility->actionNames(node).isEmpty());
                });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }
    std::optional<AtspiNode> shown(const QString& name, bool actionable = false, int timeoutMs = 10000)
    {
        return shownWhere([&](const QString& candidate) { return candidate == name; }, actionable, timeoutMs);
    }
    // A single look with no waiting. It suits things that must be there already or must be absent;
    // for something still on its way use shown, which waits up to ten seconds by default.
    bool isShown(const QString& name) { return shown(name, false, 0).has_value(); }
    /// The named, described elements on show, a line each (failure messages).
    QString rowsDescribed()
    {
        QString lines;
        // The search serves as a walk over the whole tree: the predicate notes what it sees and
        // returns false, so no match ends it early.
        accessibility->find(*application, [&](const AtspiNode& node) {
            const QString description = accessibility->description(node);
            if (!(description.isEmpty() && accessibility->name(node).isEmpty()) &&
                accessibility->hasState(node, AtspiClient::State::showing))
                lines += accessibility->name(node) + QStringLiteral(" | ") + description + QLatin1Char('\n');
            return false;
        });
        return lines;
    }

    /// The meeting mode's file as the application last wrote it.
    QJsonObject meetingModeFile() const
    {
        // A file that is missing or cannot be parsed gives an empty object. A poll that reads at a
        // bad moment therefore sees an empty value and tries again, rather than failing the test.
        QFile file(QDir(userDataFolder(desktop)).filePath(QStringLiteral("modes/system-meeting.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    std::string meetingModeText() const
    {
        return QJsonDocument(meetingModeFile()).toJson(QJsonDocument::Compact).toStdString();
    }

    /// Chooses the option named `option` of the shown picker named `picker`
    /// through its listed items, as a screen reader does.
    ::testing::AssertionResult choose(const QString& picker, const QString& option)
    {
        // The options are looked for among the elements beneath the picker's button, without
        // asking whether they are on show. The button itself has an action too, so it is skipped.
        // The names passed on the way are collected for the failure message. Success means only
        // that the press was accepted; callers then poll the file for its effect.
        const std::optional<AtspiNode> button = shown(picker, true);
        if (!button)
            return ::testing::AssertionFailure() << "no shown picker \"" << picker.toStdString() << "\"";
        QStringList offered;
        const std::optional<AtspiNode> item = accessibility->find(*button, [&](const AtspiNode& node) {
            if (node == *button || accessibility->actionNames(node).isEmpty())
                return false;
            offered << accessibility->name(node);
            return accessibility->name(node) == option;
        });
        if (!item)
            return ::testing::AssertionFailure()
                   << "\"" << picker.toStdString() << "\" offers no \"" << option.toStdString()
                   << "\" among: " << offered.join(QStringLiteral(", ")).toStdString();
        if (!accessibility->doAction(*item, accessibility->actionNames(*item).first()))
            return ::testing::AssertionFailure() << "the option's press failed";
        return ::testing::AssertionSuccess();
    }

    /// Picks the Meetings page in the sidebar and waits for its first rows.
    void openMeetingsPage()
    {
        // The first wait is the longest, 30 seconds, as the settings window may still be opening
        // after the launch. Pressing the entry is not enough to go on: the rows arrive later, so a
        // seeded title is awaited before any test looks at the list.
        const std::optional<AtspiNode> tab = shown(QStringLiteral("Meetings"), true, 30000);
        ASSERT_TRUE(tab) << "no Meetings entry in a shown settings window\n" << diagnosis();
        ASSERT_TRUE(accessibility->doAction(*tab, accessibility->actionNames(*tab).first()));
        ASSERT_TRUE(shown(QStringLiteral("Budget planning"), false, 20000)) << "the meetings were not listed\n"
                                                                            << diagnosis();
    }

    /// The titles of the meeting rows on show, in the order listed.
    QStringList listedTitles()
    {
        QStringList titles;
        accessibility->find(*application, [&](const AtspiNode& node) {
            const QString name = accessibility->name(node);
            // Only seeded titles count, so day headings, buttons and a newly recorded meeting are
            // left out. A title borne by several elements, such as a row and a label within it, is
            // taken once.
            for (const SeededMeeting& seeded : kMeetings)
                if (name == QLatin1String(seeded.title) && accessibility->hasState(node, AtspiClient::State::showing) &&
                    !titles.contains(name))
                    titles << name;
            return false;
        });
        // Sorted by name, so comparisons do not depend on the order of rows on the page. Whoever
        // compares with this list must hold a sorted one as well.
        titles.sort();
        return titles;
    }

    /// Types `query` into the emptied search field (found through its Find
    /// shortcut) and waits until exactly `expected` are listed.
    ::testing::AssertionResult searchLists(KeyPresser& keys, const QString& query, QStringList expected)
    {
        // Keys go to whatever has the focus, so each step waits for the one before: focus in the
        // field, old text selected and deleted, field seen empty, and then the typing. Otherwise
        // the new query could land elsewhere or be added to the last one. An empty query types
        // nothing and so expects the unfiltered list.
        if (!keys.press({QStringLiteral("Control_L"), QStringLiteral("f")}))
            return ::testing::AssertionFailure() << "Ctrl+F not pressed";
        std::optional<AtspiNode> field;
        if (!waitUntil(
                [&] {
                    field = shown(QStringLiteral("Search meetings"), false, 0);
                    return field && accessibility->isFocusedTextField(*field);
                },
                10000))
            return ::testing::AssertionFailure() << "the search field did not take the focus";
        if (!keys.press({QStringLiteral("Control_L"), QStringLiteral("a")}) ||
            !keys.press({QStringLiteral("BackSpace")}))
            return ::testing::AssertionFailure() << "the field could not be emptied";
        if (!waitUntil([&] { return accessibility->text(*field).isEmpty(); }, 10000))
            return ::testing::AssertionFailure()
                   << "the field kept \"" << accessibility->text(*field).toStdString() << "\"";
        if (!keys.type(query))
            return ::testing::AssertionFailure() << "could not type " << query.toStdString();
        expected.sort();
        QStringList listed;
        // Passes at the first poll that matches. A list that already equals the expected one would
        // pass before the query took effect, so neighbouring cases should expect different lists,
        // as those in the restart test do.
        if (waitUntil([&] { return (listed = listedTitles()) == expected; }, 20000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "\"" << query.toStdString() << "\" lists " << listed.join(QStringLiteral(", ")).toStdString()
               << " instead of " << expected.join(QStringLiteral(", ")).toStdString();
    }

    // The order of these members counts. The server is built from the script, so the script comes
    // first; destruction runs backwards, so the client and the process go before the desktop and
    // the server they use.
    MeetingScript script = MeetingScript::alternating(4, 0.5, 2.5);
    MeetingSpeechServer server{script};
    DictationDesktop desktop;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
};

} // namespace

TEST_F(MeetingsListEndToEndTest, ListsTheMeetingsByDayAndASuggestedDurationNarrowsThem)
{
    startApplication();
    openMeetingsPage();
    EXPECT_FALSE(isShown(kPlaceholder)) << "the placeholder page is still there";
    EXPECT_TRUE(isShown(QStringLiteral("Hiring loop")));
    EXPECT_TRUE(isShown(QStringLiteral("Today")));
    EXPECT_TRUE(shown(QStringLiteral("Roadmap review"))) << "yesterday's meeting is missing";
    EXPECT_TRUE(isShown(QStringLiteral("Yesterday")));

    // The search field through its Find shortcut, a duration word typed and
    // its first completion chosen ("Longer than 15 min").
    KeyPresser keys(desktop.display());
    ASSERT_TRUE(keys.isConnected());
    ASSERT_TRUE(keys.press({QStringLiteral("Control_L"), QStringLiteral("f")}));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto field = shown(QStringLiteral("Search meetings"), false, 0);
            return field && accessibility->isFocusedTextField(*field);
        },
        10000))
        << "the search field did not take the focus";
    // Deliberately unfinished: "1" is the beginning of a value, and the popup is expected to offer
    // completions for it.
    ASSERT_TRUE(keys.type(QStringLiteral("duration:>1")));
    const std::optional<AtspiNode> longer = shown(QStringLiteral("Longer than 15 min"), true);
    ASSERT_TRUE(longer) << "no completion offered for \"duration:>1\"\n" << diagnosis();
    EXPECT_TRUE(isShown(QStringLiteral("Longer than an hour")));
    ASSERT_TRUE(accessibility->doAction(*longer, accessibility->actionNames(*longer).first()));
    // Ten minutes is below the chosen bound, so this row must go, and its going is awaited because
    // the list follows the choice with a delay. The meetings of 45 and 30 minutes are above the
    // bound and stay.
    EXPECT_TRUE(waitUntil([&] { return !isShown(QStringLiteral("Hiring loop")); }, 10000))
        << "the ten-minute meeting is still listed";
    EXPECT_TRUE(isShown(QStringLiteral("Budget planning")));
    EXPECT_TRUE(shown(QStringLiteral("Roadmap review")));
}

TEST_F(MeetingsListEndToEndTest, TypedWordsAndFiltersNarrowTheListBeforeAndAfterARestart)
{
    startApplication();
    openMeetingsPage();
    // Written in alphabetical order because the check below compares it directly with the sorted
    // listedTitles.
    const QStringList everyMeeting{QStringLiteral("Budget planning"), QStringLiteral("Hiring loop"),
                                   QStringLiteral("Quick sync"), QStringLiteral("Roadmap review"),
                                   QStringLiteral("Zoo visit")};
    ASSERT_TRUE(waitUntil([&] { return listedTitles() == everyMeeting; }, 20000))
        << "listed: " << listedTitles().join(QStringLiteral(", ")).toStdString();
    // The same queries run twice, the second time in a new process over the same data folder, so
    // the search must also work on what the first process left on disk.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "after a restart");
        KeyPresser keys(desktop.display());
        ASSERT_TRUE(keys.isConnected());
        // Words and filters must all hold together: "walrus" alone finds "Zoo visit", but with
        // date:yesterday nothing is left, as that meeting is today's. The upper bound is
        // exclusive, unlike the lower one: the 30-minute review is missing from duration:<30m. The
        // empty query at the end brings the whole list back, ready for the next round.
        const struct {
            QString query;
            QStringList listed;
        } cases[] = {
            {QStringLiteral("walrus"), {QStringLiteral("Zoo visit")}},
            // The bound is inclusive: the 30-minute review stays.
            {QStringLiteral("duration:>30m"),
             {QStringLiteral("Budget planning"), QStringLiteral("Roadmap review"), QStringLiteral("Zoo visit")}},
            {QStringLiteral("duration:<5m"), {QStringLiteral("Quick sync")}},
            {QStringLiteral("talked duration:<30m"), {QStringLiteral("Hiring loop"), QStringLiteral("Quick sync")}},
            {QStringLiteral("date:yesterday"), {QStringLiteral("Roadmap review")}},
            {QStringLiteral("walrus date:yesterday"), {}},
            {QString(), everyMeeting},
        };
        for (const auto& c : cases)
            EXPECT_TRUE(searchLists(keys, c.query, c.listed)) << diagnosis();
        if (run == 0) {
            app->stop();
            app = std::make_unique<VelmorandineProcess>(desktop);
            ASSERT_TRUE(app->start()) << "velmorandine did not start again\n" << app->log().toStdString();
            // The old node belongs to the process that has ended. It is dropped and looked up
            // again under the new process id before any helper uses it; the bus client itself is
            // kept.
            application.reset();
            ASSERT_TRUE(waitUntil(
                [&] { return (application = accessibility->application(app->processId())).has_value(); }, 20000));
            openMeetingsPage();
        }
    }
}

TEST_F(MeetingsListEndToEndTest, TheGearsSheetWritesTheCaptureLanguageAndTheVoiceModelIntoTheMeetingMode)
{
    startApplication();
    openMeetingsPage();
    // Makes sure the file starts out with English, so that finding "de" later can only come from
    // the choice in the sheet.
    ASSERT_EQ(meetingModeFile().value(QStringLiteral("language")).toString(), QStringLiteral("en"));

    const std::optional<AtspiNode> gear = shown(QStringLiteral("Meeting settings"), true);
    ASSERT_TRUE(gear) << "no gear in the Meetings page's header\n" << diagnosis();
    ASSERT_TRUE(accessibility->doAction(*gear, accessibility->actionNames(*gear).first()));
    // The long wait happens here. If it runs out, a picture of the settings window is kept first,
    // and the assertion below then fails at once with its timeout of 0.
    if (!shown(QStringLiteral("Language"), true, 20000))
        WindowWatcher(desktop, QStringLiteral("Settings")).grabAndKeep(QStringLiteral("meetings-sheet.png"));
    ASSERT_TRUE(shown(QStringLiteral("Language"), true, 0)) << "the gear opened no sheet; shown:\n"
                                                            << rowsDescribed().toStdString() << diagnosis();

    EXPECT_TRUE(choose(QStringLiteral("Language"), QStringLiteral("German")));
    EXPECT_TRUE(waitUntil(
        [&] { return meetingModeFile().value(QStringLiteral("language")).toString() == QStringLiteral("de"); }, 10000))
        << "the meeting mode never held the language: " << meetingModeText() << "\n"
        << diagnosis();

    // The voice picker lies under "Custom models", open already when the
    // meeting mode names models of its own.
    const std::optional<AtspiNode> custom = shown(QStringLiteral("Custom models"), true);
    ASSERT_TRUE(custom) << "no \"Custom models\" in the sheet\n" << diagnosis();
    // The picker's name carries the chosen model: "Voice: <model>".
    const auto voicePicker = [&](int timeoutMs) {
        return shownWhere([](const QString& name) { return name.startsWith(QLatin1String("Voice: ")); }, true,
                          timeoutMs);
    };
    // "Custom models" is pressed only while the voice picker is not on show; when the section is
    // open already, there is nothing to press.
    if (!voicePicker(0)) {
        ASSERT_TRUE(accessibility->doAction(*custom, accessibility->actionNames(*custom).first()));
    }
    const std::optional<AtspiNode> voice = voicePicker(10000);
    ASSERT_TRUE(voice) << "the custom models did not open; shown:\n" << rowsDescribed().toStdString() << diagnosis();
    // choose matches whole names, and this one includes the current model, so the name is read
    // from the element found. After the choice the name is a different one, which is why the
    // picker is looked up anew below.
    EXPECT_TRUE(choose(accessibility->name(*voice), QStringLiteral("Second speech server")));
    EXPECT_TRUE(waitUntil(
        [&] {
            // The file keeps the model's id, not the name shown in the picker.
            return meetingModeFile().value(QStringLiteral("voiceModelID")).toString() == QStringLiteral("E2E-SECOND");
        },
        10000))
        << "the meeting mode never held the voice model: " << meetingModeText() << "\n"
        << diagnosis();
    EXPECT_TRUE(shown(QStringLiteral("Voice: Second speech server"), true))
        << "the picker does not tell the chosen model; shown:\n"
        << rowsDescribed().toStdString();
    // The other choices are kept as they were.
    const QJsonObject mode = meetingModeFile();
    EXPECT_EQ(mode.value(QStringLiteral("language")).toString(), QStringLiteral("de"));
    EXPECT_EQ(mode.value(QStringLiteral("languageModelID")).toString(), QStringLiteral("E2E-CHAT"));
    EXPECT_EQ(mode.value(QStringLiteral("type")).toString(), QStringLiteral("meeting"));
}

TEST_F(MeetingsListEndToEndTest, TheGearsSheetStoresTheDetectionModePickedInItsNotificationsCard)
{
    startApplication();
    openMeetingsPage();
    const std::optional<AtspiNode> gear = shown(QStringLiteral("Meeting settings"), true);
    ASSERT_TRUE(gear) << "no gear in the Meetings page's header\n" << diagnosis();
    ASSERT_TRUE(accessibility->doAction(*gear, accessibility->actionNames(*gear).first()));
    ASSERT_TRUE(shown(QStringLiteral("Recording suggestion"), false, 20000))
        << "the sheet has no Notifications card; shown:\n"
        << rowsDescribed().toStdString() << diagnosis();
    EXPECT_TRUE(shown(QStringLiteral("Calendar integration"), true));
    EXPECT_TRUE(shown(QStringLiteral("Copy setup prompt"), true));

    // A new settings object for each poll, so that a value written meanwhile by the application's
    // process is picked up. A key not yet written reads as an empty string.
    const auto storedMode = [&] {
        QSettings settings(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                           QSettings::IniFormat);
        return settings.value(QStringLiteral("meetingDetectionMode")).toString();
    };
    // Pairs the label on the segment with the word stored for it: "Notify" is kept as "prompt",
    // "Off" as "off". The second round also shows that a stored choice is replaced by the next.
    for (const auto& [segment, stored] : {std::pair{"Notify", "prompt"}, std::pair{"Off", "off"}}) {
        const std::optional<AtspiNode> choice = shown(QLatin1String(segment), true);
        ASSERT_TRUE(choice) << "no \"" << segment << "\" segment; shown:\n" << rowsDescribed().toStdString();
        ASSERT_TRUE(accessibility->doAction(*choice, accessibility->actionNames(*choice).first()));
        EXPECT_TRUE(waitUntil([&] { return storedMode() == QLatin1String(stored); }, 10000))
            << segment << ": the settings file holds \"" << storedMode().toStdString() << "\"\n"
            << diagnosis();
    }
}

TEST_F(MeetingsListEndToEndTest, NewRecordingShowsTheLiveCardAndTheStoppedMeetingJoinsToday)
{
    startApplication();
    openMeetingsPage();
    const std::optional<AtspiNode> start = shown(QStringLiteral("New recording"), true);
    ASSERT_TRUE(start) << "no \"New recording\" in the header\n" << diagnosis();
    ASSERT_TRUE(accessibility->doAction(*start, accessibility->actionNames(*start).first()));

    // The card is known by how its name begins, since the rest varies. It is looked up afresh on
    // each call with no wait of its own, as the waitUntil around it does the waiting, for its
    // coming as well as its going.
    const auto card = [&] {
        return shownWhere(
            [](const QString& name) { return name.startsWith(QStringLiteral("Meeting happening now: ")); }, false, 0);
    };
    ASSERT_TRUE(waitUntil([&] { return card().has_value(); }, 20000)) << "no live card\n" << diagnosis();
    EXPECT_FALSE(isShown(QStringLiteral("New recording"))) << "no second meeting while one records";

    // The first sentence is the microphone's; its words reach the card.
    ASSERT_TRUE(waitUntil([&] { return desktop.isCapturing(); }, 15000)) << "nobody records the microphone";
    desktop.microphone().play(script.microphoneTrack(10, 0.08, 0.0));
    // Kept outside the poll so that the failure message can quote the last line the card showed.
    QString latest;
    const QString sentence = script.sentences().front().text;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto shownCard = card();
            latest = shownCard ? accessibility->description(*shownCard) : QString();
            return latest.contains(sentence);
        },
        40000))
        << "the card's latest line \"" << latest.toStdString() << "\" never showed \"" << sentence.toStdString()
        << "\"\n"
        << server.describe().toStdString() << diagnosis();

    // Ends the meeting through the meeting window. Both calls answer with an error text, and an
    // empty one means success.
    MeetingWindowRoad road(desktop, *app);
    ASSERT_EQ(road.connect(), QString());
    const QString ending = road.endMeeting();
    ASSERT_TRUE(ending.isEmpty()) << ending.toStdString() << "\n" << diagnosis();
    EXPECT_TRUE(waitUntil([&] { return !card().has_value(); }, 20000)) << "the card stayed after the end";
    // The finished meeting is listed first, under today: a row that holds
    // the sentence in its preview, or in its title once the notes (a line
    // saying too little was said to summarise) have taken the preview.
    const auto recordedRow = [&] {
        // A search of its own, because shownWhere looks at names alone and the sentence may be in
        // the description. The live card holds the same sentence in its description, so it is
        // ruled out by name; otherwise a card still on show could pass for the finished row.
        return accessibility->find(*application, [&](const AtspiNode& node) {
            return (accessibility->description(node).contains(sentence) ||
                    accessibility->name(node).contains(sentence)) &&
                   !accessibility->name(node).startsWith(QStringLiteral("Meeting happening now")) &&
                   accessibility->hasState(node, AtspiClient::State::showing);
        });
    };
    // The longest wait of the test, 90 seconds, since the row joins the list only after the
    // meeting has ended and been processed.
    EXPECT_TRUE(waitUntil([&] { return recordedRow().has_value(); }, 90000))
        << "the recorded meeting never joined the list; rows:\n"
        << rowsDescribed().toStdString() << diagnosis();
    EXPECT_TRUE(isShown(QStringLiteral("Today")));
    EXPECT_TRUE(isShown(QStringLiteral("Budget planning")));
}
