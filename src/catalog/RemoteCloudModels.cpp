// Entries of the product's remote list of cloud language models.
#include "catalog/LenientJsonFields.h"
#include "catalog/ModelManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {
namespace {
using lenientjson::isTrue;
using lenientjson::optionalInt;
using lenientjson::optionalString;
} // namespace

// Builds a cloud language model from one entry of the remote list. Only the id and the name are
// required; the other fields fall back to a default or take whatever the lenient reader returns.
std::optional<Model> Model::fromRemoteCloudEntry(const QJsonValue& entry)
{
    // An entry that is not an object reads as an empty one, so it fails the id and name check
    // below.
    const QJsonObject object = entry.toObject();
    const auto id = optionalString(object, "id");
    const auto name = optionalString(object, "name");
    if (!id || !name)
        return std::nullopt;

    Model model;
    model.id = *id;
    model.name = *name;
    model.description = ModelManager::localizedCloudCatalogDescription(optionalString(object, "description"));
    model.type = ModelType::language;
    model.engine = EngineType::cloud;
    model.language = QStringLiteral("all");
    // Each number falls back on its own: an entry with only "maxTokens" 8192 keeps that and gets a
    // context window of 16000 and a speed and accuracy of 8.
    model.maxTokens = optionalInt(object, "maxTokens").value_or(4096);
    model.contextWindow = optionalInt(object, "contextWindow").value_or(16000);
    model.speed = optionalInt(object, "speed").value_or(8);
    model.accuracy = optionalInt(object, "accuracy").value_or(8);
    model.size = QStringLiteral("0 kB");
    model.hostScheme = optionalString(object, "hostScheme");
    model.hostURL = optionalString(object, "hostURL");
    model.hostPort = optionalInt(object, "hostPort");
    model.modelID = optionalString(object, "modelID");
    model.APIKey = optionalString(object, "APIKey");
    model.provider = IntelligenceProvider::provider(optionalString(object, "provider").value_or(QStringLiteral("velmorandine")));
    model.format = IntelligenceProvider::provider(optionalString(object, "format").value_or(QStringLiteral("openai")));
    model.completionPath = optionalString(object, "completionPath");
    // Members that are not strings are dropped one by one: {"a":"1","b":2} keeps only a. An object
    // without strings still assigns an empty map, while a missing or mistyped "queryParams" leaves
    // the field untouched.
    const QJsonValue params = object.value(QLatin1StringView("queryParams"));
    if (params.isObject()) {
        QMap<QString, QString> strings;
        const QJsonObject members = params.toObject();
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it.value().isString())
                strings.insert(it.key(), it.value().toString());
        }
        model.queryParams = strings;
    }
    model.experimental = isTrue(object, "experimental");
    model.deprecated = isTrue(object, "deprecated");
    model.isNew = isTrue(object, "isNew");
    return model;
}

QList<Model> ModelManager::remoteCloudModelsFromBody(const QByteArray& body)
{
    // Unreadable JSON gives a null document, whose object is empty, so it ends in the same empty
    // list as a body without a "models" array.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue models = document.object().value(QLatin1StringView("models"));
    QList<Model> result;
    if (!models.isArray())
        return result;
    for (const QJsonValue& entry : models.toArray()) {
        // An entry without id or name is skipped and does not spoil the rest; the others keep the
        // server's order.
        if (auto model = Model::fromRemoteCloudEntry(entry))
            result.append(std::move(*model));
    }
    return result;
}

} // namespace velm
