/*
 * Holds the rules of the two filter panels as functions without state. A click on a filter goes
 * through toggledQuickFilters(), which applies the limit and then the exclusions. The height
 * functions share one estimate, so the panel fades exactly when its height is capped.
 */
#include "ui/models/ModelLibraryPanelRules.h"

#include <algorithm>

namespace velm {

bool isQuickFilterDisabled(const QSet<ModelQuickFilter>& active, ModelQuickFilter filter)
{
    return !active.contains(filter) && active.size() >= kMaxActiveQuickFilters;
}

QList<ModelQuickFilter> quickFiltersExcludedBy(ModelQuickFilter filter)
{
    switch (filter) {
    case ModelQuickFilter::voiceModels: return {ModelQuickFilter::languageModels};
    case ModelQuickFilter::languageModels: return {ModelQuickFilter::voiceModels};
    // Exclusions must hold in both directions: offline and downloaded each name cloud in return,
    // or the order of clicks could leave both active.
    case ModelQuickFilter::cloud: return {ModelQuickFilter::offline, ModelQuickFilter::downloaded};
    case ModelQuickFilter::offline:
    case ModelQuickFilter::downloaded: return {ModelQuickFilter::cloud};
    case ModelQuickFilter::favorites: break;
    }
    return {};
}

QSet<ModelQuickFilter> toggledQuickFilters(QSet<ModelQuickFilter> active, ModelQuickFilter filter)
{
    // remove() reports whether the filter was there, so an active filter turns off even at the
    // limit.
    if (active.remove(filter))
        return active;
    // The limit is checked before the exclusions, so a full set refuses even
    // a filter that would only replace one of its members.
    if (isQuickFilterDisabled(active, filter))
        return active;
    for (const ModelQuickFilter excluded : quickFiltersExcludedBy(filter))
        active.remove(excluded);
    active.insert(filter);
    return active;
}

ModelProviderFilter selectedProviderAfterClick(const ModelProviderFilter& selection, const ModelProviderFilter& clicked)
{
    return selection == clicked ? ModelProviderFilter::all() : clicked;
}

double providerPanelContentHeight(qsizetype optionCount)
{
    return kProviderRowHeight * double(optionCount) + kProviderPanelInsets;
}

double providerPanelHeight(qsizetype optionCount)
{
    return std::min(providerPanelContentHeight(optionCount), kProviderPanelMaxHeight);
}

bool providerPanelFades(qsizetype optionCount)
{
    // Nine options need 34 * 9 + 12 = 318 and fit; ten need 352, so the panel stays at 320 and
    // fades.
    return providerPanelContentHeight(optionCount) > kProviderPanelMaxHeight;
}

} // namespace velm
