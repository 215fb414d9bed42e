// Hand-run timings of the modes list against its budgets: the list of 50
// modes built and painted (150 ms), a paint of the list while a card is
// dragged (8 ms), each drag move's settings.json write (5 ms; the whole move
// with its re-sort printed beside it), and each frame while the editor
// slides in (16 ms). Not part of CTest.
//
// Under callgrind (`valgrind --tool=callgrind --collect-atstart=no`) only the
// drag frames are counted: the cards' paints, or with VELM_BENCH_COLLECT=window
// the whole window's, so instruction counts can be compared on a busy machine.

#include "FakeTierModelLookup.h"
#include "catalog/ModelManager.h"
#include "modelpickers/FakePickerSource.h"
#include "modelpickers/FakeTierDownloads.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "ui/dialogs/SuggestedModeHistory.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modes/ModeCardColumn.h"
#include "ui/modes/ModeCardView.h"
#include "ui/modes/ModesListView.h"
#include "ui/modes/ModesListViewModel.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTemporaryDir>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
// A toggle flips the state and does not set it, so calls must come in pairs around the measured
// paint. It works out because collection is off at the start.
#define VELM_COLLECT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
// The empty loop makes the macro a single statement, so it can stand after an if without braces
// just like the real one.
#define VELM_COLLECT_TOGGLE()                                                                                          \
    do {                                                                                                               \
    } while (false)
#endif

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// Takes the samples by value, so sorting leaves the caller's order alone. There must be at least
// one sample. With an even number the median is the upper of the two middle ones: index 2 of 4.
void report(const char* what, std::vector<double> samples, double budget)
{
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    // With a budget of 8, a median of 5 and a worst of 12 this prints "median ok"; "OVER" needs
    // the median itself to be above the budget.
    std::printf("%-52s median %8.3f ms, worst %8.3f ms  (budget %g ms) %s\n", what, median, samples.back(), budget,
                samples.back() <= budget ? "ok" : (median <= budget ? "median ok" : "OVER"));
    velm::bench::benchAtMost(what, median, "ms", budget);
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// An empty catalogue and a download that finishes at once, so that suggestions add no network or
// disk work to the timings.
class NoDownloads final : public SuggestedModeModels {
public:
    SuggestedModeCatalog catalog() const override { return {}; }
    bool runsHere(const Model&) const override { return true; }
    QCoro::Task<> ensureDownloaded(QList<Model>) override { co_return; }
};

class NoRegistry final : public ModeUpdateRegistry {
public:
    QCoro::Task<> installUpdate(RegistryModelUpdate) override { co_return; }
};

// Everything the list needs, built on a temporary folder and in-memory defaults. The order of the
// members matters: each is built after the ones it refers to and destroyed before them.
struct Stage {
    Stage()
        : folders(defaults, SystemFolders{folder.filePath("home"), folder.filePath("docs"), folder.filePath("data")})
    {
        // The managers are built in order of need: the modes take references to both the models
        // and the settings.
        models = std::make_unique<ModelManager>(ModelManager::Dependencies{defaults,
                                                                           bus,
                                                                           secureStore,
                                                                           folders,
                                                                           network,
                                                                           nullptr,
                                                                           nullptr,
                                                                           QUrl(QStringLiteral("http://127.0.0.1:9/")),
                                                                           {},
                                                                           {}});
        settings = std::make_unique<SettingsManager>(SettingsManager::Dependencies{bus, folders});
        modes = std::make_unique<ModeManager>(ModeManager::Dependencies{defaults, bus, folders, *models, *settings});
        QStringList keys;
        // The modes are not all alike: every third, 17 of the 50, is an email mode, and every
        // fifth, 10 of them, has two activation apps.
        for (int i = 0; i < 50; ++i) {
            Mode mode = Mode::builtInDefault();
            mode.key = QStringLiteral("mode-%1").arg(i);
            mode.name = QStringLiteral("Mode number %1").arg(i);
            mode.type = i % 3 == 0 ? ModeType::email : ModeType::message;
            mode.voiceModelID = QStringLiteral("kv-4");
            mode.languageModelID = QStringLiteral("kl-4");
            if (i % 5 == 0)
                mode.activationApps = {QStringLiteral("firefox"), QStringLiteral("thunderbird")};
            modes->saveMode(mode);
            keys.append(mode.key);
        }
        modes->setModeOrder(keys);
        modes->showModesInOrder(keys);
        viewModel = std::make_unique<ModesListViewModel>(ModesListViewModel::Dependencies{
            *modes, *settings, history, suggestionModels, registry, DelayScheduler::qtTimers(), {}});
    }

    // The editor's lambdas hold this stage, so the list must be destroyed before it. In main() the
    // stage is declared first, which sees to that.
    std::unique_ptr<ModesListView> list()
    {
        ModeSettingsView::Dependencies editor{*modes,    defaults,     lookup,    selector,
                                              downloads, pickerSource, *settings, bus};
        editor.visibleVoiceModels = [this] { return lookup.voices; };
        editor.visibleLanguageModels = [this] { return lookup.languages; };
        ModesListView::Dependencies deps{*modes, *viewModel, bus, DelayScheduler::qtTimers(), editor};
        deps.models = models.get();
        return std::make_unique<ModesListView>(std::move(deps), ModesListView::Options{});
    }

    // Declared first, so the temporary folder is removed last, when the managers that keep files
    // in it are gone.
    QTemporaryDir folder;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    InMemorySecureStore secureStore;
    AppFolders folders;
    QNetworkAccessManager network;
    std::unique_ptr<ModelManager> models;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;
    SuggestedModeHistory history{defaults};
    NoDownloads suggestionModels;
    NoRegistry registry;
    std::unique_ptr<ModesListViewModel> viewModel;
    test::FakeTierModelLookup lookup;
    ProcessingTierSelector selector;
    test::FakeTierDownloads downloads;
    test::FakePickerSource pickerSource;
};

/// One frame of the window as the screen would get it.
double paintFrame(QWidget& widget, QImage& frame)
{
    QElapsedTimer timer;
    timer.start();
    // Clearing is part of the measured time. Without it the last frame would show through wherever
    // the new one is not opaque.
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    widget.render(&painter);
    return msSince(timer);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Stage stage;
    QImage frame(600, 700, QImage::Format_ARGB32_Premultiplied);

    std::vector<double> builds;
    // Each run builds a fresh list. It is destroyed at the end of the run, after the sample is
    // taken, so tearing it down is not counted.
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto list = stage.list();
        list->resize(600, 700);
        list->show();
        QApplication::processEvents();
        paintFrame(*list, frame);
        builds.push_back(msSince(timer));
    }
    report("list of 50 modes built and painted", builds, 150);

    auto list = stage.list();
    list->resize(600, 700);
    list->show();
    QApplication::processEvents();
    // One drag stays open through all the steps below, as when a user carries a card down the list
    // without letting go.
    list->beginDrag(QStringLiteral("mode-0"));
    std::vector<double> dragFrames;
    std::vector<double> writes;
    std::vector<double> moves;
    std::vector<double> turns;
    std::vector<double> windowFrames;
    QWidget* column = list->findChild<ModeCardColumn*>();
    const bool collectWindow = qEnvironmentVariable("VELM_BENCH_COLLECT") == QLatin1String("window");
    // Steps 1 to 39 carry mode-0 past one card after another. That gives 39 samples of writes and
    // moves and, with three ticks a step, 117 of each kind of frame.
    for (int step = 1; step < 40; ++step) {
        // Saving the current settings unchanged times the write alone. The move below makes its
        // own write, so its time cannot be split afterwards.
        const Settings stored = stage.settings->activeSettings();
        QElapsedTimer write;
        write.start();
        stage.settings->saveSettings(stored);
        writes.push_back(msSince(write));

        QElapsedTimer move;
        move.start();
        stage.viewModel->moveMode(QStringLiteral("mode-0"), QStringLiteral("mode-%1").arg(step));
        moves.push_back(msSince(move));
        // The springs run while the pointer moves on: paint the frames they make.
        for (int tick = 0; tick < 3; ++tick) {
            // Timed apart from the paints: this is the time the springs and the layout take
            // between two frames.
            QElapsedTimer turn;
            turn.start();
            QApplication::processEvents();
            turns.push_back(msSince(turn));
            if (collectWindow)
                VELM_COLLECT_TOGGLE();
            windowFrames.push_back(paintFrame(*list, frame));
            if (collectWindow)
                VELM_COLLECT_TOGGLE();
            // What a drag step repaints: the cards in view.
            QElapsedTimer cards;
            cards.start();
            frame.fill(Qt::transparent);
            QPainter painter(&frame);
            if (!collectWindow)
                VELM_COLLECT_TOGGLE();
            // Limited to the visible region, so cards scrolled out of view are not painted and the
            // figure does not grow with the length of the list.
            column->render(&painter, QPoint(), QRegion(column->visibleRegion()));
            if (!collectWindow)
                VELM_COLLECT_TOGGLE();
            // Ended before the clock is read, so that finishing the paint is part of the sample.
            painter.end();
            dragFrames.push_back(msSince(cards));
        }
    }
    list->endDrag();
    report("drag frame paint (the cards in view)", dragFrames, 8);
    report("drag frame paint (the whole window)", windowFrames, 8);
    report("event turn between drag frames", turns, 8);
    report("settings.json write of one move", writes, 5);
    report("whole move (write, re-sort, relayout)", moves, 5);
    // Lets the work left over from the drop run now, so that it does not fall into the first
    // editor sample.
    QApplication::processEvents();

    // The editor sliding in: its build (the first frame) and the frames after.
    std::vector<double> firstFrames;
    std::vector<double> slideFrames;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer first;
        first.start();
        // A different mode each time, the first five in the list. No events are processed before
        // the paint, so building the editor and its first frame make up one sample.
        list->openEditor(stage.modes->modes().at(run));
        paintFrame(*list, frame);
        firstFrames.push_back(msSince(first));
        QElapsedTimer slide;
        slide.start();
        // Frames are painted back to back without waiting for a screen refresh, so a faster
        // machine gives more samples. The extra 50 ms takes in the end of the slide.
        while (slide.elapsed() < ModesListView::kEditorInMs + 50) {
            QApplication::processEvents();
            slideFrames.push_back(paintFrame(*list, frame));
        }
        list->closeEditor();
        QElapsedTimer settle;
        settle.start();
        // Gives the closing editor time to finish, so that its frames do not mix with the next
        // run's.
        while (settle.elapsed() < 400)
            QApplication::processEvents();
    }
    report("editor slide-in: first frame (editor built)", firstFrames, 16);
    report("editor slide-in: later frames", slideFrames, 16);
    return 0;
}
