#pragma once

#include "ui/kit/ColorScheme.h"

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

class QPainter;
class QVariantAnimation;

namespace velm {

class SpringAnimation;

/// A small star that marks an item as a favourite. The caller owns the state
/// (`setFavorite`) and toggles it on `clicked`. Switching on plays a burst:
/// the star pops from 0.1 to 1.1 on a spring (0.2 s, damping 0.7) while a
/// second star behind it grows to twice its size and fades out (0.25 s on the
/// reveal curve, after 0.15 s). The star keeps 1.1 after its first burst.
/// The whole 20 × 20 square is the hit area.
class FavoriteStarButton : public ButtonBase {
    Q_OBJECT
public:
    explicit FavoriteStarButton(QWidget* parent = nullptr);

    bool isFavorite() const { return m_favorite; }
    void setFavorite(bool favorite);

    qreal starScale() const { return m_scale; }
    qreal burstScale() const { return m_burstScale; }
    qreal burstOpacity() const { return m_burstOpacity; }

    QSize sizeHint() const override { return QSize(20, 20); }

    /// The resting star (no burst) in a 20 × 20 `box`, for lists that paint their rows.
    static void paintStar(QPainter& painter, const QRectF& box, bool favorite, ColorScheme scheme, qreal scale = 1);

    /// Lets the widget holding the star draw it in its own paint pass; the
    /// star then only takes clicks and keeps its name.
    void setPaintedByOwner(bool paintedByOwner) { m_paintedByOwner = paintedByOwner; }
    /// Draws the star as it shows now, burst included, in its 20 × 20 square
    /// at the painter's origin.
    void paintCurrent(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startBurst();

    bool m_favorite = false;
    bool m_paintedByOwner = false;
    qreal m_scale = 1;
    qreal m_burstScale = 0;
    qreal m_burstOpacity = 0;
    SpringAnimation* m_pop = nullptr;
    QVariantAnimation* m_burst = nullptr;
};

} // namespace velm
