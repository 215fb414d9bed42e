#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velm {

struct ModelConfiguration;

/// The organisation an account belongs to.
struct Organization {
    QString id;
    QString name;
    QString slug;
    std::optional<QString> logo;

    static std::optional<Organization> fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

/// One model endpoint the organisation provides.
struct OrganizationModel {
    QString id;
    QString APIKey;
    QString completionPath;
    std::optional<int> hostPort;
    QString hostScheme;
    QString hostURL;
    QString modelID;
    QString name;
    QString providerID;
    QString type;
    std::optional<QString> format;

    static std::optional<OrganizationModel> fromJson(const QJsonObject& object);
    /// The saved configuration: provider "custom", flagged as the
    /// organisation's; an unknown type is a language model, an unknown or
    /// absent format is openai.
    ModelConfiguration toModelConfiguration() const;
};

/// The organisation policy kept in the secure store; every field required.
struct OrganizationVaultData {
    Organization organization;
    bool cloudModelsEnabled = true;
    bool syncStatsEnabled = false;
    bool recordSystemAudioEnabled = true;
    bool speakerSeparationEnabled = true;
    double recordingRetentionDuration = 0; ///< Seconds; 0 or less: no limit.

    static std::optional<OrganizationVaultData> fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

/// The data object of the account service's account reply (the members the
/// policy uses).
struct AccountPolicyReply {
    std::optional<QList<OrganizationModel>> models;
    bool enableCloudModels = true;
    bool enableSyncStats = false;
    bool enableSystemAudioRecording = true;
    bool enableSpeakerSeparation = true;
    double recordingRetentionDuration = 0;
    std::optional<Organization> organization;
    std::optional<bool> organizationChecked;
    std::optional<QString> userEmail;
    std::optional<QString> userName;

    /// None when a required member is missing or mistyped.
    static std::optional<AccountPolicyReply> fromJson(const QJsonObject& object);
};

} // namespace velm
