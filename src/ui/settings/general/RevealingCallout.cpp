/*
 * Unfolds a tinted box by scaling the height it asks its layout for. Each animation step changes
 * m_openFraction and calls updateGeometry, which makes the layout ask heightForWidth again. The
 * content keeps its full height meanwhile and is cut off at the box's lower edge. The first
 * showEvent starts the reveal, and finishReveal jumps to its end; both ways finish by removing the
 * opacity effect.
 */
#include "ui/settings/general/RevealingCallout.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/TimingCurves.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace velm {

namespace {

QEasingCurve calloutCurve()
{
    return TimingCurves::cubic(0.33, 1, 0.68, 1);
}

} // namespace

RevealingCallout::RevealingCallout(QWidget* content, QWidget* parent) : WidgetBase(parent), m_content(content)
{
    m_content->setParent(this);
    m_content->installEventFilter(this);
    m_opacity = new QGraphicsOpacityEffect(m_content);
    // The content starts out invisible, so nothing of it shows while the box unfolds.
    m_opacity->setOpacity(0);
    m_content->setGraphicsEffect(m_opacity);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without this flag a layout would not ask heightForWidth, and wrapped text would get a height
    // that does not fit its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int RevealingCallout::paddedHeight(int width) const
{
    // At a width of 200 the content gets 180; if it needs 30 there, the result is 50. Content
    // without height gets no padding either, so the box stays closed.
    const int inner = qMax(0, width - 2 * kPadding);
    const int height = m_content->hasHeightForWidth() ? m_content->heightForWidth(inner) : m_content->sizeHint().height();
    return height <= 0 ? 0 : height + 2 * kPadding;
}

int RevealingCallout::contentHeight() const
{
    return paddedHeight(width());
}

int RevealingCallout::heightForWidth(int width) const
{
    // Halfway through the unfolding, a padded height of 50 is reported as 25.
    return int(qRound(paddedHeight(width) * m_openFraction));
}

QSize RevealingCallout::sizeHint() const
{
    const int width = qMax(this->width(), m_content->sizeHint().width() + 2 * kPadding);
    return QSize(width, heightForWidth(width));
}

QSize RevealingCallout::minimumSizeHint() const
{
    return QSize(0, heightForWidth(width()));
}

void RevealingCallout::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Hiding and showing the box again does not replay the reveal.
    if (!m_revealStarted)
        reveal();
}

void RevealingCallout::reveal()
{
    m_revealStarted = true;
    // Set when the unfolding starts, not when it ends; the same goes for m_contentShown below.
    m_open = true;
    m_openAnimation = new QVariantAnimation(this);
    m_openAnimation->setStartValue(0.0);
    m_openAnimation->setEndValue(1.0);
    m_openAnimation->setDuration(kOpenMilliseconds);
    m_openAnimation->setEasingCurve(calloutCurve());
    connect(m_openAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_openFraction = value.toReal();
        updateGeometry();
    });
    m_openAnimation->start(QAbstractAnimation::DeleteWhenStopped);

    // The content fades in once the box is open.
    m_contentShown = true;
    m_fadeAnimation = new QVariantAnimation(this);
    m_fadeAnimation->setStartValue(0.0);
    m_fadeAnimation->setEndValue(1.0);
    m_fadeAnimation->setDuration(kFadeMilliseconds);
    m_fadeAnimation->setEasingCurve(calloutCurve());
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_opacity)
            m_opacity->setOpacity(value.toReal());
    });
    connect(m_fadeAnimation, &QVariantAnimation::finished, this, &RevealingCallout::dropOpacityEffect);
    // The fade can be deleted by finishReveal before the timer fires; the guarded pointer is then
    // null and the timer does nothing.
    QPointer<QVariantAnimation> fade = m_fadeAnimation;
    QTimer::singleShot(kOpenMilliseconds, this, [fade] {
        if (fade)
            fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void RevealingCallout::finishReveal()
{
    if (m_openAnimation)
        m_openAnimation->stop();
    if (m_fadeAnimation)
        m_fadeAnimation->stop();
    delete m_fadeAnimation;
    m_revealStarted = m_open = m_contentShown = true;
    m_openFraction = 1;
    dropOpacityEffect();
    updateGeometry();
}

void RevealingCallout::dropOpacityEffect()
{
    // Fully shown content needs no effect; an effect also shifts the
    // content's children when the box is drawn into a picture.
    if (!m_opacity)
        return;
    // Passing null makes the widget delete the effect, so the pointer must be cleared with it; a
    // second call then returns early.
    m_content->setGraphicsEffect(nullptr);
    m_opacity = nullptr;
}

void RevealingCallout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int inner = qMax(0, width() - 2 * kPadding);
    // Uses the full height, not the one scaled by m_openFraction, so the content is not laid out
    // anew at each step.
    const int full = paddedHeight(width());
    // The content hangs from the top edge while the box grows.
    m_content->setGeometry(kPadding, kPadding, inner, qMax(0, full - 2 * kPadding));
}

bool RevealingCallout::eventFilter(QObject* watched, QEvent* event)
{
    // The content's layout asks for room when its text or children change; this passes the request
    // on to the layout around the box.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void RevealingCallout::paintEvent(QPaintEvent*)
{
    if (height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = colorSchemeOf(palette()) == ColorScheme::dark ? QColor(235, 235, 245) : QColor(60, 60, 67);
    // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath outline = continuousRoundedRect(box, kCornerRadius);
    QColor fill = secondary;
    fill.setAlphaF(0.08f);
    painter.fillPath(outline, fill);
    QColor border = secondary;
    border.setAlphaF(0.25f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(outline);
}

} // namespace velm
