// Prints what one paint of each gallery component costs at scale 2, light and
// dark, and the slowest. Run by hand: build/tests/gallery/velm_gallery_paint_bench
#include "ViewGallery.h"

#include <QApplication>

#include <cstdio>
#include "../../support/BenchFigure.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double worst = 0;
    QString worstName;
    for (auto scheme : {velm::ColorScheme::light, velm::ColorScheme::dark}) {
        for (const velm::gallery::Shot& shot : velm::gallery::renderGallery(scheme)) {
            if (shot.paintMilliseconds > 1)
                std::printf("%s: %.3f ms\n", qPrintable(shot.fileName()), shot.paintMilliseconds);
            if (shot.paintMilliseconds > worst) {
                worst = shot.paintMilliseconds;
                worstName = shot.fileName();
            }
        }
    }
    std::printf("slowest kit paint at 2x: %.3f ms (%s)\n", worst, qPrintable(worstName));
    velm::bench::benchFigure("slowest kit paint at 2x", worst, "ms");
    return 0;
}
