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
};

} // namespace velm
