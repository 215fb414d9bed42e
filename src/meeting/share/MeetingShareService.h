#pragma once

#include "meeting/share/MeetingShareRecords.h"
#include "meeting/share/MeetingShareUpdateDebouncer.h"
#include "util/Error.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class APIManager;
class AccountManager;
class HttpClient;
class UserDefaults;
class Vault;
struct HttpRequest;

/// A refusal of the share API, or an answer it should not have given.
class MeetingShareError : public Error {
public:
    enum class Case {
        rejected,        ///< Another status than the accepted one.
        invalidResponse, ///< No HTTP answer, or a created link that fails its checks.
        accountRequired, ///< No account key is stored: nothing was sent.
    };

    MeetingShareError(Case value, int status = 0) : m_case(value), m_status(status) {}
    static MeetingShareError rejected(int status) { return {Case::rejected, status}; }

    Case errorCase() const { return m_case; }
    int status() const { return m_status; }
    bool isRejection(int status) const { return m_case == Case::rejected && m_status == status; }

    /// The text shown to the user, in the user's language.
    QString message() const;
    /// The same text in English, for logs.
    QString englishMessage() const;

    QString domain() const override { return QStringLiteral("MeetingShareError"); }
    int code() const override { return m_case == Case::rejected ? m_status : -1 - int(m_case); }
    QString localizedDescription() const override { return englishMessage(); }

private:
    Case m_case;
    int m_status;
};

/// An answer of the share API whose body does not have the expected form.
class MeetingShareDecodeError : public Error {
public:
    QString domain() const override { return QStringLiteral("MeetingShareDecodeError"); }
    int code() const override { return 0; }
    QString localizedDescription() const override { return QStringLiteral("The share answer could not be read"); }
};

/// The share operations the share-link controller needs; the service below
/// is the real one.
class MeetingShareClient {
public:
    virtual ~MeetingShareClient() = default;
    /// Whether an account key is stored; without one nothing is ever sent.
    virtual QCoro::Task<bool> accountStored() = 0;
    virtual QCoro::Task<MeetingShareLink> createShare(MeetingShareContent content,
                                                      std::optional<MeetingShareAccess> access) = 0;
    virtual QCoro::Task<std::optional<MeetingShareAccess>>
    updateShare(MeetingShareLink link, MeetingShareContent content, std::optional<MeetingShareAccess> access) = 0;
    virtual QCoro::Task<MeetingSharePolicy> fetchPolicy() = 0;
};

/// Share links of meeting notes on the product's API: create, update (content
/// and access) and the organisation's policy. Updates of one link are sent
/// one after another in call order; a content update can wait in the
/// debouncer. Nothing is sent without a stored account key. Main thread only.
class MeetingShareService final : public QObject, public MeetingShareClient {
    Q_OBJECT
public:
    static constexpr auto kCreatePath = "/meetings/share";
    static constexpr auto kUpdatePathPrefix = "/meetings/share/";
    static constexpr auto kPolicyPath = "/meetings/share/policy";
    static constexpr double kTimeoutSeconds = 30.0;
    /// Larger answers are refused; real ones are a few hundred bytes.
    static constexpr qint64 kMaximumAnswerBytes = qint64(1) << 20;
    /// User-defaults key of the web-app address whose host created links carry.
    static constexpr auto kWebAppURLKey = "shareWebAppURL";
    static constexpr auto kDefaultWebAppURL = "https://app.velmorandine.example";

    using FailureHandler = std::function<QCoro::Task<void>(std::exception_ptr)>;
    using ContentMaker = std::function<QCoro::Task<MeetingShareContent>()>;

    MeetingShareService(HttpClient& http, APIManager& api, AccountManager& account, Vault& vault,
                        UserDefaults& defaults, ShareDelayScheduler& scheduler = ShareDelayScheduler::system(),
                        QObject* parent = nullptr);
    ~MeetingShareService() override;

    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    /// Tests shorten the 30-second limit.
    void setTimeoutSeconds(double seconds) { m_timeoutSeconds = seconds; }
    MeetingShareUpdateDebouncer& debouncer() { return m_debouncer; }

    QCoro::Task<bool> accountStored() override;
    /// The new link, checked: https, the web app's host, "/share/<id>" and a future expiry.
    QCoro::Task<MeetingShareLink> createShare(MeetingShareContent content,
                                              std::optional<MeetingShareAccess> access) override;
    /// Replaces a waiting debounced update of the link, waits for a running
    /// one, then sends; an expired link is refused as a 404 without a request.
    /// Returns the access the service now reports.
    QCoro::Task<std::optional<MeetingShareAccess>> updateShare(MeetingShareLink link, MeetingShareContent content,
                                                               std::optional<MeetingShareAccess> access) override;
    /// A content update whose failure goes to `onFailure`; never throws.
    /// Without an account key it does nothing.
    QCoro::Task<void> pushContentUpdate(MeetingShareLink link, MeetingShareContent content, FailureHandler onFailure);
    /// The same through the debouncer.
    void scheduleContentUpdate(MeetingShareLink link, MeetingShareContent content, FailureHandler onFailure);
    /// The same, the content made only once the delay has passed: a burst of
    /// edits makes it once.
    void scheduleContentUpdate(MeetingShareLink link, ContentMaker makeContent, FailureHandler onFailure);
    QCoro::Task<MeetingSharePolicy> fetchPolicy() override;

    /// Whether an update of the link is registered as running.
    bool hasUpdateInFlight(const QUuid& id) const { return m_inFlight.contains(id); }

private:
    struct Completion;
    struct InFlight {
        QUuid token;
        std::shared_ptr<Completion> completion;
    };

    QCoro::Task<HttpRequest> makeRequest(QByteArray method, QString path, std::optional<QJsonObject> body);
    QCoro::Task<void> runUpdate(std::shared_ptr<Completion> previous, std::shared_ptr<Completion> completion,
                                QUuid token, MeetingShareLink link, MeetingShareContent content,
                                std::optional<MeetingShareAccess> access);
    QCoro::Task<std::optional<MeetingShareAccess>> sendUpdate(MeetingShareLink link, MeetingShareContent content,
                                                              std::optional<MeetingShareAccess> access);
    void validateCreated(const MeetingShareLink& link) const;
    QDateTime now() const { return m_now ? m_now() : QDateTime::currentDateTimeUtc(); }

    HttpClient& m_http;
    APIManager& m_api;
    AccountManager& m_account;
    Vault& m_vault;
    UserDefaults& m_defaults;
    MeetingShareUpdateDebouncer m_debouncer;
    QHash<QUuid, InFlight> m_inFlight;
    std::function<QDateTime()> m_now;
    double m_timeoutSeconds = kTimeoutSeconds;
};

} // namespace velm
