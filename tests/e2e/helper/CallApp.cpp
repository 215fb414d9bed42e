// A call application as meeting detection meets it: one window titled like a
// native call application's call window with a "Leave" button, and a child
// process that records from the microphone for as long as the call lasts
// (as call applications record in a helper process of their own).
//   call-app <recorder> [recorder arguments...]
// Prints "recording <child pid>" once the child runs and "left" after
// "Leave" was pressed and the child has ended; the window then closes.
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: call-app <recorder> [arguments...]\n");
        return 2;
    }
    const QString recorderProgram = arguments.takeFirst();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Zoom Meeting"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("In a call")));
    auto* leave = new QPushButton(QStringLiteral("Leave"));
    layout->addWidget(leave);
    window.resize(320, 160);
    window.show();

    QProcess recorder;
    recorder.setStandardOutputFile(QProcess::nullDevice());
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start(recorderProgram, arguments);
    if (!recorder.waitForStarted(5000)) {
        std::fprintf(stderr, "the recorder did not start: %s\n", qPrintable(recorder.errorString()));
        return 1;
    }
    say("recording " + QByteArray::number(recorder.processId()));

    QObject::connect(leave, &QPushButton::clicked, &app, [&] {
        recorder.terminate();
        if (!recorder.waitForFinished(3000)) {
            recorder.kill();
            recorder.waitForFinished(3000);
        }
        window.close();
        say("left");
    });
    const int result = app.exec();
    recorder.kill();
    recorder.waitForFinished(3000);
    return result;
}
