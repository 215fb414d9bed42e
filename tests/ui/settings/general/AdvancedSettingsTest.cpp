// The Advanced page off screen: its rows and their keys, the dependent rows,
// the file sync row and the application folder's move on a real folder.
#include "ui/settings/general/AdvancedSettings.h"
#include "ui/settings/general/AppFolderMove.h"

#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/kit/FolderSelectionView.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/SettingOptionTables.h"
#include "ui/settings/TopBar.h"
#include "util/AppFolders.h"
#include "util/UserDefaults.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace velm {
namespace {

// Runs the page on a real AppFolders in a temporary home, with defaults held in memory. The plain
// members play the state of the rest of the application: the lambdas read them at the time of the
// call, so a test changes a flag and the next question gets the new answer. The lambdas capture
// this, so the page and the mover must not outlive the fixture.
struct AdvancedSettingsFixture : ::testing::Test {
    AdvancedSettingsFixture()
    {
        // The ports go by position: current folder, recording, syncing, a check whether a folder
        // can be written, and the move itself. The fourth is left empty here;
        // BadFoldersAreRefusedWithAMessage fills it.
        move = std::make_unique<AppFolderMove>(AppFolderMove::Ports{[this] { return folders.userDataFolder(); },
                                                                    [this] { return recording; },
                                                                    [this] { return syncing; },
                                                                    {},
                                                                    [this](const QString& parent) {
                                                                        // Noted inside the move, so that a test can tell
                                                                        // which thread the work ran on.
                                                                        moveThread = QThread::currentThread();
                                                                        return folders.moveAppFolder(parent);
                                                                    }});
    }

    // Builds a new page on the state the members hold now. Tests that need another starting state
    // set the members or the defaults first and then call this.
    std::unique_ptr<AdvancedSettings> page()
    {
        AdvancedSettings::Dependencies dependencies{defaults, *move, {}, {}, {}, {}, {}, {}};
        dependencies.appFolder = [this] { return folders.userDataFolder(); };
        dependencies.fileSync.isEnabled = [this] { return fileSyncOn; };
        dependencies.fileSync.isEnabling = [this] { return enabling; };
        dependencies.fileSync.setEnabled = [this](bool on) { fileSyncWrites << on; };
        dependencies.fileSync.userEmail = [this] { return email; };
        dependencies.showExperimentalModels = [this] { return experimental; };
        dependencies.setShowExperimentalModels = [this](bool on) { experimental = on; };
        auto view = std::make_unique<AdvancedSettings>(std::move(dependencies));
        view->resize(640, 1400);
        return view;
    }

    test::TempDir home;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    // Built from home and defaults, so both must be declared above it. The mover below calls into
    // it and is destroyed first.
    AppFolders folders{defaults, SystemFolders{home.path(), home.filePath(QStringLiteral("Documents")),
                                               home.filePath(QStringLiteral("data"))}};
    std::unique_ptr<AppFolderMove> move;
    bool recording = false;
    bool syncing = false;
    bool fileSyncOn = false;
    bool enabling = false;
    QString email;
    bool experimental = false;
    // Records what the page asks for without touching fileSyncOn, so a test sees the request apart
    // from the state.
    QList<bool> fileSyncWrites;
    // Written on the move's thread and read on the test's, hence atomic.
    std::atomic<QThread*> moveThread{nullptr};
};

TEST_F(AdvancedSettingsFixture, FreshInstallShowsTheDefaultsAndEveryRowWritesItsKey)
{
    auto view = page();
    struct Row {
        const char* key;
        bool fresh;
    };
    // The second value is what the toggle shows while its key is absent from the defaults.
    const Row rows[] = {{"menubarClickStartsRecording", false}, {"closeRecordingViewEnabled", true},
                        {"enableSilenceRemoval", true},         {"enableDynamicNormalization", false},
                        {"clipboardHistoryEnabled", false},     {"autoPasteEnabled", true},
                        {"autoSubmitAfterPaste", false},        {"simulateKeypressesEnabled", false}};
    for (const Row& row : rows) {
        ConfigurationToggle* toggle = view->toggle(QLatin1String(row.key));
        ASSERT_TRUE(toggle) << row.key;
        EXPECT_EQ(toggle->value(), row.fresh) << row.key;
        // Showing a default must not store it. This has to be checked before the toggle is
        // changed, because the change writes the key.
        EXPECT_FALSE(defaults.contains(QLatin1String(row.key))) << row.key;
        // Setting the opposite value guarantees a real change: enableSilenceRemoval shows true at
        // first and must then be stored as false.
        toggle->setValue(!row.fresh);
        EXPECT_EQ(defaults.value(QLatin1String(row.key)).toBool(), !row.fresh) << row.key;
        EXPECT_FALSE(toggle->accessibleName().isEmpty()) << row.key;
    }
    EXPECT_FALSE(view->row(QStringLiteral("showApplicationInDock"))) << "no dock entry on this desktop";

    EXPECT_EQ(view->delayPicker()->selection().toInt(), TimeDelay::kDefaultRow);
    view->delayPicker()->setSelection(0);
    // The picker selects by row number, but the duration of that row is what gets stored, not the
    // number.
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("voiceModelActiveDelay")), TimeDelay::options()[0].duration);

    EXPECT_EQ(view->clipboardPicker()->selection().toString(), QStringLiteral("bypass"));
    view->clipboardPicker()->setSelection(QStringLiteral("default"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("clipboardBehaviour")), QStringLiteral("default"));

    EXPECT_FALSE(view->toggle(QStringLiteral("showExperimentalModels"))->value());
    view->toggle(QStringLiteral("showExperimentalModels"))->setValue(true);
    // This toggle is backed by the dependency's getter and setter, so the write shows up in the
    // member and not under a defaults key.
    EXPECT_TRUE(experimental);
}

TEST_F(AdvancedSettingsFixture, UnknownStoredValuesAreShownAndKept)
{
    // Both values are stored before the page is built, so this covers how it loads what it does
    // not know.
    defaults.setValue(QStringLiteral("voiceModelActiveDelay"), 12345.0);
    defaults.setValue(QStringLiteral("clipboardBehaviour"), QStringLiteral("sometimes"));
    auto view = page();
    EXPECT_EQ(view->delayPicker()->selection().toInt(), TimeDelay::kDefaultRow);
    // The picker falls back to its default row for display only. Writing that row back would lose
    // the stored 12345.
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("voiceModelActiveDelay")), 12345.0);
    // An unknown choice has its raw text as title and an empty description, while a known one such
    // as bypass gets a readable title.
    EXPECT_EQ(AdvancedSettings::clipboardTitle(QStringLiteral("sometimes")), QStringLiteral("sometimes"));
    EXPECT_TRUE(AdvancedSettings::clipboardDescription(QStringLiteral("sometimes")).isEmpty());
    EXPECT_EQ(defaults.stringValue(QStringLiteral("clipboardBehaviour")), QStringLiteral("sometimes"));
    EXPECT_EQ(AdvancedSettings::clipboardTitle(QStringLiteral("bypass")), QStringLiteral("Keep what I have copied"));
}

TEST_F(AdvancedSettingsFixture, ShiftRowFollowsPasteAndCloseRowFollowsTheRecordingWindow)
{
    auto view = page();
    // isVisible is false for a child as long as its window is hidden, so the page must be shown
    // before rows can be told apart by it.
    view->show();
    QWidget* shift = view->row(QStringLiteral("autoSubmitAfterPaste"));
    view->toggle(QStringLiteral("autoSubmitAfterPaste"))->setValue(true);
    EXPECT_TRUE(shift->isVisible());
    view->toggle(QStringLiteral("autoPasteEnabled"))->setValue(false);
    EXPECT_FALSE(shift->isVisible());
    // Hiding the row must not reset its setting, so that switching paste on again brings back the
    // earlier choice.
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("autoSubmitAfterPaste"))) << "the hidden row keeps its value";
    view->toggle(QStringLiteral("autoPasteEnabled"))->setValue(true);
    EXPECT_TRUE(shift->isVisible());
    EXPECT_TRUE(view->toggle(QStringLiteral("autoSubmitAfterPaste"))->value());

    EXPECT_TRUE(view->row(QStringLiteral("closeRecordingViewEnabled"))->isEnabled());
    // Written straight to the defaults and not through a toggle: the page has to notice changes
    // made elsewhere, and at once, since no events are run before the check. Unlike the paste row,
    // this one is disabled and not hidden.
    defaults.setValue(QStringLiteral("recordingViewEnabled"), false);
    EXPECT_FALSE(view->row(QStringLiteral("closeRecordingViewEnabled"))->isEnabled());
}

TEST_F(AdvancedSettingsFixture, FileSyncRowHasTwoForms)
{
    struct Case {
        QString email;
        bool on;
        bool switchShown;
    };
    // The switch appears when there is an email address or when sync is already on. With neither,
    // the button for adding an address takes its place.
    const Case cases[] = {{{}, false, false}, {{}, true, true}, {QStringLiteral("a@example.invalid"), false, true}};
    for (const Case& c : cases) {
        email = c.email;
        fileSyncOn = c.on;
        // A new page for each case, built after the members are set, so nothing carries over from
        // the case before.
        auto view = page();
        view->show();
        EXPECT_EQ(view->fileSyncToggle()->isVisible(), c.switchShown);
        EXPECT_EQ(view->addEmailButton()->isVisible(), !c.switchShown);
        // The button stays disabled in all three cases, even where it is the visible form, and its
        // tooltip must not be empty.
        EXPECT_FALSE(view->addEmailButton()->isEnabled());
        EXPECT_FALSE(view->addEmailButton()->toolTip().isEmpty());
        if (c.switchShown) {
            EXPECT_EQ(view->fileSyncToggle()->value(), c.on);
            view->fileSyncToggle()->setValue(!c.on);
            // The request is the opposite of the state shown: for the case with sync on, the last
            // recorded write is false.
            EXPECT_EQ(fileSyncWrites.last(), !c.on);
        }
    }
    enabling = true;
    email = QStringLiteral("a@example.invalid");
    auto view = page();
    // isEnabled does not depend on the window being shown, so this page needs no show().
    EXPECT_FALSE(view->fileSyncToggle()->isEnabled()) << "disabled while enabling";
}

TEST_F(AdvancedSettingsFixture, BackReturnsToTheConfigurationPage)
{
    auto view = page();
    QSignalSpy requested(view.get(), &SettingsPage::tabRequested);
    emit view->topBar()->backRequested();
    // An assert and not an expectation, because reading the first entry of an empty spy would be
    // out of range.
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.at(0).at(0).value<SettingsViewTab>(), SettingsViewTab::configuration);
}

TEST_F(AdvancedSettingsFixture, FolderMoveIsRefusedWhileRecordingAndRunsOnAWorkerOtherwise)
{
    const QString current = folders.userDataFolder();
    // A file inside the application folder gives the move something to carry, and its place
    // afterwards tells whether the folder really moved. The defaults entry below makes Documents
    // the parent of the current folder.
    home.write(QStringLiteral("Documents/velmorandine/recordings/1/meta.json"), "{}");
    defaults.setValue(QStringLiteral("appFolderDirectory"), home.filePath(QStringLiteral("Documents")));
    const QString target = home.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(target);
    auto view = page();
    // Replaces the folder dialog with a function that returns the target at once, so click() goes
    // straight on to the confirmation.
    view->folderChooser()->setChooser([target](QWidget*, const QString&, const QString&) { return target; });

    // The refusal comes only after the confirmation: the click still raises the alert naming the
    // target, and pressing Confirm then raises the refusal. File and defaults entry must both be
    // as before.
    recording = true;
    view->folderChooser()->click();
    ASSERT_TRUE(view->moveAlert());
    EXPECT_TRUE(view->moveAlert()->text().contains(target));
    // The alert's buttons are found by their text, so this loop depends on the exact label
    // Confirm. Should no button match, the assert on the refusal fails.
    for (QAbstractButton* button : view->moveAlert()->buttons())
        if (button->text() == QStringLiteral("Confirm"))
            button->click();
    ASSERT_TRUE(view->refusalAlert());
    EXPECT_TRUE(view->refusalAlert()->text().contains(QStringLiteral("recording")));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Documents/velmorandine/recordings/1/meta.json"))));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("appFolderDirectory")), home.filePath(QStringLiteral("Documents")));

    recording = false;
    QSignalSpy finished(move.get(), &AppFolderMove::finished);
    view->folderChooser()->click();
    for (QAbstractButton* button : view->moveAlert()->buttons())
        if (button->text() == QStringLiteral("Confirm"))
            button->click();
    // Checked before any events are run: the move counts as running from the moment of the
    // confirmation, and the chooser stays disabled until it has finished, which prevents a second
    // pick in between.
    EXPECT_TRUE(move->isMoving());
    EXPECT_FALSE(view->folderChooser()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return finished.size() == 1; }));
    // The move function ran on another thread, so the user interface was not blocked by the
    // copying.
    EXPECT_NE(moveThread.load(), QThread::currentThread());
    EXPECT_EQ(finished.at(0).at(0).value<AppFolders::MoveResult>(), AppFolders::MoveResult::moved);
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/velmorandine/recordings/1/meta.json")));
    // The defaults entry holds the chosen parent folder, while the files lie in the velmorandine
    // folder inside it.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("appFolderDirectory")), target);
    EXPECT_TRUE(view->folderPath()->text().startsWith(QDir::toNativeSeparators(target)));
    EXPECT_TRUE(view->folderChooser()->isEnabled());
}

TEST_F(AdvancedSettingsFixture, ThePageKeepsPaintingWhileTheFolderMoves)
{
    // Qt's raster engine hands large fills to the global thread pool and
    // waits for them; a move that held one of its threads would stall the
    // paint. With a single pool thread that shows on any machine.
    QThreadPool* pool = QThreadPool::globalInstance();
    // The pool belongs to the whole process, so its size is kept here and put back at the end for
    // the tests that follow.
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    // Holds the move open until the test releases it. It is declared before the mover whose
    // function refers to it, so it outlives that mover.
    QSemaphore release;
    AppFolderMove slow({[this] { return folders.userDataFolder(); },
                        {},
                        {},
                        {},
                        [&release](const QString&) {
                            // Ends by itself, so that a stalled paint cannot hang the test.
                            release.tryAcquire(1, 3000);
                            return AppFolders::MoveResult::moved;
                        }});
    AdvancedSettings::Dependencies dependencies{defaults, slow, {}, {}, {}, {}, {}, {}};
    AdvancedSettings view(std::move(dependencies));
    view.resize(640, 1400);
    // One grab before the timing starts takes the first layout and other one-off work out of the
    // measured stretch.
    view.grab();
    const QString target = home.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(target);
    QSignalSpy finished(&slow, &AppFolderMove::finished);
    ASSERT_TRUE(slow.start(target));

    QElapsedTimer paint;
    paint.start();
    // Five frames and one pool task must be done within 1000 ms, while the move holds its thread
    // for up to 3000 ms. A move sitting on the only pool thread would therefore exceed the limit.
    for (int frame = 0; frame < 5; ++frame)
        view.grab();
    std::atomic<bool> pooled{false};
    pool->start([&pooled] { pooled = true; });
    EXPECT_TRUE(test::waitUntil([&] { return pooled.load(); }, 1000));
    EXPECT_LT(paint.elapsed(), 1000);
    // Shows that the frames were painted during the move and not after it; only then is the move
    // let go.
    EXPECT_TRUE(slow.isMoving());
    release.release();
    EXPECT_TRUE(test::waitUntil([&] { return finished.size() == 1; }));
    // The pool task refers to a local variable, so it must have ended before this scope does, even
    // if the wait above timed out.
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
}

TEST_F(AdvancedSettingsFixture, CancellingTheConfirmationMovesNothing)
{
    const QString target = home.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(target);
    auto view = page();
    // Calls the step after the folder dialog directly, so only the confirmation is under test.
    view->folderPicked(target);
    for (QAbstractButton* button : view->moveAlert()->buttons())
        if (button->text() == QStringLiteral("Cancel"))
            button->click();
    EXPECT_FALSE(move->isMoving());
    EXPECT_NE(defaults.stringValue(QStringLiteral("appFolderDirectory")), target);
}

TEST_F(AdvancedSettingsFixture, BadFoldersAreRefusedWithAMessage)
{
    home.write(QStringLiteral("Documents/velmorandine/modes/a.json"), "{}");
    defaults.setValue(QStringLiteral("appFolderDirectory"), home.filePath(QStringLiteral("Documents")));
    const QString current = folders.userDataFolder();
    home.write(QStringLiteral("taken/velmorandine/x"), "x");
    QDir().mkpath(home.filePath(QStringLiteral("readonly")));
    // The ports for recording and syncing are empty, so only the folder itself can cause a
    // refusal. The write check answers by name, which avoids changing real permissions. The move
    // would report failure if it were ever reached.
    AppFolderMove strict({[this] { return folders.userDataFolder(); },
                          {},
                          {},
                          [this](const QString& path) { return !path.endsWith(QStringLiteral("readonly")); },
                          [](const QString&) { return AppFolders::MoveResult::failed; }});
    struct Case {
        QString parent;
        const char* why;
    };
    // The texts are parts of the expected messages. The application folder itself and a folder
    // below it are both refused as a move into itself, and the folder named taken because it
    // already has a velmorandine folder.
    const Case cases[] = {
        {QStringLiteral("relative/folder"), "full path"},
        {current, "into itself"},
        {current + QStringLiteral("/modes"), "into itself"},
        {home.filePath(QStringLiteral("readonly")), "cannot write"},
        {home.filePath(QStringLiteral("taken")), "already holds"},
    };
    for (const Case& c : cases) {
        const auto refusal = strict.refusal(c.parent);
        ASSERT_TRUE(refusal) << c.parent.toStdString();
        EXPECT_TRUE(refusal->contains(QLatin1String(c.why))) << refusal->toStdString();
        // Created after refusal() was asked and anew in each round, so it counts only the signal
        // that start() sends when it turns the folder down.
        QSignalSpy refused(&strict, &AppFolderMove::refused);
        EXPECT_FALSE(strict.start(c.parent));
        EXPECT_EQ(refused.size(), 1);
    }
    // The same folder is accepted here and refused two lines further on by the fixture's mover, so
    // the running file sync must be the reason.
    EXPECT_FALSE(strict.refusal(home.path()).has_value());
    syncing = true;
    const auto whileSyncing = move->refusal(home.path());
    ASSERT_TRUE(whileSyncing);
    EXPECT_TRUE(whileSyncing->contains(QStringLiteral("file sync")));
    EXPECT_TRUE(QFileInfo::exists(current + QStringLiteral("/modes/a.json")));
}

} // namespace
} // namespace velm
