#pragma once

#include "ui/kit/ColorScheme.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace velm {

/// The look of a picker's button: its label (text and a small down
/// chevron, the pop-up indicator) plainly or on a pill (radius 8, stroke 0.5). Hovered and open
/// buttons brighten; disabled ones fade.
struct PickerButtonLook {
    bool pill = false;
    bool hovering = false;
    bool open = false;
    bool enabled = true;

    static QSizeF labelSize(const QString& text);
    /// Where paint() draws the chevron for `text` in `rect`.
    static QRectF indicatorRect(const QRectF& rect, const QString& text);
    void paint(QPainter& painter, const QRectF& rect, const QString& text, ColorScheme scheme) const;
};

} // namespace velm
