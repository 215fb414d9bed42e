/*
 * Paints two symbols over each other from four stored numbers, an opacity and a rotation for each,
 * and turns left clicks into a signal. A change of state puts the incoming symbol at its starting
 * pose, copies the four numbers into m_from and starts one animation from 0 to 1. Each tick goes
 * through applyStep, which blends from m_from towards the target that m_showsPause picks, and
 * paintEvent draws the result. A click does not flip the state by itself; only setShowsPause does.
 */
#include "ui/history/PlaybackButtonView.h"

#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "util/HexColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace velm {

PlaybackButtonView::PlaybackButtonView(QWidget* parent) : WidgetBase(parent), m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tr("Play"));
    m_from = {m_playOpacity, m_pauseOpacity, m_playRotation, m_pauseRotation};
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(int(kSymbolSeconds * 1000));
    m_animation->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyStep(value.toDouble()); });
}

void PlaybackButtonView::setShowsPause(bool pause)
{
    if (pause == m_showsPause)
        return;
    m_showsPause = pause;
    setAccessibleName(pause ? tr("Pause") : tr("Play"));
    m_animation->stop();
    // The incoming symbol starts a quarter turn away and invisible.
    if (pause) {
        m_pauseRotation = -90;
        m_pauseOpacity = 0;
    } else {
        m_playRotation = 90;
        m_playOpacity = 0;
    }
    // Taken after the incoming pose is set and without touching the outgoing symbol, so a change
    // in mid-turn carries that one on from where it stands: stopped at opacity 0.5, it fades from
    // 0.5 and not from 1.
    m_from = {m_playOpacity, m_pauseOpacity, m_playRotation, m_pauseRotation};
    m_animation->start();
    update();
}

void PlaybackButtonView::applyStep(double t)
{
    // Halfway through a change from rest to pause (t = 0.5), play stands at opacity 0.5 and 45
    // degrees, pause at 0.5 and -45.
    const SymbolState to = m_showsPause ? SymbolState{0, 1, 90, 0} : SymbolState{1, 0, 0, -90};
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    m_playOpacity = mix(m_from.playOpacity, to.playOpacity);
    m_pauseOpacity = mix(m_from.pauseOpacity, to.pauseOpacity);
    m_playRotation = mix(m_from.playRotation, to.playRotation);
    m_pauseRotation = mix(m_from.pauseRotation, to.pauseRotation);
    update();
}

void PlaybackButtonView::finishAnimation()
{
    if (m_animation->state() == QAbstractAnimation::Running)
        m_animation->setCurrentTime(m_animation->duration());
    // Runs also when nothing is animating: at t = 1 the blend gives the target whatever m_from
    // holds.
    applyStep(1.0);
}

void PlaybackButtonView::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void PlaybackButtonView::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(palette());
    const QColor color = m_highlighted ? forScheme(scheme, systemBlue(), colorFromHex(u"#7DCBFF"))
                                       : forScheme(scheme, blackAt(0.45), whiteAt(0.2));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double kSymbolSide = 14;
    const QPointF centre = QRectF(rect()).center();
    const QRectF box(-kSymbolSide / 2, -kSymbolSide / 2, kSymbolSide, kSymbolSide);
    auto draw = [&](const QString& symbol, double opacity, double rotation) {
        if (opacity <= 0)
            return;
        painter.save();
        painter.setOpacity(opacity);
        // The origin moves to the centre before the rotation, so the symbol turns about its own
        // middle; the box is centred on the origin for this.
        painter.translate(centre);
        painter.rotate(rotation);
        SymbolIcons::paint(painter, box, symbol, color);
        painter.restore();
    };
    draw(QStringLiteral("play.fill"), m_playOpacity, m_playRotation);
    draw(QStringLiteral("pause.fill"), m_pauseOpacity, m_pauseRotation);
}

void PlaybackButtonView::mousePressEvent(QMouseEvent* event)
{
    // A press of another button clears the flag, so left down, right down, left up is no click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PlaybackButtonView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

} // namespace velm
