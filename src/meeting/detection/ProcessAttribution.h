#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace velm {

/// Which application a process belongs to, read from /proc: its systemd scope
/// or Flatpak id (cgroup), a Chromium web application (`--app-id=`), its
/// program file and command name, each looked up in the application table.
/// Helper processes are attributed through their parent chain. A process that
/// exits, belongs to another user or shows malformed entries is simply not
/// attributed. Any thread; keeps no state. Each process's entries are read
/// through one opening of its folder, so that they all describe the same
/// process even when its id is reused meanwhile (the reads then fail).
class ProcessAttribution {
public:
    /// Parents looked at above a process; cuts loops of reused process ids.
    static constexpr int kMaxParentDepth = 16;

    explicit ProcessAttribution(QString procRoot = QStringLiteral("/proc"));

    /// The bundle identifier the process shows itself. `soundServerBinary` and
    /// `soundServerName` are the stream's own claims, used last.
    std::optional<QString> ownBundleIdentifier(int64_t pid, const QString& soundServerBinary = {},
                                               const QString& soundServerName = {}) const;
    /// The parent's process id; none when unreadable, 0 or 1.
    std::optional<int64_t> parentProcessID(int64_t pid) const;
    /// The process's own identifier when `isRecognised` accepts it, else the
    /// first accepted identifier up its parent chain, else its own (maybe none).
    std::optional<QString> attributedBundleIdentifier(int64_t pid, const QString& soundServerBinary,
                                                      const QString& soundServerName,
                                                      const std::function<bool(const QString&)>& isRecognised) const;

    /// The bundle identifiers of every running process that shows one.
    QStringList runningBundleIdentifiers() const;

    struct ApplicationProcess {
        int64_t pid = 0;
        QString bundleIdentifier;
        bool operator==(const ApplicationProcess&) const = default;
    };
    /// The processes that stand for a running application: attributed ones
    /// whose parent is not attributed to the same application (a browser's
    /// main process, not its renderers), in process id order.
    QList<ApplicationProcess> runningApplicationProcesses() const;

    /// The application id a cgroup file names through its systemd scope or
    /// service ("app-gnome-org.chromium.Chromium-2231.scope", "app-flatpak-
    /// com.slack.Slack-88.scope"): candidates, most specific first.
    static QStringList scopeApplicationIds(const QByteArray& cgroup);

    /// Attribution of several processes in one pass (one poll of the
    /// microphone users): each process's entries are read at most once,
    /// however many of the processes share it as an ancestor, and the answers
    /// are those of attributedBundleIdentifier(). Process ids are reused, so a
    /// scan stands for one moment: make a new one for every pass. One thread.
    class Scan {
    public:
        Scan(const ProcessAttribution& attribution, std::function<bool(const QString&)> isRecognised);
        std::optional<QString> attributedBundleIdentifier(int64_t pid, const QString& soundServerBinary = {},
                                                          const QString& soundServerName = {});

    private:
        struct Process {
            std::optional<QString> own; ///< without a stream's claims
            bool recognised = false;
            std::optional<int64_t> parent; ///< read when `own` is not recognised
        };
        Process process(int64_t pid);

        const ProcessAttribution& m_attribution;
        std::function<bool(const QString&)> m_isRecognised;
        QHash<int64_t, Process> m_processes;
    };

private:
    QString m_procRoot;
    QByteArray m_procRootBytes;
};

} // namespace velm
