/*
 * Draws one keycap as three layers, an underlay, an animated aurora and a printed overlay, which
 * share m_pressScale so that they sink together. The setters store their input, start the press
 * animation if the held look changed, and end in refresh, which passes the state on to the aurora
 * and repaints. setGeneration plays a lock-in: a ring fades in, then widens and fades out together
 * with the glow. When it finishes, the key returns to the look its other inputs give it.
 */
#include "ui/onboarding/practice/OnboardingGlowingKey.h"

#include "ui/aurora/AuroraView.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/TimingCurves.h"
#include "ui/onboarding/kit/DropShadowCache.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/practice/ClippedAuroraView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The printed face, highlights, border and ring: above the aurora.
class GlowingKeyOverlay final : public WidgetBase {
public:
    explicit GlowingKeyOverlay(OnboardingGlowingKey& key) : WidgetBase(&key), m_key(key)
    {
        // The overlay covers the whole key, so it must let the mouse through to what lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF key = m_key.keyRect();
        const KeycapLook look = m_key.look();
        const qreal s = m_key.pressScale();
        // The aurora beneath repaints every frame and this with it: at whole
        // pixels per point the face is drawn once per look and press and copied.
        const QTransform device = p.deviceTransform();
        const qreal ratio = device.m11();
        // The cached picture is used only for a plain, equal scale by a whole number, such as 1 or
        // 2. At 1.5, or under rotation, copying would blur the print, so the face is painted
        // directly.
        if (device.type() <= QTransform::TxScale && ratio == device.m22() && ratio >= 1 && ratio == std::round(ratio)) {
            // During a press the scale differs from frame to frame and the picture is redrawn; at
            // rest it is only copied. The size is not compared because the key's size is fixed in
            // its constructor.
            if (m_picture.isNull() || m_pictureLook != look || m_pictureScale != s ||
                m_picture.devicePixelRatio() != ratio) {
                // The image has device pixels: at ratio 2 it is twice as wide and high. Setting
                // the ratio before the painter opens lets paintFace keep working in points.
                m_picture = QImage(size() * int(ratio), QImage::Format_ARGB32_Premultiplied);
                m_picture.setDevicePixelRatio(ratio);
                m_picture.fill(Qt::transparent);
                QPainter picture(&m_picture);
                picture.setRenderHint(QPainter::Antialiasing);
                paintFace(picture, key, look, s);
                m_pictureLook = look;
                m_pictureScale = s;
            }
            p.drawImage(0, 0, m_picture);
        } else {
            paintFace(p, key, look, s);
        }
        if (m_key.ringOpacity() <= 0)
            return;
        p.setOpacity(m_key.ringOpacity());
        // Under reduced motion the ring only fades and does not widen.
        const qreal ring = look.reduceMotion ? 1 : m_key.ringScale();
        p.translate(key.center());
        p.scale(ring, ring);
        p.translate(-key.center());
        DropShadowCache::paint(p, key, PcKeyboardLayout::kCornerRadius, 7, QPointF(0, 0),
                               QColor::fromRgbF(1, 1, 1, 0.8f));
        QPainterPath shape;
        // The path lies 1 inside the key's edge, so the pen of width 2 covers the band from the
        // edge to 2 inside and does not spill outwards.
        OnboardingKeycap::addShape(shape, key.adjusted(1, 1, -1, -1));
        p.strokePath(shape, QPen(Qt::white, 2));
    }

private:
    void paintFace(QPainter& p, const QRectF& key, const KeycapLook& look, qreal scale) const
    {
        // When painting directly, the same painter goes on to draw the ring, which has its own
        // scale, so the press transform must not remain on it.
        p.save();
        p.translate(key.center());
        p.scale(scale, scale);
        p.translate(-key.center());
        OnboardingKeycap::paintOverlay(p, key, m_key.keySpec(), look);
        p.restore();
    }

    OnboardingGlowingKey& m_key;
    QImage m_picture;
    KeycapLook m_pictureLook;
    qreal m_pictureScale = 0;
};

} // namespace

OnboardingGlowingKey::OnboardingGlowingKey(OnboardingKnobs& knobs, const OnboardingKeyShape& keySpec, qreal height,
                                           QWidget* parent)
    : WidgetBase(parent), m_knobs(knobs), m_spec(keySpec), m_height(height),
      m_aurora(new ClippedAuroraView(PcKeyboardLayout::kCornerRadius - 1, this)),
      m_overlay(new GlowingKeyOverlay(*this)), m_press(new QVariantAnimation(this)),
      m_lockIn(new QSequentialAnimationGroup(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QSizeF keySize(PcKeyboardLayout::keyWidth(keySpec.units), height);
    // The margin on each side leaves room for the ring and its shadow, which reach beyond the key.
    setFixedSize((keySize + QSizeF(2 * kMargin, 2 * kMargin)).toSize());
    m_overlay->setGeometry(rect());

    m_press->setEasingCurve(TimingCurves::revealEaseOut());
    // The aurora is a child widget and does not follow the painter's scale, so its geometry is set
    // again at each step.
    connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pressScale = value.toReal();
        placeAurora();
        update();
    });

    // Ring in, then ring out with the glow, as one group a new generation restarts.
    auto* ringIn = new QVariantAnimation(m_lockIn);
    ringIn->setDuration(120);
    ringIn->setEasingCurve(TimingCurves::revealEaseOut());
    ringIn->setStartValue(0.0);
    ringIn->setEndValue(1.0);
    connect(ringIn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_ringOpacity = value.toReal();
        m_overlay->update();
    });
    auto* ringOut = new QVariantAnimation(m_lockIn);
    ringOut->setDuration(320);
    ringOut->setEasingCurve(TimingCurves::revealEaseOut());
    ringOut->setStartValue(0.0);
    ringOut->setEndValue(1.0);
    connect(ringOut, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Halfway, at t = 0.5, glow and ring are both at 0.5 and the ring is 1.035 times the key's
        // size. At the end the glow stays at 0 until the next generation resets it.
        const qreal t = value.toReal();
        m_glowOpacity = 1 - t;
        m_ringScale = 1 + 0.07 * t;
        m_ringOpacity = 1 - t;
        refresh();
    });
    m_lockIn->addAnimation(ringIn);
    m_lockIn->addAnimation(ringOut);
    // Reached only when the sequence runs to its end; stop() in the middle does not emit finished.
    // The lock is cleared first, because animatePress and refresh work from the current state.
    connect(m_lockIn, &QAbstractAnimation::finished, this, [this] {
        m_locking = false;
        animatePress();
        refresh();
    });

    placeAurora();
    refresh();
}

AuroraView& OnboardingGlowingKey::aurora() const
{
    return *m_aurora;
}

QRectF OnboardingGlowingKey::keyRect() const
{
    return {qreal(kMargin), qreal(kMargin), PcKeyboardLayout::keyWidth(m_spec.units), m_height};
}

KeycapLook OnboardingGlowingKey::look() const
{
    KeycapLook look;
    look.dark = dark();
    look.isHero = true;
    look.held = looksHeld();
    look.reduceMotion = m_reduceMotion;
    look.showsBottomLip = true;
    look.borderWidth = 1;
    return look;
}

AuroraConfig OnboardingGlowingKey::keyAuroraConfig(const OnboardingKnobs& knobs, bool held, bool rehearsing,
                                                   QSizeF size)
{
    // The height is a divisor below, so it is kept at 1 or more.
    const float h = float(std::max(1.0, size.height()));
    const float w = float(size.width());
    AuroraConfig c;
    c.scale = float(knobs.auroraScale() * 0.35);
    c.speed = float(knobs.auroraSpeed());
    c.warp = 1.35f;
    c.edge0 = 1.0f;
    c.edge1 = 0.81f;
    c.baseLum = 0.026f;
    c.glowLum = float(knobs.auroraGlowLum());
    c.octaves = 3;
    c.tint = 1.0f;
    // A fixed 14 points as a share of the key's height: 0.25 for a key 56 high.
    c.edgeReach = 14 / h;
    c.alpha = 0;
    c.colorScale = float(knobs.auroraColorScale() * 0.4);
    c.pillCenter = {0.3f, -0.25f};
    c.pillHalf = {0.1f, 0.1f};
    c.pillCorner = 0.05f;
    c.hoverTarget = held ? 1 : 0;
    // The same durations as in animatePress, in seconds here, so the glow and the movement of the
    // key keep step.
    c.responseDuration = held ? (rehearsing ? 0.28 : 0.12) : 0.2;
    c.responseUsesEaseOut = true;
    // Follows the longer side, so a wide key is covered to its ends: 1.8 for a square key, 3.6 for
    // one twice as wide as high.
    c.hoverReachGrow = std::max(w, h) * 1.8f / h;
    c.hoverAlphaGrow = 0.9f;
    c.hoverGlowGrow = 0.3f;
    c.hoverSpeedGrow = 1.5f;
    c.completionTarget = 0;
    c.completionRate = 1.4f;
    c.toneTarget = 0;
    c.toneAlphaScale = 0.45f;
    c.toneReachScale = 0.8f;
    return c;
}

void OnboardingGlowingKey::setHeld(bool held)
{
    if (m_held == held)
        return;
    // Asked before m_held changes, so that the press is animated only if the visible state really
    // changes.
    const bool looked = looksHeld();
    m_held = held;
    if (looked != looksHeld())
        animatePress();
    refresh();
}

void OnboardingGlowingKey::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    refresh();
}

void OnboardingGlowingKey::setGeneration(int generation)
{
    // Every new value restarts the sequence from its reset.
    if (m_generationSet && generation == m_activeGeneration)
        return;
    m_generationSet = true;
    // Stopped before the values are reset, otherwise a running step could overwrite them.
    m_lockIn->stop();
    const bool looked = looksHeld();
    m_activeGeneration = generation;
    m_locking = false;
    m_glowOpacity = 1;
    m_ringScale = 1;
    m_ringOpacity = 0;
    // Zero or a negative number only resets the key: full glow, no ring and no sequence.
    if (generation >= 1) {
        m_locking = true;
        m_lockIn->start();
    }
    if (looked != looksHeld())
        animatePress();
    refresh();
}

void OnboardingGlowingKey::setRehearsing(bool rehearsing)
{
    if (m_rehearsing == rehearsing)
        return;
    m_rehearsing = rehearsing;
    refresh();
}

void OnboardingGlowingKey::setReduceMotion(bool on)
{
    m_reduceMotion = on;
    // look() already sees the new setting here, and the scale jumps to the value that belongs to
    // it.
    m_pressScale = OnboardingKeycap::scale(look());
    placeAurora();
    refresh();
}

void OnboardingGlowingKey::animatePress()
{
    // Computed from the current look, so callers must change their state before calling this.
    const qreal target = OnboardingKeycap::scale(look());
    m_press->stop();
    if (m_reduceMotion) {
        m_pressScale = target;
        placeAurora();
        return;
    }
    m_press->setDuration(looksHeld() ? (m_rehearsing ? 280 : 120) : 200);
    // Continues from the scale reached so far, so a key released halfway down turns back without a
    // jump.
    m_press->setStartValue(m_pressScale);
    m_press->setEndValue(target);
    m_press->start();
}

void OnboardingGlowingKey::placeAurora()
{
    // The glow fills the key inside its 1-point rim, pressed with it.
    const QRectF key = keyRect();
    const QPointF centre = key.center();
    // Scaled about the key's centre, as the painted layers are. A width of 60 at scale 0.95 gives
    // 57, and 55 inside the rim, before the rectangle is widened to whole pixels.
    const QRectF scaled(centre.x() - key.width() * m_pressScale / 2, centre.y() - key.height() * m_pressScale / 2,
                        key.width() * m_pressScale, key.height() * m_pressScale);
    const QRect inner = scaled.adjusted(1, 1, -1, -1).toAlignedRect();
    m_aurora->setGeometry(inner);
}

void OnboardingGlowingKey::refresh()
{
    const bool held = looksHeld();
    // The slower rehearsal timing is left out while a lock-in runs.
    m_aurora->setConfig(keyAuroraConfig(m_knobs, held, m_rehearsing && !m_locking, keyRect().size()));
    // A hidden key does not need its aurora animated.
    m_aurora->setPaused(!m_shown);
    // A key that is physically held glows fully even after a lock-in has faded the glow to 0; on
    // release the faded value applies again.
    m_aurora->setOpacity(m_held ? 1.0 : m_glowOpacity);
    setVisible(m_shown);
    update();
    m_overlay->update();
}

bool OnboardingGlowingKey::dark() const
{
    return colorSchemeOf(palette()) == ColorScheme::dark;
}

void OnboardingGlowingKey::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF key = keyRect();
    // The same transform as in the overlay's paintFace; if the two differed, the print would slide
    // against the keycap.
    p.translate(key.center());
    p.scale(m_pressScale, m_pressScale);
    p.translate(-key.center());
    OnboardingKeycap::paintUnderlay(p, key, look());
}

void OnboardingGlowingKey::changeEvent(QEvent* event)
{
    // Repainting is enough, since look() reads the colour scheme from the palette each time.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace velm
