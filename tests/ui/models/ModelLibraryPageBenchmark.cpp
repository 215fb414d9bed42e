// Hand-run timing of the whole Models library page over a catalogue grown to
// 300 models with stored custom models: opening the page (budget 100 ms), a
// keystroke in the search field as the page handles it, re-filtering,
// re-sorting and re-placing its rows (budget 2 ms), and the repaint of the
// visible page after it (budget 8 ms for the table). Not part of CTest.

#include "catalog/CatalogFixture.h"
#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "ui/dialogs/WarningState.h"
#include "ui/models/CustomModelEndpoints.h"
#include "ui/models/ModelLibraryView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void report(const char* what, double milliseconds, double budget)
{
    std::printf("%s: %.3f ms median, budget %.0f ms %s\n", what, milliseconds, budget,
                milliseconds <= budget ? "ok" : "OVER");
    velm::bench::benchAtMost(what, milliseconds, "ms", budget);
}

double millisecondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Each measured step is a function of its own, so an instruction count can
// be taken of one alone:
//   valgrind --tool=callgrind --toggle-collect='*typeIntoSearch*' <this program>

/// Builds the page, shows it and paints it once.
[[gnu::noinline]] double openPage(const ModelLibraryView::Dependencies& dependencies, QImage& frame, qsizetype* listed)
{
    QElapsedTimer timer;
    timer.start();
    ModelLibraryView page(dependencies);
    page.resize(700, 600);
    page.show();
    page.render(&frame);
    const double elapsed = millisecondsSince(timer);
    *listed = page.filteredModels().size();
    return elapsed;
}

[[gnu::noinline]] double typeIntoSearch(ModelLibraryView& page, const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    page.setSearchText(text);
    return millisecondsSince(timer);
}

[[gnu::noinline]] double repaintPage(ModelLibraryView& page, QImage& frame)
{
    QElapsedTimer timer;
    timer.start();
    page.render(&frame);
    return millisecondsSince(timer);
}

class ModelLibraryPageBenchmark : public velm::test::CatalogFixture {
protected:
    ModelLibraryPageBenchmark()
    {
        setWhisperEngineAvailable(true);
        manager = makeManager();
        settings = std::make_unique<SettingsManager>(SettingsManager::Dependencies{notifications, folders});
        modes = std::make_unique<ModeManager>(
            ModeManager::Dependencies{defaults, notifications, folders, *manager, *settings, &policy});
        const QUrl base(QStringLiteral("http://127.0.0.1:9"));
        endpoints =
            std::make_unique<CustomModelEndpoints>(network, CustomModelEndpoints::Bases{base, base, base, base});
    }
    ~ModelLibraryPageBenchmark() override { setWhisperEngineAvailable(m_whisperWasAvailable); }

    /// Stored custom models until the table lists 300.
    void growTo300()
    {
        const QStringList providers{QStringLiteral("openai"), QStringLiteral("anthropic"), QStringLiteral("groq")};
        int listed = int(manager->visibleVoiceModels().size() + manager->visibleLanguageModels().size());
        for (int i = 0; listed < 300; ++i, ++listed) {
            ModelConfiguration configuration;
            configuration.name = QStringLiteral("%1 Model %2").arg(i % 2 ? "Llama" : "Mistral").arg(i);
            configuration.providerID = providers[i % providers.size()];
            configuration.modelID = QStringLiteral("served-model-%1").arg(i);
            configuration.APIKey = QStringLiteral("sk-bench-%1").arg(i);
            ASSERT_TRUE(QCoro::waitFor(manager->saveModelConfiguration(configuration)));
        }
    }

    std::unique_ptr<ModelManager> manager;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;
    std::unique_ptr<CustomModelEndpoints> endpoints;
    WarningState warnings{nullptr};

private:
    bool m_whisperWasAvailable = whisperEngineAvailable();
};

} // namespace

TEST_F(ModelLibraryPageBenchmark, OpenTypeAndRepaint)
{
    growTo300();
    const auto dependencies = ModelLibraryView::Dependencies{*manager, *settings,  *modes,          notifications,
                                                             warnings, *endpoints, supportFolder(), &policy};
    QImage frame(QSize(700, 600) * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);

    std::vector<double> opening;
    qsizetype listed = 0;
    for (int round = 0; round < 7; ++round)
        opening.push_back(openPage(dependencies, frame, &listed));
    std::printf("(%lld models listed)\n", static_cast<long long>(listed));
    report("opening the page with its first paint", median(opening), 100);

    ModelLibraryView page(dependencies);
    page.resize(700, 600);
    page.show();
    QApplication::processEvents();
    page.render(&frame);
    const QStringList keystrokes{"l", "ll", "lla", "llam", "llama", "llama ", "llama 1", "llama", "lla", "l",
                                 "",  "m",  "mi",  "mis",  "mi",    "m",      "w",       "wh",    "w",   ""};
    std::vector<double> typing;
    std::vector<double> repainting;
    for (int round = 0; round < 5; ++round) {
        for (const QString& text : keystrokes) {
            typing.push_back(typeIntoSearch(page, text));
            repainting.push_back(repaintPage(page, frame));
        }
    }
    report("a keystroke: re-filter, re-sort and re-place the rows", median(typing), 2);
    // Clearing the search shows every row at once: the slowest keystroke.
    std::printf("the slowest keystroke: %.3f ms\n", *std::max_element(typing.begin(), typing.end()));
    report("the repaint of the whole visible page after it", median(repainting), 8);
}
