#pragma once

#include "catalog/OrganizationPolicySource.h"

#include <QList>
#include <QString>

#include <optional>

namespace velm {

/// Where a mode's or a meeting's speech recognition runs. The default models
/// of a tier and the tier of a voice model stay with the settings that own
/// them; this is the shared enumeration and the organisation rule.
enum class ProcessingTier { cloud, offline };

/// Every tier, in the order the Cloud | Offline control shows them.
QList<ProcessingTier> allProcessingTiers();
/// "cloud" or "offline", as stored.
QString processingTierRawValue(ProcessingTier tier);
std::optional<ProcessingTier> processingTierFromRawValue(const QString& raw);
/// The translated title: "Cloud" or "Offline".
QString processingTierTitle(ProcessingTier tier);
/// Offline is always allowed; cloud unless a stored organisation policy turns
/// cloud models off (a missing or unreadable policy allows it).
bool processingTierAllowedByOrganization(ProcessingTier tier, const OrganizationPolicySource* policy);

} // namespace velm
