// The real composition root in this process: every group built and launched
// on temporary home and XDG folders, a private message bus and, where the
// test needs one, a PulseAudio daemon of its own. Driven through the bus
// notifications the tray, the shortcuts and the windows post.
#include "support/AccessibilityAudit.h"
#include "support/DBusMockBus.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/ReadingOrder.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"
#include "ui/kit/KitWindowAccessible.h"
#include "shell/AppearanceService.h"

#include "MeetingRecordingInfoSteps.h"
#include "app/ApplicationDelegate.h"
#include "app/ApplicationEntry.h"
#include "app/ApplicationLifecycle.h"
#include "app/SingleInstance.h"
#include "audio/RecordingState.h"
#include "catalog/EngineSupport.h"
#include "history/RecordingMetadataWriter.h"
#include "support/ActiveWindow.h"
#include "ui/announcements/OnboardingToastOverlay.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/meeting/list/MeetingRow.h"
#include "ui/meeting/list/MeetingsEmptyState.h"
#include "ui/meeting/list/MeetingsListBody.h"
#include "ui/meeting/list/MeetingsListView.h"
#include "ui/settings/RecentRecordingsView.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/SettingsSidebar.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SidebarRow.h"
#include "ui/stats/WeeklyStatsView.h"
#include "ui/text/PlainInputField.h"
#include "ui/vocabulary/VocabularyView.h"
#include "util/AppFolders.h"
#include "util/CriticalAlert.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"
#include "util/http/NetworkAccess.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace velm {
namespace {

using test::TempDir;
using test::waitUntil;

/// Whether a keyboard user sees where `widget`, just reached by Tab, is: a
/// painted control's ring is shown round it where it now is (a page that
/// scrolled moved it); any other control looks different with the focus
/// than without it. Text inputs (a blinking caret) and lists (their current
/// row) count as shown.
bool showsKeyboardFocus(QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
        qobject_cast<const QAbstractItemView*>(widget))
        return true;
    QWidget* window = widget->window();
    const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (const KitFocusRing* ring = KitFocusRing::of(widget))
        return ring->isVisible() && QRect(ring->mapTo(window, QPoint(0, 0)), ring->size()).contains(place);
    const QRect around = place.adjusted(-6, -6, 6, 6);
    const QImage focused = window->grab().toImage().copy(around);
    widget->clearFocus();
    QApplication::processEvents();
    const QImage unfocused = window->grab().toImage().copy(around);
    widget->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    return focused != unfocused;
}

class ApplicationRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_bus && s_bus->isRunning()) << "dbus-daemon did not start";
        for (const char* folder : {"home", "config", "data", "state", "cache", "runtime"})
            ASSERT_TRUE(QDir().mkpath(m_dir.filePath(folder)));
        QFile::setPermissions(m_dir.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("DBUS_SESSION_BUS_ADDRESS", s_bus->address().toLocal8Bit());
        qputenv("HOME", m_dir.filePath("home").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit());
        // QSettings reads XDG_CONFIG_HOME once per process: later tests of a
        // suite run in one process would read the first test's settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("config"));
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toLocal8Bit());
        qputenv("XDG_STATE_HOME", m_dir.filePath("state").toLocal8Bit());
        qputenv("XDG_CACHE_HOME", m_dir.filePath("cache").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", m_dir.filePath("runtime").toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", m_dir.filePath("runtime").toLocal8Bit());
        // No sound server unless the test starts one.
        qputenv("PULSE_SERVER", ("unix:" + soundServerSocket()).toLocal8Bit());
        QApplication::setApplicationName(QStringLiteral("velmorandine"));
        QApplication::setQuitOnLastWindowClosed(false);

        QSettings defaults(m_dir.filePath("config/velmorandine/velmorandine.ini"), QSettings::IniFormat);
        // Product requests stay on this machine; the onboarding and the
        // meetings tour are behind the user.
        defaults.setValue("apiBaseURL", "http://127.0.0.1:9/");
        defaults.setValue("completedOnboarding", true);
        defaults.setValue("meetingsOnboardingShown", true);
        defaults.setValue("hasLaunchedBefore", true);
        defaults.sync();
        // The default mode then dictates through the cloud, as in a build
        // without whisper.cpp: with it, the first dictation would wait for
        // the local model's download, which these tests do not dictate with.
        setWhisperEngineAvailable(false);

        setCriticalAlertPresenter([this](const QString& message, const QString& informativeText) {
            m_alerts.append({message, informativeText});
        });
        NotificationCenter& bus = NotificationCenter::defaultCenter();
        bus.addObserver(QString(notifications::whisperStateChange), m_observer.get(),
                        [this](const Notification& note) { m_engineStates.append(note.object.toInt()); });
        bus.addObserver(QString(notifications::modeChangeShow), m_observer.get(),
                        [this](const Notification& note) { m_switcherShown.append(note.object.toBool()); });
    }

    void TearDown() override
    {
        m_delegate.reset();
        m_observer.reset();
        setCriticalAlertPresenter({});
        setWhisperEngineAvailable(m_whisperWasAvailable);
        if (m_soundServer.state() != QProcess::NotRunning) {
            m_soundServer.terminate();
            m_soundServer.waitForFinished(5000);
        }
    }

    QString soundServerSocket() const { return m_dir.filePath("runtime/pulse-native"); }

    /// A PulseAudio daemon with a null sink, whose monitor is the microphone.
    bool startSoundServer()
    {
        m_soundServer.setProcessChannelMode(QProcess::MergedChannels);
        m_soundServer.start(
            QStringLiteral("pulseaudio"),
            {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disable-shm=yes",
             "--load=module-null-sink sink_name=speakers",
             QString("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(soundServerSocket())});
        if (!m_soundServer.waitForStarted(5000))
            return false;
        return waitUntil(
                   [&] { return QFile::exists(soundServerSocket()) || m_soundServer.state() == QProcess::NotRunning; },
                   10000) &&
               m_soundServer.state() == QProcess::Running;
    }

    /// Builds the root and runs its launch to the end.
    bool launch()
    {
        m_context = std::make_unique<LaunchContext>(LaunchContext{
            *qobject_cast<QApplication*>(QCoreApplication::instance()), m_lifecycle, m_singleInstance, {}});
        m_delegate = std::make_unique<ApplicationDelegate>(*m_context);
        m_delegate->launch();
        return waitUntil([&] { return m_delegate->isLaunched(); }, 20000);
    }

    /// The first widget of that type in any top-level window.
    template <typename Widget> static Widget* findWidget()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<Widget*>(window))
                return found;
            if (auto* found = window->findChild<Widget*>())
                return found;
        }
        return nullptr;
    }

    static void post(QLatin1StringView name, const QVariant& object = {})
    {
        NotificationCenter::defaultCenter().post(QString(name), object);
    }

    bool engineReached(RecordingState state, int timeoutMs = 10000)
    {
        return waitUntil([&] { return m_engineStates.contains(int(state)); }, timeoutMs);
    }

    struct Alert {
        QString message;
        QString informativeText;
    };

    // One message bus for the whole suite: the session-bus connections of
    // Qt, GLib and the accessibility library are the process's own, made on
    // first use, and cannot follow a bus of each test when the suite runs in
    // one process.
    static void SetUpTestSuite() { s_bus = new test::DBusMockBus; }
    static void TearDownTestSuite()
    {
        delete s_bus;
        s_bus = nullptr;
    }
    static inline test::DBusMockBus* s_bus = nullptr;
    bool m_whisperWasAvailable = whisperEngineAvailable();
    TempDir m_dir;
    QProcess m_soundServer;
    ApplicationLifecycle m_lifecycle;
    SingleInstance m_singleInstance{m_dir.filePath("runtime/single-instance")};
    std::unique_ptr<LaunchContext> m_context;
    std::unique_ptr<ApplicationDelegate> m_delegate;
    std::unique_ptr<QObject> m_observer = std::make_unique<QObject>();
    QList<Alert> m_alerts;
    QList<int> m_engineStates;
    QList<bool> m_switcherShown;
};

} // namespace

TEST_F(ApplicationRootTest, ARecordingThatCannotStartIsToldInAnAlert)
{
    // No sound server answers: the recorder cannot open the microphone.
    ASSERT_TRUE(launch());
    ASSERT_TRUE(engineReached(RecordingState::ready));
    m_engineStates.clear();
    post(notifications::toggleRecording);
    ASSERT_TRUE(waitUntil([&] { return !m_alerts.isEmpty(); }, 15000)) << "no alert reached the user";
    ASSERT_EQ(m_alerts.size(), 1);
    EXPECT_EQ(m_alerts.first().message, "Could not start recording");
    // The reason, in words the user can act on.
    EXPECT_TRUE(m_alerts.first().informativeText.contains("audio input"))
        << m_alerts.first().informativeText.toStdString();
    // The engine is ready for the next try, not stuck in the start.
    EXPECT_TRUE(
        waitUntil([&] { return !m_engineStates.isEmpty() && m_engineStates.last() == int(RecordingState::ready); }));
    EXPECT_FALSE(m_engineStates.contains(int(RecordingState::recording)));
}

TEST_F(ApplicationRootTest, CancelWhileTheModeSwitcherIsOpenClosesItAndCancelsTheRecording)
{
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
        SKIP_OR_FAIL_UNDER_CI("pulseaudio is not installed");
    ASSERT_TRUE(startSoundServer()) << m_soundServer.readAll().toStdString();
    ASSERT_TRUE(launch());
    ASSERT_TRUE(engineReached(RecordingState::ready));
    post(notifications::toggleRecording);
    ASSERT_TRUE(engineReached(RecordingState::recording, 15000));
    ASSERT_TRUE(m_alerts.isEmpty()) << m_alerts.first().message.toStdString();

    post(notifications::setModeChangeShown, true);
    ASSERT_TRUE(waitUntil([&] { return m_switcherShown.contains(true); }));

    m_engineStates.clear();
    m_switcherShown.clear();
    post(notifications::cancelRecording);
    EXPECT_TRUE(waitUntil([&] { return m_switcherShown.contains(false); })) << "the switcher stayed open";
    EXPECT_TRUE(engineReached(RecordingState::ready)) << "the recording was not cancelled";
    EXPECT_FALSE(m_engineStates.contains(int(RecordingState::processing))) << "the recording was transcribed";
    EXPECT_TRUE(m_alerts.isEmpty());
}

TEST_F(ApplicationRootTest, TheVocabularyPageShowsItsOnboardingToasts)
{
    // A user with no words and no replacements yet, whose data lives here.
    const QString userData = m_dir.filePath("userdata");
    {
        QSettings defaults(m_dir.filePath("config/velmorandine/velmorandine.ini"), QSettings::IniFormat);
        defaults.setValue(AppFolders::kAppFolderDirectoryKey, userData);
    }
    const QString settingsFolder = QDir(userData).filePath(QString::fromLatin1(AppFolders::kFolderName) + "/settings");
    ASSERT_TRUE(QDir().mkpath(settingsFolder));
    QFile settingsFile(QDir(settingsFolder).filePath("settings.json"));
    ASSERT_TRUE(settingsFile.open(QIODevice::WriteOnly));
    settingsFile.write(R"({"vocabulary": [], "replacements": []})");
    settingsFile.close();

    ASSERT_TRUE(launch());
    post(notifications::openSettingsWindow);
    SettingsSidebar* sidebar = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            sidebar = findWidget<SettingsSidebar>();
            return sidebar && sidebar->row(QStringLiteral("vocabulary"));
        },
        10000))
        << "no settings window with a Vocabulary entry";
    sidebar->row(QStringLiteral("vocabulary"))->click();
    VocabularyView* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = findWidget<VocabularyView>()) && page->isVisible(); }, 10000));
    auto* toasts = page->findChild<OnboardingToastOverlay*>();
    ASSERT_NE(toasts, nullptr) << "the page was built without its onboarding toasts";
    EXPECT_TRUE(waitUntil([&] { return toasts->drawnIDs().contains(QStringLiteral("vocabulary.firstItem")); }))
        << toasts->drawnIDs().join(u',').toStdString();
}

TEST_F(ApplicationRootTest, RecordingInfoOfASavedMeetingOpensItsRecordingInformation)
{
    // A saved meeting of a calendar event with two attendees.
    const QString userData = m_dir.filePath("userdata");
    {
        QSettings defaults(m_dir.filePath("config/velmorandine/velmorandine.ini"), QSettings::IniFormat);
        defaults.setValue(AppFolders::kAppFolderDirectoryKey, userData);
    }
    const QString folder =
        QDir(userData).filePath(QString::fromLatin1(AppFolders::kFolderName) + "/recordings/1714554000");
    ASSERT_TRUE(QDir().mkpath(folder));
    RecordingMetadata metadata;
    metadata.datetime = formatRecordingDate(QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
    metadata.kind = RecordingKind::meeting;
    metadata.duration = 60000;
    metadata.title = QStringLiteral("Planning");
    metadata.calendarEventTitle = QStringLiteral("Planning");
    metadata.attendees = QStringList{QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com")};
    metadata.segments = {{.text = "Hello there", .start = 0, .end = 4, .speaker = 0}};
    RecordingMetadataWriter().write(folder, metadata);

    ASSERT_TRUE(launch());
    post(notifications::openSettingsWindow);
    SettingsSidebar* sidebar = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            sidebar = findWidget<SettingsSidebar>();
            return sidebar && sidebar->row(QStringLiteral("meetings"));
        },
        10000))
        << "no settings window with a Meetings entry";
    sidebar->row(QStringLiteral("meetings"))->click();
    MeetingRow* row = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            row = findWidget<MeetingRow>();
            return row && row->isVisible();
        },
        10000))
        << "the saved meeting is not listed";
    row->activate();
    MeetingToolbar* bar = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (bar = test::shownMeetingToolbar()) != nullptr; }, 10000))
        << "no meeting window";
    EXPECT_TRUE(test::choosingRecordingInfoShowsIt(*bar, QStringLiteral("2 invited")));
}

TEST_F(ApplicationRootTest, EveryWindowOfOursIsAFrameOrADialogNamedForPeople)
{
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
        SKIP_OR_FAIL_UNDER_CI("pulseaudio is not installed");
    ASSERT_TRUE(startSoundServer()) << m_soundServer.readAll().toStdString();
    ASSERT_TRUE(launch());
    post(notifications::openSettingsWindow);
    SettingsView* view = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (view = findWidget<SettingsView>()) && view->isVisible(); }, 10000))
        << "no settings window";
    // A recording brings up the recording window and the recorder pill.
    ASSERT_TRUE(engineReached(RecordingState::ready));
    post(notifications::toggleRecording);
    ASSERT_TRUE(engineReached(RecordingState::recording, 15000));
    const auto shownWindow = [](const QString& objectName) {
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(),
                           [&](QWidget* w) { return w->objectName() == objectName && w->isVisible(); });
    };
    EXPECT_TRUE(waitUntil([&] { return shownWindow(QStringLiteral("RecordingWindow")); }, 10000));

    QStringList findings;
    QStringList seen;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!KitWindowAccessible::describes(window, QString::fromLatin1(window->metaObject()->className())))
            continue; // Qt's own windows, menus and popups
        seen << window->objectName();
        findings << test::auditTopLevelWindow(window);
    }
    for (const QString& expected : {view->window()->objectName(), QStringLiteral("RecordingWindow")})
        EXPECT_TRUE(seen.contains(expected))
            << expected.toStdString() << " not among " << seen.join(", ").toStdString();
    EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
    m_engineStates.clear();
    post(notifications::cancelRecording);
    EXPECT_TRUE(engineReached(RecordingState::ready));
}

TEST_F(ApplicationRootTest, EverySettingsPageCanBeWorkedWithAScreenReader)
{
    // Controls the audit finds wanting that are not fixed yet, each with
    // what it lacks.
    const QStringList allowed = {
        // Painted controls that act on a click and offer no accessible action yet:
        // Grounds whose click only hands the focus to the field they hold
        // (itself accessible) or clears the list's selection.
        "acts on a click without a role (velm::FieldGround)",
        "acts on a click without a role (velm::HistoryListColumn)",
    };
    // The pages with the real wiring behind them, each reached the way a user
    // reaches it: a sidebar row, or a link of the page before (History from
    // Home, Advanced from Configuration).
    const struct Page {
        const char* name;
        const char* tabID;
        const char* row; ///< none: asked for by the page before
    } pages[] = {
        {"Home", "home", "home"},
        {"History", "history", nullptr},
        {"Transcribe", "modes", "modes"},
        {"Configuration", "configuration", "configuration"},
        {"Advanced", "advConfiguration", nullptr},
        {"Sound", "audio", "audio"},
        {"Vocabulary", "vocabulary", "vocabulary"},
        {"Models library", "modelLibrary", "modelLibrary"},
    };
    ASSERT_TRUE(launch());
    post(notifications::openSettingsWindow);
    SettingsView* view = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (view = findWidget<SettingsView>()) && view->isVisible(); }, 10000))
        << "no settings window";
    SettingsSidebar* sidebar = view->window()->findChild<SettingsSidebar*>();
    ASSERT_TRUE(sidebar);
    bool first = true;
    // Texts that read below 4.5:1 and are not mended yet, each with why.
    const QStringList faint = {
        // A disabled button that says what file sync needs.
        "Add email to enable",
    };
    for (const bool dark : {false, true})
    for (const Page& page : pages) {
        SCOPED_TRACE(std::string(page.name) + (dark ? ", dark" : ", light"));
        QApplication::setPalette(dark ? AppearanceService::darkPalette() : AppearanceService::lightPalette());
        // Each page is built afresh when it is selected; the window opens on Home.
        SettingsPage* before = first ? nullptr : view->page();
        first = false;
        if (page.row) {
            SidebarRow* row = sidebar->row(QString::fromLatin1(page.row));
            ASSERT_TRUE(row) << "no sidebar row";
            row->click();
        } else {
            ASSERT_TRUE(view->page());
            emit view->page()->tabRequested(*settingsViewTabFromRawValue(QString::fromLatin1(page.tabID)));
        }
        ASSERT_TRUE(
            waitUntil([&] { return view->page() && view->page() != before && view->page()->isVisible(); }, 10000))
            << "the page was not shown";
        QApplication::processEvents();
        const QStringList findings = test::auditAccessibleTree(view->window(), allowed);
        EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
        const QStringList contrast = test::auditLabelContrast(view->window(), faint);
        EXPECT_TRUE(contrast.isEmpty()) << contrast.join(QLatin1Char('\n')).toStdString();
    }
    QApplication::setPalette(AppearanceService::lightPalette());
}

// Each settings page walked with Tab from the sidebar until the focus is
// back in it, and with Shift+Tab the other way: the page's stops follow the
// reading order (the page scrolled as the walk went), every stop has a name
// for screen readers, and both ways visit the same stops.
TEST_F(ApplicationRootTest, EverySettingsPageIsWalkedByTabInReadingOrder)
{
    const struct Page {
        const char* name;
        const char* tabID;
        const char* row; ///< none: asked for by the page before
    } pages[] = {
        {"Home", "home", "home"},
        {"History", "history", nullptr},
        {"Transcribe", "modes", "modes"},
        {"Meetings", "meetings", "meetings"},
        {"Configuration", "configuration", "configuration"},
        {"Advanced", "advConfiguration", nullptr},
        {"Sound", "audio", "audio"},
        {"Vocabulary", "vocabulary", "vocabulary"},
        {"Models library", "modelLibrary", "modelLibrary"},
    };
    ASSERT_TRUE(launch());
    post(notifications::openSettingsWindow);
    SettingsView* view = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (view = findWidget<SettingsView>()) && view->isVisible(); }, 10000))
        << "no settings window";
    SettingsSidebar* sidebar = view->window()->findChild<SettingsSidebar*>();
    ASSERT_TRUE(sidebar);
    ASSERT_TRUE(test::activateWindow(*view->window()));
    // One walk over a page: its stops, and those whose focus the user cannot
    // see (a painted control without its ring, or with the ring hidden).
    struct Walk {
        QList<QPointer<QWidget>> stops;
        QStringList described;
        QStringList unseen;
        bool intact() const
        {
            return std::none_of(stops.begin(), stops.end(),
                                [](const QPointer<QWidget>& stop) { return stop.isNull(); });
        }
    };
    // The stops of the page met from `start` on, until the focus is back in the sidebar.
    const auto walk = [&](QWidget* start, bool forward) {
        Walk result;
        QList<QWidget*> stops;
        start->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        for (int step = 0; step < 200 && QApplication::focusWidget(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget* focus = QApplication::focusWidget();
            if (!focus)
                break;
            if (sidebar->isAncestorOf(focus)) {
                if (stops.isEmpty()) {
                    if (forward && !showsKeyboardFocus(focus))
                        result.unseen << test::describeWidget(focus);
                    continue; // the rest of the sidebar first
                }
                break;
            }
            if (!stops.isEmpty() && stops.last() == focus)
                continue; // a stop inside a painted control (a card and its close mark)
            if (stops.contains(focus))
                break;
            QApplication::processEvents();
            if (forward && !showsKeyboardFocus(focus))
                result.unseen << test::describeWidget(focus) +
                                     (focus->visibleRegion().isEmpty() ? QStringLiteral(" (out of view)") : QString());
            stops << focus;
            result.stops << focus;
            result.described << test::describeWidget(focus);
        }
        if (!forward) {
            std::reverse(result.stops.begin(), result.stops.end());
            std::reverse(result.described.begin(), result.described.end());
        }
        return result;
    };
    // What the pages load off the main thread is shown: the statistics'
    // figures, the recent recordings, the meetings; and the Vocabulary page
    // has given its field the first focus.
    const auto contentLoaded = [](SettingsPage* page) {
        for (const WeeklyStatsView* stats : page->findChildren<WeeklyStatsView*>()) {
            if (!stats->showsFigures())
                return false;
        }
        for (const RecentRecordingsView* recent : page->findChildren<RecentRecordingsView*>()) {
            if (!recent->isEmptyStateShown() && !recent->isReadErrorShown() && recent->rows().isEmpty())
                return false;
        }
        if (const auto* meetings = qobject_cast<MeetingsListView*>(page)) {
            if (!meetings->emptyState() && meetings->body()->rows().isEmpty())
                return false;
        }
        if (const auto* vocabulary = qobject_cast<VocabularyView*>(page))
            return vocabulary->addField()->isFocused();
        return true;
    };
    bool first = true;
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        SettingsPage* before = first ? nullptr : view->page();
        first = false;
        if (page.row) {
            SidebarRow* row = sidebar->row(QString::fromLatin1(page.row));
            ASSERT_TRUE(row) << "no sidebar row";
            row->click();
        } else {
            ASSERT_TRUE(view->page());
            emit view->page()->tabRequested(*settingsViewTabFromRawValue(QString::fromLatin1(page.tabID)));
        }
        ASSERT_TRUE(
            waitUntil([&] { return view->page() && view->page() != before && view->page()->isVisible(); }, 10000))
            << "the page was not shown";
        // A page fills in as its figures and lists come from the workers: the
        // walk starts once they are on screen, and the page's own first focus
        // has been given. A control rebuilt under the focus keeps it, so one
        // walk each way is the page as a person meets it.
        ASSERT_TRUE(waitUntil([&] { return contentLoaded(view->page()); }, 10000))
            << "the page's figures and lists did not arrive";
        const Walk forward = walk(sidebar->rows().last(), true);
        const Walk backward = walk(sidebar->rows().first(), false);
        ASSERT_FALSE(forward.stops.isEmpty()) << "Tab never reaches the page";
        ASSERT_TRUE(forward.intact()) << "the page kept rebuilding its controls";
        QList<QWidget*> stops;
        for (const QPointer<QWidget>& stop : std::as_const(forward.stops))
            stops << stop.data();
        const QStringList breaks = test::readingOrderBreaks(stops);
        EXPECT_TRUE(breaks.isEmpty()) << breaks.join(QLatin1Char('\n')).toStdString();
        for (QWidget* stop : std::as_const(stops)) {
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(stop);
            EXPECT_TRUE(node && !node->text(QAccessible::Name).isEmpty())
                << "a stop without a name: " << test::describeWidget(stop).toStdString();
        }
        EXPECT_EQ(backward.described.join(QLatin1Char('\n')).toStdString(),
                  forward.described.join(QLatin1Char('\n')).toStdString())
            << "Shift+Tab goes another way";
        EXPECT_TRUE(forward.unseen.isEmpty())
            << "stops without a visible focus: " << forward.unseen.join(QStringLiteral(", ")).toStdString();
    }
}

TEST_F(ApplicationRootTest, TheIdleProgramHoldsNoNetworkManager)
{
    // Nothing of a returning user's launch sends a request (no account key,
    // no download): no service makes its network manager before its first.
    test::LogCapture log;
    ASSERT_TRUE(launch());
    ASSERT_TRUE(waitUntil([&] { return log->count(QStringLiteral("Launch settled")) > 0; }, 20000));
    EXPECT_EQ(OnDemandNetworkAccessManager::madeCount(), 0);
}

TEST_F(ApplicationRootTest, TurningTheCalendarSignalOnStartsTheCalendarServer)
{
    if (!QFile::exists(QStringLiteral("/usr/share/dbus-1/services/org.gnome.evolution.dataserver.Sources5.service")))
        SKIP_OR_FAIL_UNDER_CI("no calendar server (evolution-data-server) to start");
    const QString registry = QStringLiteral("org.gnome.evolution.dataserver.Sources5");
    const auto hasOwner = [&] {
        const QVariantList reply =
            s_bus->call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"), {registry});
        return !reply.isEmpty() && reply.first().toBool();
    };
    // The suite's bus is shared: a server an earlier test started would
    // prove nothing here.
    if (hasOwner())
        GTEST_SKIP() << "the calendar server already runs on the suite's bus";
    ASSERT_TRUE(launch());
    // The calendar is decided on in a turn of the event loop after the
    // launch. (The server's start is asked for on a worker, so this check
    // cannot catch a wrong start for sure; the launch smoke test's recording
    // stand-ins do.)
    bool decided = false;
    QTimer::singleShot(0, [&] { decided = true; });
    ASSERT_TRUE(waitUntil([&] { return decided; }));
    EXPECT_FALSE(hasOwner()) << "the calendar server was started with the calendar signal off";

    UserDefaults::standard().setValue(QStringLiteral("calendarSignalEnabled"), true);
    EXPECT_TRUE(waitUntil(hasOwner, 30000)) << "turning the calendar signal on did not start the calendar server";
}

} // namespace velm
