#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <vector>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The soft shadows a surface casts on the panes around it, painted by a
/// sibling that sits just below the surface: the surface itself cannot draw
/// outside its own bounds, and a wider surface would catch the clicks meant
/// for the text beside it. Takes no input events. Main thread only.
class MeetingSoftShadow : public WidgetBase {
    Q_OBJECT
public:
    struct Layer {
        QColor color;
        double radius = 0;
        QPointF offset;
    };

    explicit MeetingSoftShadow(QWidget* parent = nullptr);

    /// Follows `surface` (a sibling): its rectangle with `cornerRadius`
    /// casts `layers`, back to front.
    void cast(const QRect& surface, double cornerRadius, std::vector<Layer> layers);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect m_surface;
    double m_cornerRadius = 0;
    std::vector<Layer> m_layers;
};

} // namespace velm
