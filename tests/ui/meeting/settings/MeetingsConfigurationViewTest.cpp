// The Notifications card of the meeting settings sheet on a real settings
// file and the real calendar service over a temporary .ics folder, a store
// that finds no calendar, and one whose answer the test gives.
#include "ui/meeting/settings/MeetingsConfigurationView.h"
#include "cloud/CalendarService.h"
#include "cloud/CalendarServiceSource.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "platform/linux/IcsCalendarStore.h"
#include "platform/linux/UnavailableCalendarStore.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/settings/ConfigurationToggle.h"
#include "util/UserDefaults.h"

#include <QAccessible>
#include <QCoroSignal>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace velm {
namespace {

// Both keys are taken from the services, so the checks on the file look under the same names the
// services use.
const QString kModeKey = QString::fromLatin1(MeetingDetectionService::kModeKey);
const QString kSwitchKey = QString::fromLatin1(CalendarService::kEnabledKey);

/// A calendar that has not been asked yet and answers when the test says.
class AnsweringCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    AuthorizationStatus authorizationStatus() const override { return status; }
    // Stays suspended until a test emits answered(), so a test can act between the question and
    // the reply. The request is counted before the wait begins. An emission with nobody waiting is
    // lost, so a test waits for the count before it answers.
    QCoro::Task<bool> requestFullAccess() override
    {
        ++requests;
        emit asked();
        auto answer = qCoro(this, &AnsweringCalendarStore::answered);
        const bool granted = co_await answer;
        // A refusal leaves the status at notDetermined, while a grant moves it to fullAccess. The
        // second round of SwitchedOffWhileAskingStaysOff depends on this difference.
        if (granted)
            status = AuthorizationStatus::fullAccess;
        co_return granted;
    }
    std::vector<CalendarStoreEvent> events(const QDateTime&, const QDateTime&, std::stop_token = {}) const override
    {
        return {};
    }
    AuthorizationStatus status = AuthorizationStatus::notDetermined;
    int requests = 0;

signals:
    void asked();
    void answered(bool granted);
};

enum class Calendar { icsFolder, none, answering };

/// A settings file with meeting detection's registered default, the
/// calendar service over the chosen store, and the card.
struct CardRig {
    // Builds from the bottom up: stored values, defaults, store, service, source, view. A
    // storedMode of nullopt leaves the key out of the file, which is a different case from storing
    // an empty string.
    explicit CardRig(Calendar calendar = Calendar::icsFolder, std::optional<QString> storedMode = std::nullopt,
                     bool switchStored = false)
    {
        {
            UserDefaults writer(std::make_unique<SettingsFileDefaultsBackend>(settingsFile()));
            if (storedMode)
                writer.setValue(kModeKey, *storedMode);
            if (switchStored)
                writer.setValue(kSwitchKey, true);
            // The values reach the file and the writer goes out of scope before the long-lived
            // defaults open the same file, so the card starts from stored settings as it would
            // after a restart.
            writer.sync();
        }
        defaults = std::make_unique<UserDefaults>(std::make_unique<SettingsFileDefaultsBackend>(settingsFile()));
        // Registered before the view exists, so the card finds a default to show when the file has
        // no mode. Registering stores nothing: contains() still reports the key as absent.
        MeetingDetectionService::registerModeDefault(*defaults);
        switch (calendar) {
        case Calendar::icsFolder:
            // Only this case creates the folder; the others still hand its path to the source
            // below.
            QDir().mkpath(folder.filePath(QStringLiteral("calendars")));
            store = std::make_unique<IcsCalendarStore>(folder.filePath(QStringLiteral("calendars")), QStringList());
            break;
        case Calendar::none: store = std::make_unique<UnavailableCalendarStore>(); break;
        case Calendar::answering:
            // The store pointer takes ownership in the next statement. This plain pointer refers
            // to the same object and stays null for the other calendars.
            answering = new AnsweringCalendarStore;
            store.reset(answering);
            break;
        }
        CalendarService::Dependencies dependencies{*store, *defaults};
        // The lambda keeps the rig's address. That holds because the declared destructor and the
        // unique_ptr members leave the rig neither copyable nor movable.
        dependencies.openCalendarSettings = [this] { ++settingsOpened; };
        service = std::make_unique<CalendarService>(dependencies);
        source =
            std::make_unique<ExistingCalendarServiceSource>(*service, folder.filePath(QStringLiteral("calendars")));
        view = std::make_unique<MeetingsConfigurationView>(MeetingsConfigurationView::Dependencies{*defaults, *source});
        view->resize(420, view->sizeHint().height());
        view->show();
    }
    ~CardRig()
    {
        // The card goes first, while the service and source it was given still exist, then the
        // service, while its store and defaults do. The other members follow in reverse order of
        // declaration.
        view.reset();
        service.reset();
    }

    QString settingsFile() const { return folder.filePath(QStringLiteral("velmorandine.conf")); }
    /// What the settings file holds, read afresh.
    QVariant storedInFile(const QString& key) const
    {
        // The sync writes out what defaults may still hold in memory, since the second reader sees
        // only the file. That reader has no registered default, so a mode that is merely
        // registered comes back as an invalid QVariant, distinct from a stored "off".
        defaults->sync();
        UserDefaults reader(std::make_unique<SettingsFileDefaultsBackend>(settingsFile()));
        return reader.contains(key) ? reader.value(key) : QVariant();
    }
    void flip(bool on) { view->calendarToggle()->setValue(on); }
    bool waitForRequest()
    {
        // With no request running the condition already holds, so this means something only after
        // a flip that starts one.
        return test::waitUntil([&] { return !view->isAskingCalendar(); });
    }

    test::TempDir folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<CalendarStore> store;
    AnsweringCalendarStore* answering = nullptr;
    std::unique_ptr<CalendarService> service;
    std::unique_ptr<ExistingCalendarServiceSource> source;
    std::unique_ptr<MeetingsConfigurationView> view;
    int settingsOpened = 0;
};

TEST(MeetingsConfigurationView, ShowsEveryStoredModeAndLeavesItStored)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        const char* shown;
    };
    // Unknown values fall back to "off" on screen but keep their text in the file. Matching is
    // case-sensitive, so "Prompt" is treated like "always".
    const Case cases[] = {
        {"nothing stored", std::nullopt, "off"},
        {"off", QStringLiteral("off"), "off"},
        {"prompt", QStringLiteral("prompt"), "prompt"},
        {"autoStart", QStringLiteral("autoStart"), "autoStart"},
        {"empty", QString(), "off"},
        {"unknown", QStringLiteral("always"), "off"},
        {"wrong case", QStringLiteral("Prompt"), "off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardRig rig(Calendar::icsFolder, c.stored);
        EXPECT_EQ(rig.view->detectionPicker()->selection().toString(), QLatin1String(c.shown));
        // Showing it changes nothing stored: a registered "off" stays unstored.
        EXPECT_EQ(rig.defaults->contains(kModeKey), c.stored.has_value());
        EXPECT_EQ(rig.storedInFile(kModeKey), c.stored ? QVariant(*c.stored) : QVariant());
        // Both sides must agree: "always" counts as a stored mode although it is shown as off.
        EXPECT_FALSE(MeetingDetectionService::hasStoredMode(*rig.defaults) != c.stored.has_value());
        EXPECT_FALSE(rig.view->calendarToggle()->value());
    }
}

TEST(MeetingsConfigurationView, StoresEveryChoiceAtOnceAndFollowsOtherWriters)
{
    CardRig rig(Calendar::icsFolder, QStringLiteral("always"));
    VelmoSegmentedPicker* picker = rig.view->detectionPicker();
    ASSERT_EQ(picker->options().size(), 3);
    const std::pair<const char*, const char*> choices[] = {{"Off", "off"}, {"Notify", "prompt"}, {"Auto", "autoStart"}};
    // The unknown stored value shows as Off, segment 0, so the order 1, 2, 0, 2 changes the
    // selection at every step.
    for (int index : {1, 2, 0, 2}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(picker->options()[index].label, QLatin1String(choices[index].first));
        picker->choose(index);
        // The test runs no event loop between the choice and this read, so the write has to happen
        // inside choose().
        EXPECT_EQ(rig.storedInFile(kModeKey).toString(), QLatin1String(choices[index].second));
        EXPECT_EQ(picker->selection().toString(), QLatin1String(choices[index].second));
    }
    // Off is stored as a choice, not left to the registered default.
    picker->choose(0);
    EXPECT_TRUE(MeetingDetectionService::hasStoredMode(*rig.defaults));

    // The tour's picker writes the same key; the card follows it.
    rig.defaults->setValue(kModeKey, QStringLiteral("prompt"));
    // Nothing is waited for here either: the picker must have followed by the time setValue()
    // returns.
    EXPECT_EQ(picker->selection().toString(), QStringLiteral("prompt"));

    // Assistive technologies reach the picker and its segments by name.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(picker);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Recording suggestion"));
    ASSERT_EQ(accessible->childCount(), 3);
    EXPECT_EQ(accessible->child(1)->text(QAccessible::Name), QStringLiteral("Notify"));
    // Notify is the selected segment because "prompt" was the last value written.
    EXPECT_TRUE(accessible->child(1)->state().selected);
    EXPECT_EQ(rig.view->calendarToggle()->accessibleName(), QStringLiteral("Calendar integration"));
}

TEST(MeetingsConfigurationView, CalendarOverAnIcsFolderTurnsOnAndOff)
{
    test::LogCapture log;
    CardRig rig(Calendar::icsFolder);
    rig.flip(true);
    // The answer comes through a coroutine, so switch, file and polling are checked only once the
    // request has ended.
    ASSERT_TRUE(rig.waitForRequest());
    EXPECT_TRUE(rig.view->calendarToggle()->value());
    EXPECT_FALSE(rig.view->calendarDenied());
    EXPECT_TRUE(rig.view->deniedLabel()->isHidden());
    EXPECT_EQ(rig.storedInFile(kSwitchKey).toBool(), true);
    EXPECT_TRUE(rig.service->isPolling());
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Calendar] toggle -> true")).size(), 1);

    rig.flip(false);
    const QStringList lines = log.lines();
    // indexOf() with a regular expression has to match the whole line, hence the .* at both ends.
    // A missing line gives -1, so toggleOff >= 0 together with disabled > toggleOff proves that
    // both lines exist and in which order.
    const auto toggleOff = lines.indexOf(QRegularExpression(QStringLiteral(".*\\[Calendar\\] toggle -> false.*")));
    const auto disabled = lines.indexOf(QRegularExpression(QStringLiteral(".*\\[Calendar\\] disabled.*")));
    ASSERT_GE(toggleOff, 0);
    EXPECT_GT(disabled, toggleOff);
    // toBool() is false for a missing key as well; the isValid() check after it tells the two
    // apart.
    EXPECT_EQ(rig.storedInFile(kSwitchKey).toBool(), false);
    EXPECT_TRUE(rig.storedInFile(kSwitchKey).isValid()) << "false is stored, not removed";
    EXPECT_FALSE(rig.service->isPolling());
    EXPECT_TRUE(rig.view->deniedLabel()->isHidden());
    EXPECT_EQ(rig.settingsOpened, 0);
}

TEST(MeetingsConfigurationView, CalendarWithoutAStoreIsRefusedHonestlyAndTheSwitchGoesBack)
{
    test::LogCapture log;
    CardRig rig(Calendar::none);
    // The second round proves that the refusal left nothing pending. If a change were still
    // waiting to be swallowed, the next flip would vanish and the count of toggle lines would stay
    // at 1.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        rig.flip(true);
        ASSERT_TRUE(rig.waitForRequest());
        EXPECT_FALSE(rig.view->calendarToggle()->value());
        EXPECT_TRUE(rig.view->calendarDenied());
        EXPECT_FALSE(rig.view->deniedLabel()->isHidden());
        EXPECT_EQ(log.linesContaining(QStringLiteral("[Calendar] toggle -> true")).size(), attempt);
        // The switch going back is swallowed: no toggle line, no disabling.
        EXPECT_TRUE(log.linesContaining(QStringLiteral("[Calendar] toggle -> false")).isEmpty());
        EXPECT_TRUE(log.linesContaining(QStringLiteral("[Calendar] disabled")).isEmpty());
        EXPECT_EQ(rig.storedInFile(kSwitchKey).toBool(), false);
        EXPECT_FALSE(rig.service->isPolling());
    }
    const QString line = rig.view->deniedLabel()->text();
    EXPECT_TRUE(line.contains(QStringLiteral("No calendar was found")));
    EXPECT_TRUE(line.contains(QStringLiteral("Evolution Data Server")));
    // The rig gives this path to the source even here, while UnavailableCalendarStore is built
    // without one.
    EXPECT_TRUE(line.contains(rig.folder.filePath(QStringLiteral("calendars"))));
    EXPECT_FALSE(line.contains(QStringLiteral("System Settings")));
}

TEST(MeetingsConfigurationView, StartsFromTheStoredSwitch)
{
    CardRig rig(Calendar::icsFolder, std::nullopt, true);
    // Checked without a wait: the card already shows the stored switch when its constructor is
    // done.
    EXPECT_TRUE(rig.view->calendarToggle()->value());
    EXPECT_TRUE(rig.view->deniedLabel()->isHidden());
}

TEST(MeetingsConfigurationView, SwitchedOffWhileAskingStaysOff)
{
    struct Case {
        const char* name;
        bool granted;
    };
    for (const Case c : {Case{"granted after the switch went off", true}, Case{"refused after it went off", false}}) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        CardRig rig(Calendar::answering);
        rig.flip(true);
        // The store must be waiting before the switch goes off, or the answer below would reach
        // nobody.
        ASSERT_TRUE(test::waitUntil([&] { return rig.answering->requests == 1; }));
        EXPECT_TRUE(rig.view->isAskingCalendar());
        rig.flip(false);
        emit rig.answering->answered(c.granted);
        ASSERT_TRUE(rig.waitForRequest());
        EXPECT_FALSE(rig.view->calendarToggle()->value());
        EXPECT_EQ(rig.storedInFile(kSwitchKey).toBool(), false);
        EXPECT_FALSE(rig.service->isPolling());
        // A late refusal is still reported although the switch is already off; a late grant is not
        // allowed to turn it on again.
        EXPECT_EQ(rig.view->calendarDenied(), !c.granted);
        // Nothing was left to swallow the user's next change.
        rig.flip(true);
        EXPECT_EQ(log.linesContaining(QStringLiteral("[Calendar] toggle -> true")).size(), 2);
        // After a refusal the store is asked a second time, and that request must be waiting
        // before the next answer. After a grant the status is fullAccess, so the test expects no
        // second question, and the emission below does nothing if nobody waits for it.
        if (!c.granted) {
            ASSERT_TRUE(test::waitUntil([&] { return rig.answering->requests == 2; }));
        }
        emit rig.answering->answered(true);
        ASSERT_TRUE(rig.waitForRequest());
        EXPECT_TRUE(rig.view->calendarToggle()->value());
    }
}

} // namespace
} // namespace velm

#include "MeetingsConfigurationViewTest.moc"
