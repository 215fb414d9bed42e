/*
 * Measures how long a sentence takes from the call to TextTyper until it stands in a focused line
 * edit. The server's layout is switched to German first, and the objects that read the layout are
 * built only after that. Text goes out as key events through the X server and comes back to the
 * edit through Qt's event loop, so each wait has to keep that loop turning. The first sample is
 * reported apart from the later ones.
 */
#include "TypingBenchmark.h"

#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteboardItems.h"
#include "input/TextTyper.h"
#include "platform/linux/QtClipboardPasteboard.h"
#include "platform/linux/X11ActiveWindow.h"
#include "platform/linux/XTestKeyOutput.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../../support/BenchFigure.h"

namespace velm::bench {

bool benchTypingMissingCharacters(int runs)
{
    if (QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("de")}) != 0) {
        std::fprintf(stderr, "setxkbmap de failed\n");
        return false;
    }
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    // Key events go to whichever window has the focus, so typing must not start before the edit
    // has it.
    if (!test::waitUntil([&] { return QApplication::focusWidget() == &edit && edit.isActiveWindow(); })) {
        std::fprintf(stderr, "the line edit never took the focus\n");
        return false;
    }
    QtClipboardPasteboard pasteboard;
    ClipboardOwnWrites ownWrites(pasteboard);
    XkbKeyboardLayout layout;
    KeyboardLayoutManager keyboard(layout);
    KeyboardLayoutCache cache(keyboard);
    XTestKeyOutput output;
    X11ActiveWindow activeWindow;
    CommandKeystrokes keystrokes(output, cache, activeWindow);
    TextTyper typer(layout, output, keystrokes, ownWrites); // The program's own timing.

    const QString text = QStringLiteral("schreib an ren\u00e9@example.de: 5 \u20ac \u2192 fertig");
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        edit.clear();
        bool done = false;
        QElapsedTimer clock;
        clock.start();
        // The lambda captures nothing because its closure is gone at the end of this statement,
        // while the coroutine may still be suspended; parameters live on in the coroutine's frame.
        [](TextTyper& typer, QString input, bool& finished) -> QCoro::Task<> {
            auto typing = typer.typeText(input);
            co_await typing;
            finished = true;
        }(typer, text, done);
        // Both are needed: the typer can finish before the last keys have reached the edit.
        if (!test::waitUntil([&] { return done && edit.text() == text; }, 30000)) {
            std::fprintf(stderr, "the sentence did not land: %s\n", edit.text().toUtf8().constData());
            return false;
        }
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    // The first text lends keys; each later one is typed while the keys of
    // the one before may still be lent, as when dictations follow closely.
    const double first = samples.front();
    // Needs at least one sample. With a single run this is empty, and the second figure is not
    // reported; 10 runs leave 9 values, with the median at index 4.
    std::vector<double> later(samples.begin() + 1, samples.end());
    std::sort(later.begin(), later.end());
    const double rightAfter = later.empty() ? 0.0 : later[later.size() / 2];
    std::printf("typing %lld characters, four of them missing from the German layout: first %.1f ms, right after "
                "another (median over %zu runs) %.1f ms\n",
                static_cast<long long>(text.toUcs4().size()), first, later.size(), rightAfter);
    benchAtMost("typing-german-sentence-missing-characters-first", first, "ms", 250);
    if (!later.empty())
        benchAtMost("typing-german-sentence-missing-characters-right-after", rightAfter, "ms", 250);
    return true;
}

} // namespace velm::bench
