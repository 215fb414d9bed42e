/*
 * Checks the loop that runs when the data folder cannot be read: show an alert, and on retry reset
 * the privacy permission, probe the folder, clear the denied flag and reload the settings. A
 * failed probe or a reload that sets the flag again leads back to the alert, and a dismissal ends
 * the loop with the flag still set. The presenter, the probe and the privacy backend are replaced
 * by scripted ones that record their calls. The denied flag is shared by the process, so the
 * fixture sets it for each test and clears it afterwards.
 */
#include "platform/DataFolderPermissionRecovery.h"
#include "platform/fake/FakePrivacyPermissions.h"
#include "platform/linux/UnavailablePrivacyPermissions.h"
#include "util/AppFolders.h"
#include "util/DataFolderAccess.h"
#include "util/UserDefaults.h"

#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>

using namespace velm;
using velm::test::TempDir;
using Choice = DataFolderAlertPresenter::Choice;

namespace {

// Answers alerts from a prepared queue and records each one. Once the queue is empty it dismisses,
// so a recovery that keeps failing ends instead of looping for ever.
class ScriptedPresenter : public DataFolderAlertPresenter {
public:
    Choice present(const DataFolderAlert& alert) override
    {
        shown.append(alert);
        if (choices.empty())
            return Choice::dismiss;
        const Choice choice = choices.front();
        choices.pop_front();
        return choice;
    }
    std::deque<Choice> choices;
    QList<DataFolderAlert> shown;
};

class DataFolderRecoveryTest : public ::testing::Test {
protected:
    DataFolderRecoveryTest() : defaults(std::make_unique<InMemoryDefaultsBackend>())
    {
        // The folder setting must be stored before userDataFolder is asked for, so that the path
        // lies inside the temporary folder.
        defaults.setValue(QString::fromLatin1(AppFolders::kAppFolderDirectoryKey), temp.path());
        QDir().mkpath(folders.userDataFolder());
        dataFolderAccessDenied().set(true);
    }
    ~DataFolderRecoveryTest() override { dataFolderAccessDenied().set(false); }

    /// A probe answering the given error numbers in turn, then 0.
    DataFolderPermissionRecovery::FolderProbe probeAnswering(std::deque<int> answers)
    {
        // The lambda owns its copy of the answers and uses them up, hence mutable. Paths are
        // recorded in the fixture through this, so the probe must not outlive it. With {EACCES}
        // the first call fails and later ones return 0.
        return [this, answers](const QString& path) mutable {
            probed.append(path);
            if (answers.empty())
                return 0;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }

    TempDir temp;
    // Declared before folders, which is constructed from it.
    UserDefaults defaults;
    AppFolders folders{defaults};
    FakePrivacyPermissions privacy;
    ScriptedPresenter presenter;
    QStringList probed;
    int reloads = 0;
};

// With no choices queued the first alert is dismissed, so neither the probe nor the reload may
// run.
TEST_F(DataFolderRecoveryTest, DismissKeepsTheFlagAndShowsFolderAndOwner)
{
    DataFolderPermissionRecovery recovery(folders, privacy, presenter, QStringLiteral("com.velmorandine.app"),
                                          probeAnswering({}));
    EXPECT_FALSE(recovery.run([&] { ++reloads; }));
    EXPECT_TRUE(dataFolderAccessDenied().get());
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(probed.isEmpty());
    ASSERT_EQ(presenter.shown.size(), 1);
    const DataFolderAlert& alert = presenter.shown.front();
    EXPECT_EQ(alert.title, QStringLiteral("Velmorandine can't access its data folder"));
    EXPECT_TRUE(alert.text.startsWith(
        QStringLiteral("Velmorandine is blocked from reading its settings, so your settings and modes can't load.")));
    EXPECT_EQ(alert.folderPath, temp.path() + QStringLiteral("/velmorandine"));
    // Compared with what the file system reports, since the tests can run under any user.
    EXPECT_EQ(alert.owner, QFileInfo(alert.folderPath).owner());
    EXPECT_FALSE(alert.owner.isEmpty());
    EXPECT_EQ(alert.retryButton, QStringLiteral("Try Again"));
    EXPECT_EQ(alert.dismissButton, QStringLiteral("Dismiss"));
}

// The first retry resets the permission and probes EACCES, so a second alert names the problem.
// The second retry resets again and probes 0, which clears the flag and reloads. That makes two
// alerts, two probes and two resets, but one reload.
TEST_F(DataFolderRecoveryTest, RetryUntilTheFolderCanBeReadThenReload)
{
    presenter.choices = {Choice::retry, Choice::retry};
    DataFolderPermissionRecovery recovery(folders, privacy, presenter, QStringLiteral("com.velmorandine.app"),
                                          probeAnswering({EACCES}));
    EXPECT_TRUE(recovery.run([&] { ++reloads; }));
    EXPECT_FALSE(dataFolderAccessDenied().get());
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(probed, QStringList(2, folders.userDataFolder()));
    ASSERT_EQ(presenter.shown.size(), 2);
    EXPECT_EQ(presenter.shown[1].problem, QStringLiteral("Permission denied"));
    const QPair<QString, QString> reset{QStringLiteral("SystemPolicyDocumentsFolder"),
                                        QStringLiteral("com.velmorandine.app")};
    EXPECT_EQ(privacy.calls(), (QList<QPair<QString, QString>>{reset, reset}));
}

// A readable folder is not enough for success: the flag is checked again after the reload. Here
// the probe passes, the reload sets the flag, and the second alert is dismissed, so run returns
// false.
TEST_F(DataFolderRecoveryTest, ReloadThatIsDeniedAgainShowsTheAlertAgain)
{
    presenter.choices = {Choice::retry, Choice::dismiss};
    DataFolderPermissionRecovery recovery(folders, privacy, presenter, QString(), probeAnswering({}));
    EXPECT_FALSE(recovery.run([&] {
        ++reloads;
        dataFolderAccessDenied().set(true); // settings.json itself is still unreadable
    }));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(presenter.shown.size(), 2);
    EXPECT_TRUE(dataFolderAccessDenied().get());
    EXPECT_TRUE(privacy.calls().isEmpty()) << "no application id, nothing to reset";
}

TEST_F(DataFolderRecoveryTest, RealListingAndLinuxBackend)
{
    UnavailablePrivacyPermissions linuxPrivacy;
    EXPECT_EQ(linuxPrivacy.resetPrivacyPermission(QStringLiteral("Calendar"), QStringLiteral("x")),
              PrivacyPermissions::ResetResult::notAvailable);

    presenter.choices = {Choice::retry, Choice::retry};
    QDir(folders.userDataFolder()).removeRecursively();
    // No probe is passed, so the recovery uses its own and looks at the real folder, which was
    // just removed.
    DataFolderPermissionRecovery recovery(folders, linuxPrivacy, presenter, QStringLiteral("app"));
    bool recovered = false;
    recovery.showDataFolderPermissionAlert([&] { ++reloads; });
    EXPECT_TRUE(presenter.shown.isEmpty()) << "shown later, from the main loop";
    // Two failed retries give the second and third alerts, and the third is dismissed because the
    // queue is then empty. Waiting here also lets the main loop run the postponed alert.
    ASSERT_TRUE(velm::test::waitUntil([&] { return presenter.shown.size() == 3; }));
    // Missing folder: both retries fail with the system's reason.
    EXPECT_EQ(presenter.shown[1].problem, QStringLiteral("No such file or directory"));
    EXPECT_EQ(reloads, 0);

    // With the folder back, one retry is enough, although this backend cannot reset permissions;
    // that result does not stop the recovery.
    QDir().mkpath(folders.userDataFolder());
    presenter.choices = {Choice::retry};
    recovered = recovery.run([&] { ++reloads; });
    EXPECT_TRUE(recovered);
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(dataFolderAccessDenied().get());
}

} // namespace
