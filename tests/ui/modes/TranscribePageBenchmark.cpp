// Hand-run timings of the Transcribe page against its budgets: the page
// built and painted (120 ms), a keystroke in the mode's name or script field
// until the repaint, with the save it causes (16 ms median; the save's own
// cost printed beside it), and each frame of the tone card's reveal (4 ms).
// Not part of CTest.

#include "FakeTierModelLookup.h"
#include "modelpickers/FakePickerSource.h"
#include "modelpickers/FakeTierDownloads.h"
#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "ui/kit/InlineTextField.h"
#include "ui/text/PlainInputField.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modes/DictationView.h"
#include "ui/modes/ModeOptionCards.h"
#include "ui/modes/ModeSettingsView.h"
#include "ui/modes/PresetCardClip.h"
#include "ui/onboarding/ManualAnimationDriver.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/SettingsCard.h"
#include "ui/text/ResizingTextView.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// Sorts its own copy of the samples, so the caller's order is kept. For an even count the median
// is the upper of the two middle values: 60 samples give index 30, the 31st smallest. The vector
// must hold at least one sample. Only the median is held to the budget; the worst value is printed
// for information.
double report(const char* what, std::vector<double> samples, double budget)
{
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    std::printf("%-58s median %8.3f ms, worst %8.3f ms  (budget %g ms) %s\n", what, median, samples.back(), budget,
                median <= budget ? "ok" : "OVER");
    velm::bench::benchAtMost(what, median, "ms", budget);
    return median;
}

// Divides nanoseconds so that fractions survive: 2,500,000 ns becomes 2.5 ms. Whole milliseconds
// would be too coarse against a 4 ms budget.
double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

/// The mode store and catalogue on a temporary folder, as the page meets them.
struct Stage {
    Stage()
        : folders(defaults, SystemFolders{folder.filePath("home"), folder.filePath("docs"), folder.filePath("data")})
    {
        // The URL is a loopback address, so a request to it stays on this machine.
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
        // Both model ids and a tone are set because the later steps start from this mode;
        // benchToneReveal copies it and clears the language model.
        mode = Mode::builtInDefault();
        mode.key = QStringLiteral("default");
        mode.name = QStringLiteral("Default");
        mode.type = ModeType::message;
        mode.voiceModelID = QStringLiteral("kv-4");
        mode.languageModelID = QStringLiteral("kl-4");
        mode.tone = Tone::balanced;
        modes->saveMode(mode);
        defaults.setValue(QStringLiteral("dictationLanguageSeeded"), true);
    }

    // The callbacks capture this, so the stage must stay in place and outlive each page built from
    // the result. They read the lookup's lists at the time of the call.
    ModeSettingsView::Dependencies dependencies()
    {
        ModeSettingsView::Dependencies deps{*modes, defaults, lookup, selector, downloads, pickerSource, *settings, bus};
        deps.visibleVoiceModels = [this] { return lookup.voices; };
        deps.visibleLanguageModels = [this] { return lookup.languages; };
        deps.systemAudioAllowed = [] { return true; };
        deps.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        return deps;
    }

    // Returns only after the pending show and layout events have run, so a caller's first sample
    // does not pay for opening the page.
    std::unique_ptr<ModeSettingsView> page(const Mode& shown, ModeSettingsView::Presentation presentation)
    {
        ModeSettingsView::Options options;
        options.mode = shown;
        options.presentation = presentation;
        auto made = std::make_unique<ModeSettingsView>(dependencies(), options);
        made->resize(760, 700);
        made->show();
        QApplication::processEvents();
        return made;
    }

    // Order matters here: the constructor builds folders from folder and defaults, which therefore
    // stand above it. Being first, the temporary folder is also removed last, after the stores
    // that write into it are gone.
    QTemporaryDir folder;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    InMemorySecureStore secureStore;
    AppFolders folders;
    QNetworkAccessManager network;
    // Filled in the constructor body, models and settings before modes, which is given both.
    // Destruction runs in reverse, so modes goes first.
    std::unique_ptr<ModelManager> models;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;
    test::FakeTierModelLookup lookup;
    ProcessingTierSelector selector;
    test::FakeTierDownloads downloads;
    test::FakePickerSource pickerSource;
    Mode mode;
};

// Each run builds a new page, and the sample is taken before that page is destroyed, so teardown
// is not counted. With 15 runs the median is the 8th value, which a slow first run hardly moves.
void benchPageBuild(Stage& stage)
{
    std::vector<double> samples;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto page = std::make_unique<DictationView>(stage.dependencies());
        page->resize(760, 700);
        page->show();
        page->repaint();
        QApplication::processEvents();
        samples.push_back(msSince(timer));
    }
    report("Transcribe page: build and first paint", samples, 120);
}

/// One key into the field, until the page has repainted the field.
std::vector<double> keystrokes(QWidget* field, QWidget* repainted, int count)
{
    // The keys run from A to Z and start again, so a count of 60 types the alphabet twice and then
    // A to H.
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(field, Qt::Key(Qt::Key_A + i % 26), Qt::NoModifier);
        // repaint() paints before it returns, whereas update() would only queue the paint and
        // leave it out of the sample.
        repainted->repaint();
        samples.push_back(msSince(timer));
    }
    return samples;
}

void benchKeystrokes(Stage& stage)
{
    auto page = stage.page(stage.mode, ModeSettingsView::Presentation::mode);
    page->toggleAdvancedSettings();
    QApplication::processEvents();

    // The name is stored when the edit is committed (Return or leaving the
    // field): a keystroke repaints the field, a commit saves the mode.
    InlineTextField* name = page->nameField();
    std::vector<double> commits;
    std::vector<double> nameKeys;
    // Each round gives three key samples and one commit, 60 and 20 in all. The editor is asked for
    // again after startEditing, so no pointer is carried across a commit.
    for (int round = 0; round < 20; ++round) {
        name->startEditing();
        QApplication::processEvents();
        PlainInputField* editor = name->editor();
        for (double sample : keystrokes(editor, editor, 3))
            nameKeys.push_back(sample);
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(editor, Qt::Key_Return);
        name->repaint();
        commits.push_back(msSince(timer));
    }
    report("Keystroke in the name field, until its repaint", nameKeys, 16);
    report("Return in the name field, with its save and repaint", commits, 16);

    // Every keystroke in the script is saved.
    ModeOptionCards* cards = page->optionCards();
    // Switched on before the timed keys, so the cost of this change stays out of their samples.
    cards->scriptToggle()->setValue(true);
    QApplication::processEvents();
    QPlainTextEdit* script = cards->scriptEditor()->editor();
    script->setFocus();
    // A QPlainTextEdit draws its text in its viewport, so that is the widget to repaint.
    report("Keystroke in the script field, with its save and repaint", keystrokes(script, script->viewport(), 60), 16);

    std::vector<double> saves;
    // Works on a copy of the page's mode and adds one character before each timer starts, so the
    // store gets a changed mode every time, as it does from typing.
    Mode saved = page->editor().mode();
    for (int i = 0; i < 60; ++i) {
        saved.script += QLatin1Char('x');
        QElapsedTimer timer;
        timer.start();
        stage.modes->saveMode(saved);
        saves.push_back(msSince(timer));
    }
    report("  of which the mode store's save alone", saves, 16);

    std::vector<double> pages;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        page->repaint();
        pages.push_back(msSince(timer));
    }
    report("  (for comparison: the whole page's repaint)", pages, 16);
}

// Stores the voice mode under the same key as the stage's mode, replacing it in the store. The
// page starts without a tone row, so choosing the email preset sets off the reveal that is timed.
void benchToneReveal(Stage& stage)
{
    test::ManualAnimationDriver clock;
    Mode voice = stage.mode;
    voice.type = ModeType::voice;
    voice.languageModelID.clear();
    stage.modes->saveMode(voice);
    std::vector<double> frames;
    for (int run = 0; run < 5; ++run) {
        auto page = stage.page(voice, ModeSettingsView::Presentation::mode);
        page->selectPreset(ModeType::email); // the tone row is revealed
        QApplication::processEvents();
        QApplication::processEvents();
        PresetCardClip* clip = page->presetCardClip();
        // Ends when the clip has shrunk to nothing, which needs the clock to move on each pass.
        // The clock advances before the timer starts, so a sample holds the card's paint and not
        // the animation step. A clip already at zero adds no frames.
        while (clip->clipHeight() > 0) {
            clock.advanceBy(16);
            QElapsedTimer timer;
            timer.start();
            page->presetCard()->repaint();
            frames.push_back(msSince(timer));
        }
        page->selectPreset(ModeType::voice);
        QApplication::processEvents();
        clock.advanceBy(400);
    }
    // report() indexes the middle sample, so an empty list must not reach it.
    if (frames.empty()) {
        std::printf("Tone card reveal: no animated frame\n");
        return;
    }
    report("Tone card reveal: one frame's paint", frames, 4);
}

} // namespace

// The application object comes before the stage because widgets need it, and it is destroyed after
// it. The three benchmarks share one store, and the tone benchmark leaves a voice mode there, so
// it runs last. The medians returned by report() are not used for the exit code.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Stage stage;
    benchPageBuild(stage);
    benchKeystrokes(stage);
    benchToneReveal(stage);
    return 0;
}
