/*
 * Forwards the paste's clipboard calls to the application's clipboard manager and keeps no state
 * of its own; the backup call fixes its argument to true, so callers cannot vary it.
 */
#include "app/ClipboardPasteAdapter.h"

#include "cloud/ClipboardManager.h"

namespace velm {

std::optional<std::vector<PasteboardItem>> ClipboardPasteAdapter::backupItems()
{
    return m_clipboard.backupItems(true);
}

void ClipboardPasteAdapter::setString(const QString& text, bool transient)
{
    m_clipboard.setString(text, transient);
}

bool ClipboardPasteAdapter::isOwnChange() const
{
    return m_clipboard.isOwnChange();
}

void ClipboardPasteAdapter::restoreItems(const std::vector<PasteboardItem>& items)
{
    m_clipboard.restoreItems(items);
}

} // namespace velm
