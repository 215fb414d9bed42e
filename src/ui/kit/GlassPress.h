#pragma once

#include <QObject>

class QPainter;
class QPainterPath;
class QRectF;

namespace velm {

class SpringAnimation;

/// The pressed look of a glass control: while pressed it shrinks to 0.9 and
/// brightens by 0.04, springing there (response 0.25 s, damping 0.9 when
/// pressed, 0.55 when released), at once with reduced motion. The owner
/// repaints on `changed` and paints through begin()/end(). Main thread only.
class GlassPress : public QObject {
    Q_OBJECT
public:
    explicit GlassPress(QObject* parent = nullptr);

    bool isPressed() const { return m_pressed; }
    void setPressed(bool pressed);

    qreal scale() const { return m_scale; }
    qreal brightness() const { return m_brightness; }

    /// Scales the painter about the centre of `rect`; pair with end().
    void begin(QPainter& painter, const QRectF& rect) const;
    /// Brightens what was painted inside `shape` and restores the painter.
    void end(QPainter& painter, const QPainterPath& shape) const;

    static constexpr qreal kPressedScale = 0.9;
    static constexpr qreal kPressedBrightness = 0.04;

signals:
    void changed();

private:
    void apply(qreal amount);

    bool m_pressed = false;
    qreal m_amount = 0; ///< 0 = at rest, 1 = pressed
    qreal m_scale = 1;
    qreal m_brightness = 0;
    SpringAnimation* m_animation = nullptr;
};

} // namespace velm
