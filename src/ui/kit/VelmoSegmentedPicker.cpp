/*
 * Lays out text segments in a row and tracks one selection by value, from which the selected index
 * is looked up whenever it is needed. Mouse and keyboard input both end in `choose`, which updates
 * the selection and then emits the signal; setting the selection directly skips the signal. The
 * thumb's rectangle is separate state that a spring moves toward the selected segment, while hover
 * and press each have an amount from 0 to 1 driven by a fade. Animation steps only store a value
 * and request a repaint, and painting reads them all.
 */
#include "ui/kit/VelmoSegmentedPicker.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/SpringAnimation.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace velm {

VelmoSegmentedPicker::VelmoSegmentedPicker(QWidget* parent) : WidgetBase(parent)
{
    // Tracking delivers moves with no button down, the only ones used for hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    KitAccessibility::install();
    KitFocusRing::attach(this, kHeight / 2);
}

void VelmoSegmentedPicker::choose(int index)
{
    // The range test must come before `isDisabled`, which indexes the options unchecked.
    if (index < 0 || index >= m_options.size() || isDisabled(index))
        return;
    setSelection(m_options[index].value);
    // Emitted last, so a slot that reads the selection already sees the new value.
    emit selectionChosen(m_options[index].value);
}

int VelmoSegmentedPicker::keyboardIndex() const
{
    // Also gives 0 when there are no options; `choose` then rejects it.
    return selectedIndex().value_or(0);
}

void VelmoSegmentedPicker::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // The next segment that can be chosen, in the key's direction (no wrap).
        const int step = (key == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight) ? 1 : -1;
        // With segment 1 selected and 2 disabled, the forward key tries 2, skips it and chooses 3.
        // If no enabled segment is left in that direction, the selection stays and the key is
        // still consumed.
        for (int i = keyboardIndex() + step; i >= 0 && i < m_options.size(); i += step) {
            if (!isDisabled(i)) {
                choose(i);
                break;
            }
        }
        return;
    }
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        choose(keyboardIndex());
        return;
    }
    QWidget::keyPressEvent(event);
}

QFont VelmoSegmentedPicker::labelFont(bool selected) const
{
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(selected ? QFont::Medium : QFont::Normal);
    return f;
}

void VelmoSegmentedPicker::setOptions(const QList<Option>& options)
{
    m_options = options;
    // Hover and press are indexes into the old list, so they can't outlive it.
    m_hovered.reset();
    m_pressed.reset();
    updateGeometry();
    // Passing no index just stops a running slide. This must come first, or a later animation step
    // would overwrite the thumb position set below.
    moveThumbTo(std::nullopt);
    // The selected value survives a change of options; the thumb jumps to wherever that value now
    // sits, or becomes empty if no option has it.
    m_thumb = selectedIndex() ? segmentRect(*selectedIndex()) : QRectF();
    update();
}

void VelmoSegmentedPicker::setDisabledOptions(const QVariantList& disabled)
{
    m_disabled = disabled;
    update();
}

bool VelmoSegmentedPicker::isDisabled(int index) const
{
    return m_disabled.contains(m_options[index].value);
}

std::optional<int> VelmoSegmentedPicker::selectedIndex() const
{
    if (!m_selection.isValid())
        return std::nullopt;
    // With duplicate values the first match wins, and a value that no option has counts as no
    // selection.
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options[i].value == m_selection)
            return i;
    }
    return std::nullopt;
}

QSize VelmoSegmentedPicker::sizeHint() const
{
    // Widths come from the medium weight, so a segment keeps its width
    // whichever weight it shows.
    const QFontMetricsF metrics(labelFont(true));
    // Labels 30.2 and 40 wide give 4 for the outer padding, 31 + 20 for the first segment and 40 +
    // 20 + 2 for the second: 117 in all.
    qreal width = 2 * kPadding;
    for (int i = 0; i < m_options.size(); ++i)
        width += std::ceil(metrics.horizontalAdvance(m_options[i].label)) + 2 * kLabelPadding + (i > 0 ? kSpacing : 0);
    return QSize(int(std::ceil(width)), int(kHeight));
}

// Must measure exactly as `sizeHint` does, or the segments would not fill the track. In a
// two-segment picker with labels 30.2 and 40 wide, the second runs from 55 to 115, leaving the 2
// points of padding before 117. An index out of range gives an empty rectangle.
QRectF VelmoSegmentedPicker::segmentRect(int index) const
{
    const QFontMetricsF metrics(labelFont(true));
    qreal x = kPadding;
    const qreal y = (height() - kSegmentHeight) / 2;
    for (int i = 0; i < m_options.size(); ++i) {
        const qreal w = std::ceil(metrics.horizontalAdvance(m_options[i].label)) + 2 * kLabelPadding;
        if (i == index)
            return QRectF(x, y, w, kSegmentHeight);
        x += w + kSpacing;
    }
    return {};
}

QRectF VelmoSegmentedPicker::thumbRect() const
{
    return selectedIndex() ? m_thumb : QRectF();
}

std::optional<int> VelmoSegmentedPicker::indexAt(QPointF position) const
{
    // The padding and the gaps between segments belong to no segment, so a position there gives no
    // index.
    for (int i = 0; i < m_options.size(); ++i) {
        if (segmentRect(i).contains(position))
            return i;
    }
    return std::nullopt;
}

void VelmoSegmentedPicker::setSelection(const QVariant& value)
{
    // Has to be read before the selection is overwritten.
    const std::optional<int> before = selectedIndex();
    m_selection = value;
    const std::optional<int> after = selectedIndex();
    if (!before || !after)
        m_thumb = after ? segmentRect(*after) : QRectF(); // nothing to slide from
    // If the thumb was just placed above, it already equals the target and nothing is animated.
    moveThumbTo(after);
    update();
    // Accessibility clients are told only when the index really changes to another segment.
    if (before != after && after)
        KitAccessibility::notify(this, QAccessible::Selection, *after);
}

void VelmoSegmentedPicker::moveThumbTo(std::optional<int> index)
{
    // Stopping leaves the thumb where the last step put it, so a new slide starts from there even
    // when the old one was halfway.
    if (m_thumbAnimation)
        m_thumbAnimation->stop();
    if (!index)
        return;
    const QRectF target = segmentRect(*index);
    if (m_thumb == target)
        return;
    delete m_thumbAnimation;
    m_thumbAnimation = new SpringAnimation(0.3, 0.82, this);
    m_thumbAnimation->setHonoursReducedMotion(true);
    m_thumbAnimation->setStartValue(m_thumb);
    m_thumbAnimation->setEndValue(target);
    connect(m_thumbAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_thumb = v.toRectF();
        update();
    });
    m_thumbAnimation->startSpring();
    // A spring that is already stopped after starting will send no more steps, so the thumb is put
    // at its target here.
    if (m_thumbAnimation->state() == QAbstractAnimation::Stopped)
        m_thumb = target;
}

// The step handler keeps a reference to `value` from the first call, when the animation is
// created. Each animation must therefore always be passed with the same value, and that value must
// live as long as this widget.
void VelmoSegmentedPicker::fadeTo(QVariantAnimation*& animation, qreal& value, qreal target, int ms)
{
    if (!animation) {
        animation = new QVariantAnimation(this);
        animation->setEasingCurve(TimingCurves::easeOut());
        connect(animation, &QVariantAnimation::valueChanged, this, [this, &value](const QVariant& v) {
            value = v.toDouble();
            update();
        });
    }
    animation->stop();
    animation->setDuration(ms);
    // Starts from the current amount, so a fade reversed halfway doesn't jump.
    animation->setStartValue(value);
    animation->setEndValue(target);
    animation->start();
}

void VelmoSegmentedPicker::mousePressEvent(QMouseEvent* event)
{
    const auto index = indexAt(event->position());
    if (!index || event->button() != Qt::LeftButton)
        return;
    m_pressPosition = event->position();
    // A disabled segment gets no press feedback, yet it is still remembered below for the release.
    if (!isDisabled(*index) && m_pressed != index) {
        m_pressed = index;
        fadeTo(m_pressAnimation, m_pressAmount, 1, 100);
    }
    m_pressIndexForRelease = index;
}

void VelmoSegmentedPicker::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::NoButton)
        return; // hover follows the pointer only while no button is down
    const auto index = indexAt(event->position());
    if (index != m_hovered) {
        m_hovered = index;
        // One amount serves all segments, so it restarts at 0 for the newly hovered one to fade in
        // from nothing.
        m_hoverAmount = 0;
        if (index)
            fadeTo(m_hoverAnimation, m_hoverAmount, 1, 120);
        update();
    }
}

void VelmoSegmentedPicker::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<int> index = m_pressIndexForRelease;
    m_pressIndexForRelease.reset();
    if (!index || event->button() != Qt::LeftButton)
        return;
    if (m_pressed) {
        fadeTo(m_pressAnimation, m_pressAmount, 0, 150);
        m_pressed.reset();
    }
    const QPointF moved = event->position() - m_pressPosition;
    // What counts is the segment where the press began and the distance moved, not what lies under
    // the pointer now. A move of (39, 19) still chooses; (40, 0) does not.
    if (isDisabled(*index) || std::abs(moved.x()) >= 40 || std::abs(moved.y()) >= 20)
        return;
    choose(*index);
}

void VelmoSegmentedPicker::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered.reset();
    update();
}

void VelmoSegmentedPicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange ||
        event->type() == QEvent::FontChange)
        update();
}

void VelmoSegmentedPicker::paintEvent(QPaintEvent*)
{
    const ColorScheme s = colorSchemeOf(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled: everything at half opacity, by colour rather than by painter
    // opacity, which makes the raster engine blend much more slowly.
    const float dim = isEnabled() ? 1.0f : 0.5f;
    auto d = [dim](QColor c) {
        c.setAlphaF(c.alphaF() * dim);
        return c;
    };

    const QRectF track(0, (height() - kHeight) / 2, width(), kHeight);
    p.fillPath(continuousRoundedRect(track, 8), d(forScheme(s, blackAt(0.04), whiteAt(0.06))));
    const QPen hairline(d(forScheme(s, blackAt(0.10), whiteAt(0.12))), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(hairline);
    p.setBrush(Qt::NoBrush);
    // Moving the outline in by half the pen width keeps the 0.5-point stroke wholly inside the
    // track, and the radius shrinks by the same 0.25.
    p.drawPath(continuousRoundedRect(track.adjusted(0.25, 0.25, -0.25, -0.25), 7.75));

    const std::optional<int> selected = selectedIndex();
    for (int i = 0; i < m_options.size(); ++i) {
        // An empty optional equals no index, so with no selection any enabled segment can show
        // hover.
        const bool hovered = m_hovered == i && selected != i && !isDisabled(i);
        if (hovered) {
            QColor fill = forScheme(s, blackAt(0.04), whiteAt(0.05));
            fill.setAlphaF(float(fill.alphaF() * m_hoverAmount));
            p.fillPath(continuousRoundedRect(segmentRect(i), 6), d(fill));
        }
    }
    if (selected && !m_thumb.isEmpty()) {
        const bool pressedThumb = m_pressed == selected;
        // The thumb shrinks to 0.96 at full press, and only when the pressed segment is the
        // selected one.
        const qreal scale = 1 - 0.04 * (pressedThumb ? m_pressAmount : 0);
        p.save();
        p.translate(m_thumb.center());
        p.scale(scale, scale);
        p.translate(-m_thumb.center());
        paintSoftShadow(p, m_thumb, 6, 1, QPointF(0, 0.5), d(forScheme(s, blackAt(0.12), blackAt(0.30))));
        p.fillPath(continuousRoundedRect(m_thumb, 6), d(forScheme(s, QColor(Qt::white), whiteAt(0.16))));
        p.setPen(QPen(d(forScheme(s, blackAt(0.06), whiteAt(0.08))), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(continuousRoundedRect(m_thumb.adjusted(0.25, 0.25, -0.25, -0.25), 5.75));
        p.restore();
    }
    // Labels come last so that the thumb and hover fill stay beneath them.
    for (int i = 0; i < m_options.size(); ++i) {
        const bool isSelected = selected == i;
        const bool hovered = m_hovered == i && !isSelected && !isDisabled(i);
        QColor color = isSelected ? forScheme(s, blackAt(1), whiteAt(1))
                       : hovered  ? forScheme(s, blackAt(0.80), whiteAt(0.85))
                                  : forScheme(s, blackAt(0.55), whiteAt(0.60));
        // In a disabled picker this multiplies with the general dimming: 0.45 × 0.5 leaves 0.225
        // of the usual alpha.
        if (isDisabled(i) && !isSelected)
            color.setAlphaF(color.alphaF() * 0.45f);
        p.setFont(labelFont(isSelected));
        p.setPen(d(color));
        p.drawText(segmentRect(i), Qt::AlignCenter | Qt::TextSingleLine, m_options[i].label);
    }
}

} // namespace velm
