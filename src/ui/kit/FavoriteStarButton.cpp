/*
 * Paints a star from three values, its own scale and the scale and opacity of a burst behind it,
 * which two animations write on their ticks. A click while the star is off starts both;
 * setFavorite only stores the state and repaints, so a change by the program plays nothing. The
 * same drawing serves the widget's own paint event and an owner that calls paintCurrent.
 */
#include "ui/kit/FavoriteStarButton.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/SpringAnimation.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velm {

FavoriteStarButton::FavoriteStarButton(QWidget* parent) : ButtonBase(parent)
{
    // Tab reaches it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KitAccessibility::install();
    KitFocusRing::attach(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Connected first, so the burst starts before the caller hears of the click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The caller toggles the state in its own later handler, so this is still the state before
        // the click: false means it is being switched on.
        if (!m_favorite)
            startBurst();
    });
}

void FavoriteStarButton::setFavorite(bool favorite)
{
    m_favorite = favorite;
    update();
}

void FavoriteStarButton::startBurst()
{
    // Sets the first frame by hand. A burst scale of 0 keeps the second star unpainted through the
    // wait, although its opacity is already 1.
    m_scale = 0.1;
    m_burstScale = 0;
    m_burstOpacity = 1;
    // The star deliberately ignores reduced motion, as its design says.
    delete m_pop;
    m_pop = new SpringAnimation(0.2, 0.7, this);
    m_pop->setStartValue(0.1);
    m_pop->setEndValue(1.1);
    connect(m_pop, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toDouble();
        update();
    });
    m_pop->startSpring();

    // Deleting a burst that still runs lets a quick second click start over without two animations
    // writing the same values.
    delete m_burst;
    m_burst = new QVariantAnimation(this);
    m_burst->setDuration(400); // 0.15 s of waiting, then 0.25 s of growth
    m_burst->setStartValue(0.0);
    m_burst->setEndValue(1.0);
    const QEasingCurve curve = TimingCurves::revealEaseOut();
    connect(m_burst, &QVariantAnimation::valueChanged, this, [this, curve](const QVariant& v) {
        // Turns progress into seconds and then into growth: 0.375 is 0.15 s and gives 0, 0.6875 is
        // 0.275 s and gives 0.5, and 1 gives 1. The clamp holds the waiting time at 0.
        const qreal t = std::clamp((v.toDouble() * 0.4 - 0.15) / 0.25, 0.0, 1.0);
        const qreal k = curve.valueForProgress(t);
        m_burstScale = 2.0 * k;
        m_burstOpacity = 1 - k;
        update();
    });
    m_burst->start();
    update();
}

void FavoriteStarButton::paintStar(QPainter& painter, const QRectF& box, bool favorite, ColorScheme scheme, qreal scale)
{
    if (scale <= 0)
        return;
    const QColor color =
        favorite ? forScheme(scheme, blackAt(0.5), whiteAt(0.85)) : forScheme(scheme, blackAt(0.2), whiteAt(0.35));
    painter.save();
    // Moving the origin to the centre makes the star grow evenly around it instead of from a
    // corner.
    painter.translate(box.center());
    painter.scale(scale, scale);
    SymbolIcons::paint(painter, QRectF(-6, -6, 12, 12), favorite ? QStringLiteral("star.fill") : QStringLiteral("star"),
                       color);
    painter.restore();
}

void FavoriteStarButton::paintEvent(QPaintEvent*)
{
    if (m_paintedByOwner)
        return;
    QPainter painter(this);
    paintCurrent(painter);
}

void FavoriteStarButton::paintCurrent(QPainter& p) const
{
    const ColorScheme s = colorSchemeOf(palette());
    const QRectF box(0, 0, 20, 20);
    // Skips the burst at rest and after its end, when the opacity is 0, and during the wait, when
    // the scale is 0. Drawn first, it lies behind the star.
    if (m_burstOpacity > 0 && m_burstScale > 0) {
        p.save();
        p.setOpacity(m_burstOpacity);
        p.translate(box.center() - QPointF(0, 0.5));
        p.scale(m_burstScale, m_burstScale);
        SymbolIcons::paint(p, QRectF(-6, -6, 12, 12), QStringLiteral("star.fill"), forScheme(s, Qt::white, Qt::black));
        p.restore();
    }
    paintStar(p, box, m_favorite, s, m_scale);
}

} // namespace velm
