#pragma once

#include "catalog/IntelligenceProvider.h"
#include "catalog/Model.h"
#include "catalog/ModelConfiguration.h"
#include "catalog/ModelTypes.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace velm {

class ConnectionTestCancellation;
class CustomModelEndpoints;
class ModelManager;
class OrganizationPolicySource;
class SettingsManager;

/// The custom model form's fields as they stand when Save is pressed. The
/// test and the stored record both use this one snapshot, so a field edited
/// while the test runs is never stored untested.
struct CustomModelFormInput {
    std::optional<Model> editingModel;
    IntelligenceProvider provider = IntelligenceProvider::openai();
    QString selectedModelID;
    ModelID selectedModel;
    QString modelName;
    QString customProviderName;
    QString customModelID;
    QString customURL;
    QString apiKey;
};

/// How a Save ended.
enum class CustomModelSaveOutcome {
    blockedByOrganization, ///< Adding models is off under the organisation's policy; nothing ran.
    connectionFailed,      ///< The endpoint did not answer as a working endpoint.
    notStored,             ///< The test passed but the catalogue could not write the model.
    saved,                 ///< Stored and made a favourite.
    abandoned,             ///< The form was left: nothing stored.
};

/// Tests a custom endpoint and stores it as a model: the organisation's
/// guard for new models, the connection test, the record through the
/// catalogue (which seals the key) and the favourite. Widget-free.
class CustomModelSaver {
public:
    struct Dependencies {
        ModelManager& models;
        SettingsManager& settings;
        CustomModelEndpoints& endpoints;
        const OrganizationPolicySource* organizationPolicy = nullptr;
    };

    explicit CustomModelSaver(Dependencies dependencies) : m_deps(dependencies) {}

    /// Whether Save may start: editing always, adding unless the policy
    /// turns cloud models off.
    bool mayStart(const CustomModelFormInput& input) const;

    /// Runs the whole save on `input`. `cancellation` aborts the test; once
    /// aborted nothing is stored or added. The test is the one for the kind
    /// of `input.selectedModel`.
    QCoro::Task<CustomModelSaveOutcome> save(CustomModelFormInput input,
                                             std::shared_ptr<ConnectionTestCancellation> cancellation);

    /// The record stored for a passed test.
    static ModelConfiguration configuration(const CustomModelFormInput& input);
    /// The record's name: the typed name, else the custom provider name or
    /// "Custom Model", else the chosen model's name.
    static QString recordName(const CustomModelFormInput& input);

    /// What the last failed connection test found, in words for the user;
    /// empty after a passing one.
    QString lastConnectionFailure() const { return *m_lastConnectionFailure; }

private:
    Dependencies m_deps;
    std::shared_ptr<QString> m_lastConnectionFailure = std::make_shared<QString>();
};

} // namespace velm
