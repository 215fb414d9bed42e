// The templates editor over 50 templates: a selection change with its paint,
// and a keystroke in the prompt with the save it makes, timed. Run by hand
// or through scripts/bench; not part of CTest.
#include "support/BenchFigure.h"

#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "meeting/notes/MeetingTemplateSuggestionService.h"
#include "platform/fake/InMemorySecureStore.h"
#include "ui/dialogs/WarningState.h"
#include "ui/meeting/templates/MeetingTemplateDetailPane.h"
#include "ui/meeting/templates/MeetingTemplatesEditor.h"
#include "ui/settings/MultilineTextField.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velm;

namespace {

// Both values carry the unit of the samples, which is milliseconds throughout this bench.
struct Figures {
    double median = 0;
    double worst = 0;
};

// Takes its own copy, so sorting leaves the caller's order alone. The list must not be empty. With
// an even count the upper of the two middle samples is the median: for 200 samples it is index
// 100, the 101st smallest.
Figures summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which chooses its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    MeetingTemplateManager store(dir.path());
    // Every second template is starred, and each prompt is 20 copies of a 44-character sentence,
    // 880 characters in all, so the paint and the save have some text to work on.
    for (int index = 0; index < 50; ++index) {
        MeetingTemplate entry;
        entry.key = QStringLiteral("template-%1").arg(index);
        entry.name = QStringLiteral("Template %1").arg(index);
        entry.iconName = QStringLiteral("bolt.fill");
        entry.prompt = QString(QStringLiteral("Write the notes of the meeting in sections. ")).repeated(20);
        entry.isStarred = index % 2 == 0;
        store.save(entry);
    }
    // The editor needs the suggestion service, and that needs the account, the API and the vault.
    // Secrets and defaults are held in memory. The objects refer to those declared above them, so
    // the order of these lines matters.
    HttpClient http;
    InMemorySecureStore secureStore;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    APIManager api{http, secureStore, defaults, {QStringLiteral("bench"), QStringLiteral("1.0"), {}}};
    Vault vault{secureStore, defaults};
    AccountManager account{http, api, vault, defaults, QStringLiteral("bench")};
    MeetingTemplateSuggestionService suggestions(api, account, vault,
                                                 [&dir] { return dir.filePath(QStringLiteral("suggestions.json")); });
    WarningState warnings(nullptr);
    MeetingTemplatesEditor::Options options;
    options.onApply = [](const MeetingTemplate&) {};
    MeetingTemplatesEditor editor({store, suggestions, warnings}, options);
    editor.resize(680, 520);
    editor.show();
    QApplication::processEvents();
    // One full paint before any timing, so the cost of the first layout does not land in the first
    // sample.
    editor.grab();

    // A selection change, laid out and painted.
    std::vector<double> selections;
    QElapsedTimer timer;
    for (int round = 0; round < 200; ++round) {
        // 7 and 50 share no factor, so the keys run 0, 7, 14 up to 49, then 6, and 50 rounds reach
        // each template once. No round selects the template already selected by the round before
        // it.
        const QString key = QStringLiteral("template-%1").arg((round * 7) % 50);
        timer.start();
        editor.selectTemplate(key);
        // grab() renders at once instead of queueing a paint, which puts the painting inside the
        // timed stretch.
        editor.grab();
        selections.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const Figures selection = summarise(selections);
    std::printf("selection change with paint, 50 templates: median %.2f ms, worst %.2f ms\n", selection.median,
                selection.worst);
    // Only the median is held to a limit, here 16 ms; the worst sample is just recorded, as a
    // single stall of the machine can decide it.
    bench::benchBelow("templates-selection-change-median", selection.median, "ms", 16);
    bench::benchFigure("templates-selection-change-worst", selection.worst, "ms");

    // A keystroke in the prompt: the text change, the save of the file, the
    // redraw of the list and the pane, and the paint.
    editor.selectTemplate(QStringLiteral("template-3"));
    QPlainTextEdit* prompt = editor.detail()->promptField()->editor();
    prompt->setFocus();
    // Typing appends at the end, so the prompt grows by one letter a round.
    prompt->moveCursor(QTextCursor::End);
    std::vector<double> keystrokes;
    for (int round = 0; round < 200; ++round) {
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // sendEvent returns after the event has been handled, so work done directly in the
        // handlers is part of the sample. Work left to the event loop is not, as the loop does not
        // run here.
        QApplication::sendEvent(prompt, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(prompt, &release);
        editor.grab();
        keystrokes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const Figures typing = summarise(keystrokes);
    std::printf("keystroke in the prompt with its save and paint: median %.2f ms, worst %.2f ms\n", typing.median,
                typing.worst);
    bench::benchBelow("templates-prompt-keystroke-median", typing.median, "ms", 16);
    bench::benchFigure("templates-prompt-keystroke-worst", typing.worst, "ms");

    // The save alone, as every keystroke makes it.
    std::vector<double> saves;
    // The key was saved in the loop at the top, which is what makes the dereference valid.
    MeetingTemplate edited = *store.templateForKey(QStringLiteral("template-3"));
    for (int round = 0; round < 200; ++round) {
        // The text changes before the timer starts: each save has new content to write, and the
        // append itself is not measured.
        edited.prompt += u'b';
        timer.start();
        store.save(edited);
        saves.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const Figures save = summarise(saves);
    std::printf("template save alone: median %.2f ms, worst %.2f ms\n", save.median, save.worst);
    bench::benchFigure("templates-save-median", save.median, "ms");
    return 0;
}
