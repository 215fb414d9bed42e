/*
 * Writes saved items or text to the clipboard and, for the class's own writes, remembers the
 * change count each successful one left, by which isOwnChange later recognises them.
 */
#include "input/PasteboardItems.h"

#include "util/Logger.h"

namespace velm {

bool restorePasteboardItems(Pasteboard& pasteboard, const std::vector<PasteboardItem>& items)
{
    if (items.empty()) {
        logMessage(QStringLiteral("No pasteboard items to restore"));
        return false;
    }
    if (!pasteboard.writeItems(items, false)) {
        logMessage(QStringLiteral("Failed to restore pasteboard items"));
        return false;
    }
    return true;
}

bool ClipboardOwnWrites::restoreItems(const std::vector<PasteboardItem>& items)
{
    const bool written = m_pasteboard.writeItems(items, true);
    // Read after the write, so the count is the one this write left; a failed write keeps the
    // earlier record.
    if (written)
        recordOwnChange(m_pasteboard.changeCount());
    return written;
}

bool ClipboardOwnWrites::writeText(const QString& text, bool transient)
{
    const bool written = m_pasteboard.writeItems({textPasteboardItem(text)}, transient);
    if (written)
        recordOwnChange(m_pasteboard.changeCount());
    return written;
}

} // namespace velm
