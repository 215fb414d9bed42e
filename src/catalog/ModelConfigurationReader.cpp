/*
 * Loads stored model configurations tolerantly and turns them into catalogue models. A caller can
 * first ask whether a file needs key material, then read it; reading opens the sealed API key and
 * query parameters, fills a configuration and passes it through the same conversion that any
 * configuration takes. If a sealed part cannot be opened, the model still loads, but without a key
 * and with a flag saying so. The last function is independent of files and picks out organisation
 * models that have lost their provision.
 */
#include "catalog/ModelConfigurationReader.h"

#include "catalog/LenientJsonFields.h"
#include "catalog/ModelConfiguration.h"
#include "catalog/ProviderModelIDs.h"
#include "util/Encryption.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {
namespace {

using lenientjson::isTrue;
using lenientjson::optionalInt;
using lenientjson::optionalString;

// An absent format counts as openai. That case leaves the switch to share the final return, which
// also serves any value outside the enumeration.
IntelligenceProvider providerOfFormat(std::optional<ModelFormat> format)
{
    switch (format.value_or(ModelFormat::openai)) {
    case ModelFormat::anthropic:
        return IntelligenceProvider::anthropic();
    case ModelFormat::gemini:
        return IntelligenceProvider::gemini();
    case ModelFormat::grok:
        return IntelligenceProvider::grok();
    case ModelFormat::openai:
        break;
    }
    return IntelligenceProvider::openai();
}

QString stringOr(const QJsonObject& object, const char* key, const QString& fallback = {})
{
    return optionalString(object, key).value_or(fallback);
}

// Gives none for a missing key, a value that is not an object, or an object with even one member
// that is not a string; an empty object gives an empty map.
std::optional<QMap<QString, QString>> stringObject(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, QString> map;
    const QJsonObject members = value.toObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

// A file that cannot be read or parsed becomes an empty object, so configurationNeedsKeyMaterial()
// answers false for it without logging. readModelConfiguration() does its own reading because it
// has to report the failure.
QJsonObject configurationObject(const QString& path)
{
    try {
        return QJsonDocument::fromJson(readFileContents(path, FileSizeLimit::jsonStore)).object();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

bool configurationNeedsKeyMaterial(const QString& path)
{
    const QJsonObject object = configurationObject(path);
    // The key is marked as sealed by a separate flag, the parameters by the presence of text under
    // their own key. Either one is enough, and nothing is decrypted to find out.
    return isTrue(object, "APIKeyEncrypted") || object.value(QLatin1StringView(kSealedQueryParamsKey)).isString();
}

// Configurations carry no limits or ratings, so each configured model gets the same fixed ones. A
// cloud engine with the custom provider is what makes edition() reach its custom case and
// customEndpointURLString() build an address.
Model Model::fromConfiguration(const ModelConfiguration& configuration)
{
    Model model;
    model.id = configuration.id;
    model.name = configuration.name;
    model.type = configuration.type;
    model.engine = EngineType::cloud;
    model.language = QStringLiteral("all");
    // Translation is granted by exact model id, so an id that merely begins with one of these
    // names does not get it.
    model.translation = configuration.modelID == QLatin1StringView("whisper-1")
        || configuration.modelID == QLatin1StringView("whisper-large-v3");
    model.maxTokens = 4096;
    model.contextWindow = 16000;
    model.speed = 10;
    model.accuracy = 10;
    model.hostScheme = configuration.hostScheme;
    model.hostURL = configuration.hostURL;
    model.hostPort = configuration.hostPort;
    model.modelID = configuration.modelID;
    model.APIKey = configuration.APIKey;
    model.provider = IntelligenceProvider::custom();
    // The provider stays custom for every configured endpoint; the format records which provider's
    // protocol it speaks.
    model.format = providerOfFormat(configuration.format);
    // A stored path wins, even an empty one. The default follows the provider chosen in the form,
    // not model.provider, which is custom here.
    model.completionPath = configuration.completionPath.value_or(
        defaultCompletionPath(IntelligenceProvider::provider(configuration.providerID)));
    model.queryParams = configuration.queryParams;
    model.isOrgModel = configuration.isOrgModel;
    return model;
}

// Apart from an unreadable file or one that holds no JSON object, problems do not stop the
// loading: single values fall back to defaults, and unreadable sealed values are reported through
// apiKeyUnreadable.
std::optional<ConfiguredModel> readModelConfiguration(const QString& path, const std::optional<QString>& keyMaterial)
{
    QByteArray data;
    try {
        data = readFileContents(path, FileSizeLimit::jsonStore);
    } catch (const std::exception& error) {
        logErrorMessage("Could not read model config json file", path + ":", localizedDescriptionOf(error));
        return std::nullopt;
    }
    // Anything but a JSON object would load as a nameless model with an empty id.
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject()) {
        logErrorMessage(QStringLiteral("Skipping model config that is not a JSON object: ") + path);
        return std::nullopt;
    }
    const QJsonObject object = document.object();

    ModelConfiguration configuration;
    configuration.id = stringOr(object, "id");
    configuration.modelID = stringOr(object, "modelID");
    // The kind comes from the model id and the stored "type" is not consulted; an id that is not
    // known counts as a language model.
    configuration.type = knownModelType(configuration.modelID).value_or(ModelType::language);

    bool apiKeyUnreadable = false;
    QString apiKey = stringOr(object, "APIKey");
    // Must be worked out before decryption replaces `apiKey`, since afterwards an opened key looks
    // the same as one stored in the clear. A key of blanks only does not count.
    const bool keyInTheClear = !isTrue(object, "APIKeyEncrypted") && !apiKey.trimmed().isEmpty();
    if (isTrue(object, "APIKeyEncrypted")) {
        // The key material is trimmed here and again for the parameters, so both are opened with
        // the same text.
        const auto opened = decryptString(apiKey, keyMaterial.value_or(QString()).trimmed());
        // Never hand the sealed text on as if it were the key.
        if (opened) {
            apiKey = *opened;
        } else {
            apiKey.clear();
            apiKeyUnreadable = true;
        }
    }
    configuration.APIKey = apiKey;
    // From here on the configuration holds the opened key, or none, so the flag must no longer
    // call it encrypted.
    configuration.APIKeyEncrypted = false;

    const QString formatText = stringOr(object, "format", QStringLiteral("openai"));
    // Unknown format text falls back to openai here, whereas ModelConfiguration::fromJson()
    // rejects it.
    configuration.format = modelFormatFromRawValue(formatText).value_or(ModelFormat::openai);
    configuration.name = stringOr(object, "name");
    configuration.providerID = stringOr(object, "providerID");
    configuration.hostScheme = optionalString(object, "hostScheme");
    configuration.hostURL = optionalString(object, "hostURL");
    configuration.hostPort = optionalInt(object, "hostPort");
    configuration.completionPath = optionalString(object, "completionPath");
    configuration.queryParams = stringObject(object, "queryParams");
    // Taken before the sealed parameters can overwrite the field, so it describes only what the
    // file holds in the clear.
    const bool parametersInTheClear = configuration.queryParams && !configuration.queryParams->isEmpty();
    const QJsonValue sealedParameters = object.value(QLatin1StringView(kSealedQueryParamsKey));
    if (sealedParameters.isString()) {
        const auto opened = decryptString(sealedParameters.toString(), keyMaterial.value_or(QString()).trimmed());
        // stringObject() looks a map up by key, so the opened object is wrapped under "p" to pass
        // through the same check that each member is a string.
        const QJsonObject wrapper{{QStringLiteral("p"), opened ? QJsonDocument::fromJson(opened->toUtf8()).object()
                                                               : QJsonObject()}};
        const auto parameters = opened ? stringObject(wrapper, "p") : std::nullopt;
        if (parameters) {
            // Sealed parameters replace any that were read in the clear.
            configuration.queryParams = parameters;
        } else {
            // The address would reach the server without what it needs:
            // the model is asked for again, as with an unreadable key.
            configuration.queryParams = std::nullopt;
            apiKey.clear();
            configuration.APIKey.clear();
            apiKeyUnreadable = true;
        }
    }
    configuration.isOrgModel = isTrue(object, "isOrgModel");

    const bool storeAgain = (keyInTheClear || parametersInTheClear) && !sealedParameters.isString();
    // The model is built only now, when key and query have their final values. The provider id
    // travels beside it because the model itself names just the custom provider.
    ConfiguredModel result{Model::fromConfiguration(configuration), configuration.providerID, apiKeyUnreadable,
                           storeAgain ? std::optional(configuration) : std::nullopt};
    // The conversion copied an empty text into the model; resetting it makes the key absent
    // instead of present but empty.
    if (apiKeyUnreadable)
        result.model.APIKey = std::nullopt;
    return result;
}

// Models the user added are never returned, whatever the set holds. With an empty set, every
// organisation model is returned.
QList<Model> orgModelsNoLongerProvisioned(const QList<Model>& models, const QSet<QString>& provisionedIDs)
{
    QList<Model> result;
    for (const Model& model : models) {
        if (model.isOrgModel && !provisionedIDs.contains(model.id))
            result.append(model);
    }
    return result;
}

} // namespace velm
