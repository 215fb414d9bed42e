/*
 * Copies a text fetched at the moment of the press and cross-fades the document icon into a check
 * badge and back. One number, m_badge, drives the picture: the animation or a direct set writes
 * it, and painting derives both opacities and scales from it. The boolean state changes at once,
 * while m_badge catches up over the animation.
 */
#include "ui/history/AnimatedCopyButton.h"

#include "input/PasteClipboard.h"
#include "ui/history/HistoryAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace velm {

AnimatedCopyButton::AnimatedCopyButton(PasteClipboard& clipboard, std::function<QString()> resolveText, Sizes sizes,
                                       const QString& helpText, QWidget* parent)
    // Registered before the widget is made: with a screen reader listening,
    // Qt describes a widget as it is made, and keeps that description.
    : WidgetBase((registerHistoryAccessibility(), parent)), m_clipboard(clipboard), m_resolveText(std::move(resolveText)),
      m_sizes(sizes), m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setToolTip(helpText);
    setAccessibleName(helpText);
    // The size hint reads m_sizes, which the initialiser list has already filled.
    setFixedSize(sizeHint());
    m_animation->setDuration(300);
    // This curve overshoots its end value, so m_badge briefly passes 1, or drops below 0 on the
    // way back. Painting clamps the opacity but lets the badge's scale overshoot, which gives the
    // pop.
    m_animation->setEasingCurve(QEasingCurve::OutBack);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_badge = value.toDouble();
        update();
    });
}

QSize AnimatedCopyButton::sizeHint() const
{
    return QSize(m_sizes.hitTargetSize, m_sizes.hitTargetSize);
}

bool AnimatedCopyButton::copy()
{
    // A missing resolver counts as an empty text.
    const QString text = m_resolveText ? m_resolveText() : QString();
    if (text.isEmpty())
        return false;
    m_clipboard.setString(text, false);
    // With presses at 0 and 600 ms the first reset hides the badge at 1000 ms, and the second, at
    // 1600 ms, finds nothing to do.
    setShowCopiedState(true);
    // Each press schedules its own reset: a second press does not prolong the badge.
    QTimer::singleShot(kBadgeMs, this, [this] { setShowCopiedState(false); });
    emit copied(text);
    return true;
}

void AnimatedCopyButton::setShowCopiedState(bool shown, bool animated)
{
    // A repeated animated request leaves the running animation alone. An unanimated one returns
    // only if m_badge has arrived; otherwise it goes on and jumps to the end.
    if (shown == m_showCopiedState && (animated || m_badge == (shown ? 1.0 : 0.0)))
        return;
    m_showCopiedState = shown;
    // Stopped first, or a later tick would overwrite the value set below.
    m_animation->stop();
    if (!animated) {
        m_badge = shown ? 1 : 0;
        update();
        return;
    }
    m_animation->setStartValue(m_badge);
    m_animation->setEndValue(shown ? 1.0 : 0.0);
    m_animation->start();
}

void AnimatedCopyButton::mousePressEvent(QMouseEvent* event)
{
    // Accepted so that Qt does not pass the press on to the parent widget.
    event->accept();
}

void AnimatedCopyButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        copy();
}

void AnimatedCopyButton::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QPointF centre = QRectF(rect()).center();
    const double frame = m_sizes.frameSize;
    auto drawScaled = [&](double opacity, double scale, const std::function<void()>& draw) {
        if (opacity <= 0)
            return;
        painter.save();
        // Multiplied with the opacity already set, so the 0.4 of a disabled button dims both
        // drawings.
        painter.setOpacity(painter.opacity() * std::clamp(opacity, 0.0, 1.0));
        painter.translate(centre);
        painter.scale(scale, scale);
        draw();
        painter.restore();
    };
    // At m_badge 0.25 the icon has opacity 0.75 and scale 0.875, the badge 0.25 and 0.625.
    const double icon = 1 - std::clamp(m_badge, 0.0, 1.0);
    drawScaled(icon, 0.5 + 0.5 * icon, [&] {
        const double side = m_sizes.iconSize;
        SymbolIcons::paint(painter, QRectF(-side / 2, -side / 2, side, side), QStringLiteral("doc.on.doc"),
                           forScheme(scheme, blackAt(0.5), whiteAt(0.55)));
    });
    drawScaled(m_badge, 0.5 + 0.5 * m_badge, [&] {
        painter.setPen(Qt::NoPen);
        painter.setBrush(systemBlue());
        painter.drawEllipse(QRectF(-frame / 2, -frame / 2, frame, frame));
        const double side = m_sizes.iconSize * 0.77;
        SymbolIcons::paint(painter, QRectF(-side / 2, -side / 2, side, side), QStringLiteral("checkmark"), Qt::white);
    });
}

} // namespace velm
