/*
 * Turns a snapshot of the model catalogue and the page's filter and sort choices into the lists
 * the library shows. ModelLibraryCatalog::from() gathers the data; a ModelLibraryQuery over it and
 * a ModelLibraryState tests models against provider, quick filters and search text, then orders
 * the current ones. The query keeps references to both objects, so they must outlive it. Searching
 * writes folded texts into the catalogue's cache even through a const reference. The name tables
 * convert the enums to and from their text.
 */
#include "ui/models/ModelLibraryFilters.h"

#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "ui/text/SearchFolding.h"

#include <QCollator>
#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <array>

namespace velm {

namespace {

struct QuickFilterName {
    ModelQuickFilter filter;
    const char* raw;
};

// Both conversions and allQuickFilters() read this table, and its order is the order of that list.
// A filter missing here would have an empty raw value and could not be read back.
constexpr std::array<QuickFilterName, 6> kQuickFilterNames{{
    {ModelQuickFilter::voiceModels, "Voice models"},
    {ModelQuickFilter::languageModels, "Language models"},
    {ModelQuickFilter::cloud, "Cloud"},
    {ModelQuickFilter::offline, "Offline"},
    {ModelQuickFilter::favorites, "Favorites"},
    {ModelQuickFilter::downloaded, "Downloaded"},
}};

struct SortColumnName {
    ModelSortColumn column;
    const char* raw;
};

constexpr std::array<SortColumnName, 4> kSortColumnNames{{
    {ModelSortColumn::name, "name"},
    {ModelSortColumn::type, "type"},
    {ModelSortColumn::speed, "speed"},
    {ModelSortColumn::cloudOffline, "cloudOffline"},
}};

// Only a stored value of exactly 1.0 counts: an id without an entry and a download at 0.99 are
// both not installed.
bool isInstalled(const QHash<QString, double>& state, const QString& id)
{
    const auto found = state.constFind(id);
    return found != state.cend() && *found == 1.0;
}

// One rule for "a decides before b" in either direction of a column.
int localeCompare(const QString& a, const QString& b)
{
    return QString::localeAwareCompare(a, b);
}

} // namespace

QString rawValue(ModelQuickFilter filter)
{
    for (const auto& entry : kQuickFilterNames) {
        if (entry.filter == filter)
            return QString::fromLatin1(entry.raw);
    }
    return {};
}

std::optional<ModelQuickFilter> quickFilterFromRawValue(const QString& raw)
{
    // The match is exact, case included: "Cloud" is found, "cloud" gives no filter.
    for (const auto& entry : kQuickFilterNames) {
        if (raw == QLatin1StringView(entry.raw))
            return entry.filter;
    }
    return std::nullopt;
}

const QList<ModelQuickFilter>& allQuickFilters()
{
    static const QList<ModelQuickFilter> filters = [] {
        QList<ModelQuickFilter> list;
        for (const auto& entry : kQuickFilterNames)
            list.append(entry.filter);
        return list;
    }();
    return filters;
}

QString rawValue(ModelSortColumn column)
{
    for (const auto& entry : kSortColumnNames) {
        if (entry.column == column)
            return QString::fromLatin1(entry.raw);
    }
    return {};
}

std::optional<ModelSortColumn> sortColumnFromRawValue(const QString& raw)
{
    for (const auto& entry : kSortColumnNames) {
        if (raw == QLatin1StringView(entry.raw))
            return entry.column;
    }
    return std::nullopt;
}

ModelProviderFilter ModelProviderFilter::all()
{
    return {std::nullopt, QCoreApplication::translate("ModelLibrary", "All providers")};
}

// Two choices without a provider are equal, one with and one without are not, and two with a
// provider compare by its name.
bool ModelProviderFilter::operator==(const ModelProviderFilter& other) const
{
    if (!provider || !other.provider)
        return !provider && !other.provider;
    return provider->name == other.provider->name;
}

// Must stay in step with operator==: it hashes the provider's presence and name but not the label,
// so equal choices get equal hashes.
size_t qHash(const ModelProviderFilter& filter, size_t seed)
{
    if (!filter.provider)
        return ::qHash(false, seed);
    return qHashMulti(seed, true, filter.provider->name);
}

void ModelLibraryState::selectSortColumn(ModelSortColumn column)
{
    // From name ascending, a click on speed gives speed ascending, and a second click gives speed
    // descending.
    if (column == sortColumn) {
        sortAscending = !sortAscending;
        return;
    }
    sortColumn = column;
    sortAscending = true;
}

QList<ModelQuickFilter> ModelLibraryState::activeQuickFilterList() const
{
    QList<ModelQuickFilter> list(activeQuickFilters.cbegin(), activeQuickFilters.cend());
    // A QSet has no fixed order, so sorting keeps the result stable: voiceModels and cloud come
    // out as "Cloud", "Voice models".
    std::sort(list.begin(), list.end(),
              [](ModelQuickFilter a, ModelQuickFilter b) { return rawValue(a) < rawValue(b); });
    return list;
}

// The lists and the download state are copied, but three of the callbacks keep a pointer to the
// manager. The manager must therefore outlive the catalogue, and those callbacks answer with its
// state at the time of the call.
ModelLibraryCatalog ModelLibraryCatalog::from(const ModelManager& manager, const QStringList& favoriteModelIDs,
                                              const QString& supportFolder)
{
    ModelLibraryCatalog catalog;
    catalog.visibleVoiceModels = manager.visibleVoiceModels();
    catalog.visibleLanguageModels = manager.visibleLanguageModels();
    catalog.voiceModels = manager.voiceModels();
    catalog.languageModels = manager.languageModels();
    catalog.downloadState = manager.downloadState();
    catalog.favoriteModelIDs = favoriteModelIDs;
    const ModelManager* source = &manager;
    catalog.isPendingPreload = [source](const QString& id) { return source->isPendingPreload(id); };
    catalog.isPreloading = [source](const QString& id) { return source->isPreloading(id); };
    catalog.isInstallComplete = [supportFolder](const Model& model) { return model.isInstallComplete(supportFolder); };
    // Read once here and captured by value, so a later change of this permission needs a new
    // catalogue.
    const bool cloudAllowed = manager.cloudModelsAllowed();
    catalog.isObtainable = [source, cloudAllowed](const Model& model) {
        if (model.isCloud())
            return cloudAllowed || model.isOrgModel || model.isLocalServer();
        // Apple-only engines never run here; a whisper entry with no file in
        // the public repository has nowhere to come from.
        if (!isModelEngineAvailable(model))
            return false;
        const bool hasSource = (model.hostURL && !model.hostURL->isEmpty()) || model.archiveModelPath;
        // A model that is already ready stays listed even when it has no source to download from.
        return hasSource || source->isModelReady(model);
    };
    return catalog;
}

const QStringList& featuredLibraryModelIDs()
{
    static const QStringList ids{QStringLiteral("kv-4"), QStringLiteral("kl-4"), QStringLiteral("k4-mini")};
    return ids;
}

// One row of the sort in filteredModels(). The pointer leads into the catalogue's lists, which
// must not change while it is in use, and the sort keys compare correctly only with keys from the
// same collator.
struct ModelLibraryQuery::Ranked {
    const Model* model;
    std::optional<int> rank;
    // What the name column compares, taken once per model rather than once
    // per comparison: collating a pair costs a sort key of each.
    bool favorite;
    bool featured;
    QCollatorSortKey formatKey;
    QCollatorSortKey nameKey;
};

// The folded search text and the favourites are taken here, while filters and sort order are read
// from the state at each call. After a change of the search text or the favourites, build a new
// query.
ModelLibraryQuery::ModelLibraryQuery(const ModelLibraryCatalog& catalog, const ModelLibraryState& state)
    : m_catalog(catalog), m_state(state), m_foldedQuery(foldedForSearch(state.searchText.trimmed())),
      m_favorites(catalog.favoriteModelIDs.cbegin(), catalog.favoriteModelIDs.cend())
{
}

std::optional<int> ModelLibraryQuery::searchRank(const Model& model, const QString& query) const
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return 0;
    return foldedRank(model, foldedForSearch(trimmed));
}

// The first candidate that matches decides. Because 2k+1 is below 2(k+1), that is also the best
// rank: a name that contains the query gives 1 even if the id starts with it, which alone would
// give 2.
std::optional<int> ModelLibraryQuery::foldedRank(const Model& model, const QString& foldedQuery) const
{
    // The position in this array is the k of the rank, so reordering it changes the relevance
    // order. A missing former name becomes an empty text, which no non-empty query matches.
    const std::array<QString, 5> plain{model.name, model.id, m_catalog.formerName(model.id).value_or(QString()),
                                       model.provider.name, model.format.name};
    auto kept = m_catalog.searchTexts.find(model.id);
    // The plain texts are compared as well as the id, so a renamed model is folded again instead
    // of matching its old name. This writes to the shared cache, so two threads must not search
    // one catalogue at once.
    if (kept == m_catalog.searchTexts.end() || kept->plain != plain) {
        ModelLibraryCatalog::SearchTexts texts{plain, {}};
        for (size_t k = 0; k < plain.size(); ++k)
            texts.folded[k] = foldedForSearch(plain[k]);
        kept = m_catalog.searchTexts.insert(model.id, texts);
    }
    const std::array<QString, 5>& candidates = kept->folded;
    for (int k = 0; k < int(candidates.size()); ++k) {
        const QString& folded = candidates[size_t(k)];
        if (folded.startsWith(foldedQuery))
            return 2 * k;
        if (folded.contains(foldedQuery))
            return 2 * k + 1;
    }
    return std::nullopt;
}

// Requires a finished install for archive models, a completed download, no preload waiting or
// running, and every dependency downloaded. A model without dependencies passes the last test.
bool ModelLibraryQuery::isDownloaded(const Model& model) const
{
    if (model.isCloud())
        return false;
    if (model.archiveModelPath && !m_catalog.isInstallComplete(model))
        return false;
    if (!isInstalled(m_catalog.downloadState, model.id))
        return false;
    if (m_catalog.isPendingPreload(model.id) || m_catalog.isPreloading(model.id))
        return false;
    return std::all_of(model.dependencies.cbegin(), model.dependencies.cend(),
                       [this](const Model& dependency) { return isInstalled(m_catalog.downloadState, dependency.id); });
}

// The filters combine with "and": voiceModels plus offline keeps only voice models that do not run
// in the cloud. An empty set lets every model through.
bool ModelLibraryQuery::matchesQuickFilters(const Model& model) const
{
    for (const ModelQuickFilter filter : m_state.activeQuickFilters) {
        bool holds = false;
        switch (filter) {
        case ModelQuickFilter::voiceModels: holds = model.type == ModelType::voice; break;
        case ModelQuickFilter::languageModels: holds = model.type == ModelType::language; break;
        case ModelQuickFilter::cloud: holds = model.isCloud(); break;
        case ModelQuickFilter::offline: holds = !model.isCloud(); break;
        case ModelQuickFilter::favorites: holds = m_favorites.contains(model.id); break;
        case ModelQuickFilter::downloaded: holds = isDownloaded(model); break;
        }
        if (!holds)
            return false;
    }
    return true;
}

bool ModelLibraryQuery::matchesProviderFilter(const Model& model) const
{
    const auto& provider = m_state.providerFilter.provider;
    // The choice is matched against the model's format, not its provider field, because
    // providerOptions() builds the choices from the formats.
    return !provider || model.format.name == provider->name;
}

// Writes the rank only once the provider and quick filters have passed. A blank query passes
// without a rank, which leaves the order to the sort column; with a query, no rank means no match.
bool ModelLibraryQuery::passes(const Model& model, std::optional<int>* rank) const
{
    if (!matchesProviderFilter(model) || !matchesQuickFilters(model))
        return false;
    if (m_foldedQuery.isEmpty()) {
        *rank = std::nullopt;
        return true;
    }
    *rank = foldedRank(model, m_foldedQuery);
    return rank->has_value();
}

bool ModelLibraryQuery::sortsBefore(const Model& a, const Model& b) const
{
    std::optional<int> rankA;
    std::optional<int> rankB;
    if (!m_foldedQuery.isEmpty()) {
        rankA = foldedRank(a, m_foldedQuery);
        // A rank counts only when both models have one, so b is not searched when a has none.
        if (rankA)
            rankB = foldedRank(b, m_foldedQuery);
    }
    return sortsBefore(a, rankA, b, rankB);
}

// Relevance comes before the chosen column. rankedBefore() repeats these rules on prepared values,
// so a change here must be made there too.
bool ModelLibraryQuery::sortsBefore(const Model& a, std::optional<int> rankA, const Model& b,
                                    std::optional<int> rankB) const
{
    if (rankA && rankB && *rankA != *rankB)
        return *rankA < *rankB;

    const bool ascending = m_state.sortAscending;
    switch (m_state.sortColumn) {
    case ModelSortColumn::name: {
        // Favourites and then featured models lead in both directions; only the comparison of
        // format and model name turns around.
        const bool favoriteA = m_favorites.contains(a.id);
        if (favoriteA != m_favorites.contains(b.id))
            return favoriteA;
        const bool featuredA = featuredLibraryModelIDs().contains(a.id);
        if (featuredA != featuredLibraryModelIDs().contains(b.id))
            return featuredA;
        int order = localeCompare(a.format.name, b.format.name);
        if (order == 0)
            order = localeCompare(a.name, b.name);
        return ascending ? order < 0 : order > 0;
    }
    case ModelSortColumn::type: {
        const bool voiceA = a.type == ModelType::voice;
        if (voiceA != (b.type == ModelType::voice))
            return ascending ? voiceA : !voiceA;
        break;
    }
    case ModelSortColumn::speed:
        // Ascending puts the higher rating first: speed 8 comes before speed 5, and equal speeds
        // go by accuracy in the same way.
        if (a.speed != b.speed)
            return ascending ? a.speed > b.speed : a.speed < b.speed;
        if (a.accuracy != b.accuracy)
            return ascending ? a.accuracy > b.accuracy : a.accuracy < b.accuracy;
        break;
    case ModelSortColumn::cloudOffline: {
        const bool cloudA = a.isCloud();
        if (cloudA != b.isCloud())
            return ascending ? cloudA : !cloudA;
        break;
    }
    }
    // Ties of the other columns read by name whatever the direction.
    return localeCompare(a.name, b.name) < 0;
}

bool ModelLibraryQuery::rankedBefore(const Ranked& a, const Ranked& b) const
{
    // sortsBefore() with what it reads of each model taken beforehand.
    if (a.rank && b.rank && *a.rank != *b.rank)
        return *a.rank < *b.rank;
    if (m_state.sortColumn == ModelSortColumn::name) {
        if (a.favorite != b.favorite)
            return a.favorite;
        if (a.featured != b.featured)
            return a.featured;
        int order = a.formatKey.compare(b.formatKey);
        if (order == 0)
            order = a.nameKey.compare(b.nameKey);
        return m_state.sortAscending ? order < 0 : order > 0;
    }
    const Model& x = *a.model;
    const Model& y = *b.model;
    const bool ascending = m_state.sortAscending;
    switch (m_state.sortColumn) {
    // The name column has returned above; this case just completes the switch.
    case ModelSortColumn::name: break;
    case ModelSortColumn::type: {
        const bool voiceA = x.type == ModelType::voice;
        if (voiceA != (y.type == ModelType::voice))
            return ascending ? voiceA : !voiceA;
        break;
    }
    case ModelSortColumn::speed:
        if (x.speed != y.speed)
            return ascending ? x.speed > y.speed : x.speed < y.speed;
        if (x.accuracy != y.accuracy)
            return ascending ? x.accuracy > y.accuracy : x.accuracy < y.accuracy;
        break;
    case ModelSortColumn::cloudOffline: {
        const bool cloudA = x.isCloud();
        if (cloudA != y.isCloud())
            return ascending ? cloudA : !cloudA;
        break;
    }
    }
    // Ties of the other columns read by name whatever the direction.
    return a.nameKey.compare(b.nameKey) < 0;
}

QList<Model> ModelLibraryQuery::filteredModels() const
{
    // As QString::localeAwareCompare() collates: the default locale's rules.
    const QCollator collator;
    std::vector<Ranked> kept;
    kept.reserve(size_t(m_catalog.visibleLanguageModels.size() + m_catalog.visibleVoiceModels.size()));
    // Language models go in before voice models, and the stable sort keeps that order for models
    // that compare equal.
    for (const QList<Model>* list : {&m_catalog.visibleLanguageModels, &m_catalog.visibleVoiceModels}) {
        for (const Model& model : *list) {
            // The catalogue keeps a ready deprecated model visible; the page
            // lists it once, among the older models.
            std::optional<int> rank;
            if (!model.deprecated && passes(model, &rank))
                kept.push_back({&model, rank, m_favorites.contains(model.id),
                                featuredLibraryModelIDs().contains(model.id), collator.sortKey(model.format.name),
                                collator.sortKey(model.name)});
        }
    }
    // Ranks are computed once per model rather than once per comparison.
    std::stable_sort(kept.begin(), kept.end(),
                     [this](const Ranked& a, const Ranked& b) { return rankedBefore(a, b); });
    QList<Model> result;
    result.reserve(qsizetype(kept.size()));
    for (const Ranked& entry : kept)
        result.append(*entry.model);
    return result;
}

// Reads the whole lists, voice models first. The rank serves only to drop models that do not match
// the search; it does not order the result.
QList<Model> ModelLibraryQuery::olderModels() const
{
    QList<Model> result;
    for (const QList<Model>* list : {&m_catalog.voiceModels, &m_catalog.languageModels}) {
        for (const Model& model : *list) {
            std::optional<int> rank;
            if (model.deprecated && m_catalog.isObtainable(model) && passes(model, &rank))
                result.append(model);
        }
    }
    return result;
}

// Built from the visible lists before any filtering, so choosing a provider does not shrink the
// choices. The first model with a format name supplies the entry, and the "All providers" choice
// is not included.
QList<ModelProviderFilter> ModelLibraryQuery::providerOptions() const
{
    QList<ModelProviderFilter> options;
    QSet<QString> seen;
    for (const QList<Model>* list : {&m_catalog.visibleLanguageModels, &m_catalog.visibleVoiceModels}) {
        for (const Model& model : *list) {
            if (seen.contains(model.format.name))
                continue;
            seen.insert(model.format.name);
            options.append({model.format, model.format.name});
        }
    }
    return options;
}

} // namespace velm
