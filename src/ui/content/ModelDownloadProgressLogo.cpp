/*
 * Draws a model's logo as a download indicator by masking the tile that ModelLogo::paint produces.
 * The setters store the real state, and animateTo moves two shown values, wedge and dimming,
 * towards it; paintEvent reads those shown values, not the targets. With no dimming the logo is
 * painted straight to the widget, otherwise it goes through an off-screen layer and a mask.
 */
#include "ui/content/ModelDownloadProgressLogo.h"

#include "ui/content/AppThemePreference.h"
#include "ui/content/LogoTilePainter.h"
#include "ui/content/ModelLogo.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/TimingCurves.h"

#include <QPaintDevice>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace velm {

namespace {

// The finite test has to come first, because std::clamp hands a NaN straight back. Infinity gives
// 0 as well, while 1.2 gives 1.
qreal sanitized(qreal progress)
{
    return std::isfinite(progress) ? std::clamp<qreal>(progress, 0, 1) : 0;
}

} // namespace

ModelDownloadProgressLogo::ModelDownloadProgressLogo(Model model, qreal progress, bool isDownloading, bool isLocked,
                                                     qreal size, qreal cornerRadius, QWidget* parent)
    : WidgetBase(parent), m_model(std::move(model)), m_progress(sanitized(progress)), m_isDownloading(isDownloading),
      m_isLocked(isLocked), m_size(std::max<qreal>(0, size)), m_cornerRadius(cornerRadius),
      m_appTheme(AppThemePreference::shared().current()), m_progressAnimation(new QVariantAnimation(this)),
      m_dimmingAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Widgets have whole-point sizes, so 18.5 takes a 19-point widget; painting still uses the
    // exact 18.5.
    const int side = int(std::ceil(m_size));
    setFixedSize(side, side);
    // The shown values start at their targets, so a logo created in mid-download appears dimmed
    // with its wedge at once, without a fade.
    m_shownProgress = m_progress;
    m_shownDimming = isInProgress() ? 1 : 0;
    m_progressAnimation->setDuration(350);
    m_progressAnimation->setEasingCurve(TimingCurves::easeOut());
    connect(m_progressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownProgress = value.toReal();
        update();
    });
    m_dimmingAnimation->setDuration(200);
    m_dimmingAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_dimmingAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownDimming = value.toReal();
        update();
    });
    connect(&AppThemePreference::shared(), &AppThemePreference::didChange, this, [this] {
        m_appTheme = AppThemePreference::shared().current();
        update();
    });
}

// Tests the target progress, not the animated one: when 1 arrives the dimming starts to fade while
// the wedge is still sweeping.
bool ModelDownloadProgressLogo::isInProgress() const
{
    return m_isDownloading && m_progress < 1;
}

QSize ModelDownloadProgressLogo::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

// `value` must be the member that the animation's valueChanged handler writes, since the jump and
// the animated run both have to end in the same place.
void ModelDownloadProgressLogo::animateTo(QVariantAnimation* animation, qreal& value, qreal target)
{
    // Stopped before the shortcut below, or a running animation would overwrite the value set
    // there.
    animation->stop();
    if (!isVisible() || value == target) {
        // Nothing on screen to move: take the value at once.
        value = target;
        update();
        return;
    }
    // Starts from what is drawn now, so a new target in mid-run continues without a jump.
    animation->setStartValue(value);
    animation->setEndValue(target);
    animation->start();
}

void ModelDownloadProgressLogo::setProgress(qreal progress)
{
    m_progress = sanitized(progress);
    animateTo(m_progressAnimation, m_shownProgress, m_progress);
    // Progress can end the dimming too: reaching 1 makes isInProgress() false even while the
    // downloading flag is still set.
    animateTo(m_dimmingAnimation, m_shownDimming, isInProgress() ? 1 : 0);
}

void ModelDownloadProgressLogo::setDownloading(bool downloading)
{
    m_isDownloading = downloading;
    animateTo(m_dimmingAnimation, m_shownDimming, isInProgress() ? 1 : 0);
}

void ModelDownloadProgressLogo::setLocked(bool locked)
{
    m_isLocked = locked;
    update();
}

void ModelDownloadProgressLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF frame(0, 0, m_size, m_size);
    const ColorScheme scheme = colorSchemeOf(palette());
    if (m_shownDimming <= 0) {
        ModelLogo::paint(p, frame, m_model, IntelligenceProvider::velmorandine(), m_cornerRadius, m_isLocked,
                         m_appTheme, scheme);
        return;
    }
    // The logo in a layer, kept where the mask is: 40 percent everywhere,
    // whole under the wedge, clipped to the tile's rounded shape.
    const qreal scale = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels to stay sharp: 19 points at scale 1.5 need 28.5, so 29. The minimum
    // of 1 avoids a null image when the size is 0.
    const int pixels = std::max(1, int(std::ceil(m_size * scale)));
    QImage layer(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    QPainter l(&layer);
    l.setRenderHint(QPainter::Antialiasing);
    ModelLogo::paint(l, frame, m_model, IntelligenceProvider::velmorandine(), m_cornerRadius, m_isLocked, m_appTheme,
                     scheme);
    QImage mask(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(scale);
    mask.fill(Qt::transparent);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        // The wedge reaches the corners of the square, so the clip is what keeps the mask inside
        // the rounded shape.
        m.setClipPath(continuousRoundedRect(frame, m_cornerRadius));
        // Fully dimmed, this gives alpha 0.4 and the wedge lifts its part to 1. Halfway through
        // the fade it is 0.7, and the wedge at opacity 0.5 lifts that to 0.85.
        m.fillRect(frame, QColor::fromRgbF(1, 1, 1, float(1 - 0.6 * m_shownDimming)));
        m.setOpacity(m_shownDimming);
        m.fillPath(LogoTilePainter::progressWedge(frame, m_shownProgress), Qt::white);
    }
    // DestinationIn multiplies the logo's alpha by the mask's and ignores the mask's colour. The
    // mask's painter has ended with its block by now, so the image is complete.
    l.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    l.drawImage(frame, mask);
    l.end();
    p.drawImage(frame, layer);
}

} // namespace velm
