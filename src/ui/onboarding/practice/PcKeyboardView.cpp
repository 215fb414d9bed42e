#include "ui/onboarding/practice/PcKeyboardView.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/practice/KeycapFaceWarmer.h"
#include "ui/onboarding/practice/KeycapPictureCache.h"
#include "ui/onboarding/practice/OnboardingGlowingKey.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

bool isArrowKey(quint16 keyCode)
{
    return keyCode >= PcKeyboardLayout::kLeftArrow && keyCode <= PcKeyboardLayout::kUpArrow;
}

/// The pixel ratio the base picture is drawn at when it lands at `shown`
/// pixels per point: rounded up to a quarter octave, so that a keyboard
/// gliding to a new scale redraws it a few times, not every frame, and
/// exact ratios (1, 2) stay exact.
qreal pictureRatio(qreal shown)
{
    if (!(shown > 0))
        return 1;
    const qreal steps = std::ceil(std::log2(std::clamp(shown, 1.0 / 16, 16.0)) * 4 - 1e-6);
    return std::exp2(steps / 4);
}

/// Pixels per point where `painter` draws (its device's ratio and the scale
/// of a scene that shows the widget are in its device transform).
qreal shownRatio(const QPainter& painter)
{
    const qreal scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    return scale > 0 ? scale : painter.device()->devicePixelRatioF();
}

/// Calls `visit(keySpec, frame, isArrow)` for every base key.
template <typename Visit> void forEachKey(Visit&& visit)
{
    for (const PcKeyboardLayout::PlacedKey& placed : PcKeyboardLayout::keys())
        visit(placed.key, placed.frame, placed.key.keyCode && isArrowKey(*placed.key.keyCode));
}

} // namespace

PcKeyboardView::PcKeyboardView(OnboardingKnobs& knobs, QWidget* parent)
    : WidgetBase(parent), m_knobs(knobs), m_hoverAnimation(new QVariantAnimation(this)),
      m_faceWarmer(new KeycapFaceWarmer(this))
{
    KeycapPictureCache::retain();
    setMouseTracking(true);
    setFixedSize(sizeHint());
    m_hoverAnimation->setDuration(140);
    m_hoverAnimation->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toReal();
        // Only the growing key changes: the rest is the cached layer.
        if (m_hovered)
            update(hoverRepaintRect(*m_hovered));
        else
            update();
    });
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this, [this] {
        if (m_reduceMotion)
            return; // set by hand
        for (OnboardingGlowingKey* key : std::as_const(m_glowing))
            key->setReduceMotion(ReducedMotion::shared().isOn());
        invalidateBase();
    });
}

PcKeyboardView::~PcKeyboardView()
{
    // A worker still drawing (at most one layer, begun within the last
    // moments) must not outlive the view: the application, whose fonts it
    // uses, may be ending next.
    for (QFuture<PreparedBase>& running : m_running)
        running.waitForFinished();
    KeycapPictureCache::release();
}

QSize PcKeyboardView::sizeHint() const
{
    return (PcKeyboardLayout::kSize + QSizeF(2 * kMargin, 2 * kMargin)).toSize();
}

void PcKeyboardView::setHeroKeyCodes(const QSet<quint16>& codes)
{
    if (m_hero == codes)
        return;
    m_hero = codes;
    invalidateBase();
}

void PcKeyboardView::setHeroVisible(bool visible)
{
    if (m_heroVisible == visible)
        return;
    m_heroVisible = visible;
    invalidateBase();
}

void PcKeyboardView::setHighlightSelectable(bool on)
{
    if (m_choosing == on)
        return;
    m_choosing = on;
    if (on)
        m_retained = m_hero | relevantPressedKeyCodes();
    if (!on)
        setHovered(std::nullopt);
    invalidateBase();
}

void PcKeyboardView::setPressedKeyCodes(const QSet<quint16>& codes)
{
    if (m_pressed == codes)
        return;
    m_pressed = codes;
    retainPressed();
    invalidateBase();
}

void PcKeyboardView::setLockInGeneration(int generation)
{
    if (m_lockInGeneration == generation)
        return;
    m_lockInGeneration = generation;
    syncGlowingKeys();
}

void PcKeyboardView::setHoldingSelectionGlow(bool on)
{
    if (m_holdingGlow == on)
        return;
    m_holdingGlow = on;
    invalidateBase();
}

void PcKeyboardView::setDisplayScale(qreal scale)
{
    if (m_displayScale == scale)
        return;
    m_displayScale = scale;
    invalidateBase();
}

void PcKeyboardView::setReduceMotion(bool on)
{
    m_reduceMotion = on;
    for (OnboardingGlowingKey* key : std::as_const(m_glowing))
        key->setReduceMotion(on);
    invalidateBase();
}

bool PcKeyboardView::reduceMotion() const
{
    return m_reduceMotion.value_or(ReducedMotion::shared().isOn());
}

QSet<quint16> PcKeyboardView::relevantPressedKeyCodes() const
{
    return m_choosing ? m_pressed : (m_pressed & m_hero);
}

QSet<quint16> PcKeyboardView::selectableKeyCodes() const
{
    return PcKeyboardLayout::shortcutKeyCodes();
}

bool PcKeyboardView::isChoosable(quint16 keyCode) const
{
    if (!m_choosing)
        return false;
    const QSet<quint16> selectable = selectableKeyCodes();
    return selectable.contains(keyCode) || selectable.intersects(m_pressed);
}

bool PcKeyboardView::isClickable(quint16 keyCode) const
{
    return m_choosing && selectableKeyCodes().contains(keyCode);
}

bool PcKeyboardView::heroShown(quint16 keyCode) const
{
    return (m_heroVisible || m_holdingGlow) && m_hero.contains(keyCode);
}

KeycapLook PcKeyboardView::rowKeyLook(std::optional<quint16> keyCode) const
{
    KeycapLook look;
    look.dark = colorSchemeOf(palette()) == ColorScheme::dark;
    look.reduceMotion = reduceMotion();
    if (keyCode) {
        look.isHero = heroShown(*keyCode);
        look.held = relevantPressedKeyCodes().contains(*keyCode);
        look.emphasized = isChoosable(*keyCode) || look.held;
        look.selectable = isClickable(*keyCode);
        look.hovered = m_hovered == keyCode;
    }
    look.sceneryOpacity = m_choosing ? 0.3 : 0.5;
    look.borderWidth = m_choosing ? 0.5 / std::max(m_displayScale, 0.1) : 1.0;
    look.showsBottomLip = !m_choosing;
    return look;
}

KeycapLook PcKeyboardView::arrowKeyLook(quint16 keyCode) const
{
    KeycapLook look;
    look.dark = colorSchemeOf(palette()) == ColorScheme::dark;
    look.reduceMotion = reduceMotion();
    look.held = relevantPressedKeyCodes().contains(keyCode);
    look.emphasized = isChoosable(keyCode) || look.held;
    look.sceneryOpacity = m_choosing ? 0.3 : 0.5;
    return look;
}

std::optional<KeycapLook> PcKeyboardView::baseLook(quint16 keyCode) const
{
    if (!PcKeyboardLayout::keySpec(keyCode))
        return std::nullopt;
    if (isArrowKey(keyCode))
        return arrowKeyLook(keyCode);
    return rowKeyLook(keyCode);
}

bool PcKeyboardView::isDrawnInBase(quint16 keyCode) const
{
    return PcKeyboardLayout::keySpec(keyCode) && !heroShown(keyCode) && !relevantPressedKeyCodes().contains(keyCode);
}

OnboardingGlowingKey* PcKeyboardView::glowingKey(quint16 keyCode) const
{
    return m_glowing.value(keyCode, nullptr);
}

QRectF PcKeyboardView::keyRectInWidget(quint16 keyCode) const
{
    return PcKeyboardLayout::keyFrame(keyCode).translated(kMargin, kMargin);
}

QRect PcKeyboardView::hoverRepaintRect(quint16 keyCode) const
{
    const QRectF frame = keyRectInWidget(keyCode);
    if (frame.isEmpty())
        return {};
    // Grown by at most 2 % about its centre, its shadows within the margin.
    const QSizeF grown = frame.size() * 1.02;
    const QRectF hovered(frame.center() - QPointF(grown.width() / 2, grown.height() / 2), grown);
    return hovered.adjusted(-kMargin, -kMargin, kMargin, kMargin).toAlignedRect().intersected(rect());
}

std::optional<quint16> PcKeyboardView::keyAt(QPointF point) const
{
    std::optional<quint16> found;
    const QPointF local = point - QPointF(kMargin, kMargin);
    forEachKey([&](const OnboardingKeyShape& keySpec, const QRectF& frame, bool isArrow) {
        if (found || !frame.contains(local))
            return;
        if (isArrow)
            found = keySpec.keyCode;
        else if (keySpec.keyCode)
            found = keySpec.keyCode;
    });
    return found;
}

void PcKeyboardView::invalidateBase()
{
    m_baseDirty = true;
    syncGlowingKeys();
    update();
    schedulePreparation();
}

void PcKeyboardView::schedulePreparation()
{
    // Once shown on screen, a change is painted on the next turn, before a
    // worker could finish: only the picture of an unseen state is made ahead.
    if (m_paintedSinceShown || m_preparationQueued)
        return;
    m_preparationQueued = true;
    // The setters of one change come in a row: one picture for all of them.
    QTimer::singleShot(0, this, [this] {
        m_preparationQueued = false;
        prepareBase();
        warmFacesWhenIdle();
    });
}

void PcKeyboardView::prepareBase()
{
    if (m_paintedSinceShown)
        return;
    // At full size: the flow may still glide the keyboard up to it, and a
    // sharper picture than needed is kept (a resting layer holds at any scale).
    PcKeyboardLayer layer = baseLayer(pictureRatio(devicePixelRatioF()));
    if ((m_prepared && m_prepared->layer.drawsSameAs(layer)) || (m_preparation && m_preparing.drawsSameAs(layer)) ||
        (!m_baseDirty && m_baseShown.drawsSameAs(layer)))
        return;
    layer.prepareSymbols();
    m_preparing = layer;
    // A newer state replaces a picture still being made; its result is
    // dropped with its watcher, its worker is waited for only at the end.
    delete m_preparation;
    m_running.removeIf([](const QFuture<PreparedBase>& running) { return running.isFinished(); });
    m_preparation = new QFutureWatcher<PreparedBase>(this);
    QFutureWatcher<PreparedBase>* watcher = m_preparation;
    connect(watcher, &QFutureWatcher<PreparedBase>::finished, this, [this, watcher] {
        if (watcher != m_preparation)
            return;
        m_prepared = watcher->result();
        m_preparation = nullptr;
        watcher->deleteLater();
        // The lit keys draw their faces here at the first paint, which may come next.
        if (isVisible())
            m_faceWarmer->warmNow(litKeys());
        warmFacesWhenIdle();
    });
    m_running.push_back(QtConcurrent::run([layer = std::move(layer)] {
        QImage picture = layer.render();
        layer.prepareCoveredKeys();
        return PreparedBase{layer, std::move(picture)};
    }));
    watcher->setFuture(m_running.back());
}

bool PcKeyboardView::isPreparingBase() const
{
    return m_preparation || m_preparationQueued;
}

QList<PcKeyboardLayout::PlacedKey> PcKeyboardView::litKeys() const
{
    QList<PcKeyboardLayout::PlacedKey> lit;
    for (OnboardingGlowingKey* key : std::as_const(m_glowing))
        if (key->isShown())
            lit.push_back({key->keySpec(), key->keyRect()});
    return lit;
}

void PcKeyboardView::warmFacesWhenIdle()
{
    // Not beside a worker: the first fonts there and here would wait for
    // each other (the font database is one), and this thread's turn with it.
    if (!isVisible() || isPreparingBase())
        return;
    // The layer's faces are drawn here at the first change once shown (choosing).
    m_faceWarmer->warm(litKeys() + PcKeyboardLayout::keys());
}

bool PcKeyboardView::isWarmingFaces() const
{
    return !m_faceWarmer->isIdle();
}

void PcKeyboardView::retainPressed()
{
    m_retained |= relevantPressedKeyCodes();
}

void PcKeyboardView::syncGlowingKeys()
{
    const QSet<quint16> pressed = relevantPressedKeyCodes();
    QSet<quint16> codes = m_hero | m_retained | pressed;
    for (auto it = m_glowing.begin(); it != m_glowing.end();) {
        if (!codes.contains(it.key())) {
            delete it.value();
            it = m_glowing.erase(it);
        } else {
            ++it;
        }
    }
    QList<quint16> sorted(codes.begin(), codes.end());
    std::sort(sorted.begin(), sorted.end());
    for (quint16 code : sorted) {
        const auto keySpec = PcKeyboardLayout::keySpec(code);
        if (!keySpec)
            continue;
        const QRectF frame = keyRectInWidget(code);
        OnboardingGlowingKey* key = m_glowing.value(code, nullptr);
        if (!key) {
            key = new OnboardingGlowingKey(m_knobs, *keySpec, frame.height(), this);
            key->setReduceMotion(reduceMotion());
            m_glowing.insert(code, key);
        }
        const bool hero = m_hero.contains(code);
        key->move((frame.topLeft() - QPointF(OnboardingGlowingKey::kMargin, OnboardingGlowingKey::kMargin)).toPoint());
        key->setRehearsing(!m_choosing);
        key->setHeld(pressed.contains(code) || (hero && m_holdingGlow));
        key->setGeneration(hero ? m_lockInGeneration : 0);
        key->setShown((hero && (m_heroVisible || m_holdingGlow)) || pressed.contains(code));
        key->raise();
    }
}

void PcKeyboardView::setHovered(std::optional<quint16> key)
{
    if (m_hovered == key)
        return;
    QRegion changed;
    for (const std::optional<quint16>& k : {m_hovered, key})
        if (k)
            changed += hoverRepaintRect(*k);
    m_hovered = key;
    setCursor(key ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_hoverAnimation->stop();
    m_hoverAmount = 0;
    if (key && !reduceMotion()) {
        m_hoverAnimation->setStartValue(0.0);
        m_hoverAnimation->setEndValue(1.0);
        m_hoverAnimation->start();
    } else if (key) {
        m_hoverAmount = 1;
    }
    if (changed.isEmpty())
        update();
    else
        update(changed);
}

PcKeyboardLayer PcKeyboardView::baseLayer(qreal dpr) const
{
    PcKeyboardLayer layer;
    layer.size = size();
    layer.devicePixelRatio = dpr;
    layer.origin = QPointF(kMargin, kMargin);
    forEachKey([&](const OnboardingKeyShape& keySpec, const QRectF& frame, bool isArrow) {
        const quint16 code = keySpec.keyCode.value_or(0);
        const bool covered = keySpec.keyCode && !isDrawnInBase(code);
        KeycapLook look = isArrow ? arrowKeyLook(code) : rowKeyLook(keySpec.keyCode);
        look.hovered = false; // the hovered key is drawn over the layer
        if (isArrow) {
            // Arrows keep their full border and lip in both modes.
            look.borderWidth = 1;
            look.showsBottomLip = true;
        }
        if (covered) {
            // Its lit key covers it; once that goes out it shows at rest.
            look.isHero = false;
            look.held = false;
            look.emphasized = isChoosable(code);
            layer.covered.push_back({frame, keySpec, look});
            return;
        }
        layer.keys.push_back({frame, keySpec, look});
    });
    return layer;
}

void PcKeyboardView::paintBase(const PcKeyboardLayer& layer)
{
    m_base = layer.render();
    m_baseShown = layer;
    m_baseDirty = false;
    ++m_baseRepaints;
}

void PcKeyboardView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // At the pixel ratio of where it lands (a screen, a picture, or a scene
    // that shows the keyboard scaled down): the scene's shrinking of a full
    // picture would cost more than drawing it small.
    const qreal dpr = pictureRatio(shownRatio(p));
    m_paintedSinceShown = true;
    // A picture at least as sharp as needed that shows what the layer shows
    // now holds; a new one is drawn only as sharp as needed.
    auto holds = [&](const PcKeyboardLayer& picture) {
        return picture.devicePixelRatio >= dpr && picture.drawsSameAs(baseLayer(picture.devicePixelRatio));
    };
    if (m_baseDirty || m_baseShown.devicePixelRatio < dpr ||
        m_base.size() != (QSizeF(size()) * m_baseShown.devicePixelRatio).toSize()) {
        if (!m_base.isNull() && holds(m_baseShown)) {
            // A change that leaves every base key as it was (the display
            // scale while resting, a hero's lock-in): the picture holds.
            m_baseDirty = false;
        } else if (m_prepared && holds(m_prepared->layer)) {
            m_base = m_prepared->picture;
            m_baseShown = m_prepared->layer;
            m_baseDirty = false;
            ++m_basePicturesUsed;
        } else {
            paintBase(baseLayer(dpr));
        }
        m_prepared.reset();
    }
    if (QSizeF(m_base.size()) / m_base.devicePixelRatio() == QSizeF(size()))
        p.drawImage(0, 0, m_base);
    else
        p.drawImage(QRectF(rect()), m_base); // its rounded size stretched to the widget's
    if (!m_hovered || !isDrawnInBase(*m_hovered) || m_hoverAmount <= 0)
        return;
    // The hovered key grows over its place in the layer.
    p.setRenderHint(QPainter::Antialiasing);
    KeycapLook look = rowKeyLook(*m_hovered);
    look.hovered = false;
    const QRectF frame = keyRectInWidget(*m_hovered);
    const qreal grow = reduceMotion() ? 1 : 1 + 0.02 * m_hoverAmount;
    p.translate(frame.center());
    p.scale(grow, grow);
    p.translate(-frame.center());
    OnboardingKeycap::paint(p, frame, *PcKeyboardLayout::keySpec(*m_hovered), look);
}

void PcKeyboardView::mouseMoveEvent(QMouseEvent* event)
{
    const auto key = keyAt(event->position());
    setHovered(key && isClickable(*key) ? key : std::nullopt);
    QWidget::mouseMoveEvent(event);
}

void PcKeyboardView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const auto key = keyAt(event->position());
    setHovered(std::nullopt);
    if (key && isClickable(*key))
        emit keySelected(*key);
}

void PcKeyboardView::leaveEvent(QEvent* event)
{
    setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void PcKeyboardView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        invalidateBase();
    QWidget::changeEvent(event);
}

void PcKeyboardView::showEvent(QShowEvent* event)
{
    retainPressed();
    syncGlowingKeys();
    QWidget::showEvent(event);
    schedulePreparation();
    warmFacesWhenIdle();
}

void PcKeyboardView::hideEvent(QHideEvent* event)
{
    // Shown again later: what changes meanwhile is made ahead once more.
    m_paintedSinceShown = false;
    m_faceWarmer->stop();
    QWidget::hideEvent(event);
}

} // namespace velm
