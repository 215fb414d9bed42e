#pragma once

#include "cloud/APIManager.h"
#include "cloud/OrganizationPolicy.h"
#include "transcription/K4Cloud.h"
#include "util/Error.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <optional>

namespace velm {

class HttpClient;
class UserDefaults;
class Vault;
struct ModelConfiguration;

/// Failures of a key fetch from the account API.
class AccountAPIError : public Error {
public:
    enum class Case { blockedStatusCode, invalidStatusCode, missingAPIKey, invalidResponse, maxRetriesExceeded };

    explicit AccountAPIError(Case value, int status = 0) : m_case(value), m_status(status) {}
    Case errorCase() const { return m_case; }
    int status() const { return m_status; } ///< For blockedStatusCode.

    QString domain() const override { return QStringLiteral("AccountAPIError"); }
    int code() const override { return int(m_case); }
    QString localizedDescription() const override;

private:
    Case m_case;
    int m_status;
};

/// What applying an organisation's policy changes outside the account: the
/// model catalogue, the modes and the recordings. The composition root wires
/// these to the model manager, mode manager, settings and recording
/// database; an empty function is skipped.
struct AccountPolicyEffects {
    std::function<QCoro::Task<bool>(ModelConfiguration)> saveModelConfiguration;
    std::function<void(QString)> addFavoriteModel;
    /// Removes organisation models not kept; returns the removed ids.
    std::function<QSet<QString>(QSet<QString>)> removeOrganizationModels;
    std::function<void(QSet<QString>)> repointModes;
    std::function<void()> moveMeetingModeOffCloudModels;
    /// Deletes recordings older than the seconds; returns how many.
    std::function<QCoro::Task<int>(double)> deleteRecordingsOlderThan;
};

/// The account: signed headers, account-API key fetches, the regional
/// inference key, cloud user creation and the organisation policy.
/// Main thread only.
class AccountManager : public QObject, public InferenceKeySource {
    Q_OBJECT
public:
    static constexpr auto kUserEmailKey = "userEmail";
    static constexpr auto kUserNameKey = "userName";
    static constexpr auto kUserIDKey = "userID";
    static constexpr double kInferenceKeyValiditySeconds = 28800;
    static constexpr double kKeyRequestTimeoutSeconds = 30;

    AccountManager(HttpClient& http, APIManager& api, Vault& vault, UserDefaults& defaults, QString deviceIdentifier,
                   QObject* parent = nullptr);

    void setPolicyEffects(AccountPolicyEffects effects) { m_effects = std::move(effects); }
    /// Tests shorten the waits between attempts (1 and 2 units) and set the clock.
    void setRetryUnit(std::chrono::milliseconds unit) { m_retryUnit = unit; }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    QString userEmail() const;

    /// Standard headers plus "X-Signature": HMAC of the device identifier
    /// followed by the trimmed account key.
    QCoro::Task<APIManager::Headers> signedHeaders();
    /// POSTs "{}" with the signed headers to the account API path (relative,
    /// may carry a query) and returns the reply's "key"; three attempts.
    QCoro::Task<QString> request(QString path);
    /// The key for `region`, reused for eight hours per region.
    QCoro::Task<QString> fetchInferenceKey(QString region) override;
    /// Registers the cloud user for file sync; stores "userID" and "userEmail".
    QCoro::Task<void> createUser(QString email);
    /// Stores the account key and the organisation policy of an account reply.
    QCoro::Task<void> applyAccountReply(AccountPolicyReply reply, QString accountKey);
    QCoro::Task<void> enforceRetention(double seconds);

signals:
    void accountChanged();
    void retentionEnforced(int deletedCount);

private:
    QCoro::Task<QString> requestOnce(HttpRequest request);
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

    HttpClient& m_http;
    APIManager& m_api;
    Vault& m_vault;
    UserDefaults& m_defaults;
    QString m_deviceIdentifier;
    AccountPolicyEffects m_effects;
    std::chrono::milliseconds m_retryUnit{1000};
    std::function<QDateTime()> m_clock;

    std::optional<QString> m_inferenceV2APIKey;
    std::optional<QDateTime> m_inferenceV2APIKeySetAt;
    std::optional<QString> m_inferenceV2APIKeyRegion;
};

} // namespace velm
