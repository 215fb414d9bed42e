#pragma once

#include "platform/Pasteboard.h"

#include <QStringList>

#include <memory>

struct wl_proxy;

namespace velm {

class WaylandClientConnection;

/// The clipboard of a wlroots compositor through its data-control protocol,
/// which lets a program set and read the clipboard without holding the
/// keyboard focus, as a dictation running in the background must. Our own
/// connection to the compositor; what we write is served from memory for as
/// long as it stays the clipboard. Main thread only.
class WaylandDataControlPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    struct Limits {
        qsizetype maxTotalBytes = 64 * 1024 * 1024; ///< Formats beyond this are left out of a backup.
        int maxFormats = 64;
        /// For a whole backup or text read that another program serves: its
        /// formats are asked for together and read as they come.
        int budgetMs = 200;
    };

    /// `socketName` empty means WAYLAND_DISPLAY.
    explicit WaylandDataControlPasteboard(const QString& socketName = {}, QObject* parent = nullptr);
    WaylandDataControlPasteboard(const QString& socketName, Limits limits, QObject* parent);
    ~WaylandDataControlPasteboard() override;

    /// Connected to a compositor that offers data control: writes can work.
    bool isAvailable() const;

    qint64 changeCount() const override { return m_changeCount; }
    std::vector<PasteboardItem> backupItems() override { return backup().items; }
    /// Within the budget; an owner that let one read run out is not asked
    /// again until the clipboard changes.
    PasteboardBackup backup() override;
    /// Another program's formats are drained on a worker thread.
    QCoro::Task<PasteboardBackup> backupAsync() override;
    /// False when the compositor did not take the clipboard.
    bool writeItems(const std::vector<PasteboardItem>& items, bool transient) override;
    QString text() override;
    bool hasText() override;
    void clear() override;

private:
    struct Offer;
    static void onDataOffer(void* data, wl_proxy* device, wl_proxy* offer);
    static void onSelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void onFinished(void* data, wl_proxy* device);
    static void onPrimarySelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void onOfferMimeType(void* data, wl_proxy* offer, const char* mimeType);
    static void onSend(void* data, wl_proxy* source, const char* mimeType, int32_t fd);
    static void onCancelled(void* data, wl_proxy* source);

    void bump();
    void destroyOwnSource();
    void destroyOffer(wl_proxy* offer);
    QStringList currentFormats() const;
    /// Each format's bytes, or none where the owner did not hand them over
    /// whole by the deadline (which then marks the owner as failed).
    std::vector<std::optional<QByteArray>> readFormats(const QStringList& formats);
    /// What the pipes of one read brought by the budget's end.
    struct Drained {
        std::vector<std::optional<QByteArray>> formats;
        bool ranOut = false;
    };
    /// Asks the owner for `formats`: the pipes to drain, or none when
    /// `result` already holds all there is (our own data, no owner, an
    /// owner that failed before).
    std::optional<std::vector<int>> requestFormats(const QStringList& formats,
                                                   std::vector<std::optional<QByteArray>>& result);
    /// Any thread; closes every pipe.
    static Drained drainPipes(std::vector<int> fds, const Limits& limits);
    void noteRanOut(qint64 askedAtChange);
    QStringList backupFormats(int& skipped);
    PasteboardBackup backupOf(const QStringList& wanted, const std::vector<std::optional<QByteArray>>& bytes,
                              int skipped, bool complete);
    bool ownerFailedBefore() const { return m_failedAtChange && *m_failedAtChange == m_changeCount; }
    std::optional<QByteArray> ownData(const QString& format) const;

    std::unique_ptr<WaylandClientConnection> m_connection;
    Limits m_limits;
    wl_proxy* m_device = nullptr;
    /// Offers announced but not yet made the selection, with their formats.
    std::vector<std::unique_ptr<Offer>> m_offers;
    /// The clipboard's offer (ours too, as the compositor echoes it back).
    wl_proxy* m_selection = nullptr;
    /// Our source while it is the clipboard, and what it serves.
    wl_proxy* m_ownSource = nullptr;
    QList<QPair<QString, QByteArray>> m_ownFormats;
    int m_ownClearsPending = 0;
    qint64 m_changeCount = 0;
    /// The change count at which the clipboard's owner last let a read run out.
    std::optional<qint64> m_failedAtChange;
};

} // namespace velm
