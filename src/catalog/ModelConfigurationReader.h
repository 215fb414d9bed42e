#pragma once

#include "catalog/Model.h"
#include "catalog/ModelConfiguration.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velm {

/// The file key of the sealed query parameters (a compact JSON object of
/// the address's query, sealed as the API key is). Older files carry them in
/// the clear under "queryParams"; those are still read, and stored again
/// sealed.
inline constexpr auto kSealedQueryParamsKey = "queryParamsEncrypted";

/// Whether opening the file needs the key material: it holds a sealed key or
/// sealed parameters. False for a file that cannot be read.
bool configurationNeedsKeyMaterial(const QString& path);

/// A model read back from its configuration file.
struct ConfiguredModel {
    Model model;
    QString providerID;             ///< The provider the user chose in the form.
    bool apiKeyUnreadable = false;  ///< The stored key could not be opened; the model has none.
    /// The file as read when it holds an API key or query parameters in the
    /// clear (written by hand, or by an older version): the catalogue stores
    /// it again, encrypted.
    std::optional<ModelConfiguration> clearKeyConfiguration;
};

/// Reads models/<id>.json key by key (a missing or mistyped key takes its
/// default), derives the kind from the model id and opens a protected API
/// key with `keyMaterial` (none counts as the empty text). None when the file
/// cannot be read (logged) or holds no JSON object.
std::optional<ConfiguredModel> readModelConfiguration(const QString& path, const std::optional<QString>& keyMaterial);

/// The organisation models of `models`, in order, whose id is not in
/// `provisionedIDs`.
QList<Model> orgModelsNoLongerProvisioned(const QList<Model>& models, const QSet<QString>& provisionedIDs);

} // namespace velm
