#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velm {

/// One look at the focused element of a process.
struct PasteConfirmationSnapshot {
    QString role;
    std::optional<QString> value;
    bool isEditable = false;
};

/// CR LF and CR become LF, U+00A0 and U+202F become spaces.
QString normalizedForPasteComparison(QString text);

/// Whether one look shows the pasted text in an editable element or a text input.
bool snapshotConfirmsPaste(const std::optional<PasteConfirmationSnapshot>& snapshot, const QString& pastedText);

/// After a paste into a target that was not recognised as a text input,
/// watches the target process's focused element for a short while and reports
/// whether the pasted text showed up there. Main thread only.
class PasteConfirmationMonitor {
public:
    using SnapshotProvider = std::function<std::optional<PasteConfirmationSnapshot>(qint32 processIdentifier)>;
    using Interval = std::chrono::duration<double>;

    explicit PasteConfirmationMonitor(SnapshotProvider snapshotProvider);
    /// Cancels the running watch.
    ~PasteConfirmationMonitor();
    PasteConfirmationMonitor(const PasteConfirmationMonitor&) = delete;
    PasteConfirmationMonitor& operator=(const PasteConfirmationMonitor&) = delete;

    /// Cancels the previous watch and starts a new one: up to `attempts` looks
    /// (at least one), each one `interval` after the previous. `shouldStop` is
    /// asked before every look; when it answers true, or the watch is
    /// cancelled, `completion` is never called. Otherwise `completion` gets
    /// false when the text was found and true when it was not found in time
    /// or there is no target process.
    void start(std::optional<qint32> processIdentifier, const QString& text, int attempts, Interval interval,
               std::function<bool()> shouldStop, std::function<void(bool unconfirmed)> completion);

    /// Stops the running watch at its next check; its completion is not called.
    void cancel();

    /// A watch was started and has not ended yet.
    bool isRunning() const;

    /// The state of one watch, shared with its coroutine.
    struct Watch;

private:
    SnapshotProvider m_snapshotProvider;
    std::shared_ptr<Watch> m_task;
};

} // namespace velm
