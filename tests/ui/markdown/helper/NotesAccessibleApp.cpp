// The notes editor in a window of its own, for working it over the
// accessibility bus as a screen reader does. It prints "ready" once the
// editor shows with the focus, then "stored <text>" (line feeds as "\n")
// each time the editor hands on the text it would save. Commands on
// standard input, one per line, each answered with "ok":
//   undo     Ctrl+Z pressed in the editor
#include "ui/kit/KitAccessibility.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    fputs(line.toUtf8().constData(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velm::KitAccessibility::install();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Meeting notes"));
    auto* host = new QWidget(&window);
    host->setAccessibleName(QStringLiteral("Private notes"));
    (new QVBoxLayout(&window))->addWidget(host);
    velm::MarkdownEditorInputs in;
    in.documentId = QStringLiteral("notes");
    in.placeholder = QStringLiteral("Write notes…");
    in.text = QStringLiteral(
        "Plan\n\n| Name | Role |\n|---|---|\n| Ann | **Lead** |\n| Bo | Dev |\n\nEnd\n- [ ] Call Bo\n- [x] Send notes");
    auto* editor = new velm::MarkdownEditorWidget(in, host);
    (new QVBoxLayout(host))->addWidget(editor);
    // Qt's own check box, for what the bridge tells of one.
    auto* own = new QCheckBox(QStringLiteral("Qt's own box"), &window);
    own->setChecked(true);
    window.layout()->addWidget(own);
    QObject::connect(editor, &velm::MarkdownEditorWidget::storedTextChanged, [](QString text) {
        say(QStringLiteral("stored ") + text.replace(QLatin1Char('\n'), QLatin1String("\\n")));
    });
    window.setGeometry(40, 40, 600, 400);
    window.show();
    window.activateWindow();
    editor->textEdit().setFocus();

    QTimer waitForFocus;
    waitForFocus.setInterval(20);
    QObject::connect(&waitForFocus, &QTimer::timeout, [&] {
        if (QApplication::focusWidget() != &editor->textEdit())
            return;
        waitForFocus.stop();
        say(QStringLiteral("ready"));
    });
    waitForFocus.start();

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[1024];
        if (!fgets(buffer, sizeof buffer, stdin)) {
            app.quit();
            return;
        }
        const QString command = QString::fromUtf8(buffer).trimmed();
        if (command == QLatin1String("undo")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
            QApplication::sendEvent(&editor->textEdit(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
            QApplication::sendEvent(&editor->textEdit(), &release);
        }
        say(QStringLiteral("ok"));
    });
    return app.exec();
}
