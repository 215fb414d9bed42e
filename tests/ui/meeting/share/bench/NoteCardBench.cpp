// The note card's costs: rendering the drag's paper bitmap at 2x, and one
// paint of the lifted card. Run by hand; not part of CTest.

#include "support/BenchFigure.h"
#include "ui/meeting/share/NoteCardBitmapCache.h"
#include "ui/meeting/share/NoteCardFace.h"
#include "ui/meeting/share/NoteCardLineWrap.h"
#include "ui/meeting/share/NoteCardPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString longNote()
{
    QString markdown = QStringLiteral("# Weekly planning\n");
    for (int i = 0; i < 10000; ++i)
        markdown +=
            i % 3 ? QStringLiteral("- [ ] Follow up on item %1 with the team\n").arg(i)
                  : QStringLiteral("## Topic %1\nA paragraph about the topic that wraps onto a second line.\n").arg(i);
    return markdown;
}

template <typename F> double medianMilliseconds(int runs, F&& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work(i);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString markdown = longNote();
    const QString title = QStringLiteral("Weekly planning with the product, design and platform teams");

    // A new key every run, as a changed note or appearance gives: a full render.
    const double bitmap = medianMilliseconds(40, [&](int i) {
        velm::NoteCardBitmapCache::render(
            {title + QString::number(i), markdown, QStringLiteral("6 people"), 0, i % 2 == 1, 2});
    });
    std::printf("paper bitmap at 2x, 10,000-line note: %.2f ms\n", bitmap);
    velm::bench::printBenchLine("note-card-bitmap-2x", bitmap, "ms", "<", 10);

    velm::NoteCardFace face;
    face.title = title;
    face.subtitle = QStringLiteral("6 people");
    face.lines = velm::NoteCardPreview::lines(markdown, title);
    face.scale = 1.03;
    face.shadowColor = QColor::fromRgbF(0, 0, 0, 0.14f);
    face.shadowRadius = 12;
    face.shadowY = 5;
    QImage target(340, 420, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    const double frame = medianMilliseconds(60, [&](int i) {
        face.scale = 1 + 0.0005 * (i % 60); // a lift in progress
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.translate(18, 18);
        face.paint(painter, velm::ColorScheme::light);
    });
    std::printf("one frame of the lift at 2x: %.2f ms\n", frame);
    velm::bench::printBenchLine("note-card-lift-frame-2x", frame, "ms", "<", 8);
    return 0;
}
