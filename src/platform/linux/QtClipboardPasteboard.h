#pragma once

#include "platform/Pasteboard.h"

namespace velm {

/// The desktop clipboard through QClipboard. Qt reports other programs'
/// changes (XFixes selection notices on X11); our own writes bump the count
/// directly. The backup is capped so that a huge foreign clipboard cannot hold
/// unbounded memory. Main thread only.
class QtClipboardPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    struct Limits {
        qsizetype maxTotalBytes = 64 * 1024 * 1024; ///< Formats beyond this are left out of a backup.
        int maxFormats = 64;
    };

    explicit QtClipboardPasteboard(QObject* parent = nullptr);
    QtClipboardPasteboard(Limits limits, QObject* parent);

    qint64 changeCount() const override { return m_changeCount; }
    std::vector<PasteboardItem> backupItems() override;
    bool writeItems(const std::vector<PasteboardItem>& items, bool transient) override;
    QString text() override;
    bool hasText() override;
    void clear() override;

private:
    void bump();

    Limits m_limits;
    qint64 m_changeCount = 0;
    bool m_writing = false;
};

} // namespace velm
