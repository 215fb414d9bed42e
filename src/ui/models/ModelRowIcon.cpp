#include "ui/models/ModelRowIcon.h"

#include "ui/kit/BackdropBlur.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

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

constexpr qreal kInnerDisc = 15.27;
constexpr qreal kHiddenBlurRadius = 3;
constexpr qreal kHiddenScale = 0.75;

} // namespace

ModelRowIcon::ModelRowIcon(QWidget* parent) : QAbstractButton(parent), m_animation(new QVariantAnimation(this))
{
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    m_animation->setDuration(kSwapMilliseconds);
    m_animation->setEasingCurve(TimingCurves::revealEaseOut());
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_swap = value.toReal();
        update();
    });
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
    const double clamped = std::clamp(progress, 0.0, 1.0);
    const bool keyChanged = state != m_state;
    if (!keyChanged && clamped == m_progress)
        return;
    const bool animate = keyChanged && isVisible() && !ReducedMotion::shared().isOn();
    if (animate)
        m_outgoing = snapshot(m_state, m_progress);
    m_state = state;
    m_progress = clamped;

    const bool isButton = state != ModelRowIconState::cloud;
    setCursor(isButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setToolTip(isButton ? QString()
                        : QCoreApplication::translate("ModelLibrary", "Cloud model") + QLatin1Char('\n') +
                              QCoreApplication::translate("ModelLibrary",
                                                          "Runs in the cloud. Requires an internet connection."));
    setAccessibleName(velm::stateKey(state));

    if (animate) {
        m_incoming = snapshot(m_state, m_progress);
        m_swap = 0;
        m_animation->stop();
        m_animation->start();
    } else if (keyChanged) {
        m_animation->stop();
        m_swap = 1;
        m_outgoing = {};
        m_incoming = {};
    } else if (isSwapping()) {
        // Progress moved mid-swap: the incoming picture follows it.
        m_incoming = snapshot(m_state, m_progress);
    }
    update();
}

QImage ModelRowIcon::snapshot(ModelRowIconState state, double progress) const
{
    const qreal scale = devicePixelRatioF();
    QImage image(QSize(kSize, kSize) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, state, progress);
    return image;
}

void ModelRowIcon::paintSwapLayer(QPainter& painter, const QImage& image, qreal hiddenAmount) const
{
    if (hiddenAmount >= 1 || image.isNull())
        return;
    const qreal scale = 1 - (1 - kHiddenScale) * hiddenAmount;
    const QImage blurred =
        hiddenAmount > 0 ? gaussianBlurred(image, kHiddenBlurRadius * hiddenAmount * image.devicePixelRatio()) : image;
    painter.save();
    painter.setOpacity(1 - hiddenAmount);
    painter.translate(kSize / 2.0, kSize / 2.0);
    painter.scale(scale, scale);
    painter.translate(-kSize / 2.0, -kSize / 2.0);
    painter.drawImage(QRectF(0, 0, kSize, kSize), blurred);
    painter.restore();
}

void ModelRowIcon::paintEvent(QPaintEvent*)
{
    if (m_paintedByOwner)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCurrent(painter);
}

void ModelRowIcon::paintCurrent(QPainter& painter) const
{
    if (m_swap >= 1 || m_incoming.isNull()) {
        paintIcon(painter, m_state, m_progress);
        return;
    }
    paintSwapLayer(painter, m_outgoing, m_swap);
    paintSwapLayer(painter, m_incoming, 1 - m_swap);
}

void ModelRowIcon::paintIcon(QPainter& painter, ModelRowIconState state, double progress) const
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const QRectF box(0, 0, kSize, kSize);
    auto ring = [&](qreal width, const QColor& color) {
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    };
    auto disc = [&](qreal diameter, const QColor& color) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(
            QRectF(box.center().x() - diameter / 2, box.center().y() - diameter / 2, diameter, diameter));
    };

    switch (state) {
    case ModelRowIconState::cloud:
        SymbolIcons::paint(painter, symbolBox(box, 13.75), QStringLiteral("cloud"), tone(dark, 0.30, 0.25));
        break;
    case ModelRowIconState::custom:
    case ModelRowIconState::downloaded:
        disc(kSize, tone(dark, 0.08, 0.06));
        SymbolIcons::paint(painter, symbolBox(box, 10), QStringLiteral("trash.fill"), tone(dark, 0.40, 0.35));
        break;
    case ModelRowIconState::download:
        ring(1, tone(dark, 0.25, 0.20));
        disc(kInnerDisc, tone(dark, 0.08, 0.06));
        SymbolIcons::paint(painter, symbolBox(box, 8), QStringLiteral("arrow.down"), tone(dark, 0.50, 0.40));
        break;
    case ModelRowIconState::downloading: {
        constexpr qreal width = 1.5;
        ring(width, tone(dark, 0.20, 0.15));
        disc(kInnerDisc, tone(dark, 0.08, 0.06));
        // The arc starts at the top and grows clockwise.
        painter.setPen(QPen(tone(dark, 0.60, 0.50), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        const QRectF arcBox = box.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.drawArc(arcBox, 90 * 16, -int(std::round(progress * 360 * 16)));
        SymbolIcons::paint(painter, symbolBox(box, 6), QStringLiteral("xmark"), tone(dark, 0.70, 0.50));
        break;
    }
    }
}

} // namespace velm
