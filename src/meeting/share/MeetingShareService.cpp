/*
 * Creates and updates share links over HTTP and fetches the organisation's share policy. Requests
 * go through makeRequest, which needs a stored account, and answers are checked for status, parsed
 * and then read by the strict readers of the share records. Updates of one link run one after
 * another: updateShare leaves a Completion in m_inFlight, and the next update of that link waits
 * for it. Scheduled content updates pass through the debouncer and pushContentUpdate before they
 * join the same queue. Bad statuses end as MeetingShareError and unreadable bodies as
 * MeetingShareDecodeError.
 */
#include "meeting/share/MeetingShareService.h"

#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"
#include "util/http/HttpRequest.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <coroutine>
#include <vector>

namespace velm {

namespace {

// Returns the untranslated source text, so message() can translate it and englishMessage() can use
// it as it is. An invalid response and statuses not listed fall through to the general text at the
// end. The context marked here has to match the one message() passes to translate(), or the
// translation is not found.
const char* messageSource(MeetingShareError::Case errorCase, int status)
{
    switch (errorCase) {
    case MeetingShareError::Case::accountRequired:
        return QT_TRANSLATE_NOOP("MeetingShareService", "Share links need a signed-in account.");
    case MeetingShareError::Case::invalidResponse: break;
    case MeetingShareError::Case::rejected:
        switch (status) {
        case 401:
            return QT_TRANSLATE_NOOP("MeetingShareService",
                                     "The meeting wasn't shared. Check your account and try again.");
        case 403:
            return QT_TRANSLATE_NOOP("MeetingShareService", "Your organization may restrict sharing, or this account "
                                                            "no longer has permission to update the link.");
        case 404:
            return QT_TRANSLATE_NOOP("MeetingShareService", "The share link has expired or is no longer available. "
                                                            "Open Share to create a new link.");
        case 409:
            return QT_TRANSLATE_NOOP("MeetingShareService",
                                     "The share link expires in under a minute and can no longer be updated. "
                                     "Create a new link after it expires.");
        case 429: return QT_TRANSLATE_NOOP("MeetingShareService", "Please wait a minute before trying to share again.");
        default: break;
        }
    }
    return QT_TRANSLATE_NOOP("MeetingShareService", "Could not update the share link. Please try again.");
}

// Used for both the update path and the comparison in validateCreated, so the two agree on how an
// id is written.
QString lowerIdText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

// An empty body is a parse error and throws like any other broken one. An array gets through here,
// but the record readers accept objects only and refuse it.
QJsonValue decodeBody(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw MeetingShareDecodeError();
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    throw MeetingShareDecodeError();
}

} // namespace

QString MeetingShareError::message() const
{
    return QCoreApplication::translate("MeetingShareService", messageSource(m_case, m_status));
}

QString MeetingShareError::englishMessage() const
{
    return QString::fromUtf8(messageSource(m_case, m_status));
}

/// The outcome of one update, and the callers waiting for it.
struct MeetingShareService::Completion {
    // Lets a caller that comes after the end go on at once instead of suspending with nobody left
    // to resume it.
    bool done = false;
    std::exception_ptr error;
    std::optional<MeetingShareAccess> access;
    std::vector<std::coroutine_handle<>> waiters;

    void finish()
    {
        // Set before the waiters are resumed. The error or access must be stored before finish()
        // is called, since waiters read them on waking. Emptying the list with exchange keeps a
        // handle from being resumed twice.
        done = true;
        // Resumed from the event loop, so no waiter runs inside the update's own frame.
        for (const std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
    }
    // The awaiter refers to this object without owning it, so whoever waits must hold the shared
    // pointer for as long as the wait lasts; updateShare and runUpdate keep it in their own
    // frames.
    auto wait()
    {
        struct Awaiter {
            Completion& completion;
            bool await_ready() const noexcept { return completion.done; }
            void await_suspend(std::coroutine_handle<> handle) { completion.waiters.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }
};

MeetingShareService::MeetingShareService(HttpClient& http, APIManager& api, AccountManager& account, Vault& vault,
                                         UserDefaults& defaults, ShareDelayScheduler& scheduler, QObject* parent)
    : QObject(parent), m_http(http), m_api(api), m_account(account), m_vault(vault), m_defaults(defaults),
      m_debouncer(scheduler)
{
    // Registers a default under the key validateCreated reads to learn which host a new link must
    // have.
    m_defaults.registerDefaults({{QString::fromLatin1(kWebAppURLKey), QString::fromLatin1(kDefaultWebAppURL)}});
}

MeetingShareService::~MeetingShareService() = default;

QCoro::Task<bool> MeetingShareService::accountStored()
{
    auto reading = m_vault.string(VaultItemKind::accountKey);
    const std::optional<QString> key = co_await std::move(reading);
    // A missing key and one of blanks alone both count as no account.
    co_return !key.value_or(QString()).trimmed().isEmpty();
}

QCoro::Task<HttpRequest> MeetingShareService::makeRequest(QByteArray method, QString path,
                                                          std::optional<QJsonObject> body)
{
    // Checked first, so without an account nothing is built or signed and the caller gets
    // accountRequired.
    const bool stored = co_await accountStored();
    if (!stored)
        throw MeetingShareError(MeetingShareError::Case::accountRequired);
    // Method texts other than "POST" and "PATCH" are treated as GET.
    const APIManager::HTTPMethod apiMethod = method == "POST"    ? APIManager::HTTPMethod::post
                                             : method == "PATCH" ? APIManager::HTTPMethod::patch
                                                                 : APIManager::HTTPMethod::get;
    auto making = m_api.makeRequest(apiMethod, std::move(path), false);
    HttpRequest request = co_await std::move(making);
    auto signing = m_account.signedHeaders();
    const APIManager::Headers headers = co_await std::move(signing);
    // The headers that came with the request are replaced by the signed ones. Content-Type has to
    // be set after this point, or it would be cleared too.
    request.headers.clear();
    for (const auto& [name, value] : headers)
        request.headers.append({name.toUtf8(), value.toUtf8()});
    request.timeoutSeconds = m_timeoutSeconds;
    request.maxResponseBytes = kMaximumAnswerBytes;
    if (body) {
        request.setHeader("Content-Type", "application/json");
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    co_return request;
}

QCoro::Task<MeetingShareLink> MeetingShareService::createShare(MeetingShareContent content,
                                                               std::optional<MeetingShareAccess> access)
{
    auto making = makeRequest("POST", QString::fromLatin1(kCreatePath), shareRequestBody(content, access));
    HttpRequest request = co_await std::move(making);
    auto sending = m_http.send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    // A status of zero or less is no HTTP status, so it is reported as an invalid response and not
    // as a rejection with a number.
    if (response.status <= 0)
        throw MeetingShareError(MeetingShareError::Case::invalidResponse);
    // Only 201 counts as created; another success status such as 200 is a rejection as well.
    if (response.status != 201)
        throw MeetingShareError::rejected(response.status);
    std::optional<MeetingShareLink> link = shareLinkFromAnswer(decodeBody(response.body));
    if (!link)
        throw MeetingShareDecodeError();
    // Runs before the link is returned, so a caller does not receive one that fails these checks.
    validateCreated(*link);
    co_return *link;
}

void MeetingShareService::validateCreated(const MeetingShareLink& link) const
{
    const QUrl url(link.url);
    const QUrl webApp(m_defaults.stringValue(QString::fromLatin1(kWebAppURLKey)));
    // The link must use https, share the configured web app's host, have its own id as the path
    // and still be live. The path is lowered because the id may arrive in capitals, while
    // lowerIdText gives small letters. The expiry test also catches text that does not parse,
    // which shareLinkFromAnswer lets through.
    const bool valid = url.scheme() == QLatin1String("https") && url.host() == webApp.host() &&
                       url.path().toLower() == QStringLiteral("/share/") + lowerIdText(link.id) &&
                       !isShareExpired(link, now());
    if (!valid)
        throw MeetingShareError(MeetingShareError::Case::invalidResponse);
}

QCoro::Task<std::optional<MeetingShareAccess>>
MeetingShareService::updateShare(MeetingShareLink link, MeetingShareContent content,
                                 std::optional<MeetingShareAccess> access)
{
    // An immediate update takes the place of a debounced one.
    m_debouncer.cancel(link.id);
    // Null when no update of this link is under way. Nothing suspends between this read and the
    // insert below, so two calls cannot both queue behind the same update.
    const std::shared_ptr<Completion> previous = m_inFlight.value(link.id).completion;
    const QUuid token = QUuid::createUuid();
    auto completion = std::make_shared<Completion>();
    // Replaces the earlier entry, so the map holds the newest update of a link. With A, B and C
    // started in turn, B waits for A and C for B. The entry must be in place before runUpdate
    // starts, because runUpdate removes it by its token.
    m_inFlight.insert(link.id, {token, completion});
    // The update runs on its own: a caller that stops waiting does not stop
    // it, and the next update of the link waits for it.
    runUpdate(previous, completion, token, link, std::move(content), access);
    co_await completion->wait();
    // The failure was stored by runUpdate, which runs apart from this call, and is raised again
    // here for the caller.
    if (completion->error)
        std::rethrow_exception(completion->error);
    co_return completion->access;
}

// Waits its turn, sends the update and records the outcome. The outcome of the previous update is
// not looked at, so a failure there does not stop this one. Errors go into the completion because
// updateShare does not await this task.
QCoro::Task<void> MeetingShareService::runUpdate(std::shared_ptr<Completion> previous,
                                                 std::shared_ptr<Completion> completion, QUuid token,
                                                 MeetingShareLink link, MeetingShareContent content,
                                                 std::optional<MeetingShareAccess> access)
{
    // The service can be destroyed while this coroutine is suspended, so members may be touched
    // after a wait only when this pointer still holds.
    QPointer<MeetingShareService> self(this);
    if (previous)
        co_await previous->wait();
    // The completion is still finished with an error, since its waiters would otherwise stay
    // suspended for good.
    if (!self) {
        completion->error = std::make_exception_ptr(MeetingShareError(MeetingShareError::Case::invalidResponse));
        completion->finish();
        co_return;
    }
    try {
        auto sending = sendUpdate(link, std::move(content), access);
        completion->access = co_await std::move(sending);
    } catch (...) {
        completion->error = std::current_exception();
    }
    if (self) {
        const auto entry = m_inFlight.constFind(link.id);
        // The token shows whether the entry is still this update's own. If a later update has
        // replaced it, removing it would let a further one start without waiting.
        if (entry != m_inFlight.cend() && entry->token == token)
            m_inFlight.erase(entry);
    }
    // Comes last, after the outcome is stored and the map is tidied, so resumed callers see both.
    completion->finish();
}

QCoro::Task<std::optional<MeetingShareAccess>> MeetingShareService::sendUpdate(MeetingShareLink link,
                                                                               MeetingShareContent content,
                                                                               std::optional<MeetingShareAccess> access)
{
    // Tested when the update's turn comes, not when it was asked for, as the link may expire in
    // the queue. It uses status 404, so the user reads the same text as when the server no longer
    // has the link.
    if (isShareExpired(link, now()))
        throw MeetingShareError::rejected(404);
    auto making = makeRequest("PATCH", QString::fromLatin1(kUpdatePathPrefix) + lowerIdText(link.id),
                              shareRequestBody(content, access));
    HttpRequest request = co_await std::move(making);
    auto sending = m_http.send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (response.status <= 0)
        throw MeetingShareError(MeetingShareError::Case::invalidResponse);
    if (response.status != 200)
        throw MeetingShareError::rejected(response.status);
    // Two levels of none: the outer means the answer could not be read and throws, the inner means
    // it named no access and is returned to the caller.
    const auto decoded = shareUpdateAccessFromAnswer(decodeBody(response.body));
    if (!decoded)
        throw MeetingShareDecodeError();
    co_return *decoded;
}

QCoro::Task<void> MeetingShareService::pushContentUpdate(MeetingShareLink link, MeetingShareContent content,
                                                         FailureHandler onFailure)
{
    QPointer<MeetingShareService> self(this);
    // A background update never asks for an account.
    const bool stored = co_await accountStored();
    // Ends quietly without calling onFailure, because a missing account is no failure for a
    // background update.
    if (!self || !stored)
        co_return;
    std::exception_ptr failure;
    try {
        // Passing no access keeps "access" out of the request body, so this update carries content
        // alone.
        auto updating = updateShare(std::move(link), std::move(content), std::nullopt);
        co_await std::move(updating);
    } catch (...) {
        failure = std::current_exception();
    }
    // The handler is awaited here because C++ does not allow co_await inside a catch block; the
    // exception is therefore carried out in `failure`. An empty handler means the failure is
    // dropped.
    if (failure && onFailure) {
        QCoro::Task<void> handling = onFailure(failure);
        co_await std::move(handling);
    }
}

void MeetingShareService::scheduleContentUpdate(MeetingShareLink link, MeetingShareContent content,
                                                FailureHandler onFailure)
{
    // Wraps finished content in a maker, so both overloads share one path. The closure keeps its
    // content and hands out a copy, which leaves it intact.
    ContentMaker made = [content = std::move(content)]() -> QCoro::Task<MeetingShareContent> {
        MeetingShareContent copy = content;
        co_return copy;
    };
    scheduleContentUpdate(std::move(link), std::move(made), std::move(onFailure));
}

void MeetingShareService::scheduleContentUpdate(MeetingShareLink link, ContentMaker makeContent,
                                                FailureHandler onFailure)
{
    // Copied first because `link` is moved into the closure within the same call, where the order
    // of evaluating arguments is not fixed.
    const QUuid id = link.id;
    QPointer<MeetingShareService> self(this);
    // The closure owns the link, the maker and the handler, since this function has returned by
    // the time a delayed action runs. The service is held by a pointer that turns null when it is
    // destroyed.
    m_debouncer.schedule(id,
                         [self, link = std::move(link), makeContent = std::move(makeContent),
                          onFailure = std::move(onFailure)]() -> QCoro::Task<void> {
                             if (!self)
                                 co_return;
                             // Content is made when the action runs rather than when it was
                             // scheduled, so a maker can deliver the notes as they are then.
                             QCoro::Task<MeetingShareContent> making = makeContent();
                             MeetingShareContent content = co_await std::move(making);
                             // Checked again because making the content may suspend, and the
                             // service can disappear in the meantime.
                             if (!self)
                                 co_return;
                             QCoro::Task<void> pushing = self->pushContentUpdate(link, std::move(content), onFailure);
                             co_await std::move(pushing);
                         });
}

// Follows the same path as the other requests, so it also needs a stored account and throws
// accountRequired without one. An unknown policy text counts as an unreadable answer rather than
// falling back to a default.
QCoro::Task<MeetingSharePolicy> MeetingShareService::fetchPolicy()
{
    auto making = makeRequest("GET", QString::fromLatin1(kPolicyPath), std::nullopt);
    HttpRequest request = co_await std::move(making);
    auto sending = m_http.send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (response.status <= 0)
        throw MeetingShareError(MeetingShareError::Case::invalidResponse);
    if (response.status != 200)
        throw MeetingShareError::rejected(response.status);
    std::optional<MeetingSharePolicy> policy = MeetingSharePolicy::fromJson(decodeBody(response.body));
    if (!policy)
        throw MeetingShareDecodeError();
    co_return *policy;
}

} // namespace velm
