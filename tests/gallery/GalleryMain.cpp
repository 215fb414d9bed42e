// The view gallery: renders every kit component in each of its states, light
// and dark, to PNG files, so the views can be looked at without running the
// application. Usage: velm_view_gallery [output folder]
#include "ViewGallery.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    int written = 0;
    for (auto scheme : {velm::ColorScheme::light, velm::ColorScheme::dark}) {
        const auto shots = velm::gallery::renderGallery(scheme, 2, velm::gallery::PaintTiming::untimed);
        if (!velm::gallery::writeShots(shots, folder)) {
            std::fprintf(stderr, "cannot write the gallery into %s\n", qPrintable(folder));
            return 1;
        }
        written += int(shots.size());
    }
    std::printf("%d pictures in %s\n", written, qPrintable(folder));
    return 0;
}
