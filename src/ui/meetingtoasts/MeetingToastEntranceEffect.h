#pragma once

#include "ui/kit/ColorScheme.h"

#include <QGraphicsEffect>

namespace velm {

/// Draws the toast's hover region with the card's shadows and plays the
/// entrance and exit on it: at `progress` 0 the card is faded out, 4 %
/// smaller around its top centre, 12 points higher and blurred by 4 points;
/// at 1 it is drawn as it is. Reduced motion keeps only the fade.
class MeetingToastEntranceEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit MeetingToastEntranceEffect(QObject* parent = nullptr);

    void setProgress(qreal progress);
    qreal progress() const { return m_progress; }
    void setReduceMotion(bool on);
    /// The card inside the source widget, and how its shadows look.
    void setCard(const QRectF& card, ColorScheme scheme, bool shadows);

protected:
    void draw(QPainter* painter) override;
    QRectF boundingRectFor(const QRectF& rect) const override;

private:
    void paintShadows(QPainter& painter, qreal scale) const;

    qreal m_progress = 0;
    bool m_reduceMotion = false;
    QRectF m_card;
    ColorScheme m_scheme = ColorScheme::light;
    bool m_shadows = true;
};

} // namespace velm
