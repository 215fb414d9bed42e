#pragma once

#include "ui/aurora/AuroraView.h"

namespace velm {

/// The processor-drawn aurora clipped to a rounded rectangle (its own rect,
/// corner `radius`) at an opacity: the glow inside a key or a text field.
/// It paints its last frame itself, so the clip and opacity hold wherever
/// it is drawn (a screen, a zoomed or larger picture). Main thread only.
class ClippedAuroraView : public AuroraView {
    Q_OBJECT
public:
    explicit ClippedAuroraView(qreal radius, QWidget* parent = nullptr);

    void setRadius(qreal radius);
    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    qreal m_opacity = 1;
};

} // namespace velm
