#pragma once

#include "meeting/share/MeetingShareRecords.h"
#include "meeting/share/MeetingShareUpdateDebouncer.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velm {

class HistoryManager;
class MeetingShareClient;
class Pasteboard;

/// Keeps a share link in the meeting's metadata.
class MeetingShareLinkStore {
public:
    virtual ~MeetingShareLinkStore() = default;
    /// Throws when the link could not be stored.
    virtual QCoro::Task<void> storeShare(Recording recording, std::optional<QString> templateKey,
                                         MeetingShareLink link) = 0;
};

/// The history manager's meta.json writer.
class HistoryShareLinkStore final : public MeetingShareLinkStore {
public:
    explicit HistoryShareLinkStore(HistoryManager& history) : m_history(history) {}
    QCoro::Task<void> storeShare(Recording recording, std::optional<QString> templateKey,
                                 MeetingShareLink link) override;

private:
    HistoryManager& m_history;
};

/// What share sheets remember for the life of the process: the last policy
/// seen, and links created on the server that could not be stored yet, per
/// meeting notes, so a closed sheet never forgets a published link.
/// Main thread only.
class ShareLinkMemory {
public:
    std::optional<MeetingSharePolicy> lastKnownPolicy;

    std::optional<MeetingShareLink> pendingLink(const MeetingShareDraft& draft) const;
    void setPendingLink(const MeetingShareDraft& draft, std::optional<MeetingShareLink> link);

private:
    static QString keyOf(const MeetingShareDraft& draft);
    QHash<QString, MeetingShareLink> m_pending;
};

/// The share sheet's link tasks without the sheet: create, store, copy and
/// re-access a meeting's share link and load the organisation's policy. Its
/// copy and access tasks run to their end even when the controller goes
/// first. Main thread only.
class ShareLinkController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCopying READ isCopying NOTIFY stateChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY stateChanged)
    Q_PROPERTY(bool synchronized READ synchronized NOTIFY stateChanged)
    Q_PROPERTY(bool signInRequired READ signInRequired NOTIFY stateChanged)
    Q_PROPERTY(bool hasPendingLink READ hasPendingLink NOTIFY stateChanged)
    Q_PROPERTY(QString linkAddress READ linkAddress NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
public:
    struct Services {
        MeetingShareClient& client;
        MeetingShareLinkStore& store;
        Pasteboard& pasteboard;
        std::shared_ptr<ShareLinkMemory> memory;
        ShareDelayScheduler& scheduler;
        std::function<QDateTime()> now; ///< Empty: the system clock.
    };
    struct LinkReveal {
        QDateTime startedAt;
        std::optional<QDateTime> resolvedAt;
        bool operator==(const LinkReveal&) const = default;
    };
    static constexpr double kCopyConfirmationSeconds = 1.5;

    ShareLinkController(Services services, MeetingShareDraft draft, bool reduceMotion, QObject* parent = nullptr);
    ~ShareLinkController() override;

    const MeetingShareDraft& draft() const;
    std::optional<MeetingSharePolicy> policy() const;
    MeetingShareAccess access() const;
    std::optional<MeetingShareLink> link() const;
    std::optional<MeetingShareLink> pendingLink() const;
    bool isCopying() const;
    bool copied() const;
    QUuid copyConfirmationID() const;
    bool synchronized() const;
    std::optional<QString> errorMessage() const;
    std::optional<LinkReveal> linkReveal() const;
    /// No account key is stored: the sheet shows signInMessage() and offers no link.
    bool signInRequired() const;
    static QString signInMessage();
    /// For binding: the live link's address, the error line (empty when none).
    bool hasPendingLink() const { return pendingLink().has_value(); }
    QString linkAddress() const;
    QString errorText() const { return errorMessage().value_or(QString()); }

    /// The link button.
    void copyShareLink();
    /// The access pill's choice.
    void selectAccess(MeetingShareAccess access);
    /// Run when the sheet is shown.
    QCoro::Task<void> loadPolicy();
    /// The reveal ended: the copy confirmation shows.
    void finishReveal();

    /// The access a sheet starts with once a policy is known.
    static MeetingShareAccess defaultAccess(const MeetingSharePolicy& policy,
                                            const std::optional<MeetingShareLink>& link);
    /// Whether a failed update means the link is gone and a new one is due.
    static bool shouldReplaceLink(std::exception_ptr error, const MeetingSharePolicy& policy);

signals:
    void stateChanged();
    /// The address reached the clipboard while a reveal runs; the view ends it.
    void revealResolved();

private:
    struct State;
    static QCoro::Task<void> runCopy(std::shared_ptr<State> state, MeetingSharePolicy policy);
    static QCoro::Task<void> prepareLink(std::shared_ptr<State> state, MeetingSharePolicy policy);
    static QCoro::Task<void> storeLink(std::shared_ptr<State> state, MeetingShareLink link);
    static QCoro::Task<void> runAccessUpdate(std::shared_ptr<State> state, MeetingShareLink link,
                                             MeetingShareAccess access, MeetingShareAccess previous);
    static QString linkFailureMessage(const State& state, std::exception_ptr error);
    static bool copyToPasteboard(State& state, const MeetingShareLink& link);
    static void copyLink(State& state, const MeetingShareLink& link);
    static void confirmCopy(State& state);

    std::shared_ptr<State> m_state;
};

/// Builds the share-link controller of each share sheet with the services it needs.
class ShareLinkControllerFactory {
public:
    ShareLinkControllerFactory(MeetingShareClient& client, MeetingShareLinkStore& store, Pasteboard& pasteboard,
                               ShareDelayScheduler& scheduler = ShareDelayScheduler::system());
    std::unique_ptr<ShareLinkController> create(MeetingShareDraft draft, bool reduceMotion) const;
    ShareLinkMemory& memory() { return *m_memory; }
    /// The clock the controllers judge a link's expiry by; empty: the system clock.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

private:
    MeetingShareClient& m_client;
    MeetingShareLinkStore& m_store;
    Pasteboard& m_pasteboard;
    ShareDelayScheduler& m_scheduler;
    std::shared_ptr<ShareLinkMemory> m_memory = std::make_shared<ShareLinkMemory>();
    std::function<QDateTime()> m_now;
};

} // namespace velm
