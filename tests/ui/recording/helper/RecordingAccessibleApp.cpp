// The recording window in front of a text field that holds the focus, for
// working its controls as a screen reader does over the accessibility bus.
// It prints "ready" once the field has the focus and the window shows, then
// one line per thing the window asks for ("toggle", "cancel", "switch",
// "minimize", "chosen <key>"). Commands on standard input, one per line,
// each answered with "ok":
//   recording    the engine records
//   switcher     the mode switcher opens
//   focus        prints "focus <object name of the focused widget>"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewModel.h"
#include "ui/windows/FloatingPanel.h"

#include <QApplication>
#include <QLineEdit>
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

class Content : public velm::WindowContentProvider {
public:
    explicit Content(velm::RecordingViewModel& model) : m_model(model) {}
    QWidget* createContent(QWidget* parent) override
    {
        view = new velm::RecordingView(m_model, velm::DelayScheduler::qtTimers(), parent);
        return view;
    }
    velm::RecordingView* view = nullptr;

private:
    velm::RecordingViewModel& m_model;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velm::KitAccessibility::install();

    QWidget notes;
    notes.setWindowTitle(QStringLiteral("Notes"));
    auto* field = new QLineEdit(&notes);
    field->setObjectName(QStringLiteral("field"));
    field->setAccessibleName(QStringLiteral("Notes field"));
    (new QVBoxLayout(&notes))->addWidget(field);
    notes.setGeometry(40, 40, 300, 80);
    notes.show();
    notes.activateWindow();
    field->setFocus();

    velm::RecordingViewModel model;
    model.setKeyLabels({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Space")}, {QStringLiteral("⏎")});
    model.setCancelKeyLabels({QStringLiteral("Esc")});
    model.setModeLook({QStringLiteral("Email"), QStringLiteral("mic.fill"), 3, false});
    model.setModeRows({{QStringLiteral("default"), QStringLiteral("Default"), QStringLiteral("mic.fill")},
                       {QStringLiteral("email"), QStringLiteral("Email"), QStringLiteral("envelope")},
                       {QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("note.text")}},
                      QStringLiteral("email"));
    Content content(model);
    velm::FloatingPanel panel(&content, QPoint(400, 300), std::nullopt, 24);
    panel.setObjectName(QStringLiteral("RecordingWindow"));
    panel.setWindowTitle(QStringLiteral("Recording"));
    panel.setAccessibleName(QStringLiteral("Recording"));
    velm::RecordingView* view = content.view;
    QObject::connect(view, &velm::RecordingView::toggleRequested, [] { say(QStringLiteral("toggle")); });
    QObject::connect(view, &velm::RecordingView::cancelRequested, [] { say(QStringLiteral("cancel")); });
    QObject::connect(view, &velm::RecordingView::modeSwitchRequested, [] { say(QStringLiteral("switch")); });
    QObject::connect(view, &velm::RecordingView::minimizeRequested, [] { say(QStringLiteral("minimize")); });
    QObject::connect(view, &velm::RecordingView::modeChosen,
                     [](const QString& key) { say(QStringLiteral("chosen ") + key); });

    // The window comes up the way a dictation brings it: after the field
    // has the focus, and without taking it.
    QTimer waitForFocus;
    waitForFocus.setInterval(20);
    QObject::connect(&waitForFocus, &QTimer::timeout, [&] {
        if (QApplication::focusWidget() != field)
            return;
        if (!panel.isVisible()) {
            panel.present(false);
            return;
        }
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
        if (command == QLatin1String("recording"))
            model.setRecordingState(velm::RecordingState::recording);
        else if (command == QLatin1String("switcher"))
            model.setShowModeSwitch(true);
        else if (command == QLatin1String("focus"))
            say(QStringLiteral("focus ") +
                (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none")));
        say(QStringLiteral("ok"));
    });
    return app.exec();
}
