/*
 * Turns one snapshot of the custom model form into a stored model. save() is a coroutine that
 * checks the organisation's policy, awaits the connection test and, when that passes without being
 * cancelled, builds the record, awaits its storing and makes it a favourite. The record comes from
 * configuration(), which reads the same snapshot that was tested and takes the address parts from
 * endpointOf(). The words of a failed test go into a shared string that outlives the saver if the
 * coroutine still needs it.
 */
#include "ui/models/CustomModelSaver.h"

#include "catalog/ModelManager.h"
#include "catalog/OrganizationPolicySource.h"
#include "modes/SettingsManager.h"
#include "ui/models/CustomModelEndpoints.h"

#include <QCoreApplication>
#include <QUrlQuery>

namespace velm {

namespace {

QString schemeName(const IntelligenceProvider& provider)
{
    return provider.hostScheme == IntelligenceProviderHostScheme::http ? QStringLiteral("http")
                                                                       : QStringLiteral("https");
}

// Used for providers with a fixed host only; a custom address brings its own path and is completed
// by normalizedChatCompletionsURL() instead.
QString presetPath(const IntelligenceProvider& provider)
{
    if (provider == IntelligenceProvider::anthropic())
        return QStringLiteral("/v1/messages");
    if (provider == IntelligenceProvider::groq())
        return QStringLiteral("/openai/v1/chat/completions");
    return QStringLiteral("/v1/chat/completions");
}

/// The endpoint of the record; invalid when there is none.
QUrl endpointOf(const CustomModelFormInput& input)
{
    if (input.provider == IntelligenceProvider::custom()) {
        // The scheme is looked for without regard to case, as the field's
        // fix-up does: "HTTP://host" is an address with a scheme.
        const QString lowered = input.customURL.toLower();
        // An address typed without a scheme gets the provider's own in front. Otherwise
        // "myhost:8080" could be parsed with "myhost" as its scheme.
        const QString text = lowered.startsWith(u"http://") || lowered.startsWith(u"https://")
                                 ? input.customURL
                                 : schemeName(input.provider) + QStringLiteral("://") + input.customURL;
        if (text.isEmpty())
            return {};
        // An address that cannot be normalised becomes an empty QUrl, which configuration() takes
        // as no endpoint and leaves the host fields at their defaults.
        try {
            return normalizedChatCompletionsURL(text);
        } catch (const std::exception&) {
            return {};
        }
    }
    return QUrl(schemeName(input.provider) + QStringLiteral("://") + input.provider.host + presetPath(input.provider));
}

} // namespace

bool CustomModelSaver::mayStart(const CustomModelFormInput& input) const
{
    return input.editingModel || cloudModelsAllowed(m_deps.organizationPolicy);
}

QString CustomModelSaver::recordName(const CustomModelFormInput& input)
{
    if (!input.modelName.isEmpty())
        return input.modelName;
    if (input.provider == IntelligenceProvider::custom()) {
        if (!input.customProviderName.isEmpty())
            return input.customProviderName;
        return QCoreApplication::translate("CustomModelFormView", "Custom Model");
    }
    return input.selectedModel.name;
}

ModelConfiguration CustomModelSaver::configuration(const CustomModelFormInput& input)
{
    ModelConfiguration record;
    // Carrying the id over ties the record to the model being edited instead of describing another
    // one.
    if (input.editingModel)
        record.id = input.editingModel->id;
    record.name = recordName(input);
    record.providerID = input.provider.id;
    const bool custom = input.provider == IntelligenceProvider::custom();
    record.modelID = custom ? input.customModelID : input.selectedModelID;
    record.APIKey = input.apiKey;
    // The key goes in as typed, so the flag has to mark it as clear text.
    record.APIKeyEncrypted = false;
    record.type = input.selectedModel.type;
    const QUrl endpoint = endpointOf(input);
    if (endpoint.isValid() && !endpoint.isEmpty()) {
        record.hostScheme = endpoint.scheme();
        record.hostURL = endpoint.host();
        if (endpoint.port() >= 0)
            record.hostPort = endpoint.port();
        record.completionPath = endpoint.path();
        if (endpoint.hasQuery()) {
            QMap<QString, QString> parameters;
            // The map holds one value per name, so "a=1&a=2" ends as a=2. Names and values are
            // stored decoded.
            for (const auto& [name, value] : QUrlQuery(endpoint).queryItems(QUrl::FullyDecoded))
                parameters.insert(name, value);
            if (!parameters.isEmpty())
                record.queryParams = parameters;
        }
    }
    record.format = input.provider == IntelligenceProvider::anthropic() ? ModelFormat::anthropic : ModelFormat::openai;
    record.isOrgModel = false;
    return record;
}

QCoro::Task<CustomModelSaveOutcome> CustomModelSaver::save(CustomModelFormInput input,
                                                           std::shared_ptr<ConnectionTestCancellation> cancellation)
{
    if (!mayStart(input))
        co_return CustomModelSaveOutcome::blockedByOrganization;
    // Copies: the saver may be gone when the test answers; the managers and
    // the endpoints live as long as the application.
    ModelManager& models = m_deps.models;
    SettingsManager& settings = m_deps.settings;
    // Shared ownership keeps this string alive across the awaits. After the first co_await only
    // locals and the parameters kept in the coroutine's frame are used, never a member.
    std::shared_ptr<QString> failure = m_lastConnectionFailure;
    failure->clear();
    auto test = m_deps.endpoints.testConnection(input.provider, input.apiKey, input.customURL, input.selectedModel,
                                                cancellation);
    const ConnectionTestResult result = co_await test;
    // Looked at before the result, so an aborted test counts as abandoned whether it passed or
    // failed, and no failure text is written.
    if (cancellation && cancellation->isAborted())
        co_return CustomModelSaveOutcome::abandoned;
    if (!result.passed) {
        *failure = result.failure;
        co_return CustomModelSaveOutcome::connectionFailed;
    }
    const ModelConfiguration record = configuration(input);
    auto store = models.saveModelConfiguration(record);
    const bool stored = co_await store;
    if (!stored)
        co_return CustomModelSaveOutcome::notStored;
    // Comes after the store has succeeded, so no favourite points at a record that was not
    // written.
    settings.addFavoriteModel(record.id);
    co_return CustomModelSaveOutcome::saved;
}

} // namespace velm
