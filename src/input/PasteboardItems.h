#pragma once

#include "platform/Pasteboard.h"

namespace velm {

/// Puts a backup back: clears the clipboard and writes the items. An empty
/// backup logs "No pasteboard items to restore" and leaves the clipboard as
/// it is. False when nothing was written.
bool restorePasteboardItems(Pasteboard& pasteboard, const std::vector<PasteboardItem>& items);

/// The application's own clipboard writes, by change count: a restore runs
/// only while the clipboard still holds our last write. Main thread only.
class ClipboardOwnWrites {
public:
    explicit ClipboardOwnWrites(Pasteboard& pasteboard) : m_pasteboard(pasteboard) {}

    void recordOwnChange(qint64 changeCount) { m_ownChangeCount = changeCount; }
    /// The clipboard has not changed since our last recorded write.
    bool isOwnChange() const { return m_ownChangeCount && *m_ownChangeCount == m_pasteboard.changeCount(); }
    /// Writes the items marked transient and records the write.
    bool restoreItems(const std::vector<PasteboardItem>& items);
    /// Writes `text` (transient when asked) and records the write.
    bool writeText(const QString& text, bool transient);

    Pasteboard& pasteboard() const { return m_pasteboard; }

private:
    Pasteboard& m_pasteboard;
    std::optional<qint64> m_ownChangeCount;
};

} // namespace velm
