// Entries of the product's remote list of cloud language models.
#include "catalog/ModelManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {
namespace {

std::optional<QString> stringValue(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<int> intValue(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    const int integer = int(number);
    return double(integer) == number ? std::optional(integer) : std::nullopt;
}

bool isTrue(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isBool() && value.toBool();
}

} // namespace

std::optional<Model> Model::fromRemoteCloudEntry(const QJsonValue& entry)
{
    const QJsonObject object = entry.toObject();
    const auto id = stringValue(object, "id");
    const auto name = stringValue(object, "name");
    if (!id || !name)
        return std::nullopt;

    Model model;
    model.id = *id;
    model.name = *name;
    model.description = ModelManager::localizedCloudCatalogDescription(stringValue(object, "description"));
    model.type = ModelType::language;
    model.engine = EngineType::cloud;
    model.language = QStringLiteral("all");
    model.maxTokens = intValue(object, "maxTokens").value_or(4096);
    model.contextWindow = intValue(object, "contextWindow").value_or(16000);
    model.speed = intValue(object, "speed").value_or(8);
    model.accuracy = intValue(object, "accuracy").value_or(8);
    model.size = QStringLiteral("0 kB");
    model.hostScheme = stringValue(object, "hostScheme");
    model.hostURL = stringValue(object, "hostURL");
    model.hostPort = intValue(object, "hostPort");
    model.modelID = stringValue(object, "modelID");
    model.APIKey = stringValue(object, "APIKey");
    model.provider = IntelligenceProvider::provider(stringValue(object, "provider").value_or(QStringLiteral("velmorandine")));
    model.format = IntelligenceProvider::provider(stringValue(object, "format").value_or(QStringLiteral("openai")));
    model.completionPath = stringValue(object, "completionPath");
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
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue models = document.object().value(QLatin1StringView("models"));
    QList<Model> result;
    if (!models.isArray())
        return result;
    for (const QJsonValue& entry : models.toArray()) {
        if (auto model = Model::fromRemoteCloudEntry(entry))
            result.append(std::move(*model));
    }
    return result;
}

} // namespace velm
