/*
 * Draws a 20-point action button and blends its old look into the new one when its state changes.
 * setState starts an animation that moves m_swap from 0 to 1; below 1, paintCurrent layers two
 * snapshots, and at 1 it draws the resting icon through ModelRowPictures. The snapshots are filled
 * lazily during const paint calls, so setState and the end of the animation empty them to keep an
 * old picture from being reused.
 */
#include "ui/models/ModelRowIcon.h"

#include "ui/kit/BackdropBlur.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/PaintTargetScale.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/models/ModelRowPictures.h"
#include "ui/motion/ReducedMotion.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

QString actionName(ModelRowIconState state)
{
    const auto translated = [](const char* text) { return QCoreApplication::translate("ModelLibrary", text); };
    switch (state) {
    case ModelRowIconState::custom: return translated("Remove");
    case ModelRowIconState::cloud: return translated("Cloud model");
    case ModelRowIconState::downloaded: return translated("Delete");
    case ModelRowIconState::downloading: return translated("Cancel download");
    case ModelRowIconState::download: break;
    }
    return translated("Download");
}

// White on dark, black on light, with the strength in the alpha alone: tone(true, 0.20, 0.15) is
// white at 20% opacity.
QColor tone(bool dark, qreal darkWhite, qreal lightBlack)
{
    return dark ? QColor::fromRgbF(1, 1, 1, darkWhite) : QColor::fromRgbF(0, 0, 0, lightBlack);
}

// Symbols are drawn in a square a little larger than their point size, as
// their glyph boxes carry some air.
QRectF symbolBox(const QRectF& box, qreal pointSize)
{
    const qreal side = pointSize * 1.2;
    return QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
}

// Narrower than the inside of the ring so that a gap stays between them: a 1.5-point ring leaves
// 17 points, hence about 0.87 points of gap all round.
constexpr qreal kInnerDisc = 15.27;
constexpr qreal kHiddenBlurRadius = 3;
constexpr qreal kHiddenScale = 0.75;
constexpr qreal kProgressRingWidth = 1.5;
constexpr QRectF kBox(0, 0, ModelRowIcon::kSize, ModelRowIcon::kSize);

void paintRing(QPainter& painter, qreal width, const QColor& color)
{
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the path moves in by half the width to keep the stroke inside
    // the box: at 1.5 the ellipse is 18.5 points across and its outer edge meets 20.
    painter.drawEllipse(kBox.adjusted(width / 2, width / 2, -width / 2, -width / 2));
}

void paintDisc(QPainter& painter, qreal diameter, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(kBox.center().x() - diameter / 2, kBox.center().y() - diameter / 2, diameter, diameter));
}

/// The running download's track and inner disc, the same at every step.
void paintProgressGround(QPainter& painter, bool dark)
{
    paintRing(painter, kProgressRingWidth, tone(dark, 0.20, 0.15));
    paintDisc(painter, kInnerDisc, tone(dark, 0.08, 0.06));
}

/// The arc of a running download, from the top clockwise, and its cross.
void paintProgress(QPainter& painter, double progress, bool dark)
{
    constexpr qreal width = kProgressRingWidth;
    painter.setPen(QPen(tone(dark, 0.60, 0.50), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. 90 * 16
    // is therefore the top, and a negative span runs clockwise: progress 0.25 gives -1440, a
    // quarter turn.
    painter.drawArc(kBox.adjusted(width / 2, width / 2, -width / 2, -width / 2), 90 * 16,
                    -int(std::round(progress * 360 * 16)));
    SymbolIcons::paint(painter, symbolBox(kBox, 6), QStringLiteral("xmark"), tone(dark, 0.70, 0.50));
}

} // namespace

ModelRowIcon::ModelRowIcon(QWidget* parent) : ButtonBase(parent), m_animation(new QVariantAnimation(this))
{
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    KitFocusRing::attach(this);
    m_animation->setDuration(kSwapMilliseconds);
    m_animation->setEasingCurve(TimingCurves::revealEaseOut());
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_swap = value.toReal();
        update();
    });
    // With m_swap at 1, later paints take the resting path and need neither picture. Stopping the
    // animation part-way does not lead here, so setState resets these fields itself.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_swap = 1;
        m_outgoing = {};
        m_incoming = {};
        update();
    });
    setState(ModelRowIconState::download);
}

bool ModelRowIcon::hitButton(const QPoint& position) const
{
    // The cloud glyph is no button, but stays enabled for its tooltip.
    return m_state != ModelRowIconState::cloud && QAbstractButton::hitButton(position);
}

bool ModelRowIcon::isSwapping() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ModelRowIcon::setState(ModelRowIconState state, double progress)
{
    // Clamped before the comparison, so 1.2 after 1.0 counts as no change and costs no repaint.
    const double clamped = std::clamp(progress, 0.0, 1.0);
    const bool keyChanged = state != m_state;
    if (!keyChanged && clamped == m_progress)
        return;
    const bool animate = keyChanged && isVisible() && !ReducedMotion::shared().isOn();
    // Both pictures of a swap are made at its first paint, when the pixel
    // ratio of the target is known: the outgoing one from the state kept
    // here, the incoming one again whenever the progress moves mid-swap.
    if (animate) {
        m_outgoingState = m_state;
        m_outgoingProgress = m_progress;
        m_outgoing = {};
    }
    // Emptied for a bare progress step too, so a swap still running picks up the new progress
    // while its outgoing picture stays as it was.
    m_incoming = {};
    m_state = state;
    m_progress = clamped;

    const bool isButton = state != ModelRowIconState::cloud;
    setCursor(isButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setToolTip(isButton ? QString()
                        : QCoreApplication::translate("ModelLibrary", "Cloud model") + QLatin1Char('\n') +
                              QCoreApplication::translate("ModelLibrary",
                                                          "Runs in the cloud. Requires an internet connection."));
    // What a press does; the row names the model too.
    setAccessibleName(actionName(state));

    if (animate) {
        // A swap cut short by another starts over, with the state it was heading for now outgoing
        // at full strength.
        m_swap = 0;
        m_animation->stop();
        m_animation->start();
    } else if (keyChanged) {
        // An earlier swap may still be running, for instance when the icon was hidden meanwhile;
        // left going, it would pull m_swap back below 1.
        m_animation->stop();
        m_swap = 1;
        m_outgoing = {};
    }
    update();
}

ColorScheme ModelRowIcon::scheme() const
{
    return colorSchemeOf(palette());
}

// Returns a reference into the slot, good until the slot is next emptied or redrawn. A picture
// already there is reused whatever state and progress are passed, so a change of either must empty
// the slot first.
const QImage& ModelRowIcon::snapshot(QImage& slot, ModelRowIconState state, double progress, qreal scale) const
{
    if (!slot.isNull() && slot.devicePixelRatio() == scale)
        return slot;
    const int pixels = int(std::ceil(kSize * scale));
    slot = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    slot.setDevicePixelRatio(scale);
    slot.fill(Qt::transparent);
    QPainter painter(&slot);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, state, progress, scheme());
    return slot;
}

// hiddenAmount runs from 0, sharp and full size, to 1, gone. At 0.5 the layer has half opacity,
// scale 1 - 0.25 * 0.5 = 0.875 and a blur of 1.5 points, which is 3 pixels at a ratio of 2.
void ModelRowIcon::paintSwapLayer(QPainter& painter, const QImage& image, qreal hiddenAmount) const
{
    if (hiddenAmount >= 1 || image.isNull())
        return;
    const qreal scale = 1 - (1 - kHiddenScale) * hiddenAmount;
    const QImage blurred =
        hiddenAmount > 0 ? gaussianBlurred(image, kHiddenBlurRadius * hiddenAmount * image.devicePixelRatio()) : image;
    painter.save();
    painter.setOpacity(1 - hiddenAmount);
    // Without these two moves around the scale, the icon would shrink towards its top left corner
    // instead of its centre.
    painter.translate(kSize / 2.0, kSize / 2.0);
    painter.scale(scale, scale);
    painter.translate(-kSize / 2.0, -kSize / 2.0);
    painter.drawImage(QRectF(0, 0, kSize, kSize), blurred);
    painter.restore();
}

void ModelRowIcon::paintEvent(QPaintEvent*)
{
    // The owner draws through paintCurrent; painting here as well would lay the translucent shapes
    // down twice and make them stronger.
    if (m_paintedByOwner)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCurrent(painter);
}

void ModelRowIcon::paintCurrent(QPainter& painter) const
{
    if (m_swap < 1) {
        const qreal scale = paintTargetScale(painter);
        // A layer wholly hidden needs no picture.
        paintSwapLayer(painter, snapshot(m_outgoing, m_outgoingState, m_outgoingProgress, scale), m_swap);
        // The layers mirror each other: at m_swap 0.25 the outgoing one is a quarter hidden, the
        // incoming one three quarters.
        if (m_swap > 0)
            paintSwapLayer(painter, snapshot(m_incoming, m_state, m_progress, scale), 1 - m_swap);
        return;
    }
    // The resting icons, and the ground under a running download's arc,
    // look the same on every row.
    const ColorScheme look = scheme();
    const bool dark = look == ColorScheme::dark;
    // Gives keys such as "icon|downloaded|dark"; anything more that alters a resting look has to
    // join the key, or the wrong picture comes back. ModelRowPictures adds the pixel ratio itself.
    const QString key =
        QStringLiteral("icon|") + velm::stateKey(m_state) + (dark ? QStringLiteral("|dark") : QStringLiteral("|light"));
    if (m_state == ModelRowIconState::downloading) {
        ModelRowPictures::draw(painter, QRect(0, 0, kSize, kSize), key,
                               [&](QPainter& picture) { paintProgressGround(picture, dark); });
        // The arc moves with the progress, so it is painted directly: keeping it would take a key
        // per step and crowd the shared cache.
        paintProgress(painter, m_progress, dark);
        return;
    }
    ModelRowPictures::draw(painter, QRect(0, 0, kSize, kSize), key,
                           [&](QPainter& picture) { paintIcon(picture, m_state, 0, look); });
}

void ModelRowIcon::paintIcon(QPainter& painter, ModelRowIconState state, double progress, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    const QRectF box(0, 0, kSize, kSize);
    switch (state) {
    case ModelRowIconState::cloud:
        SymbolIcons::paint(painter, symbolBox(box, 13.75), QStringLiteral("cloud"), tone(dark, 0.30, 0.25));
        break;
    case ModelRowIconState::custom:
    case ModelRowIconState::downloaded:
        paintDisc(painter, kSize, tone(dark, 0.08, 0.06));
        SymbolIcons::paint(painter, symbolBox(box, 10), QStringLiteral("trash.fill"), tone(dark, 0.40, 0.35));
        break;
    case ModelRowIconState::download:
        paintRing(painter, 1, tone(dark, 0.25, 0.20));
        paintDisc(painter, kInnerDisc, tone(dark, 0.08, 0.06));
        SymbolIcons::paint(painter, symbolBox(box, 8), QStringLiteral("arrow.down"), tone(dark, 0.50, 0.40));
        break;
    // Reached for swap snapshots; the same two parts in the same order as in paintCurrent, so the
    // icon does not jump when a swap ends.
    case ModelRowIconState::downloading:
        paintProgressGround(painter, dark);
        paintProgress(painter, progress, dark);
        break;
    }
}

} // namespace velm
