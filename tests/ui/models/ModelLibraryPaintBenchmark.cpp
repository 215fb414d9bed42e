// Hand-run timing of the model library table over 300 models: building the
// rows (the bulk of opening the page), painting the visible part of the
// table, and painting the one row a download progress tick changes
// (budgets 100 ms, 8 ms and 1 ms). Not part of CTest.
//
// Each measured loop is a function of its own, so an instruction count can be
// taken of one alone:
//   valgrind --tool=callgrind --toggle-collect='*paintVisibleTable*' <this program>

#include "ModelLibraryFixture.h"
#include "ui/models/ModelLibraryRow.h"
#include "ui/models/ModelRowIcon.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;
using velm::testing::libraryModel;
using velm::testing::provider;

namespace {

QList<Model> modelsOf300()
{
    const QList<IntelligenceProvider> formats{provider("openai", "OpenAI"), provider("meta", "Meta"),
                                              provider("mistral", "Mistral"), provider("nvidia", "Nvidia")};
    QList<Model> models;
    for (int i = 0; i < 300; ++i) {
        const bool voice = i % 3 == 0;
        Model model = libraryModel(
            QStringLiteral("model-%1").arg(i), QStringLiteral("%1 Model %2").arg(voice ? "Whisper" : "Llama").arg(i),
            voice ? ModelType::voice : ModelType::language, i % 2 ? EngineType::cloud : EngineType::ggml,
            formats[i % formats.size()], i % 11, (i * 7) % 11);
        model.isNew = i % 17 == 0;
        model.language = i % 4 == 0 ? QStringLiteral("en") : QStringLiteral("all");
        models.append(model);
    }
    return models;
}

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

/// Paints the visible part of `table` into a 2x frame `rounds` times.
[[gnu::noinline]] std::vector<double> paintVisibleTable(QWidget& table, const QRect& visible, int rounds)
{
    QImage frame(visible.size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    std::vector<double> painting;
    for (int round = 0; round < rounds; ++round) {
        frame.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        table.render(&frame, {}, QRegion(visible));
        painting.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return painting;
}

/// Moves a running download on by one percent and paints its row, per tick.
/// The download has started and its icon's swap to the ring has ended, as
/// for all but the first 200 ms of a download.
[[gnu::noinline]] std::vector<double> paintProgressTicks(ModelLibraryRow& row, int ticks)
{
    row.setDownload(ModelRowIconState::downloading, 0);
    QElapsedTimer swap;
    swap.start();
    while (row.icon()->isSwapping() && swap.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QImage rowFrame(QSize(550, ModelLibraryRow::kHeight) * 2, QImage::Format_ARGB32_Premultiplied);
    rowFrame.setDevicePixelRatio(2);
    std::vector<double> ticking;
    for (int tick = 1; tick <= ticks; ++tick) {
        row.setDownload(ModelRowIconState::downloading, tick / 100.0);
        rowFrame.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        row.render(&rowFrame);
        ticking.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return ticking;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QList<Model> models = modelsOf300();

    std::vector<double> building;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        QWidget table;
        auto* column = new QVBoxLayout(&table);
        column->setSpacing(0);
        for (const Model& model : models) {
            auto* row = new ModelLibraryRow(model, &table);
            row->setDownload(model.isCloud() ? ModelRowIconState::cloud : ModelRowIconState::download, 0);
            column->addWidget(row);
        }
        table.resize(550, 300 * ModelLibraryRow::kHeight);
        table.show();
        building.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("building 300 rows", median(building), 100);

    QWidget table;
    auto* column = new QVBoxLayout(&table);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    QList<ModelLibraryRow*> rows;
    for (const Model& model : models) {
        auto* row = new ModelLibraryRow(model, &table);
        column->addWidget(row);
        rows.append(row);
    }
    table.resize(550, 300 * ModelLibraryRow::kHeight);
    table.show();
    QApplication::processEvents();

    const QRect visible(0, 0, 550, 600);
    // One paint first: the symbol and logo pictures are made once per look.
    paintVisibleTable(table, visible, 1);
    report("painting the visible table", median(paintVisibleTable(table, visible, 30)), 8);
    report("painting one row per progress tick", median(paintProgressTicks(*rows.at(4), 59)), 1);
    return 0;
}
