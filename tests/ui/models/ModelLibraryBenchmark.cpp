// Hand-run timing of the model library's list rules over a catalogue of 300
// models: a keystroke in the search field re-filters and re-sorts the list
// (budget 2 ms). Not part of CTest.

#include "ModelLibraryFixture.h"
#include "ui/models/ModelLibraryFilters.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;
using velm::testing::libraryModel;
using velm::testing::provider;

namespace {

// The remainders of i spread the fields: 100 models are voice and 200 language, odd ones are cloud
// and even ones ggml. A voice model has an i divisible by 3, so i % 6 is 0 or 3 and its format is
// OpenAI or Nvidia; language models share the other four.
ModelLibraryCatalog catalogOf300()
{
    const QList<IntelligenceProvider> formats{provider("openai", "OpenAI"),   provider("meta", "Meta"),
                                              provider("mistral", "Mistral"), provider("nvidia", "Nvidia"),
                                              provider("qwen", "Qwen"),       provider("cohere", "Cohere")};
    ModelLibraryCatalog catalog;
    for (int i = 0; i < 300; ++i) {
        const bool voice = i % 3 == 0;
        // The last two arguments are speed and accuracy. Both depend on i % 11 alone, so there are
        // just 11 different pairs (1 and 12 both give 1 and 7) and the speed sort has many ties to
        // settle by name.
        Model model = libraryModel(
            QStringLiteral("model-%1").arg(i), QStringLiteral("%1 Model %2").arg(voice ? "Whisper" : "Llama").arg(i),
            voice ? ModelType::voice : ModelType::language, i % 2 ? EngineType::cloud : EngineType::ggml,
            formats[i % formats.size()], i % 11, (i * 7) % 11);
        (voice ? catalog.visibleVoiceModels : catalog.visibleLanguageModels).append(model);
        (voice ? catalog.voiceModels : catalog.languageModels).append(model);
        catalog.downloadState.insert(model.id, i % 5 == 0 ? 1.0 : 0.3);
    }
    catalog.favoriteModelIDs = {QStringLiteral("model-7"), QStringLiteral("model-42")};
    return catalog;
}

// Takes the samples by value, so sorting leaves the caller's order alone. Needs at least one
// sample. For an even count it returns the upper of the two middle values: index 110 of the 220
// gathered per column.
double medianMilliseconds(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const ModelLibraryCatalog catalog = catalogOf300();
    const QStringList keystrokes{"l", "ll", "lla", "llam", "llama", "llama ", "llama 1", "w", "wh", "e", ""};

    qsizetype listed = 0; // read after the loop so the work is not dropped
    for (const auto column : {ModelSortColumn::name, ModelSortColumn::speed}) {
        // Samples are kept per column, so a slow sort by speed cannot hide behind a fast sort by
        // name.
        std::vector<double> samples;
        for (int round = 0; round < 20; ++round) {
            for (const QString& text : keystrokes) {
                ModelLibraryState state;
                state.sortColumn = column;
                state.searchText = text;
                QElapsedTimer timer;
                timer.start();
                // The timed stretch covers building the query and both lists; the state is filled
                // in before the clock starts.
                const ModelLibraryQuery query(catalog, state);
                const QList<Model> current = query.filteredModels();
                const QList<Model> older = query.olderModels();
                samples.push_back(double(timer.nsecsElapsed()) / 1e6);
                listed += current.size() + older.size();
            }
        }
        const double median = medianMilliseconds(samples);
        std::printf("keystroke re-filter and sort (%s): %.3f ms median, budget 2 ms %s\n", qPrintable(rawValue(column)),
                    median, median <= 2.0 ? "ok" : "OVER");
        velm::bench::benchAtMost(("keystroke re-filter and sort " + rawValue(column).toStdString()).c_str(), median, "ms", 2);
    }
    std::printf("(%lld rows listed in all)\n", static_cast<long long>(listed));
    return 0;
}
