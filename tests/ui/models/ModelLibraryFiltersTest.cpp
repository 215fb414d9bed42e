/*
 * Pins down the rules by which ModelLibraryQuery turns a catalogue and a view state into rows:
 * search rank, quick filters, provider filter, sort order and the separate list of older models.
 * The first tests check raw values, filter equality, state changes and text folding on their own.
 * The later ones use LibraryFixture: they fill its catalogue and state by hand, then call
 * current() or older(), which run a new query and return model ids. Catalogue rules that depend on
 * the application, such as isObtainable or formerName, are callbacks that a test replaces.
 */
#include "ui/models/ModelLibraryFilters.h"
#include "ModelLibraryFixture.h"
#include "ui/text/SearchFolding.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace velm;
using velm::testing::libraryModel;
using velm::testing::provider;

namespace {

// Reduces rows to their ids in list order, so a comparison checks both which models are listed and
// their sequence, and a failure prints short names.
QStringList ids(const QList<Model>& models)
{
    QStringList result;
    for (const Model& model : models)
        result.append(model.id);
    return result;
}

// Passed to libraryModel, these become the model's format. Who serves the model is the separate
// provider field, which some tests overwrite to tell the two apart.
const IntelligenceProvider kOpenAI = provider("openai", "OpenAI", "api.openai.com");
const IntelligenceProvider kMeta = provider("meta", "Meta");
const IntelligenceProvider kMistral = provider("mistral", "Mistral");
const IntelligenceProvider kNvidia = provider("nvidia", "Nvidia");

} // namespace

TEST(ModelLibraryRawValues, RoundTripAndRefuseUnknown)
{
    for (const ModelQuickFilter filter : allQuickFilters())
        EXPECT_EQ(quickFilterFromRawValue(rawValue(filter)), filter);
    // The loop above only covers what allQuickFilters returns, so the count is what notices a
    // filter missing from that list.
    EXPECT_EQ(allQuickFilters().size(), 6);
    EXPECT_EQ(rawValue(ModelQuickFilter::languageModels), "Language models");
    // Raw values are matched with case: "Language models" is a valid spelling, the all lower-case
    // form of a filter is not, and further down "Name" is refused as a column.
    EXPECT_FALSE(quickFilterFromRawValue("voice models"));
    EXPECT_FALSE(quickFilterFromRawValue(""));
    for (const auto column :
         {ModelSortColumn::name, ModelSortColumn::type, ModelSortColumn::speed, ModelSortColumn::cloudOffline})
        EXPECT_EQ(sortColumnFromRawValue(rawValue(column)), column);
    EXPECT_EQ(rawValue(ModelSortColumn::cloudOffline), "cloudOffline");
    EXPECT_FALSE(sortColumnFromRawValue("Name"));
}

// Equal filters must also hash alike, or a QSet or QHash keyed by them would hold the same choice
// twice. The second filter differs from the first in provider id, host and label and still equals
// it, because both provider names are "OpenAI". A filter without a provider equals all() whatever
// its label says.
TEST(ModelProviderFilterTest, EqualityAndHashFollowTheProviderNameOnly)
{
    const ModelProviderFilter openai{kOpenAI, "OpenAI"};
    const ModelProviderFilter otherHostSameName{provider("groq", "OpenAI", "elsewhere"), "Another label"};
    const ModelProviderFilter meta{kMeta, "Meta"};
    const ModelProviderFilter anyProvider{std::nullopt, "Something"};
    EXPECT_EQ(openai, otherHostSameName);
    EXPECT_EQ(qHash(openai), qHash(otherHostSameName));
    EXPECT_NE(openai, meta);
    EXPECT_NE(openai, ModelProviderFilter::all());
    EXPECT_EQ(anyProvider, ModelProviderFilter::all());
    EXPECT_EQ(qHash(anyProvider), qHash(ModelProviderFilter::all()));
    EXPECT_EQ(ModelProviderFilter::all().label, "All providers");
}

// A new state is already sorted by name, ascending, so the first click on name turns it to
// descending.
TEST(ModelLibraryStateTest, SelectSortColumnTurnsAroundOrStartsAscending)
{
    ModelLibraryState state;
    state.selectSortColumn(ModelSortColumn::name);
    EXPECT_FALSE(state.sortAscending);
    state.selectSortColumn(ModelSortColumn::name);
    EXPECT_TRUE(state.sortAscending);
    // This third click leaves the direction descending, so the ascending result after choosing
    // speed shows that a new column resets the direction instead of inheriting it.
    state.selectSortColumn(ModelSortColumn::name);
    state.selectSortColumn(ModelSortColumn::speed);
    EXPECT_EQ(state.sortColumn, ModelSortColumn::speed);
    EXPECT_TRUE(state.sortAscending);
}

// The active filters are a QSet, whose iteration order is not defined. The list has to be sorted
// by raw value, or the chips could change places between runs.
TEST(ModelLibraryStateTest, ChipsFollowPlainRawValueOrder)
{
    ModelLibraryState state;
    state.activeQuickFilters = {ModelQuickFilter::voiceModels, ModelQuickFilter::offline,
                                ModelQuickFilter::cloud,       ModelQuickFilter::downloaded,
                                ModelQuickFilter::favorites,   ModelQuickFilter::languageModels};
    EXPECT_EQ(state.activeQuickFilterList(),
              (QList<ModelQuickFilter>{ModelQuickFilter::cloud, ModelQuickFilter::downloaded,
                                       ModelQuickFilter::favorites, ModelQuickFilter::languageModels,
                                       ModelQuickFilter::offline, ModelQuickFilter::voiceModels}));
    EXPECT_TRUE(ModelLibraryState().activeQuickFilterList().isEmpty());
}

// A query gets the rank of the first candidate it matches, tried in the order name, id, former
// name, provider, format. Within a candidate a match at the start ranks one better than a match
// inside, so name gives 0 or 1 and format 8 or 9. No match gives nullopt, which is different from
// the 0 of a blank query.
TEST(ModelLibrarySearch, RankPerCandidate)
{
    ModelLibraryCatalog catalog;
    catalog.formerName = [](const QString& id) {
        return id == "m" ? std::optional<QString>("Zephyr Classic") : std::nullopt;
    };
    ModelLibraryState state;
    const ModelLibraryQuery query(catalog, state);
    // The texts are chosen so that a query singles out one candidate. The exception is "m", which
    // also lies inside "Velmorandine" (rank 7): the id is tried earlier, so 2 wins. A one-letter
    // id can only match at its start.
    Model model = libraryModel("m", "Évora Large", ModelType::voice, EngineType::ggml, kNvidia);
    model.provider = provider("velm", "Velmorandine");

    struct Case {
        const char* query;
        std::optional<int> rank;
    };
    const Case cases[] = {
        {"evora", 0},   // name start, diacritics and case ignored
        {"  EVO\n", 0}, // trimmed
        {"large", 1},   // inside the name
        {"m", 2},       // id start (the name does not hold an m)
        {"zeph", 4},    // former name start
        {"classic", 5}, // inside the former name
        {"velmo", 6},   // provider start
        {"rand", 7},    // inside the provider's name
        {"nvi", 8},     // format start
        {"vidia", 9},   // inside the format's name
        {"whisper", std::nullopt},
        {"   ", 0}, // blank: no search
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(query.searchRank(model, QString::fromUtf8(c.query)), c.rank) << c.query;
}

// Folding drops both case and diacritics, so a plain "e" typed by the user finds names written
// with "É".
TEST(ModelLibrarySearch, LowerCaseEMatchesAccentedCapital)
{
    EXPECT_EQ(foldedForSearch(QString::fromUtf8("É")), "e");
    EXPECT_EQ(foldedForSearch(QString::fromUtf8("ÄRGER Ñandú")), QString::fromUtf8("arger nandu"));
}

namespace {

// GoogleTest makes a new fixture for each test, so catalogue and state start out with their
// defaults. The helpers build a query per call; a test can therefore change either member between
// two calls and see the effect.
struct LibraryFixture : ::testing::Test {
    ModelLibraryCatalog catalog;
    ModelLibraryState state;

    QStringList current() const { return ids(ModelLibraryQuery(catalog, state).filteredModels()); }
    QStringList older() const { return ids(ModelLibraryQuery(catalog, state).olderModels()); }
};

} // namespace

// A model counts as downloaded only when it is local, its own entry and those of its dependencies
// are at 1.0, no preload is pending or running, and an archive model is also fully installed. The
// rows start from a complete model and break one condition at a time.
TEST_F(LibraryFixture, DownloadedRequiresEveryCondition)
{
    Model dependency = libraryModel("dep", "Dep", ModelType::vad, EngineType::ggml, kNvidia);
    Model local = libraryModel("local", "Local", ModelType::voice, EngineType::ggml, kNvidia);
    local.dependencies = {dependency};
    Model archive = libraryModel("archive", "Archive", ModelType::voice, EngineType::ggml, kNvidia);
    archive.archiveModelPath = "archive.tar";
    Model cloud = libraryModel("cloud", "Cloud", ModelType::voice, EngineType::cloud, kOpenAI);

    struct Case {
        const char* name;
        Model model;
        // Download fractions by model id, copied into catalog.downloadState below; not to be
        // confused with the fixture's member of the same name.
        QHash<QString, double> state;
        bool pending = false;
        bool preloading = false;
        bool installComplete = true;
        bool downloaded;
    };
    // A fraction of 0.999 is not enough, and a missing entry counts as not downloaded, for a
    // dependency as for the model itself. The archive rows both have 1.0 and differ only in
    // installComplete. The cloud model is refused even with an entry of 1.0.
    const Case cases[] = {
        {"all complete", local, {{"local", 1.0}, {"dep", 1.0}}, false, false, true, true},
        {"almost done", local, {{"local", 0.999}, {"dep", 1.0}}, false, false, true, false},
        {"no entry", local, {{"dep", 1.0}}, false, false, true, false},
        {"dependency missing", local, {{"local", 1.0}}, false, false, true, false},
        {"dependency partial", local, {{"local", 1.0}, {"dep", 0.5}}, false, false, true, false},
        {"preload pending", local, {{"local", 1.0}, {"dep", 1.0}}, true, false, true, false},
        {"preload started", local, {{"local", 1.0}, {"dep", 1.0}}, false, true, true, false},
        {"archive incomplete", archive, {{"archive", 1.0}}, false, false, false, false},
        {"archive complete", archive, {{"archive", 1.0}}, false, false, true, true},
        {"cloud never", cloud, {{"cloud", 1.0}}, false, false, true, false},
    };
    for (const Case& c : cases) {
        catalog.downloadState = c.state;
        // The callbacks refer to the current case instead of copying it. They are replaced in each
        // round, and must not be called once the cases array is gone.
        catalog.isPendingPreload = [&c](const QString&) { return c.pending; };
        catalog.isPreloading = [&c](const QString&) { return c.preloading; };
        catalog.isInstallComplete = [&c](const Model&) { return c.installComplete; };
        EXPECT_EQ(ModelLibraryQuery(catalog, state).isDownloaded(c.model), c.downloaded) << c.name;
    }
}

TEST_F(LibraryFixture, QuickFiltersAreAConjunction)
{
    catalog.visibleLanguageModels = {
        libraryModel("lang-cloud", "A", ModelType::language, EngineType::cloud, kOpenAI),
        libraryModel("lang-local", "B", ModelType::language, EngineType::ggml, kMeta),
    };
    catalog.visibleVoiceModels = {
        libraryModel("voice-cloud", "C", ModelType::voice, EngineType::cloud, kOpenAI),
        libraryModel("voice-local", "D", ModelType::voice, EngineType::ggml, kNvidia),
    };
    // "gone-model" is in neither list, so the favourites filter must yield two rows, not three.
    // With 0.5 lang-local is only partly downloaded and stays out of the downloaded filter.
    catalog.favoriteModelIDs = {"voice-local", "lang-cloud", "gone-model"};
    catalog.downloadState = {{"voice-local", 1.0}, {"lang-local", 0.5}};

    using F = ModelQuickFilter;
    struct Case {
        QSet<F> filters;
        QStringList expected;
    };
    // Filters narrow each other: cloud gives two rows and downloaded gives one, but together they
    // give none, since a cloud model never counts as downloaded.
    const Case cases[] = {
        {{}, {"lang-cloud", "lang-local", "voice-cloud", "voice-local"}},
        {{F::voiceModels}, {"voice-cloud", "voice-local"}},
        {{F::languageModels}, {"lang-cloud", "lang-local"}},
        {{F::cloud}, {"lang-cloud", "voice-cloud"}},
        {{F::offline}, {"lang-local", "voice-local"}},
        {{F::favorites}, {"lang-cloud", "voice-local"}},
        {{F::downloaded}, {"voice-local"}},
        {{F::cloud, F::downloaded}, {}},
        {{F::voiceModels, F::offline, F::favorites}, {"voice-local"}},
    };
    state.sortColumn = ModelSortColumn::type; // a favourite-free order: language last
    state.sortAscending = false;
    for (const Case& c : cases) {
        state.activeQuickFilters = c.filters;
        QStringList got = current();
        // Sorted by id because only membership matters here; the expected lists are written in
        // that order.
        got.sort();
        EXPECT_EQ(got, c.expected) << rawValue(c.filters.isEmpty() ? F::voiceModels : *c.filters.begin()).toStdString();
    }
}

// The filter looks at the name of the format, not at who serves the model. groq-llama is served by
// Groq but has the OpenAI format and stays; meta-llama is the reverse and goes. "openai" differs
// in case and goes too, while whisper stays although its format has another id and host.
TEST_F(LibraryFixture, ProviderFilterMatchesTheFormatNameExactly)
{
    Model servedByGroq = libraryModel("groq-llama", "Llama", ModelType::language, EngineType::cloud, kOpenAI);
    servedByGroq.provider = provider("groq", "Groq", "api.groq.com");
    Model metaFormat = libraryModel("meta-llama", "Llama local", ModelType::language, EngineType::ggml, kMeta);
    metaFormat.provider = kOpenAI; // served by OpenAI, but speaks Meta's format
    Model lowerCase =
        libraryModel("lower", "Lower", ModelType::language, EngineType::cloud, provider("openai2", "openai"));
    catalog.visibleLanguageModels = {servedByGroq, metaFormat, lowerCase};
    catalog.visibleVoiceModels = {libraryModel("whisper", "Whisper", ModelType::voice, EngineType::cloud,
                                               provider("other-openai", "OpenAI", "another.host"))};

    state.providerFilter = {kOpenAI, "OpenAI"};
    QStringList got = current();
    got.sort();
    EXPECT_EQ(got, (QStringList{"groq-llama", "whisper"}));

    // The options are taken from the visible models without applying the active provider filter,
    // so Meta remains selectable while OpenAI is chosen. Four models give three options, in order
    // of first appearance, because two of them share the name "OpenAI".
    const auto options = ModelLibraryQuery(catalog, state).providerOptions();
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options[0].label, "OpenAI");
    EXPECT_EQ(options[0].provider, kOpenAI); // the first visible model decides the value
    EXPECT_EQ(options[1].label, "Meta");
    EXPECT_EQ(options[2].label, "openai");
}

// Even with a search active, empty lists must pass through filtering, sorting and option building
// without a result.
TEST_F(LibraryFixture, EmptyCatalogGivesNothing)
{
    state.searchText = "x";
    EXPECT_TRUE(current().isEmpty());
    EXPECT_TRUE(older().isEmpty());
    EXPECT_TRUE(ModelLibraryQuery(catalog, state).providerOptions().isEmpty());
}

TEST_F(LibraryFixture, ComparatorPerColumnAndDirection)
{
    // Names are collated by the default locale, which is global to the process. Fixing it keeps
    // the expected orders independent of the machine's settings.
    QLocale::setDefault(QLocale::c());
    catalog.visibleLanguageModels = {
        libraryModel("l-meta-b", "Beta", ModelType::language, EngineType::ggml, kMeta, 6, 2),
        libraryModel("l-openai-a", "Alpha", ModelType::language, EngineType::cloud, kOpenAI, 9, 9),
        libraryModel("k4-mini", "Kappa mini", ModelType::language, EngineType::ggml, kMistral, 3, 3),
    };
    catalog.visibleVoiceModels = {
        libraryModel("v-nvidia-c", "Gamma", ModelType::voice, EngineType::ggml, kNvidia, 6, 2),
        libraryModel("v-openai-d", "Delta", ModelType::voice, EngineType::cloud, kOpenAI, 9, 9),
        libraryModel("v-meta-e", "Epsilon", ModelType::voice, EngineType::ggml, kMeta, 1, 1),
    };
    catalog.favoriteModelIDs = {"v-meta-e"};

    struct Case {
        ModelSortColumn column;
        bool ascending;
        QStringList expected;
    };
    // Descending is not simply the ascending list read backwards. For name, the favourite v-meta-e
    // and the featured k4-mini stay on top and only the rest turns around. For the other columns
    // the groups change places but rows within a group keep their name order: at speed 6 and
    // accuracy 2, Beta precedes Gamma in both directions.
    const Case cases[] = {
        // Favourite, featured, then format provider name, then model name.
        {ModelSortColumn::name, true, {"v-meta-e", "k4-mini", "l-meta-b", "v-nvidia-c", "l-openai-a", "v-openai-d"}},
        {ModelSortColumn::name, false, {"v-meta-e", "k4-mini", "v-openai-d", "l-openai-a", "v-nvidia-c", "l-meta-b"}},
        // Voice first ascending; ties by name in both directions; no favourites.
        {ModelSortColumn::type, true, {"v-openai-d", "v-meta-e", "v-nvidia-c", "l-openai-a", "l-meta-b", "k4-mini"}},
        {ModelSortColumn::type, false, {"l-openai-a", "l-meta-b", "k4-mini", "v-openai-d", "v-meta-e", "v-nvidia-c"}},
        // Speed, then accuracy; larger first ascending; equal pairs by name.
        {ModelSortColumn::speed, true, {"l-openai-a", "v-openai-d", "l-meta-b", "v-nvidia-c", "k4-mini", "v-meta-e"}},
        {ModelSortColumn::speed, false, {"v-meta-e", "k4-mini", "l-meta-b", "v-nvidia-c", "l-openai-a", "v-openai-d"}},
        {ModelSortColumn::cloudOffline,
         true,
         {"l-openai-a", "v-openai-d", "l-meta-b", "v-meta-e", "v-nvidia-c", "k4-mini"}},
        {ModelSortColumn::cloudOffline,
         false,
         {"l-meta-b", "v-meta-e", "v-nvidia-c", "k4-mini", "l-openai-a", "v-openai-d"}},
    };
    for (const Case& c : cases) {
        state.sortColumn = c.column;
        state.sortAscending = c.ascending;
        EXPECT_EQ(current(), c.expected) << rawValue(c.column).toStdString() << " " << c.ascending;
    }
}

// The four models match "ember" at ranks 0, 1, 2 and 4: name start, inside the name, id start and
// former name start. As the ranks differ, neither column nor direction may change the order, and
// the favourite "former" still comes last.
TEST_F(LibraryFixture, RelevanceComesBeforeEveryColumn)
{
    catalog.visibleLanguageModels = {
        libraryModel("other", "Contains ember", ModelType::language, EngineType::cloud, kOpenAI, 9, 9),
        libraryModel("ember-id", "Zulu", ModelType::language, EngineType::cloud, kOpenAI, 9, 9),
        libraryModel("former", "Yankee", ModelType::language, EngineType::cloud, kOpenAI, 9, 9),
    };
    catalog.visibleVoiceModels = {
        libraryModel("starts", QString::fromUtf8("Émber Voice"), ModelType::voice, EngineType::ggml, kMeta, 1, 1),
    };
    catalog.favoriteModelIDs = {"former"};
    catalog.formerName = [](const QString& id) {
        return id == "former" ? std::optional<QString>("Ember Legacy") : std::nullopt;
    };
    state.searchText = "ember";
    for (const auto column :
         {ModelSortColumn::name, ModelSortColumn::type, ModelSortColumn::speed, ModelSortColumn::cloudOffline}) {
        for (const bool ascending : {true, false}) {
            state.sortColumn = column;
            state.sortAscending = ascending;
            EXPECT_EQ(current(), (QStringList{"starts", "other", "ember-id", "former"}))
                << rawValue(column).toStdString() << ascending;
        }
    }

    // White space alone is no search, so the column decides again: three models tie at speed 9 and
    // accuracy 9 and go by name (Contains, Yankee, Zulu), then the one at 1 and 1 follows.
    state.searchText = " \n ";
    state.sortColumn = ModelSortColumn::speed;
    state.sortAscending = true;
    EXPECT_EQ(current(), (QStringList{"other", "former", "ember-id", "starts"})) << "blank query sorts by column";
}

TEST_F(LibraryFixture, OlderModelsKeepCatalogOrderAndHideWhatCannotBeObtained)
{
    // Works on a copy and returns it, so deprecated models can be written directly inside the list
    // initialisers.
    auto deprecated = [](Model model) {
        model.deprecated = true;
        return model;
    };
    const Model appleOnly =
        deprecated(libraryModel("old-coreml", "Old Core ML", ModelType::voice, EngineType::coreml, kNvidia, 9));
    const Model noSource =
        deprecated(libraryModel("old-ggml", "Old ggml", ModelType::voice, EngineType::ggml, kNvidia));
    catalog.voiceModels = {
        deprecated(libraryModel("old-voice-z", "Zeta", ModelType::voice, EngineType::cloud, kOpenAI, 1)),
        libraryModel("current", "Current", ModelType::voice, EngineType::cloud, kOpenAI),
        appleOnly,
        noSource,
        deprecated(libraryModel("old-voice-a", "Alpha", ModelType::voice, EngineType::cloud, kOpenAI, 9)),
    };
    catalog.languageModels = {
        deprecated(libraryModel("old-lang", "Aardvark", ModelType::language, EngineType::cloud, kMeta, 9)),
    };
    // Stands in for the catalogue's own rule: only cloud models can be obtained, which removes
    // old-coreml and old-ggml. "current" passes this check but is left out because it is not
    // deprecated.
    catalog.isObtainable = [](const Model& model) { return model.engine == EngineType::cloud; };
    // Sorting by speed must have no effect on older models: old-voice-z with speed 1 stays ahead
    // of old-voice-a with speed 9. Voice models come before language models.
    state.sortColumn = ModelSortColumn::speed;
    EXPECT_EQ(older(), (QStringList{"old-voice-z", "old-voice-a", "old-lang"}));

    state.providerFilter = {kMeta, "Meta"};
    EXPECT_EQ(older(), (QStringList{"old-lang"}));
    // Each filter is cleared before the next is set, so that provider, search and quick filter are
    // shown to act on the older list one by one.
    state.providerFilter = ModelProviderFilter::all();
    state.searchText = "alpha";
    EXPECT_EQ(older(), (QStringList{"old-voice-a"}));
    state.searchText.clear();
    state.activeQuickFilters = {ModelQuickFilter::languageModels};
    EXPECT_EQ(older(), (QStringList{"old-lang"}));
}

TEST_F(LibraryFixture, SortedListCollatesAsTheComparatorInALocaleThatFoldsCaseAndAccents)
{
    // Code-point order differs here from the locale's: the sorted list must
    // follow the comparator, in every column and direction.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // By code point "Zulu" would come before "alpha" and "Ärger" after "zeta"; German collation
    // sorts them by letter, without regard to case or accent first.
    catalog.visibleLanguageModels = {
        libraryModel("a", QString::fromUtf8("zeta"), ModelType::language, EngineType::ggml, kMeta, 6, 2),
        libraryModel("b", QString::fromUtf8("Ärger"), ModelType::language, EngineType::cloud, kOpenAI, 9, 9),
        libraryModel("c", QString::fromUtf8("alpha"), ModelType::language, EngineType::ggml, kMeta, 6, 2),
    };
    catalog.visibleVoiceModels = {
        libraryModel("d", QString::fromUtf8("Beta"), ModelType::voice, EngineType::ggml, kMeta, 6, 2),
        libraryModel("e", QString::fromUtf8("österreich"), ModelType::voice, EngineType::cloud, kOpenAI, 9, 9),
        libraryModel("f", QString::fromUtf8("Zulu"), ModelType::voice, EngineType::ggml, kNvidia, 1, 1),
    };
    for (const auto column :
         {ModelSortColumn::name, ModelSortColumn::type, ModelSortColumn::speed, ModelSortColumn::cloudOffline}) {
        for (const bool ascending : {true, false}) {
            state.sortColumn = column;
            state.sortAscending = ascending;
            const ModelLibraryQuery query(catalog, state);
            // The expected order is computed, not written out: sortsBefore of the same query sorts
            // the unfiltered rows. Language models go first, and the stable sort keeps that input
            // order for rows that compare equal.
            QList<Model> expected = catalog.visibleLanguageModels + catalog.visibleVoiceModels;
            std::stable_sort(expected.begin(), expected.end(),
                             [&query](const Model& x, const Model& y) { return query.sortsBefore(x, y); });
            EXPECT_EQ(ids(query.filteredModels()), ids(expected)) << rawValue(column).toStdString() << ascending;
        }
    }
    // The default locale outlives the test, so it is set back for those that follow. A failed
    // EXPECT_EQ does not leave the function, so this line is still reached.
    QLocale::setDefault(QLocale::c());
}
