#pragma once

#include "platform/Pasteboard.h"

#include <cstdint>
#include <memory>

namespace velm {

class XcbSelectionReader;

/// The desktop clipboard through QClipboard. Qt reports other programs'
/// changes (XFixes selection notices on X11); our own writes bump the count
/// directly. The backup is capped so that a huge foreign clipboard cannot hold
/// unbounded memory. On X11 another program's clipboard is read over a
/// connection of our own within one budget (Qt would wait five seconds for
/// each format of an owner that does not answer), and an owner that let the
/// budget run out is not asked again until the clipboard changes. Main
/// thread only.
class QtClipboardPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    struct Limits {
        qsizetype maxTotalBytes = 64 * 1024 * 1024; ///< Formats beyond this are left out of a backup.
        int maxFormats = 64;
        int budgetMs = 200; ///< For one backup or text read of another program's clipboard.
    };

    explicit QtClipboardPasteboard(QObject* parent = nullptr);
    QtClipboardPasteboard(Limits limits, QObject* parent);
    ~QtClipboardPasteboard() override;

    qint64 changeCount() const override { return m_changeCount; }
    std::vector<PasteboardItem> backupItems() override { return backup().items; }
    PasteboardBackup backup() override;
    /// Another program's clipboard is read on a worker thread.
    QCoro::Task<PasteboardBackup> backupAsync() override;
    bool writeItems(const std::vector<PasteboardItem>& items, bool transient) override;
    QString text() override;
    bool hasText() override;
    void clear() override;

private:
    /// What a read of another program's clipboard brought, for the main
    /// thread to log and remember.
    struct ForeignBackup {
        PasteboardBackup backup;
        bool ownerUnanswered = false;
        int skipped = 0;
    };
    /// Any thread, with a reader of its own.
    static ForeignBackup readForeignBackup(XcbSelectionReader& reader, const Limits& limits);
    PasteboardBackup finishForeignBackup(std::uint32_t owner, ForeignBackup read);

    void bump();
    std::vector<PasteboardItem> toolkitBackup();
    /// The reader for another program's X11 clipboard; null when Qt holds
    /// the data itself (ours, or a platform without X).
    XcbSelectionReader* foreignReader();
    bool ownerFailedBefore(std::uint32_t owner) const;
    void markOwnerFailed(std::uint32_t owner);

    Limits m_limits;
    qint64 m_changeCount = 0;
    bool m_writing = false;
    std::unique_ptr<XcbSelectionReader> m_reader;
    std::uint32_t m_failedOwner = 0;
    qint64 m_failedAtChange = -1;
};

} // namespace velm
