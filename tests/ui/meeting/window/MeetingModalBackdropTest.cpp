#include "ui/meeting/window/MeetingModalBackdrop.h"

#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>

using namespace velm;

namespace {

/// Black on the left, a warm colour on the right.
class Halves : public QWidget {
public:
    static constexpr QRgb kRight = qRgb(200, 150, 100);
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width() / 2, height()), Qt::black);
        p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), QColor(kRight));
    }
};

/// `beneath` faded towards `window` and then veiled in black, as two layers.
int layered(int beneath, int window)
{
    const double fade = 1 - MeetingModalBackdrop::kMeetingOpacity;
    const double veil = MeetingModalBackdrop::kVeilOpacity;
    return int(std::lround((beneath * (1 - fade) + window * fade) * (1 - veil)));
}

} // namespace

TEST(MeetingModalBackdrop, FadesAndVeilsWhatLiesBeneathAsTwoLayersWould)
{
    for (const bool blurred : {false, true}) {
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(236, 230, 220));
        window.setPalette(palette);
        window.resize(160, 80);
        auto* content = new Halves(&window);
        content->setGeometry(window.rect());
        auto* backdrop = new MeetingModalBackdrop(nullptr, &window);
        backdrop->setGeometry(window.rect());
        if (blurred)
            backdrop->setBlurSource(content);
        const QImage shown = window.grab().toImage();
        // Well inside each half, where the blur leaves a flat colour as it was.
        for (const auto& [at, beneath] :
             {std::pair{QPoint(30, 40), qRgb(0, 0, 0)}, std::pair{QPoint(130, 40), Halves::kRight}}) {
            const QRgb p = shown.pixel(at);
            EXPECT_LE(std::abs(qRed(p) - layered(qRed(beneath), 236)), 1) << "blurred " << blurred;
            EXPECT_LE(std::abs(qGreen(p) - layered(qGreen(beneath), 230)), 1) << "blurred " << blurred;
            EXPECT_LE(std::abs(qBlue(p) - layered(qBlue(beneath), 220)), 1) << "blurred " << blurred;
        }
    }
}
