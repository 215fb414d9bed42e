#pragma once

#include "catalog/Model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// The two lists of the model picker's panel, in the order of the picker's
/// models. A later entry that repeats an id is left out: the first one is
/// the model for that id everywhere.
struct ModelPickerSections {
    QList<Model> favorites;
    QList<Model> popular;
    bool isEmpty() const { return favorites.isEmpty() && popular.isEmpty(); }
};

/// The trailing accessory of a model row, first matching state wins.
enum class ModelRowAccessory {
    removeCustom,    ///< "minus.circle": a custom model's configuration is removed.
    download,        ///< "arrow.down.circle": a local model not on this machine.
    stopDownload,    ///< "stop.circle" with the progress ring.
    checkmark,       ///< "checkmark.circle.fill": installed, selected, not hovered.
    removeInstalled, ///< "minus.circle.fill": removes the downloaded files.
    cloud,           ///< The cloud badge.
};

/// How the cloud badge draws: the checked cloud for the selected model.
struct ModelRowCloudBadge {
    enum class Ink { selectedAccent, white, accessory };
    bool checked = false;
    Ink ink = Ink::accessory;
    bool operator==(const ModelRowCloudBadge&) const = default;
};

/// What the download button does when pressed.
struct ModelRowDownloadToggle {
    bool cancel = false;           ///< The download is running: cancel it.
    bool start = false;            ///< Otherwise start it.
    std::optional<QString> select; ///< A new selection (only when none was set).
    bool operator==(const ModelRowDownloadToggle&) const = default;
};

/// A row model's state as the accessory and the actions read it.
struct ModelRowFacts {
    bool custom = false;
    bool cloud = false;
    bool installed = false;   ///< Local and fully downloaded.
    bool downloading = false; ///< 0 < progress < 1.
    bool selected = false;
    double progress = 0; ///< Held within 0 to 1.

    static ModelRowFacts of(const Model& model, double progress, const QString& selection);
};

/// The widget-free rules of the model picker and its rows.
namespace ModelPickerRules {

/// A manager's progress held within 0 to 1; anything that is not a number is 0.
double boundedProgress(double progress);

/// The model the button shows: the first of `models` with the selection's id,
/// else the fallback when it carries that id, else none.
std::optional<Model> shownModel(const QList<Model>& models, const QString& selection,
                                const std::optional<Model>& fallback);
/// The button's name is drawn secondary while its local model downloads.
bool isButtonDownloading(const Model& model, double progress, bool ready);

/// A case-insensitive substring test on the name; an empty search matches all.
bool matchesSearch(const Model& model, const QString& searchText);
ModelPickerSections sections(const QList<Model>& models, const QString& searchText, const QStringList& favoriteIDs,
                             bool showsFavorites);

/// Only cloud and fully downloaded rows take part in press-and-drag.
bool takesPartInDrag(const Model& model, double progress);
/// The panel window's name: the picker's id and the window moves seen so far.
QString panelIdentifier(const QString& pickerID, quint64 windowMoveCount);

ModelRowAccessory accessory(const ModelRowFacts& facts, bool hovered);
ModelRowCloudBadge cloudBadge(bool selected, bool hovered);
/// A local model not fully downloaded draws its label at half opacity.
double labelOpacity(const ModelRowFacts& facts);

/// A click on the row starts the download of a local model that is neither
/// installed nor already downloading; the row is selected either way.
bool primaryActionStartsDownload(const ModelRowFacts& facts);
ModelRowDownloadToggle downloadToggle(const ModelRowFacts& facts, const QString& modelID, const QString& selection);
/// After removing `removedID`: the first other cloud model when the removed
/// model was selected, else the unchanged selection (also when no such model exists).
QString selectionAfterRemoval(const QList<Model>& models, const QString& selection, const QString& removedID);

bool showsEnglishTag(const Model& model);
/// The tooltip card's "Size" row is left out for an empty or "0 kB" size.
bool showsSizeRow(const Model& model);
/// The hover card stays away while the pointer is on the star or a remove button.
bool tooltipSuppressed(bool hoveringDelete, bool hoveringFavorite);
/// A meter's filled width on the 0 to 10 scale, never outside the bar.
double meterFill(double barWidth, int value);

} // namespace ModelPickerRules

} // namespace velm
