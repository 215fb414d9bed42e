#pragma once

#include "../kit/ManualScheduler.h"

#include "modes/DataFileSystem.h"
#include "modes/OnboardingToastManager.h"
#include "modes/OnboardingToastStore.h"
#include "modes/SettingsManager.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/dialogs/WarningState.h"
#include "ui/vocabulary/ImportNotice.h"
#include "ui/vocabulary/VocabularyFilePanels.h"
#include "ui/vocabulary/VocabularyView.h"
#include "util/AppFolders.h"
#include "util/FileUtilities.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <cerrno>

#include <gtest/gtest.h>

namespace velm::test {

/// File panels that answer with what the test set, and remember reveals.
class ScriptedFilePanels final : public VocabularyFilePanels {
public:
    // Runs the completion before returning, so nextChoice must be set before the action that opens
    // the panel, and its effects can be checked right after.
    void chooseCSVFile(QWidget*, Completion completion) override
    {
        ++openCount;
        completion(nextChoice);
    }
    void chooseSaveLocation(QWidget*, const QString& proposedName, Completion completion) override
    {
        proposedNames.append(proposedName);
        completion(nextChoice);
    }
    void reveal(const QString& path) override { revealed.append(path); }

    // Kept between calls and shared by both panels. Until a test sets it, the completion receives
    // an empty optional, that is, no path.
    std::optional<QString> nextChoice;
    int openCount = 0;
    QStringList proposedNames;
    QStringList revealed;
};

/// The local file system, whose writes a test can make fail (no space left).
class FailingWritesFileSystem final : public DataFileSystem {
public:
    QStringList listFiles(const QString& folder) override { return local().listFiles(folder); }
    QByteArray read(const QString& path) override { return local().read(path); }
    // Throws before the real file system is touched, so a failed write leaves the earlier file as
    // it was. Reads, removals and renames keep working.
    void writeJSON(const QJsonValue& value, const QString& path) override
    {
        if (failWrites)
            throw fileWriteError(path, ENOSPC);
        local().writeJSON(value, path);
    }
    bool exists(const QString& path) override { return local().exists(path); }
    void remove(const QString& path) override { local().remove(path); }
    bool rename(const QString& from, const QString& to) override { return local().rename(from, to); }

    // Atomic so that a test can flip it even if a write is running on another thread.
    std::atomic<bool> failWrites{false};
};

/// A vocabulary page over a real settings manager in a temporary folder.
class VocabularyFixture : public ::testing::Test {
protected:
    VocabularyFixture()
        : defaults(std::make_unique<InMemoryDefaultsBackend>()),
          folders(defaults, SystemFolders{temp.filePath("home"), temp.filePath("docs"), temp.filePath("data")}),
          settings({notifications, folders, nullptr, &files}), warnings(nullptr), toastStore(defaults),
          toastManager({defaults, notifications, toastStore, [] { return QList<Mode>{}; }, {}})
    {
        // Gives each test empty lists to start from, whatever a new settings manager would hold by
        // default.
        settings.saveSettings({}, {}, {}, {});
    }

    VocabularyView& page()
    {
        if (!m_page) {
            m_page = std::make_unique<VocabularyView>(VocabularyView::Dependencies{
                settings, notifications, warnings, &toastStore, &toastManager, &panels, &time});
            m_page->resize(700, 600);
            // Connected as soon as the page exists, so notices are collected from the start, in
            // the order shown.
            QObject::connect(m_page.get(), &VocabularyView::noticeShown,
                             [this](const ImportNotice& notice) { notices.append(notice); });
        }
        return *m_page;
    }

    void show()
    {
        page().show();
        page().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&page()));
        // The first focus waits on the hand-driven clock, so without this step the page would
        // never set it.
        time.advance(VocabularyView::kFirstFocusDelay);
        spinFor(0);
    }

    // Writes straight to the settings manager, so it works before the page exists as well as under
    // a page already shown.
    void setLists(const QStringList& words, const QList<Replacement>& replacements)
    {
        settings.saveSettings(words, replacements, {}, {});
    }

    /// settings.json as written on disk.
    QJsonObject stored() const
    {
        // Reads the file anew on each call. If it cannot be opened, the test is marked as failed
        // but goes on, and the result is an empty object.
        QFile file(settings.settingsFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so each one must stand below those it is given: folders needs temp and defaults,
    // and settings needs notifications, folders and files.
    TempDir temp;
    UserDefaults defaults;
    NotificationCenter notifications;
    AppFolders folders;
    FailingWritesFileSystem files;
    SettingsManager settings;
    WarningState warnings;
    OnboardingToastStore toastStore;
    OnboardingToastManager toastManager;
    ScriptedFilePanels panels;
    ManualScheduler time;
    QList<ImportNotice> notices;

private:
    // Declared last so that the page is destroyed first, while the settings, panels and clock it
    // refers to are still alive.
    std::unique_ptr<VocabularyView> m_page;
};

} // namespace velm::test
