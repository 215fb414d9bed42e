// The private memory of a long note's text edit once shown, typed into,
// scrolled to the end and back, then paged through, over the same window
// showing one line: 227,000 short lines,
// about 5 MB of text, on the lazy document layout, or on Qt's own with
// --qt; --document measures the bare document, which no layout can go
// below. Run without arguments (as scripts/bench does) it measures all
// three, each in a process of its own.

#include "support/BenchFigure.h"
#include "support/ProcessMemory.h"
#include "ui/markdown/LazyDocumentLayout.h"
#include "util/FreedMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QThreadPool>

#include <cstdio>
#include <cstring>

#include <malloc.h>

using namespace velm;

namespace {

/// Private memory (USS) in MiB, as the budgets count it.
double privateMegabytes()
{
    return velm::bench::processMemory().privateMb();
}

// What the heap holds, which says better than the private size what each
// part takes: freed memory stays resident.
double heapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

/// What the note window does once a note is in: the heap's free blocks (the
/// text's copies on its way in) go back to the system. Without it the figures
/// hold what glibc happened to leave free: 17 MiB in one run, 6 in the next.
void giveBackFreedMemory()
{
    FreedMemory::returnToSystem();
    QThreadPool::globalInstance()->waitForDone();
}

/// Paints what the edit shows into its window, as the screen would ask: a
/// grab would paint into a picture of its own, whose freed pixels would then
/// count with the layout.
void show(QTextEdit& edit)
{
    QApplication::processEvents();
    edit.viewport()->repaint();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The allocator as the application sets it.
    FreedMemory::reuseFreedBlocks();
    QApplication app(argc, argv);
    const bool qtLayout = argc > 1 && std::strcmp(argv[1], "--qt") == 0;
    const bool bare = argc > 1 && std::strcmp(argv[1], "--document") == 0;
    const char* name = qtLayout ? "qt" : "lazy";
    // The bare document's private figure, read from its own run.
    double documentAlone = -1;
    if (argc == 1) {
        for (const QString& mode : {QStringLiteral("--document"), QStringLiteral("--qt")}) {
            QProcess other;
            other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            other.start(QCoreApplication::applicationFilePath(), {mode});
            other.waitForFinished(120'000);
            const QByteArray output = other.readAllStandardOutput();
            std::fputs(output.constData(), stdout);
            for (const QByteArray& line : output.split('\n')) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() >= 3 && words[0] == "BENCH" && words[1] == "markdown-long-note-private-document-alone")
                    documentAlone = words[2].toDouble();
            }
        }
        std::fflush(stdout);
    }

    const QString text = QStringLiteral("a short line of notes\n").repeated(227'000);
    const double textMegabytes = double(text.toUtf8().size()) / (1024.0 * 1024.0);
    // Every figure starts from a heap that holds no freed blocks.
    giveBackFreedMemory();
    if (bare) {
        const double before = privateMegabytes();
        const double heapBefore = heapMegabytes();
        QTextDocument document;
        document.setPlainText(text);
        giveBackFreedMemory();
        std::printf("bare document: %.1f MiB of text as UTF-8; %.1f MiB more private, %.1f MiB more on the heap\n",
                    textMegabytes, privateMegabytes() - before, heapMegabytes() - heapBefore);
        bench::benchFigure("markdown-long-note-private-document-alone", privateMegabytes() - before, "MiB");
        bench::benchFigure("markdown-long-note-heap-document-alone", heapMegabytes() - heapBefore, "MiB");
        return 0;
    }
    QTextEdit edit;
    edit.resize(800, 600);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    edit.setFont(font);
    if (!qtLayout)
        edit.document()->setDocumentLayout(new LazyDocumentLayout(edit.document()));
    // The window with a line of the note in it: its backing store, and the
    // code and font pages that painting text touches first, which a short
    // note costs as much as a long one. The long note is measured over it.
    const double start = privateMegabytes();
    edit.setPlainText(text.left(text.indexOf(QLatin1Char('\n'))));
    edit.show();
    show(edit);
    giveBackFreedMemory();
    const double before = privateMegabytes();
    const double heapBefore = heapMegabytes();
    bench::benchFigure((std::string("markdown-long-note-private-window-with-a-line-") + name).c_str(), before - start,
                       "MiB");

    QElapsedTimer timer;
    timer.start();
    edit.setPlainText(text);
    show(edit);
    const double opened = double(timer.nsecsElapsed()) / 1e6;
    giveBackFreedMemory();
    // Qt's layout finishes in the background; its size asks for all of it.
    (void)edit.document()->documentLayout()->documentSize();

    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&edit, &press);
    show(edit);
    const double shown = privateMegabytes();

    timer.restart();
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
    show(edit);
    const double toEnd = double(timer.nsecsElapsed()) / 1e6;
    const QTextBlock lastShown = edit.cursorForPosition(QPoint(10, edit.viewport()->height() - 10)).block();
    edit.verticalScrollBar()->setValue(0);
    show(edit);
    const double scrolled = privateMegabytes();
    const double heap = heapMegabytes() - heapBefore;

    // Every page shown once, as a reader paging through the whole note.
    timer.restart();
    QScrollBar* bar = edit.verticalScrollBar();
    for (int value = 0; value < bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        show(edit);
    }
    bar->setValue(0);
    show(edit);
    const double paged = double(timer.nsecsElapsed()) / 1e6;
    const double pagedResident = privateMegabytes() - before;
    const double pagedHeap = heapMegabytes() - heapBefore;

    std::printf(
        "%s layout: %.1f MiB of text as UTF-8; %.1f MiB more private once shown, %.1f MiB after scrolling to block %d "
        "of %d and back (%.1f MiB more on the heap); opened in %.0f ms, scrolled to the end in %.0f ms\n",
        name, textMegabytes, shown - before, scrolled - before, lastShown.blockNumber(), edit.document()->blockCount(),
        heap, opened, toEnd);
    const std::string figure = std::string("markdown-long-note-private-after-scrolling-") + name;
    // No budget on the whole: the bare document alone holds some 42 MiB,
    // nine times the note's 4.8 MiB of text, which no layout can go below
    // (ten times the text was the budget here once). The layout's own share
    // over the bare document is budgeted instead: within the text's size.
    bench::benchFigure(figure.c_str(), scrolled - before, "MiB");
    if (!qtLayout && documentAlone >= 0)
        bench::benchAtMost("markdown-long-note-private-layout-over-document-lazy", scrolled - before - documentAlone,
                           "MiB", textMegabytes);
    bench::benchFigure((std::string("markdown-long-note-heap-after-scrolling-") + name).c_str(), heap, "MiB");
    std::printf("%s layout: paged through in %.0f ms: %.1f MiB more private, %.1f MiB more on the heap\n", name, paged,
                pagedResident, pagedHeap);
    bench::benchFigure((std::string("markdown-long-note-private-after-paging-through-") + name).c_str(), pagedResident,
                       "MiB");
    bench::benchFigure((std::string("markdown-long-note-heap-after-paging-through-") + name).c_str(), pagedHeap, "MiB");
    bench::benchFigure((std::string("markdown-long-note-open-") + name).c_str(), opened, "ms");
    return 0;
}
