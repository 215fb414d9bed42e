#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/recording/PastedImageStore.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QTemporaryDir;

namespace velm {

/// The private folder that holds images pasted into the agent reply:
/// "velmorandine-paste" in the user's runtime folder (mode 0700, never
/// reached through a link), else a private temporary folder. Every image
/// gets a file of its own, created exclusively. A file lives until its
/// attachment is gone (sent, removed or dismissed) and then
/// `kLifetimeSeconds` more, so the agent can still read it; files of an
/// earlier run are removed when the folder opens.
class PastedImageFolder : public PastedImageStore {
public:
    static constexpr double kLifetimeSeconds = 600;

    /// `runtimeFolder` empty: the folder falls back to a private temporary one.
    PastedImageFolder(const QString& runtimeFolder, DelayScheduler& scheduler);
    ~PastedImageFolder() override;
    PastedImageFolder(const PastedImageFolder&) = delete;
    PastedImageFolder& operator=(const PastedImageFolder&) = delete;

    /// $XDG_RUNTIME_DIR, empty when unset.
    static QString userRuntimeFolder();

    /// Empty when no private folder could be made.
    QString path() const { return m_path; }
    /// Writes `png` into a new file named after the time; the file's path,
    /// or none. Any thread.
    std::optional<QString> save(const QByteArray& png) override;
    /// The attachments still naming files: every saved file not among them
    /// is removed `kLifetimeSeconds` from now. Main thread.
    void keepAttached(const QStringList& attachments) override;

private:
    bool openPrivateFolder(const QString& folder);
    void removeLeftovers();

    DelayScheduler& m_scheduler;
    QString m_path;
    int m_folderFd = -1;
    std::unique_ptr<QTemporaryDir> m_fallback;
    std::atomic<int> m_sequence{0};
    mutable std::mutex m_mutex;
    /// Saved files, and whether their removal is already scheduled.
    QHash<QString, bool> m_files;
    std::vector<std::shared_ptr<DelayScheduler::Handle>> m_removals;
};

} // namespace velm
