#pragma once

#include <QGraphicsEffect>

namespace velm {

/// Hides a widget by blurring it (up to 4 points) and fading it out. Active
/// means hidden; the owner animates `amount` (0 = shown untouched, 1 =
/// hidden) inside its own animation to blur one view out and another in.
class BlurFadeEffect : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(qreal amount READ amount WRITE setAmount)
public:
    explicit BlurFadeEffect(QObject* parent = nullptr);

    bool isActive() const { return m_amount >= 1; }
    void setActive(bool active) { setAmount(active ? 1 : 0); }
    qreal amount() const { return m_amount; }
    void setAmount(qreal amount);

    static constexpr qreal kBlurRadius = 4;

protected:
    void draw(QPainter* painter) override;
    QRectF boundingRectFor(const QRectF& rect) const override;

private:
    qreal m_amount = 0;
};

} // namespace velm
