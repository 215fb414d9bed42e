#pragma once

#include "input/PasteClipboard.h"
#include "platform/Pasteboard.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace velm {

class ClipboardOwnWrites;
class PrimarySelection;

/// The application's access to the clipboard: notices changes (a one-second
/// poll of the change count, sped up by the desktop's own change notice), and
/// offers backup, write, read, restore and the own-write test that keeps a
/// delayed restore from overwriting what the user copied since. Own writes
/// are recorded in the pasteboard manager's record, so both agree on what is
/// ours. Main thread only.
class ClipboardManager : public QObject, public PasteClipboard {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 1000;

    ClipboardManager(ClipboardOwnWrites& ownWrites, std::function<qint64()> nowMs = {}, QObject* parent = nullptr);
    /// `primary` none: the desktop has no PRIMARY selection.
    ClipboardManager(ClipboardOwnWrites& ownWrites, PrimarySelection* primary);
    ~ClipboardManager() override;

    /// Called after every detected change.
    std::function<void()> clipboardUpdateCallback;

    void poll();
    void startPolling();
    void stopPolling();
    /// The clipboard text when a change was seen less than `seconds` ago, else "".
    QString recentString(int seconds);

    /// Linux has no per-application clipboard permission: always allowed.
    static bool canReadAutomatically(bool automatic);
    /// A copy of every item; none when the clipboard is empty.
    std::optional<std::vector<PasteboardItem>> backupItems(bool automatic);
    /// The paste's backup: an automatic read.
    std::optional<std::vector<PasteboardItem>> backupItems() override { return backupItems(true); }
    QCoro::Task<std::optional<std::vector<PasteboardItem>>> backupItemsAsync() override;
    /// Replaces the clipboard with `text`; recorded as ours only when written.
    bool setString(const QString& text, bool transient) override;
    bool isOwnChange() const override;
    /// The clipboard's text ("" when it holds none).
    std::optional<QString> readString(bool automatic);
    /// Puts a backup back, marked transient; recorded as ours only when written.
    void restoreItems(const std::vector<PasteboardItem>& items) override;
    std::optional<QString> primarySelectionText() override;
    bool setPrimarySelection(const QString& text) override;
    bool ownsPrimarySelection() const override;
    void restorePrimarySelection(const std::optional<QString>& text) override;

    std::optional<qint64> changeCount() const { return m_changeCount; }
    qint64 changeCountLastUpdate() const { return m_changeCountLastUpdate; }

private:
    void apply(qint64 count);

    ClipboardOwnWrites& m_ownWrites;
    Pasteboard& m_pasteboard;
    PrimarySelection* m_primary = nullptr;
    std::function<qint64()> m_nowMs;
    std::optional<qint64> m_changeCount;
    qint64 m_changeCountLastUpdate = 0;
    bool m_pollInFlight = false;
    bool m_recheckPending = false;
    QTimer m_clipboardTimer;
    QMetaObject::Connection m_changeNotice;
};

} // namespace velm
