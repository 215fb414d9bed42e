#pragma once

#include "dictation/ResultPaster.h"

namespace velm {

class ClipboardManager;

/// The application's clipboard manager as the paste uses it. Main thread.
class ClipboardPasteAdapter final : public PasteClipboard {
public:
    explicit ClipboardPasteAdapter(ClipboardManager& clipboard) : m_clipboard(clipboard) {}
    std::optional<std::vector<PasteboardItem>> backupItems() override;
    void setString(const QString& text, bool transient) override;
    bool isOwnChange() const override;
    void restoreItems(const std::vector<PasteboardItem>& items) override;

private:
    ClipboardManager& m_clipboard;
};

} // namespace velm
