// The application a dictation lands in: one focused text field. Driven over
// standard input, one command a line; reports on standard output.
//   clipboard <base64>  puts text on the clipboard           -> "ok"
//   read-clipboard                                           -> "clipboard <base64>"
//   clear               empties the field                    -> "ok"
//   focus               makes the window active, field focused -> "ok" or "no-focus"
// Unasked: "ready" once the field has the focus, "text <monotonic ns>
// <base64>" whenever the field's text changes, and "focus in" / "focus out"
// whenever its window gains or loses the keyboard focus. With "--multiline"
// the field is a text edit of several lines instead of a line edit. With
// "--decoy" a second line edit below it, which the user may click into:
//   focus-decoy         focuses it                           -> "decoy focused" or "no-focus"
// and "decoy <monotonic ns> <base64>" whenever its text changes.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool hasFocus(QWidget& window, QWidget& field)
{
    return window.isActiveWindow() && QApplication::focusWidget() == &field;
}

/// Calls `done(true)` once the field has the focus, `done(false)` after 5 s.
void whenFocused(QWidget& window, QWidget& field, std::function<void(bool)> done)
{
    window.raise();
    window.activateWindow();
    field.setFocus();
    auto* timer = new QTimer(&window);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, &field, timer, tries, done] {
        if (hasFocus(window, field) || ++*tries > 250) {
            timer->stop();
            timer->deleteLater();
            done(hasFocus(window, field));
            return;
        }
        window.activateWindow();
        field.setFocus();
    });
    timer->start(20);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Dictation target"));
    auto* layout = new QVBoxLayout(&window);
    const bool multiline = application.arguments().contains(QStringLiteral("--multiline"));
    const auto report = [](const QString& text) {
        say("text " + QByteArray::number(monotonicNs()) + ' ' + text.toUtf8().toBase64());
    };
    QWidget* field = nullptr;
    std::function<void()> clear;
    if (multiline) {
        auto* edit = new QPlainTextEdit(&window);
        QObject::connect(edit, &QPlainTextEdit::textChanged, [edit, report] { report(edit->toPlainText()); });
        clear = [edit] { edit->clear(); };
        field = edit;
        window.setWindowTitle(QStringLiteral("Dictation target of several lines"));
    } else {
        auto* line = new QLineEdit(&window);
        QObject::connect(line, &QLineEdit::textChanged, report);
        clear = [line] { line->clear(); };
        field = line;
    }
    field->setObjectName(QStringLiteral("target"));
    field->setAccessibleName(QStringLiteral("Dictation target"));
    layout->addWidget(field);
    QLineEdit* decoy = nullptr;
    if (application.arguments().contains(QStringLiteral("--decoy"))) {
        decoy = new QLineEdit(&window);
        decoy->setObjectName(QStringLiteral("decoy"));
        decoy->setAccessibleName(QStringLiteral("Decoy"));
        QObject::connect(decoy, &QLineEdit::textChanged, [](const QString& text) {
            say("decoy " + QByteArray::number(monotonicNs()) + ' ' + text.toUtf8().toBase64());
        });
        layout->addWidget(decoy);
    }
    window.resize(480, multiline ? 160 : decoy ? 110 : 80);

    QObject::connect(&application, &QGuiApplication::focusWindowChanged,
                     [](QWindow* focused) { say(focused ? "focus in" : "focus out"); });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            application.quit();
            return;
        }
        pending.append(buffer, count);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            const QByteArray command = line.split(' ').value(0);
            const QByteArray argument = line.mid(command.size() + 1);
            if (command == "clipboard") {
                QApplication::clipboard()->setText(QString::fromUtf8(QByteArray::fromBase64(argument)));
                say("ok");
            } else if (command == "read-clipboard") {
                say("clipboard " + QApplication::clipboard()->text().toUtf8().toBase64());
            } else if (command == "clear") {
                clear();
                say("ok");
            } else if (command == "focus") {
                whenFocused(window, *field, [](bool focused) { say(focused ? "ok" : "no-focus"); });
            } else if (command == "focus-decoy" && decoy) {
                whenFocused(window, *decoy, [](bool focused) { say(focused ? "decoy focused" : "no-focus"); });
            } else {
                say("unknown " + command);
            }
        }
    });

    window.show();
    whenFocused(window, *field, [](bool focused) { say(focused ? "ready" : "no-focus"); });
    return application.exec();
}
