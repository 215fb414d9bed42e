/*
 * Turns a model, its progress and the picker's selection into what the picker's rows, button and
 * panel draw and do. `ModelRowFacts::of` settles a row's state once, with the progress already
 * bounded, and the accessory, opacity and download rules read those facts instead of the model.
 * The remaining rules work straight from the values passed in. No state is kept and no action is
 * carried out: `downloadToggle` and `selectionAfterRemoval` only return what the caller is to
 * apply.
 */
#include "ui/modelpickers/ModelPickerRules.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace velm {

ModelRowFacts ModelRowFacts::of(const Model& model, double progress, const QString& selection)
{
    ModelRowFacts facts;
    facts.progress = ModelPickerRules::boundedProgress(progress);
    facts.custom = model.provider == IntelligenceProvider::custom();
    facts.cloud = model.isCloud();
    // The exact comparison works because bounding turns 1.0 and anything above it into exactly
    // 1.0, while 0.999 still counts as downloading.
    facts.installed = !facts.cloud && facts.progress == 1.0;
    facts.downloading = facts.progress > 0 && facts.progress < 1;
    facts.selected = selection == model.id;
    return facts;
}

namespace ModelPickerRules {

double boundedProgress(double progress)
{
    // Tested first because `std::clamp` hands NaN back unchanged, and the comparisons in
    // `ModelRowFacts::of` would then all be false.
    if (std::isnan(progress))
        return 0;
    return std::clamp(progress, 0.0, 1.0);
}

std::optional<Model> shownModel(const QList<Model>& models, const QString& selection,
                                const std::optional<Model>& fallback)
{
    const auto found =
        std::find_if(models.begin(), models.end(), [&](const Model& model) { return model.id == selection; });
    if (found != models.end())
        return *found;
    // A fallback with another id is not shown in place of a selection the list lacks.
    if (fallback && fallback->id == selection)
        return fallback;
    return std::nullopt;
}

bool isButtonDownloading(const Model& model, double progress, bool ready)
{
    // Lasts longer than `ModelRowFacts::downloading`: at progress 1.0 with `ready` still false
    // this is true, while the row already counts as installed.
    return !model.isCloud() && boundedProgress(progress) > 0 && !ready;
}

bool matchesSearch(const Model& model, const QString& searchText)
{
    return searchText.isEmpty() || model.name.contains(searchText, Qt::CaseInsensitive);
}

ModelPickerSections sections(const QList<Model>& models, const QString& searchText, const QStringList& favoriteIDs,
                             bool showsFavorites)
{
    ModelPickerSections result;
    const QSet<QString> favorites(favoriteIDs.begin(), favoriteIDs.end());
    QSet<QString> seen;
    for (const Model& model : models) {
        if (seen.contains(model.id))
            continue;
        // Marked before the search test, so a repeat cannot slip in when the first entry fails the
        // search. With one id named "Alpha" and then "Beta", searching "beta" shows neither.
        seen.insert(model.id);
        if (!matchesSearch(model, searchText))
            continue;
        // With `showsFavorites` off, favourites are listed under popular rather than dropped.
        if (showsFavorites && favorites.contains(model.id))
            result.favorites.append(model);
        else
            result.popular.append(model);
    }
    return result;
}

bool takesPartInDrag(const Model& model, double progress)
{
    return model.isCloud() || boundedProgress(progress) == 1.0;
}

QString panelIdentifier(const QString& pickerID, quint64 windowMoveCount)
{
    // The count makes the name differ after each window move: "main" with 3 moves gives "main-3".
    return pickerID + QLatin1Char('-') + QString::number(windowMoveCount);
}

ModelRowAccessory accessory(const ModelRowFacts& facts, bool hovered)
{
    // Comes before the cloud test, since a custom entry is a cloud model and would otherwise get
    // the plain badge with no way to remove it.
    if (facts.custom)
        return ModelRowAccessory::removeCustom;
    if (!facts.cloud && !facts.installed)
        return facts.downloading ? ModelRowAccessory::stopDownload : ModelRowAccessory::download;
    if (facts.installed)
        return facts.selected && !hovered ? ModelRowAccessory::checkmark : ModelRowAccessory::removeInstalled;
    return ModelRowAccessory::cloud;
}

ModelRowCloudBadge cloudBadge(bool selected, bool hovered)
{
    using Ink = ModelRowCloudBadge::Ink;
    if (selected)
        return {true, hovered ? Ink::white : Ink::selectedAccent};
    return {false, hovered ? Ink::white : Ink::accessory};
}

double labelOpacity(const ModelRowFacts& facts)
{
    return !facts.cloud && !facts.installed ? 0.5 : 1.0;
}

bool primaryActionStartsDownload(const ModelRowFacts& facts)
{
    return !facts.cloud && !facts.installed && !facts.downloading;
}

ModelRowDownloadToggle downloadToggle(const ModelRowFacts& facts, const QString& modelID, const QString& selection)
{
    ModelRowDownloadToggle toggle;
    if (facts.downloading) {
        toggle.cancel = true;
        return toggle;
    }
    toggle.start = true;
    if (selection.isEmpty())
        toggle.select = modelID;
    return toggle;
}

QString selectionAfterRemoval(const QList<Model>& models, const QString& selection, const QString& removedID)
{
    if (selection != removedID)
        return selection;
    // The removed model itself is never the replacement: a custom entry is a
    // cloud model and would otherwise keep the selection on what was just deleted.
    const auto cloud = std::find_if(models.begin(), models.end(),
                                    [&](const Model& model) { return model.isCloud() && model.id != removedID; });
    return cloud != models.end() ? cloud->id : selection;
}

bool showsEnglishTag(const Model& model)
{
    return model.language == QLatin1String("en");
}

bool showsSizeRow(const Model& model)
{
    return !model.size.isEmpty() && model.size != QLatin1String("0 kB");
}

bool tooltipSuppressed(bool hoveringDelete, bool hoveringFavorite)
{
    return hoveringDelete || hoveringFavorite;
}

double meterFill(double barWidth, int value)
{
    // A bar 80 wide with value 7 fills 56; value 12 works out to 96 and is held at 80. The inner
    // `std::max` keeps the upper bound from falling below 0 for a negative width, which
    // `std::clamp` does not allow.
    return std::clamp(barWidth * value / 10.0, 0.0, std::max(barWidth, 0.0));
}

} // namespace ModelPickerRules

} // namespace velm
