// The yardstick of the launch benchmark: an empty Qt Widgets program that
// shows one window and says so on stderr once its event loop runs, as the
// application does with "Launch finished". Ended by the benchmark.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(480, 320);
    window.show();
    QTimer::singleShot(0, [] {
        std::fprintf(stderr, "Reference ready\n");
        std::fflush(stderr);
    });
    return app.exec();
}
