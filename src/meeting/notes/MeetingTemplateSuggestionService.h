#pragma once

#include "meeting/notes/MeetingTemplate.h"
#include "util/http/NetworkAccess.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class AccountManager;
class APIManager;
class Vault;

/// Ready-made meeting templates that the product's API suggests, fetched at
/// most once every five minutes and kept in a cache file so that they show
/// at once at the next launch. Nothing is fetched without an account key,
/// and no failure disturbs the user (they are logged). Main thread only.
class MeetingTemplateSuggestionService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<velm::MeetingTemplate> suggestions READ suggestions NOTIFY suggestionsChanged)
public:
    static constexpr const char* kPath = "/meetings/templates/suggestions";
    static constexpr const char* kCacheFileName = "meeting-template-suggestions.json";
    static constexpr qint64 kStaleAfterSeconds = 300;
    static constexpr int kTransferTimeoutMs = 30000;
    /// Larger answers are refused; a real one is a few kilobytes.
    static constexpr qint64 kMaximumBodyBytes = qint64(1) << 20;

    /// Reads the cache file at `cachePath` (the user data folder's
    /// "meeting-template-suggestions.json"), asked anew at every write so that
    /// a moved folder is followed.
    MeetingTemplateSuggestionService(APIManager& api, AccountManager& account, Vault& vault,
                                     std::function<QString()> cachePath, QObject* parent = nullptr);
    ~MeetingTemplateSuggestionService() override;

    const QList<MeetingTemplate>& suggestions() const { return m_suggestions; }

    /// Starts a fetch unless one started less than five minutes ago; a failed
    /// fetch also waits five minutes.
    void refreshIfStale();
    /// Fetches, publishes and caches; failures leave list and cache as they were.
    QCoro::Task<> refresh();

    /// A document {"templates": [...]}; entries that are no template are
    /// dropped, the rest are not starred. None for any other document.
    static std::optional<QList<MeetingTemplate>> decodeSuggestions(const QByteArray& body, QString* error = nullptr);
    /// The suggestions whose key the user has no template under and whose name
    /// (folded to lower-case letters, marks and numbers) is new.
    static QList<MeetingTemplate> visibleSuggestions(const QList<MeetingTemplate>& suggestions,
                                                     const QSet<QString>& excludingKeys,
                                                     const QStringList& existingNames);

    /// Tests: a clock and a shorter transfer time-out.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setTransferTimeoutMs(int milliseconds) { m_transferTimeoutMs = milliseconds; }

signals:
    void suggestionsChanged();

private:
    QDateTime now() const { return m_now ? m_now() : QDateTime::currentDateTimeUtc(); }

    APIManager& m_api;
    AccountManager& m_account;
    Vault& m_vault;
    std::function<QString()> m_cachePath;
    OnDemandNetworkAccessManager m_network; ///< made at the first suggestion asked for
    QList<MeetingTemplate> m_suggestions;
    std::optional<QDateTime> m_lastRefreshedAt;
    std::function<QDateTime()> m_now;
    int m_transferTimeoutMs = kTransferTimeoutMs;
};

} // namespace velm
