#pragma once

#include "platform/Pasteboard.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// The clipboard as a dictation's paste needs it (ClipboardManager). Main thread.
class PasteClipboard {
public:
    virtual ~PasteClipboard() = default;
    /// The user's clipboard, read as an automatic read; none when unreadable or empty.
    virtual std::optional<std::vector<PasteboardItem>> backupItems() = 0;
    /// The same without holding the main thread while another program
    /// hands the clipboard over.
    virtual QCoro::Task<std::optional<std::vector<PasteboardItem>>> backupItemsAsync() { co_return backupItems(); }
    /// False when the clipboard did not take the text.
    virtual bool setString(const QString& text, bool transient) = 0;
    /// The clipboard still holds the application's last write.
    virtual bool isOwnChange() const = 0;
    virtual void restoreItems(const std::vector<PasteboardItem>& items) = 0;

    /// The PRIMARY selection, for terminals that paste it with Shift+Insert.
    /// Where the desktop has none these answer "nothing" and refuse writes.
    /// Its text; none when nobody owns it.
    virtual std::optional<QString> primarySelectionText() { return std::nullopt; }
    /// False when the selection did not take the text.
    virtual bool setPrimarySelection(const QString& /*text*/) { return false; }
    /// It still holds the application's last write.
    virtual bool ownsPrimarySelection() const { return false; }
    /// Puts back what a paste saved: the text, or no owner at all.
    virtual void restorePrimarySelection(const std::optional<QString>& /*text*/) {}
};

} // namespace velm
