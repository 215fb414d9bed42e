#pragma once

#include "ui/models/ModelLibraryFilters.h"

#include <QSet>

namespace velm {

/// At most this many quick filters are active at once.
inline constexpr int kMaxActiveQuickFilters = 3;

/// A filter row is disabled when it is off and the limit is already reached.
bool isQuickFilterDisabled(const QSet<ModelQuickFilter>& active, ModelQuickFilter filter);

/// The filters that a filter turns off when it is turned on.
QList<ModelQuickFilter> quickFiltersExcludedBy(ModelQuickFilter filter);

/// A click on a filter row: an active filter turns off; a disabled one does
/// nothing; otherwise the filters it excludes turn off and it turns on.
QSet<ModelQuickFilter> toggledQuickFilters(QSet<ModelQuickFilter> active, ModelQuickFilter filter);

/// A click on a provider row: the selected provider goes back to all
/// providers, any other becomes the selection.
ModelProviderFilter selectedProviderAfterClick(const ModelProviderFilter& selection,
                                               const ModelProviderFilter& clicked);

/// Height of the provider panel's list for `optionCount` rows: the estimated
/// content height, at most `kProviderPanelMaxHeight`.
inline constexpr double kProviderRowHeight = 34.0;
inline constexpr double kProviderPanelInsets = 12.0;
inline constexpr double kProviderPanelMaxHeight = 320.0;
double providerPanelContentHeight(qsizetype optionCount);
double providerPanelHeight(qsizetype optionCount);
/// Whether the list is taller than the panel, so its bottom 15% fades out.
bool providerPanelFades(qsizetype optionCount);

} // namespace velm
