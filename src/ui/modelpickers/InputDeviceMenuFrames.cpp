/*
 * Maps the rows of the input-device menu from the menu's own coordinates into those of the panel
 * around it, pairing each frame with its row's option, in row order.
 */
#include "ui/modelpickers/InputDeviceMenuFrames.h"

#include "ui/recording/InputDeviceMenuView.h"

namespace velm {

QList<QPair<QVariant, QRectF>> inputDeviceMenuRowFrames(const InputDeviceMenuView& menu, const QWidget& panel)
{
    QList<QPair<QVariant, QRectF>> frames;
    const auto& rows = menu.rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const QRectF rect = menu.rowRect(i);
        frames.append({QVariant(rows[size_t(i)].option),
                       QRectF(QPointF(menu.mapTo(&panel, rect.topLeft().toPoint())), rect.size())});
    }
    return frames;
}

} // namespace velm
