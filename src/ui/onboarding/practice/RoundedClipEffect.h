#pragma once

#include <QGraphicsEffect>

namespace velm {

/// Draws its widget clipped to a rounded rectangle (the widget's own rect,
/// corner `radius`) at an opacity, straight through the painter: no
/// offscreen pass, so it holds for any painter transform. Main thread only.
class RoundedClipEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit RoundedClipEffect(qreal radius, QObject* parent = nullptr);

    void setRadius(qreal radius);
    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_radius;
    qreal m_opacity = 1;
};

} // namespace velm
