/*
 * Turns a plain top-level widget into a frameless window filled by one rounded container, and
 * keeps the window's outline matching that container where the surface is opaque.
 */
#include "ui/kit/RoundedWindowShape.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/DynamicRoundedCornerView.h"

#include <QRegion>
#include <QVBoxLayout>

namespace velm {

void setUpRoundedWindow(QWidget* window, DynamicRoundedCornerView* container, bool translucent)
{
    // Changing window flags hides a widget that is already visible, so this setup belongs before
    // the first show.
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->setWindowTitle(QString());
    // WA_TranslucentBackground must be set before the native window exists.
    window->setAttribute(Qt::WA_TranslucentBackground, translucent);
    window->setAttribute(Qt::WA_NoSystemBackground, translucent);
    window->setAutoFillBackground(false);
    window->setAttribute(Qt::WA_DeleteOnClose, false);

    container->setTranslucent(translucent);
    container->setMovesWindow(true);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(container);
    updateRoundedWindowShape(window, container);
}

void updateRoundedWindowShape(QWidget* window, const DynamicRoundedCornerView* container)
{
    if (container->isTranslucent()) {
        window->clearMask();
        return;
    }
    const QPainterPath outline =
        continuousRoundedRect(QRectF(QPointF(0, 0), window->size()), container->cornerRadius());
    // A region holds whole pixels only, so the curve is rounded to them and its edge is not
    // smoothed.
    window->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

} // namespace velm
