/*
 * Builds a row painter that draws an option as one elided line, taking the text from the given
 * function or, if that is empty, from the option itself.
 */
#include "ui/pickers/PickerRows.h"

#include <QFontMetricsF>
#include <QPainter>

namespace velm {

PickerRowPainter textRowPainter(std::function<QString(const QVariant&)> text)
{
    return [text = std::move(text)](QPainter& painter, const QRectF& content, const QVariant& option,
                                    const PickerRowState& state) {
        // Starting from the painter's font keeps its family and weight; only the size is fixed.
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(state.textColor);
        const QString label = text ? text(option) : option.toString();
        painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(font).elidedText(label, Qt::ElideRight, content.width()));
    };
}

} // namespace velm
