// A window shown first and the painted widgets that register their own
// accessible interface made inside it afterwards, as the meeting review and
// the agent panel make theirs while a screen reader already listens. It
// prints "ready" once they are shown.
#include "ui/agent/ChatSurfaceHeaderPill.h"
#include "ui/meeting/ScrubberWaveform.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Late widgets"));
    window.resize(360, 120);
    auto* layout = new QVBoxLayout(&window);
    window.show();
    // Made once the shown window has been described on the bus.
    QTimer::singleShot(0, &window, [&] {
        auto* pill = new velm::ChatSurfaceHeaderPill(&window);
        pill->setContent(QStringLiteral("Claude"), QStringLiteral("velmorandine"), false, 0);
        layout->addWidget(pill);
        auto* waveform = new velm::ScrubberWaveform(&window);
        waveform->setBars({0.2, 0.6, 0.4});
        layout->addWidget(waveform);
        pill->show();
        waveform->show();
        fputs("ready\n", stdout);
        fflush(stdout);
    });
    return app.exec();
}
