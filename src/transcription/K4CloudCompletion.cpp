/*
 * Sends one prompt to the language endpoint, asking the regions one after another in ranked order
 * until one gives a usable answer. The body and key are prepared once and shared by all regions. A
 * network failure or a retryable status moves on to the next region, while any other error status,
 * or a success reply that cannot be used, ends the walk at once. If the regions run out, the most
 * recent failure is the one thrown.
 */
#include "transcription/K4Cloud.h"
#include "transcription/K4Requests.h"

#include "util/Logger.h"
#include "util/http/HttpClient.h"
#include "util/http/HttpError.h"

#include <QJsonDocument>

namespace velm {
namespace {

constexpr double kCompletionTimeoutSeconds = 120.0;

// Decides whether another region may do better. For example, 503 and 429 move on, while 400 and
// 404 return false and make the caller throw immediately.
bool isRetryableCompletionStatus(int status)
{
    return status >= 500 || status == 401 || status == 403 || status == 408 || status == 429;
}

} // namespace

QCoro::Task<QString> K4Cloud::languageCompletion(QString prompt, std::optional<QString> system,
                                                 std::optional<int> maxTokens)
{
    const QByteArray body =
        QJsonDocument(K4Requests::languageCompletionBody(prompt, system, maxTokens)).toJson(QJsonDocument::Compact);
    const QString key = co_await m_keys.fetchInferenceKey(QStringLiteral("us"));
    const QStringList order = orderedRegionIDs();

    // Stays null if no region yields a URL, which is how the end of the function tells "nothing
    // was tried" (code -1) from "everything failed".
    std::exception_ptr lastFailure;
    for (const QString& regionID : order) {
        const std::optional<QUrl> url =
            regionURL(regionID, QStringLiteral("/llm-completion"), QStringLiteral("K4-Language"));
        if (!url)
            continue;
        HttpRequest request;
        request.method = "POST";
        request.url = *url;
        request.timeoutSeconds = kCompletionTimeoutSeconds;
        request.setHeader("Content-Type", "application/json");
        request.setHeader("Authorization", "Bearer " + key.toUtf8());
        request.body = body;

        HttpResponse response;
        try {
            response = co_await m_http.send(request);
        } catch (const HttpError& error) {
            logErrorMessage(QStringLiteral("K4-Language network failure at region ") + regionID + QStringLiteral(": ") +
                            error.localizedDescription());
            // Keeps the caught error alive beyond this handler so that it can be rethrown after
            // the loop.
            lastFailure = std::current_exception();
            continue;
        }
        if (response.isSuccess()) {
            QJsonParseError parseError{};
            const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
            if (parseError.error != QJsonParseError::NoError)
                throw DomainError(QStringLiteral("NSCocoaErrorDomain"), 3840, parseError.errorString());
            const QJsonValue text = document.object().value(QStringLiteral("text"));
            // A reply that is valid JSON but not an object, such as an array, gives an empty
            // object above, so both cases end here.
            if (!document.isObject() || !text.isString())
                throw DomainError(kK4LanguageErrorDomain, 2, QStringLiteral("Missing 'text' in K4-Language response"));
            co_return text.toString();
        }
        DomainError error(kK4LanguageErrorDomain, response.status,
                          QStringLiteral("K4-Language returned %1: %2").arg(response.status).arg(response.bodyText()));
        if (!isRetryableCompletionStatus(response.status))
            throw error;
        // Sizes only: the body may echo the prompt.
        logErrorMessage(QStringLiteral("K4-Language %1 at region %2: %3 bytes")
                            .arg(response.status)
                            .arg(regionID)
                            .arg(response.body.size()));
        lastFailure = std::make_exception_ptr(error);
    }
    if (lastFailure)
        std::rethrow_exception(lastFailure);
    throw DomainError(kK4LanguageErrorDomain, -1, QStringLiteral("No K4 regions available"));
}

} // namespace velm
