/*
 * Converts processing tiers to and from their stored text, gives their translated titles and
 * applies the organisation rule. The stored text stays untranslated, so it does not depend on the
 * interface language.
 */
#include "catalog/ProcessingTier.h"

#include <QCoreApplication>

namespace velm {

QList<ProcessingTier> allProcessingTiers()
{
    return {ProcessingTier::cloud, ProcessingTier::offline};
}

QString processingTierRawValue(ProcessingTier tier)
{
    return tier == ProcessingTier::cloud ? QStringLiteral("cloud") : QStringLiteral("offline");
}

std::optional<ProcessingTier> processingTierFromRawValue(const QString& raw)
{
    // Reuses the writing direction, so both stay in step. The comparison is exact: "offline" is
    // found, "Offline" gives none.
    for (const ProcessingTier tier : allProcessingTiers())
        if (processingTierRawValue(tier) == raw)
            return tier;
    return std::nullopt;
}

QString processingTierTitle(ProcessingTier tier)
{
    return tier == ProcessingTier::cloud ? QCoreApplication::translate("ProcessingTier", "Cloud")
                                         : QCoreApplication::translate("ProcessingTier", "Offline");
}

bool processingTierAllowedByOrganization(ProcessingTier tier, const OrganizationPolicySource* policy)
{
    // An offline tier short-circuits here, so the stored policy is read for cloud alone.
    return tier == ProcessingTier::offline || cloudModelsAllowed(policy);
}

} // namespace velm
