/*
 * Keeps the signed-in account in step with the server: it fetches inference keys, creates users
 * and applies account replies to the vault, the user defaults and the model settings. Key requests
 * are signed with the device identifier and account key and retried with growing pauses, while
 * user creation goes through the API client once. Stored values are written before the account
 * change is announced. The work on models, modes and recordings is done by optional callbacks,
 * each checked before use. Coroutines here can outlive the object, so some steps test a guarded
 * pointer after a wait.
 */
#include "cloud/AccountManager.h"

#include "catalog/ModelConfiguration.h"
#include "cloud/Vault.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/RequestSigner.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"
#include "util/http/HttpError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

#include <qcorotimer.h>

namespace velm {

QString AccountAPIError::localizedDescription() const
{
    // Only the blocked case carries its status into the text, as in "blockedStatusCode(429)".
    switch (m_case) {
    case Case::blockedStatusCode: return QStringLiteral("blockedStatusCode(%1)").arg(m_status);
    case Case::invalidStatusCode: return QStringLiteral("invalidStatusCode");
    case Case::missingAPIKey: return QStringLiteral("missingAPIKey");
    case Case::invalidResponse: return QStringLiteral("invalidResponse");
    case Case::maxRetriesExceeded: return QStringLiteral("maxRetriesExceeded");
    }
    return {};
}

AccountManager::AccountManager(HttpClient& http, APIManager& api, Vault& vault, UserDefaults& defaults,
                               QString deviceIdentifier, QObject* parent)
    : QObject(parent), m_http(http), m_api(api), m_vault(vault), m_defaults(defaults),
      m_deviceIdentifier(std::move(deviceIdentifier))
{
}

QString AccountManager::userEmail() const
{
    return m_defaults.stringValue(QString::fromLatin1(kUserEmailKey));
}

// Adds a signature to the standard headers. It covers the device identifier followed directly by
// the trimmed account key, not the body as in the API client. Without a stored key, the identifier
// alone is signed.
QCoro::Task<APIManager::Headers> AccountManager::signedHeaders()
{
    const QString key = (co_await m_vault.string(VaultItemKind::accountKey)).value_or(QString()).trimmed();
    APIManager::Headers headers = m_api.standardHeaders(m_deviceIdentifier);
    headers.append({QStringLiteral("X-Signature"), hmacSignature((m_deviceIdentifier + key).toUtf8())});
    co_return headers;
}

// Makes a single attempt and reports each kind of failure as its own exception; the caller's loop
// decides from the type whether to try again.
QCoro::Task<QString> AccountManager::requestOnce(HttpRequest request)
{
    const HttpResponse response = co_await m_http.send(std::move(request));
    if (response.status <= 0)
        throw AccountAPIError(AccountAPIError::Case::invalidResponse);
    if (!response.isSuccess()) {
        logErrorMessage(QStringLiteral("Fetching API key returned invalid response code: %1").arg(response.status));
        // These two statuses get a case of their own because the retry loop gives up on them at
        // once.
        if (response.status == 403 || response.status == 429)
            throw AccountAPIError(AccountAPIError::Case::blockedStatusCode, response.status);
        throw AccountAPIError(AccountAPIError::Case::invalidStatusCode);
    }
    QString reason;
    const std::optional<QJsonValue> json = parseJsonBody(response.body, &reason);
    if (!json)
        throw APIManagerError(APIManagerError::Case::invalidResponseJSON);
    // A reply that is not an object reads as an empty one here, so the lookup is harmless and the
    // check below reports a missing key.
    const QJsonValue key = json->toObject().value(QLatin1String("key"));
    if (!json->isObject() || !key.isString())
        throw AccountAPIError(AccountAPIError::Case::missingAPIKey);
    co_return key.toString();
}

// Sends a key request up to three times. Address, headers and signature are built once before the
// loop, so an account key changed during the pauses is not picked up by later attempts.
QCoro::Task<QString> AccountManager::request(QString path)
{
    HttpRequest request;
    // The account API base is the API host with a trailing slash; makeURL
    // refuses a path that does not form a valid address.
    request.url = m_api.makeURL(QLatin1Char('/') + path);
    request.method = "POST";
    request.timeoutSeconds = kKeyRequestTimeoutSeconds;
    for (const auto& [name, value] : co_await signedHeaders())
        request.setHeader(name.toUtf8(), value.toUtf8());
    request.setHeader("Content-Type", "application/json");
    request.body = "{}";

    constexpr int kMaxAttempts = 3;
    QPointer<AccountManager> self(this);
    for (int attempt = 1;; ++attempt) {
        // A coroutine may not await inside a catch handler, so the handlers only keep the
        // exception and the pause follows after them.
        std::exception_ptr failure;
        try {
            // Each attempt gets its own copy of the request, as the call consumes what it is
            // given.
            co_return co_await requestOnce(request);
        } catch (const AccountAPIError& error) {
            if (error.errorCase() == AccountAPIError::Case::blockedStatusCode)
                throw;
            logErrorMessage(QStringLiteral("API error: ") + error.localizedDescription());
            failure = std::current_exception();
        } catch (const HttpError& error) {
            // A cancelled transfer is retried like other failures, but on the third attempt it
            // ends as maxRetriesExceeded instead of the original error.
            if (error.code() == HttpError::cancelled) {
                logErrorMessage(QStringLiteral("Request was cancelled: ") + error.localizedDescription());
                if (attempt == kMaxAttempts)
                    throw AccountAPIError(AccountAPIError::Case::maxRetriesExceeded);
            } else {
                logErrorMessage(QStringLiteral("API error: ") + error.localizedDescription());
            }
            failure = std::current_exception();
        } catch (const Error& error) {
            // Takes the remaining errors, among them the invalidResponseJSON that requestOnce
            // throws, so an unreadable reply is retried too.
            logErrorMessage(QStringLiteral("API error: ") + error.localizedDescription());
            failure = std::current_exception();
        }
        // The last failure is passed on unchanged, without a further pause.
        if (attempt == kMaxAttempts)
            std::rethrow_exception(failure);
        // The pause doubles each time: one retry unit after the first attempt and two after the
        // second.
        co_await QCoro::sleepFor(m_retryUnit * (1 << (attempt - 1)));
        // The object may be destroyed during the pause, and the next attempt would use its
        // members.
        if (!self)
            throw AccountAPIError(AccountAPIError::Case::maxRetriesExceeded);
    }
}

// Returns an inference key for the region, from memory while it is fresh. One key is held at a
// time, so asking for a second region replaces the first, and going back to the first needs a new
// request.
QCoro::Task<QString> AccountManager::fetchInferenceKey(QString region)
{
    if (m_inferenceV2APIKey && m_inferenceV2APIKeySetAt && m_inferenceV2APIKeyRegion &&
        *m_inferenceV2APIKeyRegion == region &&
        m_inferenceV2APIKeySetAt->msecsTo(now()) < qint64(kInferenceKeyValiditySeconds * 1000))
        co_return *m_inferenceV2APIKey;
    // The region comes from the service's own list, but it still travels in
    // a query: encode it so that it can add no parameter of its own.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(region));
    // Encoding turns "eu&x=1" into "eu%26x%3D1", which stays one value. If the request throws, the
    // fields below keep their old contents.
    const QString key = co_await request(QStringLiteral("v2/inference/key?region=") + encoded);
    m_inferenceV2APIKey = key;
    // The age counts from the arrival of the key, not from the start of the request, which may
    // have spent time on retries.
    m_inferenceV2APIKeySetAt = now();
    m_inferenceV2APIKeyRegion = region;
    co_return key;
}

namespace {

struct UserObjectResponse {
    QString id;
    QString email;
    // Both fields must be present as strings, or the API client throws invalidResponseJSON. Empty
    // strings pass here and are caught in createUser.
    static std::optional<UserObjectResponse> fromJson(const QJsonValue& value)
    {
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(QLatin1String("id"));
        const QJsonValue email = object.value(QLatin1String("email"));
        if (!value.isObject() || !id.isString() || !email.isString())
            return std::nullopt;
        return UserObjectResponse{id.toString(), email.toString()};
    }
};

} // namespace

QCoro::Task<void> AccountManager::createUser(QString email)
{
    const QString key = (co_await m_vault.string(VaultItemKind::accountKey)).value_or(QString()).trimmed();
    const QJsonObject body{{QStringLiteral("account_key"), key}, {QStringLiteral("email"), email}};
    const auto reply = co_await m_api.sendRequest<UserObjectResponse>(APIManager::HTTPMethod::post,
                                                                      QStringLiteral("/users/create"), body, true);
    // A successful reply that cannot be decoded has already thrown, so missing data here means an
    // unsuccessful status, which leaves this function as invalidResponseJSON.
    if (!reply.data) {
        logErrorMessage(QStringLiteral("No data in response"));
        throw APIManagerError(APIManagerError::Case::invalidResponseJSON);
    }
    if (reply.data->id.isEmpty() || reply.data->email.isEmpty()) {
        logErrorMessage(QStringLiteral("Email or ID in response found to be empty"));
        throw APIManagerError(APIManagerError::Case::invalidResponseJSON);
    }
    // The address stored is the one the server returned, which may differ from the one passed in.
    // Nothing is stored before both checks have passed.
    m_defaults.setValue(QString::fromLatin1(kUserEmailKey), reply.data->email);
    m_defaults.setValue(QString::fromLatin1(kUserIDKey), reply.data->id);
}

// Applies a server reply in a fixed order: key and user details, organisation policy, the change
// signal, then models and modes.
QCoro::Task<void> AccountManager::applyAccountReply(AccountPolicyReply reply, QString accountKey)
{
    co_await m_vault.setString(accountKey.trimmed(), VaultItemKind::accountKey);
    // A missing or empty value keeps what is stored, so a sparse reply does not wipe the user's
    // details.
    if (reply.userEmail && !reply.userEmail->isEmpty())
        m_defaults.setValue(QString::fromLatin1(kUserEmailKey), *reply.userEmail);
    if (reply.userName && !reply.userName->isEmpty())
        m_defaults.setValue(QString::fromLatin1(kUserNameKey), *reply.userName);

    // Three outcomes: an organisation in the reply replaces the stored policy, a reply that was
    // checked and has none removes it, and an unchecked reply leaves it alone.
    if (reply.organization) {
        OrganizationVaultData policy;
        policy.organization = *reply.organization;
        policy.cloudModelsEnabled = reply.enableCloudModels;
        policy.syncStatsEnabled = reply.enableSyncStats;
        policy.recordSystemAudioEnabled = reply.enableSystemAudioRecording;
        policy.speakerSeparationEnabled = reply.enableSpeakerSeparation;
        policy.recordingRetentionDuration = reply.recordingRetentionDuration;
        co_await m_vault.setOrganizationPolicy(policy);
        // Zero or less starts no deletion. The task is not awaited, so a long clean-up does not
        // hold up the rest of the reply, and its failure does not reach this function.
        if (reply.recordingRetentionDuration > 0)
            enforceRetention(reply.recordingRetentionDuration); // runs on by itself
    } else if (reply.organizationChecked.value_or(false)) {
        co_await m_vault.removeItem(VaultItemKind::organization);
    }
    // Sent after the vault and defaults are written, so listeners read the new values; the models
    // below are not yet saved at this point.
    emit accountChanged();

    QSet<QString> keptIDs;
    for (const OrganizationModel& model : reply.models.value_or(QList<OrganizationModel>())) {
        keptIDs.insert(model.id);
        if (m_effects.saveModelConfiguration)
            co_await m_effects.saveModelConfiguration(model.toModelConfiguration());
        if (m_effects.addFavoriteModel)
            m_effects.addFavoriteModel(model.id);
    }
    // Runs after the loop, when the set of ids to keep is complete. Without the organisation
    // check, a reply that merely left out the models would pass an empty set and count as a
    // removal.
    if (reply.organizationChecked.value_or(false) && m_effects.removeOrganizationModels) {
        const QSet<QString> removed = m_effects.removeOrganizationModels(keptIDs);
        if (m_effects.repointModes)
            m_effects.repointModes(removed);
    }
    // Comes last and for every reply, so it works on the new policy and the updated models.
    if (m_effects.moveMeetingModeOffCloudModels)
        m_effects.moveMeetingModeOffCloudModels();
}

QCoro::Task<void> AccountManager::enforceRetention(double seconds)
{
    if (!m_effects.deleteRecordingsOlderThan)
        co_return;
    // Guards the wait below: if the object is gone when the deletion ends, nothing more is logged
    // or announced.
    QPointer<AccountManager> self(this);
    const int deleted = co_await m_effects.deleteRecordingsOlderThan(seconds);
    if (deleted <= 0 || !self)
        co_return;
    logMessage(QStringLiteral("Org retention enforcement: deleted %1 recording(s) older than %2s")
                   .arg(deleted)
                   .arg(QString::number(seconds, 'f', 1)));
    NotificationCenter::defaultCenter().postOnMain(QString(notifications::recordingDeleted));
    emit retentionEnforced(deleted);
}

} // namespace velm
