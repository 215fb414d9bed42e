// The usage statistics on the real application's home page: recordings
// already in the user's database before the start, the settings window
// opened as a link opens it, and the figures read through the accessibility
// bus as a screen reader reads them.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/AtspiClient.h"
#include "support/AtspiEventListener.h"
#include "support/EventLoop.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

struct SeededRecording {
    qint64 secondsAgo;
    qint64 durationMs;
    qint64 words;
    const char* application;
};

/// Three recordings this week into two applications and two forty days ago
/// into a third: 850 words in six minutes.
const SeededRecording kRecordings[] = {
    {30, 60000, 150, "Mail"},
    {60, 60000, 120, "Editor"},
    {90, 60000, 180, "Mail"},
    {40 * 86400, 120000, 300, "Chat"},
    {40 * 86400 + 60, 60000, 100, "Chat"},
};

/// The moment the application's statistics take for now: a Wednesday noon,
/// so that this week's recordings stay in it whenever the test runs.
const QDateTime kNow(QDate(2026, 6, 17), QTime(12, 0));

/// Writes the recordings into the database file the application opens,
/// through the same database code, before its first start.
QString seedRecordings(const DictationDesktop& desktop)
{
    const QString folder = QDir(desktop.dataHome()).filePath(QStringLiteral("velmorandine/database"));
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make ") + folder;
    DatabaseManager database(QDir(folder).filePath(QString::fromLatin1(DatabaseManager::kFileName)));
    if (!database.open())
        return QStringLiteral("the database did not open: ") + database.openError();
    const QDateTime now = kNow;
    std::vector<RecordingTable> rows;
    int index = 0;
    for (const SeededRecording& seeded : kRecordings) {
        RecordingTable row;
        row.id = QUuid::createUuid();
        // On its own day, however soon after midnight the pinned moment is,
        // and a second apart, so that their folders differ.
        const QDate day = now.date().addDays(-(seeded.secondsAgo / 86400));
        row.datetime =
            std::max(now.addSecs(-seeded.secondsAgo), QDateTime(day, QTime(0, 0)).addSecs(1 + index++)).toUTC();
        row.createdAt = row.datetime;
        row.duration = seeded.durationMs;
        row.rawResult = QStringLiteral("words ").repeated(int(seeded.words)).trimmed();
        row.result = row.rawResult;
        row.rawWordCount = seeded.words;
        row.modeName = QStringLiteral("Voice");
        row.promptContext =
            QJsonObject{{QStringLiteral("applicationContext"),
                         QJsonObject{{QStringLiteral("name"), QString::fromLatin1(seeded.application)}}}};
        row.folderName = QString::number(row.datetime.toSecsSinceEpoch());
        rows.push_back(std::move(row));
    }
    const qint64 written = database.queue()->write(
        [&rows](SqlConnection& db) { return RecordingRepository::upsertRecordings(std::move(rows), db); });
    return written == qint64(std::size(kRecordings)) ? QString() : QStringLiteral("%1 recordings written").arg(written);
}

class UsageStatisticsEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        run.appVariables.insert(QStringLiteral("VELMORANDINE_STATISTICS_NOW"), kNow.toString(Qt::ISODate));
        run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
            const QString error = writeLoopbackSpeechMode(desktop, port);
            return error.isEmpty() ? seedRecordings(desktop) : error;
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
    }

    /// Opens the settings window as a link does and waits for the panel.
    void openHomePage()
    {
        ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
        ASSERT_TRUE(waitUntil(
            [&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
            << "the application never appeared on the accessibility bus";
        ASSERT_TRUE(named(QStringLiteral("Usage statistics"))) << "no statistics panel on the home page\n"
                                                               << run.diagnosis();
    }

    /// The first showing element for which `matches` holds, once there is one.
    std::optional<AtspiNode> showing(const std::function<bool(const AtspiNode&)>& matches, int timeoutMs)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                found = accessibility->find(*application, [&](const AtspiNode& node) {
                    return matches(node) && accessibility->hasState(node, AtspiClient::State::showing);
                });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    /// The element named `name` once it shows, anywhere in the application.
    std::optional<AtspiNode> named(const QString& name, int timeoutMs = 20000)
    {
        return showing([&](const AtspiNode& node) { return accessibility->name(node) == name; }, timeoutMs);
    }

    /// The control (an element with actions) named `name` once it shows.
    std::optional<AtspiNode> control(const QString& name, int timeoutMs = 10000)
    {
        return showing(
            [&](const AtspiNode& node) {
                return accessibility->name(node) == name && !accessibility->actionNames(node).isEmpty();
            },
            timeoutMs);
    }

    /// Presses the named control as a screen reader does.
    bool press(const QString& name)
    {
        const std::optional<AtspiNode> found = control(name);
        return found && accessibility->doAction(*found, QStringLiteral("Press"));
    }

    /// The all-time time-saved card's text, once it reads other than `other`.
    QString savedAllTimeOtherThan(const QString& other, int timeoutMs)
    {
        const QString prefix = QStringLiteral("Saved all time: ");
        const std::optional<AtspiNode> card = showing(
            [&](const AtspiNode& node) {
                const QString name = accessibility->name(node);
                return name.startsWith(prefix) && name != prefix + other;
            },
            timeoutMs);
        return card ? accessibility->name(*card) : QString();
    }

    DictationRun run;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
};

} // namespace

TEST_F(UsageStatisticsEndToEndTest, TheHomePageShowsTheFiguresOfTheRecordingsInTheDatabase)
{
    ASSERT_NO_FATAL_FAILURE(openHomePage());

    // The cards read "title: value". The panel opens on all time: 850 words
    // in six minutes (141.7 WPM, shown truncated) into three applications,
    // 850 / 40 × 60 − 360 = 915 s saved over typing at the default 40 WPM.
    for (const QString& card : {QStringLiteral("Average speed: 141 WPM"), QStringLiteral("Words: 850"),
                                QStringLiteral("Apps used: 3"), QStringLiteral("Saved all time: 15 minutes")}) {
        EXPECT_TRUE(named(card)) << "no card \"" << card.toStdString() << "\" on the home page\n" << run.diagnosis();
    }
    // With more than a minute saved, the card can be shared.
    EXPECT_TRUE(accessibility->findControl(*application, QStringLiteral("Share your stats")))
        << "no share button beside the figures";

    // This week, chosen in the range picker with a click and the keys.
    const std::optional<AtspiNode> range = named(QStringLiteral("Statistics range"));
    ASSERT_TRUE(range);
    const QRect picker = accessibility->screenExtents(*range);
    ASSERT_FALSE(picker.isEmpty()) << "the range picker has no place on screen";
    ASSERT_EQ(run.desktop.run(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(picker.center().x()),
                               QString::number(picker.center().y()), QStringLiteral("click"), QStringLiteral("1")}),
              0);
    // Keys go to the list once its rows show, and Return chooses the row
    // that Up has moved the keyboard to.
    const std::optional<AtspiNode> thisWeek = named(QStringLiteral("This week"));
    ASSERT_TRUE(thisWeek) << "the range picker's list did not open\n" << run.diagnosis();
    ASSERT_TRUE(run.keys->press({QStringLiteral("Up")}));
    ASSERT_TRUE(waitUntil([&] { return accessibility->hasState(*thisWeek, AtspiClient::State::focused); }, 10000))
        << "Up never moved to \"This week\"";
    ASSERT_TRUE(run.keys->press({QStringLiteral("Return")}));
    for (const QString& card : {QStringLiteral("Average speed: 150 WPM"), QStringLiteral("Words: 450"),
                                QStringLiteral("Apps used: 2"), QStringLiteral("Saved this week: 8 minutes")}) {
        EXPECT_TRUE(named(card)) << "no card \"" << card.toStdString() << "\" for this week\n" << run.diagnosis();
    }

    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(UsageStatisticsEndToEndTest, ASavedTypingTestChangesTheTimeSavedAtTheNextLoad)
{
    ASSERT_NO_FATAL_FAILURE(openHomePage());
    ASSERT_TRUE(named(QStringLiteral("Saved all time: 15 minutes"))) << run.diagnosis();

    ASSERT_TRUE(press(QStringLiteral("Test your typing speed"))) << "no typing-test gear\n" << run.diagnosis();
    ASSERT_TRUE(named(QStringLiteral("Typing Speed Test"), 10000)) << "the typing test did not open\n"
                                                                   << run.diagnosis();
    // The hidden field takes the focus once the sheet shows.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto focus = accessibility->focused(*application);
            return focus && accessibility->isFocusedTextField(*focus);
        },
        10000))
        << "the typing test's field never took the focus\n"
        << run.diagnosis();
    // The first sample, its last word held back past the test's first
    // second so the run has a measured time.
    const QString sample = QStringLiteral("By the time you finish typing this sentence, you could have said it three "
                                          "times over. Your voice is faster than your fingers will ever be.");
    const qsizetype lastWord = sample.lastIndexOf(u' ') + 1;
    ASSERT_TRUE(run.keys->type(sample.left(lastWord)));
    spinFor(1500);
    ASSERT_TRUE(run.keys->type(sample.mid(lastWord)));

    // Save is enabled once the run has a speed to keep.
    const std::optional<AtspiNode> save = showing(
        [&](const AtspiNode& node) {
            return accessibility->name(node) == QStringLiteral("Save") &&
                   accessibility->hasState(node, AtspiClient::State::enabled) &&
                   !accessibility->actionNames(node).isEmpty();
        },
        10000);
    ASSERT_TRUE(save) << "the typing test never offered Save\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*save, QStringLiteral("Press")));
    ASSERT_TRUE(waitUntil([&] { return !named(QStringLiteral("Typing Speed Test"), 0); }, 10000))
        << "the typing test stayed open after Save";

    // The next load, when the home page shows again, counts the time saved
    // against the measured speed: far above the default 40 WPM, so less.
    ASSERT_TRUE(press(QStringLiteral("Vocabulary"))) << run.diagnosis();
    ASSERT_TRUE(waitUntil([&] { return !named(QStringLiteral("Usage statistics"), 0); }, 10000))
        << "the home page stayed after switching to Vocabulary";
    ASSERT_TRUE(press(QStringLiteral("Home"))) << run.diagnosis();
    const QString saved = savedAllTimeOtherThan(QStringLiteral("15 minutes"), 10000);
    EXPECT_FALSE(saved.isEmpty()) << "the time saved still reads 15 minutes after the typing test\n" << run.diagnosis();

    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(UsageStatisticsEndToEndTest, TheShareCardIsSavedThroughTheFileDialogAsA1080PixelWidePNG)
{
    ASSERT_NO_FATAL_FAILURE(openHomePage());
    const QString folder = QDir(run.desktop.home()).filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("stats-card.png"));

    ASSERT_TRUE(press(QStringLiteral("Share your stats"))) << "no share button\n" << run.diagnosis();
    ASSERT_TRUE(press(QStringLiteral("Save"))) << "the share sheet has no Save\n" << run.diagnosis();
    // The file dialog is a window of the application titled "Save" (a label
    // named Save inside the share sheet is not it).
    std::optional<AtspiNode> dialog;
    waitUntil(
        [&] {
            for (const AtspiNode& window : accessibility->children(*application)) {
                if (accessibility->name(window) == QStringLiteral("Save") &&
                    accessibility->hasState(window, AtspiClient::State::showing)) {
                    dialog = window;
                    return true;
                }
            }
            return false;
        },
        10000);
    ASSERT_TRUE(dialog) << "no file dialog\n" << run.diagnosis();
    // With no Pictures folder the dialog starts at home, not in whatever
    // folder the program was started from.
    const QString home = QDir(run.desktop.home()).canonicalPath();
    EXPECT_TRUE(waitUntil(
        [&] {
            return accessibility
                ->find(*dialog, [&](const AtspiNode& node) { return accessibility->name(node) == home; })
                .has_value();
        },
        10000))
        << "the file dialog does not start in " << home.toStdString();
    // The dialog's file name field takes the focus; on a busy machine that
    // can come well after the dialog shows.
    const auto isFocusedTextField = [&](const AtspiNode& node) { return accessibility->isFocusedTextField(node); };
    EXPECT_TRUE(showing(isFocusedTextField, 10000)) << "the file dialog's name field never took the focus";
    // The pointer away from the dialog, so the name field's completion list
    // never opens under it with an entry chosen by hovering.
    ASSERT_EQ(run.desktop.run(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}),
              0);
    ASSERT_TRUE(run.keys->press({QStringLiteral("Control_L"), QStringLiteral("a")}));
    ASSERT_TRUE(run.keys->type(target));
    // Saved once the field holds the whole name: with cold disk caches the
    // dialog looks up every folder typed and falls behind the keys.
    ASSERT_TRUE(showing(
        [&](const AtspiNode& node) { return isFocusedTextField(node) && accessibility->text(node) == target; }, 20000))
        << "the file dialog's name field never read " << target.toStdString();
    // The saved mark shows for two seconds: heard as a screen reader hears
    // its name change, since a loaded machine can walk the tree for longer.
    const QString nameChange = QStringLiteral("object:property-change:accessible-name");
    AtspiEventListener listener(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    ASSERT_TRUE(listener.listen({nameChange}, {nameChange})) << "no listener on the accessibility bus";
    // The dialog's own Save button, not Return: Return goes to the name
    // field's completion list first, and a list that fell behind the typing
    // turns it into a folder the dialog then opens instead of saving.
    // Waited for: the button reads Open while the typed name is a folder,
    // and a loaded bus can be walked before the dialog has caught up.
    std::optional<AtspiNode> saveButton;
    waitUntil(
        [&] {
            saveButton = accessibility->find(*dialog, [&](const AtspiNode& node) {
                return accessibility->name(node) == QStringLiteral("Save") &&
                       !accessibility->actionNames(node).isEmpty();
            });
            return saveButton.has_value();
        },
        10000);
    ASSERT_TRUE(saveButton) << "the file dialog has no Save button\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*saveButton, QStringLiteral("Press")));

    EXPECT_TRUE(waitUntil(
        [&] {
            const auto events = listener.events();
            return std::any_of(events.begin(), events.end(), [&](const AtspiEventListener::Event& event) {
                return event.kind == nameChange && event.name == QStringLiteral("Saved");
            });
        },
        10000))
        << "the sheet shows no saved mark\n"
        << run.diagnosis();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(target).size() > 0; }, 10000))
        << "no image at " << target.toStdString();
    const QImage card(target);
    ASSERT_FALSE(card.isNull()) << "the saved file is not an image";
    EXPECT_EQ(card.width(), 1080);

    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}
