/*
 * Turns the JSON of the account reply and of the stored policy into typed values, and the policy
 * back into JSON. Parsing is all or nothing: a fromJson fills a local object and returns none at
 * the first member that does not fit, so a caller never gets a half-filled one. Outer objects use
 * the parsers of the objects inside them, and a failure there fails the whole. The optional
 * members checked by hand take absent or null as no value but reject a wrong type.
 */
#include "cloud/OrganizationPolicy.h"

#include "catalog/ModelConfiguration.h"
#include "catalog/ModelTypes.h"
#include "util/JsonMembers.h"

#include <QJsonArray>

namespace velm {

std::optional<Organization> Organization::fromJson(const QJsonObject& object)
{
    Organization organization;
    if (!readText(object, "id", organization.id) || !readText(object, "name", organization.name) ||
        !readText(object, "slug", organization.slug) || !readOptionalText(object, "logo", organization.logo))
        return std::nullopt;
    return organization;
}

QJsonObject Organization::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("slug"), slug}};
    // An absent logo leaves the key out altogether; no null is written in its place.
    if (logo)
        object.insert(QStringLiteral("logo"), *logo);
    return object;
}

std::optional<OrganizationModel> OrganizationModel::fromJson(const QJsonObject& object)
{
    OrganizationModel model;
    if (!readText(object, "id", model.id) || !readText(object, "APIKey", model.APIKey) ||
        !readText(object, "completionPath", model.completionPath) ||
        !readText(object, "hostScheme", model.hostScheme) || !readText(object, "hostURL", model.hostURL) ||
        !readText(object, "modelID", model.modelID) || !readText(object, "name", model.name) ||
        !readText(object, "providerID", model.providerID) || !readText(object, "type", model.type) ||
        !readOptionalText(object, "format", model.format))
        return std::nullopt;
    // The number 443 sets the port, an absent or null member leaves it empty, and the string "443"
    // rejects the whole model, because it is neither a number nor missing.
    const QJsonValue port = object.value(QLatin1String("hostPort"));
    if (port.isDouble())
        model.hostPort = port.toInt();
    else if (!port.isUndefined() && !port.isNull())
        return std::nullopt;
    return model;
}

ModelConfiguration OrganizationModel::toModelConfiguration() const
{
    ModelConfiguration configuration;
    configuration.id = id;
    configuration.name = name;
    // The providerID that came with the model is not carried over; the organisation's models are
    // all filed under this one provider and told apart from the user's own by isOrgModel.
    configuration.providerID = QStringLiteral("custom");
    configuration.modelID = modelID;
    configuration.APIKey = APIKey;
    configuration.APIKeyEncrypted = false; // the catalogue encrypts it when it saves
    configuration.type = modelTypeFromRawValue(type).value_or(ModelType::language);
    configuration.hostScheme = hostScheme;
    configuration.hostURL = hostURL;
    configuration.hostPort = hostPort;
    configuration.completionPath = completionPath;
    configuration.format =
        modelFormatFromRawValue(format.value_or(QStringLiteral("openai"))).value_or(ModelFormat::openai);
    configuration.isOrgModel = true;
    return configuration;
}

std::optional<OrganizationVaultData> OrganizationVaultData::fromJson(const QJsonObject& object)
{
    OrganizationVaultData data;
    // toObject() gives an empty object for a value of another type, so parsing before the
    // isObject() check below does no harm; that check is what rejects a missing or mistyped
    // organisation.
    const std::optional<Organization> organization =
        Organization::fromJson(object.value(QLatin1String("organization")).toObject());
    if (!object.value(QLatin1String("organization")).isObject() || !organization)
        return std::nullopt;
    data.organization = *organization;
    if (!readBool(object, "cloudModelsEnabled", data.cloudModelsEnabled) ||
        !readBool(object, "syncStatsEnabled", data.syncStatsEnabled) ||
        !readBool(object, "recordSystemAudioEnabled", data.recordSystemAudioEnabled) ||
        !readBool(object, "speakerSeparationEnabled", data.speakerSeparationEnabled) ||
        !readNumber(object, "recordingRetentionDuration", data.recordingRetentionDuration))
        return std::nullopt;
    return data;
}

// The keys and value types must match those fromJson reads. Vault stores this text and decodes it
// again later, and a policy that no longer decodes there counts as unreadable, which turns cloud
// models off.
QJsonObject OrganizationVaultData::toJson() const
{
    return {{QStringLiteral("organization"), organization.toJson()},
            {QStringLiteral("cloudModelsEnabled"), cloudModelsEnabled},
            {QStringLiteral("syncStatsEnabled"), syncStatsEnabled},
            {QStringLiteral("recordSystemAudioEnabled"), recordSystemAudioEnabled},
            {QStringLiteral("speakerSeparationEnabled"), speakerSeparationEnabled},
            {QStringLiteral("recordingRetentionDuration"), recordingRetentionDuration}};
}

std::optional<AccountPolicyReply> AccountPolicyReply::fromJson(const QJsonObject& object)
{
    AccountPolicyReply reply;
    if (!readBool(object, "enableCloudModels", reply.enableCloudModels) ||
        !readBool(object, "enableSyncStats", reply.enableSyncStats) ||
        !readBool(object, "enableSystemAudioRecording", reply.enableSystemAudioRecording) ||
        !readBool(object, "enableSpeakerSeparation", reply.enableSpeakerSeparation) ||
        !readNumber(object, "recordingRetentionDuration", reply.recordingRetentionDuration) ||
        !readOptionalText(object, "userEmail", reply.userEmail) ||
        !readOptionalText(object, "userName", reply.userName))
        return std::nullopt;
    // An absent or null list leaves models without a value, while an empty array gives a list with
    // no entries, so a caller can tell "not sent" from "none". One bad entry among many rejects
    // the whole reply; no shortened list is returned.
    const QJsonValue models = object.value(QLatin1String("models"));
    if (models.isArray()) {
        QList<OrganizationModel> list;
        for (const QJsonValue& entry : models.toArray()) {
            const auto model = OrganizationModel::fromJson(entry.toObject());
            if (!entry.isObject() || !model)
                return std::nullopt;
            list.append(*model);
        }
        reply.models = list;
    } else if (!models.isUndefined() && !models.isNull()) {
        return std::nullopt;
    }
    const QJsonValue organization = object.value(QLatin1String("organization"));
    if (organization.isObject()) {
        // An organisation that is present but does not parse fails the reply. Leaving it empty
        // would make a damaged answer look like an account without an organisation.
        reply.organization = Organization::fromJson(organization.toObject());
        if (!reply.organization)
            return std::nullopt;
    } else if (!organization.isUndefined() && !organization.isNull()) {
        return std::nullopt;
    }
    // Three states are kept apart: true, false, and no value when the reply does not say.
    const QJsonValue checked = object.value(QLatin1String("organizationChecked"));
    if (checked.isBool())
        reply.organizationChecked = checked.toBool();
    else if (!checked.isUndefined() && !checked.isNull())
        return std::nullopt;
    return reply;
}

} // namespace velm
