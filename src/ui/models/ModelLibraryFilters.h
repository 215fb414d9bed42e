#pragma once

#include "catalog/IntelligenceProvider.h"
#include "catalog/Model.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace velm {

class ModelManager;

/// The quick filters of the model library, in chip-panel order. The raw value
/// is also the text shown for the filter.
enum class ModelQuickFilter { voiceModels, languageModels, cloud, offline, favorites, downloaded };

QString rawValue(ModelQuickFilter filter);
std::optional<ModelQuickFilter> quickFilterFromRawValue(const QString& raw);
const QList<ModelQuickFilter>& allQuickFilters();
inline size_t qHash(ModelQuickFilter filter, size_t seed = 0)
{
    return ::qHash(static_cast<int>(filter), seed);
}

enum class ModelSortColumn { name, type, speed, cloudOffline };

QString rawValue(ModelSortColumn column);
std::optional<ModelSortColumn> sortColumnFromRawValue(const QString& raw);

/// One provider choice of the library; no provider means any provider. Two
/// choices are the same when they name the same provider (the label and the
/// provider's other fields do not count).
struct ModelProviderFilter {
    std::optional<IntelligenceProvider> provider;
    QString label;

    /// Any provider, labelled "All providers".
    static ModelProviderFilter all();

    bool operator==(const ModelProviderFilter& other) const;
};

size_t qHash(const ModelProviderFilter& filter, size_t seed = 0);

/// The narrowing and ordering the user chose on the library page.
struct ModelLibraryState {
    QString searchText;
    ModelProviderFilter providerFilter = ModelProviderFilter::all();
    QSet<ModelQuickFilter> activeQuickFilters;
    ModelSortColumn sortColumn = ModelSortColumn::name;
    bool sortAscending = true;

    /// A click on a column header: a new column starts ascending, the current
    /// one turns around.
    void selectSortColumn(ModelSortColumn column);
    /// The active filters in chip order (plain raw-value order).
    QList<ModelQuickFilter> activeQuickFilterList() const;
};

/// What the library reads from the model catalogue and the settings, taken at
/// one moment so the list operations below stay pure.
struct ModelLibraryCatalog {
    QList<Model> visibleVoiceModels;
    QList<Model> visibleLanguageModels;
    QList<Model> voiceModels;    ///< The whole list, deprecated entries included.
    QList<Model> languageModels; ///< The whole list, deprecated entries included.
    QHash<QString, double> downloadState;
    QStringList favoriteModelIDs;
    std::function<bool(const QString& id)> isPendingPreload = [](const QString&) { return false; };
    std::function<bool(const QString& id)> isPreloading = [](const QString&) { return false; };
    std::function<bool(const Model&)> isInstallComplete = [](const Model&) { return false; };
    /// Whether an older (deprecated) entry may be listed at all: entries this
    /// build cannot run or fetch are left out, as the visible lists do.
    std::function<bool(const Model&)> isObtainable = [](const Model&) { return true; };
    /// A model's former display name; none for most models.
    std::function<std::optional<QString>(const QString& id)> formerName = [](const QString&) {
        return std::optional<QString>{};
    };
    /// A model's searched texts as they stand and folded.
    struct SearchTexts {
        std::array<QString, 5> plain;
        std::array<QString, 5> folded;
    };
    /// By model id; filled as searches need them, so a catalogue kept
    /// between keystrokes folds each text once.
    mutable QHash<QString, SearchTexts> searchTexts;

    /// The catalogue's lists and download state as the manager publishes them now.
    static ModelLibraryCatalog from(const ModelManager& manager, const QStringList& favoriteModelIDs,
                                    const QString& supportFolder);
};

/// The ids the name sort puts right after the favourites.
const QStringList& featuredLibraryModelIDs();

/// The library's pure list operations over one catalogue and one page state.
class ModelLibraryQuery {
public:
    ModelLibraryQuery(const ModelLibraryCatalog& catalog, const ModelLibraryState& state);

    /// Relevance of a model for a query (trimmed here): 2k when candidate k
    /// (name, id, former name, provider, format) starts with it, 2k+1 when it
    /// contains it; none when nothing matches; 0 for a blank query.
    std::optional<int> searchRank(const Model& model, const QString& query) const;
    bool matchesQuickFilters(const Model& model) const;
    bool matchesProviderFilter(const Model& model) const;
    bool isDownloaded(const Model& model) const;
    /// The strict order of the current models.
    bool sortsBefore(const Model& a, const Model& b) const;

    /// The visible models that pass every control, sorted.
    QList<Model> filteredModels() const;
    /// The deprecated models that pass every control, in catalogue order.
    QList<Model> olderModels() const;
    /// One choice per format provider name, in order of first appearance.
    QList<ModelProviderFilter> providerOptions() const;

private:
    struct Ranked;
    bool passes(const Model& model, std::optional<int>* rank) const;
    bool rankedBefore(const Ranked& a, const Ranked& b) const;
    std::optional<int> foldedRank(const Model& model, const QString& foldedQuery) const;
    bool sortsBefore(const Model& a, std::optional<int> rankA, const Model& b, std::optional<int> rankB) const;

    const ModelLibraryCatalog& m_catalog;
    const ModelLibraryState& m_state;
    QString m_foldedQuery;
    QSet<QString> m_favorites;
};

} // namespace velm
