// Hand-run timings of the model picker and the processing switch against
// their budgets, over 150 models: press to the panel's first paint (60 ms),
// one search keystroke with its repaint (8 ms), one row's progress change
// with its repaint (1 ms, that row only), and a progress update of the
// switch with its repaint (1 ms). Not part of CTest.

#include "modes/SettingsManager.h"
#include "ui/modelpickers/ModelPickerPanelView.h"
#include "ui/modelpickers/ModelPickerSource.h"
#include "ui/modelpickers/ProcessingSwitch.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modelpickers/TierModelDownloads.h"
#include "ui/modelpickers/VelmoModelPicker.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QHash>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>
#include "../support/BenchFigure.h"

using namespace velm;

namespace {

/// Median and worst of the samples; the median is held to the budget (the
/// worst shows how much a loaded machine adds).
void report(const char* what, std::vector<double> samples, double budget)
{
    // Sorts its own copy, so the caller's samples keep their order. There must be at least one
    // sample; with an even count the upper of the two middle ones is taken, for 20 samples the one
    // at index 10.
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    std::printf("%-50s median %8.3f ms, worst %8.3f ms  (budget %g ms) %s\n", what, median, samples.back(), budget,
                median <= budget ? "ok" : "OVER");
    velm::bench::benchAtMost(what, median, "ms", budget);
}

// Progress comes from a public map that the benchmark writes, and an id without an entry reads as
// 0. The actions do nothing, so no download work enters the timings. Writing the map tells nobody:
// changed() has to be emitted afterwards.
class Source final : public ModelPickerSource {
public:
    double downloadStatus(const Model& model) const override { return progress.value(model.id, 0); }
    bool isModelReady(const Model& model) const override { return progress.value(model.id, 0) == 1.0; }
    bool isKnownModel(const Model&) const override { return true; }
    void startDownload(const Model&) override {}
    void cancelDownload(const Model&) override {}
    void deleteDownloadedModel(const Model&) override {}
    void deleteModelConfiguration(const Model&) override {}
    QHash<QString, double> progress;
};

/// Downloads that run until the benchmark ends; progress as it sets it.
class Downloads final : public TierModelDownloads {
public:
    // Waits for m_running to be destroyed, which happens when this object goes. The download
    // therefore stays in progress through every timed step.
    QCoro::Task<> ensureDownloaded(QList<Model>, double) override
    {
        auto ending = qCoro(&m_running, &QObject::destroyed);
        co_await std::move(ending);
    }
    QHash<QString, double> downloadState() const override { return state; }
    // The value is stored before the signal, so a listener that reads downloadState() in its slot
    // sees the new progress.
    void set(const QString& id, double value)
    {
        state.insert(id, value);
        emit downloadStateChanged();
    }
    QHash<QString, double> state;

private:
    QObject m_running;
};

/// Notes when a widget has painted and what.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;
    QRect area;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter sees the event before the widget does, so the flag is set ahead of the
        // painting. pumpUntil looks at it after processEvents returns, which puts the painting
        // itself inside the measured time.
        if (event->type() == QEvent::Paint) {
            painted = true;
            area = area.united(static_cast<QPaintEvent*>(event)->rect());
        }
        // Returning false passes the event on; true would keep the widget from painting at all.
        return false;
    }
};

// Takes the flag by reference because it changes inside the event handling below. After two
// seconds it gives up, so a paint that never comes cannot hang the run, and callers that depend on
// the paint have to look at the flag again.
void pumpUntil(const bool& flag)
{
    QElapsedTimer limit;
    limit.start();
    while (!flag && limit.elapsed() < 2000)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Folders and defaults live in a temporary directory and in memory, so a run does not depend
    // on the user's own settings.
    QTemporaryDir temp;
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    AppFolders folders(defaults, SystemFolders{temp.filePath("home"), temp.filePath("docs"), temp.filePath("data")});
    NotificationCenter bus;
    SettingsManager settings({bus, folders});
    Source source;

    QList<Model> models;
    // The remainders mix the cases: every fourth model is cloud, two of three are named Whisper,
    // and every seventh is installed. Speed runs from 0 to 10 and accuracy mirrors it; model 3
    // gets 3 and 7.
    for (int i = 0; i < 150; ++i) {
        Model model;
        model.id = QStringLiteral("model-%1").arg(i);
        model.name = QStringLiteral("%1 Model %2").arg(i % 3 ? "Whisper" : "Parakeet").arg(i);
        model.engine = i % 4 == 0 ? EngineType::cloud : EngineType::ggml;
        model.language = i % 5 == 0 ? QStringLiteral("en") : QStringLiteral("all");
        model.speed = i % 11;
        model.accuracy = 10 - i % 11;
        if (i % 7 == 0)
            source.progress.insert(model.id, 1.0);
        models.append(model);
    }

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    VelmoModelPicker::Options options;
    options.id = QStringLiteral("VelmoModelPicker-bench-voiceModel");
    options.models = models;
    options.showsFavorites = true;
    // model-70 is local (70 % 4 is 2) and installed (70 % 7 is 0), so the selected row is a usable
    // one.
    auto* picker = new VelmoModelPicker({source, settings, bus}, options, QStringLiteral("model-70"), &window);
    layout->addWidget(picker);
    window.resize(400, 200);
    window.show();
    // Lets the window lay out and paint now, so that work does not land in the first sample.
    QApplication::processEvents();

    // Press to the first paint of the panel, over several openings.
    std::vector<double> openings;
    for (int round = 0; round < 9; ++round) {
        // Closing comes before the timer starts, so each round measures an opening from the closed
        // state.
        picker->closePanel();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        picker->trigger().handlePress();
        ModelPickerPanelView* view = picker->panelView();
        if (!view)
            return 1;
        // The watch needs the view, which exists once the press has been handled. It sees paints
        // delivered from here on.
        PaintWatch watch(view);
        pumpUntil(watch.painted);
        openings.push_back(timer.nsecsElapsed() / 1e6);
        // Ends the press after the sample is taken. The point lies inside the picker widget, 4
        // pixels in from its corner.
        picker->trigger().handleRelease(QPointF(picker->mapToGlobal(QPoint(4, 4))), 0, true);
    }
    report("press to first paint of the panel (150 models)", openings, 60);

    if (!picker->isOpen())
        picker->openPanel();
    ModelPickerPanelView* view = picker->panelView();
    QApplication::processEvents();
    const QString typed = QStringLiteral("whisper model 1");
    std::vector<double> keys;
    QString text;
    // Every prefix is a sample, from "w" to the whole text, which makes 15 with lists of different
    // lengths.
    for (const QChar c : typed) {
        text += c;
        QElapsedTimer timer;
        timer.start();
        view->setSearchText(text);
        // repaint() paints before it returns, so the sample needs no event loop.
        view->repaint();
        keys.push_back(timer.nsecsElapsed() / 1e6);
    }
    report("search keystroke with its repaint", keys, 8);
    // Brings back the full list, from which the next part picks its row.
    view->setSearchText(QString());
    QApplication::processEvents();

    // A row in sight: the first wholly inside the list.
    QString target;
    for (const QString& id : view->listedModelIDs()) {
        // Rows with the cloud accessory are passed over, as their accessory does not follow
        // download progress.
        if (view->listRect().contains(*view->rowRect(id)) && view->accessoryOf(id) != ModelRowAccessory::cloud) {
            target = id;
            break;
        }
    }
    std::vector<double> progress;
    bool rowOnly = true;
    // Progress goes from 0.04 to 0.8 and never reaches 1, so the row stays in its downloading
    // state.
    for (int step = 1; step <= 20; ++step) {
        PaintWatch watch(view);
        QElapsedTimer timer;
        timer.start();
        source.progress.insert(target, step / 25.0);
        emit source.changed();
        pumpUntil(watch.painted);
        progress.push_back(timer.nsecsElapsed() / 1e6);
        const std::optional<QRectF> row = view->rowRect(target);
        // toAlignedRect rounds outwards, so a fractional row edge does not count as painting
        // outside the row. One step that paints more, or not at all, keeps rowOnly false for the
        // rest.
        rowOnly = rowOnly && watch.painted && row && row->toAlignedRect().contains(watch.area);
    }
    report(rowOnly ? "one row's progress with its repaint (row only)" : "one row's progress (PAINTED MORE)", progress,
           1);

    Downloads downloads;
    ProcessingTierSelector selector;
    // Has no parent, so it is deleted by hand below, while the selector and downloads it refers to
    // still exist.
    auto* row = new ProcessingSwitch(
        {selector, downloads, nullptr},
        {ProcessingTier::cloud, QStringLiteral("Where speech is turned into text"), std::nullopt, QFont::Medium});
    row->resize(420, 60);
    row->show();
    Model voice;
    voice.id = QStringLiteral("voice");
    ProcessingTierSelector::Download download;
    download.tier = ProcessingTier::offline;
    download.models = {voice};
    auto running = selector.download(std::move(download), downloads);
    // Takes the repaint for the start of the download out of the first sample.
    QApplication::processEvents();
    std::vector<double> switchUpdates;
    for (int step = 1; step <= 20; ++step) {
        QElapsedTimer timer;
        timer.start();
        // There is one model, so the mean equals its progress; steps of 0.04 change the shown
        // percentage every time and force a repaint.
        downloads.set(QStringLiteral("voice"), step / 25.0);
        QApplication::processEvents();
        switchUpdates.push_back(timer.nsecsElapsed() / 1e6);
    }
    report("processing switch progress update with repaint", switchUpdates, 1);
    delete row;
    return 0;
}
