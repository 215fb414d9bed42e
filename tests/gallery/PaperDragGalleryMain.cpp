// The paper drag's gallery pictures alone, for a real X server where
// OpenGL works (the whole gallery runs off screen, where it does not).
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
