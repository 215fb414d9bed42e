// The paper drag's gallery pictures alone. The paper frames need OpenGL: on
// the offscreen platform Qt makes a context through GLX only when DISPLAY
// names an X server, so run this (or the whole gallery) under xvfb-run.
// Usage: xvfb-run -a env QT_QPA_PLATFORM=xcb velm_paper_drag_gallery [output folder]
#include "PaperDragGallery.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    if (!QDir().mkpath(folder))
        return 1;
    int written = 0;
    for (const auto scheme : {velm::ColorScheme::light, velm::ColorScheme::dark}) {
        const QString suffix = scheme == velm::ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        velm::gallery::shootPaperDrag(
            [&](const QString& component, const QString& state, QWidget& widget) {
                const QString name = QStringLiteral("%1-%2-%3.png").arg(component, state, suffix);
                if (widget.grab().save(QDir(folder).filePath(name)))
                    ++written;
            },
            scheme);
    }
    std::printf("%d pictures in %s\n", written, qPrintable(folder));
    return written > 0 ? 0 : 1;
}
