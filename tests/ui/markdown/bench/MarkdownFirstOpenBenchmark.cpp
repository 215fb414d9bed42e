// Times the first note the notes editor opens in a process, on this
// machine's own fonts (run it without the tests' font configuration): a
// heading, emphasis, task boxes and a table, whose hidden source is laid out
// in a sub-pixel font. How long it takes must not grow with the number of
// fonts installed. Run by hand or through scripts/bench.

#include "support/BenchFigure.h"
#include "ui/markdown/MarkdownEditorWidget.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace velm;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    MarkdownEditorInputs inputs;
    inputs.text = QStringLiteral("# Todo\n\n- [ ] item one\n- [x] done two\n\n"
                                 "| task | owner |\n|---|---|\n| - [ ] ship ☐ | Ann |\n| review ☑ | Bo |\n\n"
                                 "Some **bold** and *italic* text with [a link](https://example.org).\n");
    inputs.documentId = QStringLiteral("first");
    inputs.fontSize = 13;

    QElapsedTimer opening;
    opening.start();
    MarkdownEditorWidget widget(inputs);
    const double constructed = double(opening.nsecsElapsed()) / 1e6;
    widget.resize(800, 600);
    widget.show();
    QApplication::processEvents();
    widget.grab();
    const double shown = double(opening.nsecsElapsed()) / 1e6;
    std::printf("first note: constructed in %.1f ms, shown in %.1f ms\n", constructed, shown);
    bench::benchBelow("markdown-editor-first-open-with-tasks-and-table", shown, "ms", 1000);
    return 0;
}
