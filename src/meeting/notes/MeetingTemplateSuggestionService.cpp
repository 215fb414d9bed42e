/*
 * Keeps the list of suggested meeting templates, filled from the cache file at construction and
 * replaced by each successful fetch. refreshIfStale() limits how often a fetch starts; refresh()
 * looks up the account key, signs the request, bounds the answer's size, decodes it, publishes the
 * list and then writes the cache. Cache and network answers go through the same
 * decodeSuggestions(). The fetch is a coroutine that may outlive the service, so it checks a
 * guarded pointer after each wait before touching a member.
 */
#include "meeting/notes/MeetingTemplateSuggestionService.h"

#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"

#include <QCoroNetworkReply>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace velm {

namespace {

const QString kFetchFailed = QStringLiteral("Could not fetch meeting template suggestions: ");

// Makes names comparable by dropping case, spaces and punctuation: "1:1 Sync!" and "11 sync" both
// become "11sync". Names made of symbols alone all fold to the same empty string.
QString foldedName(const QString& name)
{
    QString folded;
    // Walks whole code points, not UTF-16 units, so a letter stored as a surrogate pair is
    // classified correctly.
    for (const char32_t codePoint : name.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint))
            folded.append(QString::fromUcs4(&codePoint, 1));
    }
    return folded;
}

} // namespace

MeetingTemplateSuggestionService::MeetingTemplateSuggestionService(APIManager& api, AccountManager& account,
                                                                   Vault& vault, std::function<QString()> cachePath,
                                                                   QObject* parent)
    : QObject(parent), m_api(api), m_account(account), m_vault(vault), m_cachePath(std::move(cachePath))
{
    // No cache yet (the everyday case until the service answers) is seen
    // without an exception: one thrown at launch faults in some 600 kB of
    // the program's unwind tables, resident from then on.
    const QString cache = m_cachePath();
    if (!QFileInfo::exists(cache))
        return;
    try {
        // A cache that can be read but not decoded gives none, and the list stays empty just as
        // after an exception.
        if (auto cached = decodeSuggestions(readFileContents(cache, kMaximumBodyBytes)))
            m_suggestions = std::move(*cached);
    } catch (const std::exception&) {
        // An unreadable cache: the list starts empty.
    }
}

MeetingTemplateSuggestionService::~MeetingTemplateSuggestionService() = default;

// An empty "templates" array is a valid answer and gives an empty list, which in refresh()
// replaces the current one; none is kept for documents of the wrong shape.
std::optional<QList<MeetingTemplate>> MeetingTemplateSuggestionService::decodeSuggestions(const QByteArray& body,
                                                                                          QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Reading on before the checks is harmless: a failed parse leaves a null document, whose
    // object is empty and whose value is undefined, so isArray() is false.
    const QJsonValue templates = document.object().value(QStringLiteral("templates"));
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || !templates.isArray()) {
        // The parser's message comes first. A body such as [] parses without error and gets the
        // second text.
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("no \"templates\" array");
        return std::nullopt;
    }
    QList<MeetingTemplate> result;
    for (const QJsonValue& entry : templates.toArray()) {
        auto suggestion = MeetingTemplate::fromJson(entry.toObject());
        if (!entry.isObject() || !suggestion)
            continue;
        // Overrides whatever star the JSON carries.
        suggestion->isStarred = false;
        result << *suggestion;
    }
    return result;
}

QList<MeetingTemplate> MeetingTemplateSuggestionService::visibleSuggestions(const QList<MeetingTemplate>& suggestions,
                                                                            const QSet<QString>& excludingKeys,
                                                                            const QStringList& existingNames)
{
    QSet<QString> names;
    for (const QString& name : existingNames)
        names.insert(foldedName(name));
    QList<MeetingTemplate> visible;
    for (const MeetingTemplate& suggestion : suggestions) {
        // A suggestion dropped for its key does not reserve its name, so a later one with the same
        // name and another key can still be shown.
        if (excludingKeys.contains(suggestion.key))
            continue;
        const QString folded = foldedName(suggestion.name);
        if (names.contains(folded))
            continue;
        // Also removes duplicates among the suggestions themselves: the first of two equal folded
        // names wins.
        names.insert(folded);
        visible << suggestion;
    }
    return visible;
}

void MeetingTemplateSuggestionService::refreshIfStale()
{
    const QDateTime current = now();
    // With the limit of 300, a call 299 seconds after the last start returns and one at 300
    // seconds fetches.
    if (m_lastRefreshedAt && m_lastRefreshedAt->secsTo(current) < kStaleAfterSeconds)
        return;
    // Set before the fetch starts, so a call made while one is still running returns above.
    // refresh() itself neither reads nor sets this time.
    m_lastRefreshedAt = current;
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with this temporary lambda at the first suspension. The dropped
    // task keeps running, as QCoro tasks do.
    [](QPointer<MeetingTemplateSuggestionService> self) -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<> fetch = self->refresh();
        co_await std::move(fetch);
    }(this);
}

QCoro::Task<> MeetingTemplateSuggestionService::refresh()
{
    QPointer<MeetingTemplateSuggestionService> self(this);
    // The product's service is used only on behalf of a signed-in account.
    auto keyLookup = m_vault.string(VaultItemKind::accountKey);
    const std::optional<QString> accountKey = co_await std::move(keyLookup);
    // A missing or blank key ends the fetch without a log line, since being signed out is no
    // failure.
    if (!self || accountKey.value_or(QString()).trimmed().isEmpty())
        co_return;

    QUrl url;
    try {
        url = m_api.makeURL(QString::fromLatin1(kPath));
    } catch (const std::exception& error) {
        logError(kFetchFailed + QString::fromUtf8(error.what()));
        co_return;
    }
    auto headerLookup = m_account.signedHeaders();
    const APIManager::Headers headers = co_await std::move(headerLookup);
    if (!self)
        co_return;

    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    bool oversized = false;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &oversized](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so the received count has to be tested too.
        if (received > kMaximumBodyBytes || total > kMaximumBodyBytes) {
            oversized = true;
            reply->abort();
        }
    });
    auto finished = qCoro(reply).waitForFinished();
    co_await std::move(finished);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply,
                                                                         [](QNetworkReply* r) { r->deleteLater(); });
    if (!self)
        co_return;

    // Tested before the status, because an aborted answer may already carry status 200 and its cut
    // body would otherwise go on to be decoded.
    if (oversized) {
        logError(kFetchFailed + QStringLiteral("the answer is larger than %1 bytes").arg(kMaximumBodyBytes));
        co_return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived, so the network error is the reason to log. An error
    // that comes with a status, such as 404, goes to the next check.
    if (reply->error() != QNetworkReply::NoError && !status.isValid()) {
        logError(kFetchFailed + reply->errorString());
        co_return;
    }
    if (!status.isValid() || status.toInt() != 200) {
        logError(QStringLiteral("Meeting template suggestions request failed"));
        co_return;
    }
    const QByteArray body = reply->readAll();
    // Exactly 1048576 bytes still pass; one more is refused.
    if (body.size() > kMaximumBodyBytes) {
        logError(kFetchFailed + QStringLiteral("the answer is larger than %1 bytes").arg(kMaximumBodyBytes));
        co_return;
    }
    QString decodeError;
    auto decoded = decodeSuggestions(body, &decodeError);
    if (!decoded) {
        logError(kFetchFailed + decodeError);
        co_return;
    }
    // Replaced before the signal, so a listener that reads suggestions() gets the new list.
    m_suggestions = std::move(*decoded);
    emit suggestionsChanged();
    // Reached only after decoding succeeded, so a malformed answer never overwrites a usable
    // cache. The bytes are stored as received.
    try {
        // Atomically, so a crash never leaves half a cache behind.
        writeFileAtomically(m_cachePath(), body);
    } catch (const std::exception&) {
        // The new list is shown all the same; the next fetch writes again.
    }
}

} // namespace velm
