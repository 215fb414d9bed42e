#include "ui/aurora/AuroraView.h"

#include "ui/aurora/AuroraCpuRenderer.h"
#include "ui/aurora/AuroraGlSupport.h"
#include "ui/aurora/AuroraPalette.h"
#include "ui/aurora/AuroraRenderThread.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/OnScreenWatch.h"
#include "ui/motion/DisplayTicker.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/motion/ScreenRefreshRate.h"
#include "ui/opengl/OpenGlRenderingInterface.h"
#include "ui/opengl/OpenGlRenderingModule.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>

namespace velm {

namespace {

/// Two workers for every aurora: a frame is a few milliseconds of work, and
/// waking every core for each one costs more processor time than it saves.
QThreadPool& renderPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(2);
        made->setExpiryTimeout(2000);
        return made;
    }();
    return *pool;
}

} // namespace

AuroraView::AuroraView(QWidget* parent, Backend backend, AuroraMask mask)
    : WidgetBase(parent), m_mask(mask), m_model(motionClockNow()), m_divisor(AuroraCpuRenderer::kDefaultDivisor)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (mask == AuroraMask::bottomEdge) {
        m_renderScale = 0.5;
        m_preferredFramesPerSecond = 60;
    } else if (mask == AuroraMask::border) {
        m_renderScale = 1;
        m_preferredFramesPerSecond = 30;
    }
    m_delivery->view = this;
    m_ticker = new DisplayTicker([this] { requestFrame(); }, this);
    // Never on the off-screen platform, where Qt cannot make an OpenGL widget.
    // The probe that says so loaded the OpenGL module.
    OpenGlRendering* rendering = backend == Backend::openGlWhereAvailable && AuroraGlSupport::preferredHere()
                                     ? OpenGlRenderingModule::rendering()
                                     : nullptr;
    if (rendering) {
        AuroraGlLayer::Events events;
        events.frameSource = [this](float w, float h) { return nextFrame(w, h); };
        events.failed = [this] {
            QMetaObject::invokeMethod(
                this, [this] { useProcessor(); }, Qt::QueuedConnection);
        };
        m_gl = rendering->createAuroraLayer(this, mask, std::move(events));
        if (mask != AuroraMask::halo) {
            m_gl->setLogTag(QStringLiteral("Aurora"));
            m_gl->setRenderScale(m_renderScale);
        }
        m_gl->widget()->setGeometry(rect());
    }
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this, &AuroraView::apply);
    m_onScreen = new OnScreenWatch(*this, this);
    connect(m_onScreen, &OnScreenWatch::mayHaveChanged, this, [this] {
        const bool wasRunning = m_running;
        applyPauseRule();
        if (!wasRunning && !isOccluded() && m_frame.isNull())
            requestFrame();
    });
    apply();
}

AuroraView::~AuroraView()
{
    m_delivery->view = nullptr;
    if (m_mask == AuroraMask::halo)
        return;
    if (const auto report = m_pacing->takeReport())
        logPublicMessage(*report);
}

void AuroraView::setRenderScale(qreal scale)
{
    m_renderScale = std::clamp(scale, 0.05, 1.0);
    if (m_gl)
        m_gl->setRenderScale(m_renderScale);
    m_frame = QImage();
    m_previousKey = QImage();
    m_nextKey = QImage();
    update();
}

void AuroraView::setPreferredFramesPerSecond(int perSecond)
{
    m_preferredFramesPerSecond = std::max(0, perSecond);
    m_ticker->setRateLimit(frameRateLimit());
}

void AuroraView::setCompleting(bool completing)
{
    if (m_completing == completing)
        return;
    m_completing = completing;
    apply();
}

void AuroraView::setBorderShape(qreal cornerRadius, qreal width)
{
    m_borderRadius = std::max<qreal>(0, cornerRadius);
    m_borderWidth = std::max<qreal>(0, width);
    apply();
}

void AuroraView::setPipelineBuilder(AuroraPipelineBuilder* builder)
{
    if (m_gl)
        m_gl->setPipelineBuilder(builder);
}

QSize AuroraView::renderPixels() const
{
    const qreal dpr = devicePixelRatioF();
    if (m_renderScale <= 0)
        return AuroraCpuRenderer::imageSize((QSizeF(size()) * dpr).toSize(), m_divisor);
    const qreal scale = dpr * m_renderScale;
    return QSize(std::max(1, int(std::lround(width() * scale))), std::max(1, int(std::lround(height() * scale))));
}

void AuroraView::useProcessor()
{
    if (!m_gl)
        return;
    m_gl->widget()->deleteLater();
    m_gl = nullptr;
    m_ticker->setRateLimit(frameRateLimit());
    requestFrame();
}

AuroraConfig AuroraView::withAppearancePalette(AuroraConfig config, bool dark)
{
    const auto palette = auroraPalette(!dark);
    config.paletteInner = palette[0];
    config.paletteMid = palette[1];
    config.paletteOuter = palette[2];
    return config;
}

AuroraConfig AuroraView::preparedConfig() const
{
    AuroraConfig config =
        m_usesCustomPalette ? m_config : withAppearancePalette(m_config, colorSchemeOf(palette()) == ColorScheme::dark);
    if (m_completing) {
        config.completionTarget = 1;
        config.completionRate = float(1 / kCompletionSeconds);
    }
    if (m_mask == AuroraMask::border && m_borderWidth > 0 && height() > 0) {
        const float h = float(height());
        config.pillCenter = {0.5f, 0.5f};
        config.pillHalf = {0.5f, 0.5f};
        config.pillCorner = float(std::min(m_borderRadius, 0.5 * std::min(width(), height()))) / h;
        config.edgeReach = float(m_borderWidth) / h;
    }
    return config;
}

void AuroraView::setConfig(const AuroraConfig& config)
{
    m_config = config;
    apply();
}

void AuroraView::setUsesCustomPalette(bool custom)
{
    m_usesCustomPalette = custom;
    apply();
}

void AuroraView::setPaused(bool paused)
{
    m_paused = paused;
    apply();
}

void AuroraView::setUnderlay(const QColor& color)
{
    m_underlay = color;
    if (m_gl)
        m_gl->setUnderlay(color);
    update();
}

void AuroraView::setProcessorDivisor(int divisor)
{
    m_divisor = std::max(1, divisor);
    m_renderScale = 0;
    m_frame = QImage();
    m_previousKey = QImage();
    m_nextKey = QImage();
    update();
}

bool AuroraView::explicitlyPaused() const
{
    return m_paused || ReducedMotion::shared().isOn();
}

void AuroraView::apply()
{
    m_restingDark = false;
    m_darkFrom = -1;
    m_model.apply(preparedConfig(), explicitlyPaused(), motionClockNow());
    applyPauseRule();
    // Paused views draw once per change; running ones pick it up on the next tick.
    if (!m_running)
        requestFrame();
}

bool AuroraView::isOccluded() const
{
    return !OnScreenWatch::isOnScreen(*this);
}

double AuroraView::frameRateLimit() const
{
    double limit = refreshRateOf(screen());
    if (m_mask == AuroraMask::halo) {
        if (!m_gl)
            limit = std::min(limit, kProcessorFramesPerSecond);
        return limit;
    }
    double preferred = m_preferredFramesPerSecond > 0 ? m_preferredFramesPerSecond : limit;
    // Every processor frame costs a core's time: the lowest rate accepted.
    if (!m_gl)
        preferred /= 2;
    return std::min(limit, preferred);
}

void AuroraView::applyPauseRule()
{
    const bool run = !explicitlyPaused() && !isOccluded() && !m_restingDark;
    if (run == m_running)
        return;
    m_running = run;
    if (run) {
        m_previousKey = QImage(); // the ticker's time starts again
        m_nextKey = QImage();
        m_ticker->setRateLimit(frameRateLimit());
        m_ticker->begin();
    } else {
        m_ticker->stop();
        m_pacing->forgetLast();
    }
}

bool AuroraView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::WindowStateChange: applyPauseRule(); break;
    default: break;
    }
    return handled;
}

void AuroraView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_usesCustomPalette)
        apply();
}

void AuroraView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_gl)
        m_gl->widget()->setGeometry(rect());
    m_frame = QImage();
    m_previousKey = QImage();
    m_nextKey = QImage();
    // The border's corner and width are in points: relative to the new height.
    if (m_mask == AuroraMask::border && m_borderWidth > 0)
        m_model.apply(preparedConfig(), explicitlyPaused(), motionClockNow());
}

AuroraUniforms AuroraView::advanceModel(float width, float height)
{
    const double now = motionClockNow();
    AuroraUniforms uniforms = m_model.advance(now, width, height);
    if (m_mask == AuroraMask::halo) {
        m_completion = uniforms.completion;
        return uniforms;
    }
    // On the clock from the first frame drawn completing, however few frames
    // a busy machine draws: the bloom ends when its owner removes the glow.
    if (!m_completing) {
        m_completionStart.reset();
        m_completion = 0;
    } else {
        if (!m_completionStart)
            m_completionStart = now;
        m_completion = float(std::min((now - *m_completionStart) / kCompletionSeconds, 1.0));
    }
    uniforms.completion = m_completion;
    return uniforms;
}

AuroraUniforms AuroraView::nextFrame(float width, float height)
{
    const AuroraUniforms uniforms = advanceModel(width, height);
    if (m_gl && m_running && m_mask != AuroraMask::halo)
        m_pacing->tick(AuroraFramePacing::now(), 1 / frameRateLimit());
    ++m_frames;
    emit frameDrawn();
    return uniforms;
}

void AuroraView::renderProcessorFrame()
{
    const QSize pixels = renderPixels();
    m_frame = AuroraCpuRenderer::render(nextFrame(float(pixels.width()), float(pixels.height())), pixels, &renderPool(),
                                        m_mask);
    m_shownDark = QRect(); // painted whole: the next frame repaints all of it
    m_previousKey = QImage();
    m_nextKey = QImage();
}

void AuroraView::submitProcessorFrame()
{
    // The render thread is still on the last frame: this tick is left out
    // (the pacing sees the longer gap).
    if (m_renderInFlight)
        return;
    m_renderInFlight = true;
    const QSize pixels = renderPixels();
    const AuroraUniforms uniforms = advanceModel(float(pixels.width()), float(pixels.height()));
    const AuroraMask mask = m_mask;
    const double interval = 1 / frameRateLimit();
    AuroraRenderThread::post([uniforms, pixels, mask, interval, pacing = m_pacing, delivery = m_delivery] {
        static QThreadPool* alone = [] {
            auto* pool = new QThreadPool;
            pool->setMaxThreadCount(1);
            return pool;
        }();
        // In the backing store's own format: the main thread only scales it.
        QImage frame = AuroraCpuRenderer::render(uniforms, pixels, alone, mask)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QRectF dark = AuroraCpuRenderer::darkInterior(uniforms, pixels, mask);
        pacing->tick(AuroraFramePacing::now(), interval);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [delivery, frame = std::move(frame), dark] {
                if (delivery->view)
                    delivery->view->showProcessorFrame(frame, dark);
            },
            Qt::QueuedConnection);
    });
}

void AuroraView::showProcessorFrame(const QImage& frame, const QRectF& darkPixels)
{
    m_renderInFlight = false;
    // Stopped while it was drawn (hidden, paused): not shown, not counted.
    if (!m_running)
        return;
    const bool sameSize = !m_frame.isNull() && m_frame.size() == frame.size();
    m_frame = frame;
    ++m_frames;
    emit frameDrawn();
    // A border's middle stays transparent from frame to frame: only the rim
    // is repainted, and with it the little of the window beneath it.
    QRect dark;
    if (!darkPixels.isEmpty() && !frame.isNull()) {
        const qreal sx = qreal(width()) / frame.width(), sy = qreal(height()) / frame.height();
        // The smooth scaling spreads each image pixel over its neighbours.
        const QRectF points(darkPixels.x() * sx, darkPixels.y() * sy, darkPixels.width() * sx,
                            darkPixels.height() * sy);
        dark = QRect(QPoint(int(std::ceil(points.left())) + int(std::ceil(sx)) + 1,
                            int(std::ceil(points.top())) + int(std::ceil(sy)) + 1),
                     QPoint(int(std::floor(points.right())) - int(std::ceil(sx)) - 1,
                            int(std::floor(points.bottom())) - int(std::ceil(sy)) - 1));
    }
    const QRect unchanged = sameSize ? (dark & m_shownDark) : QRect();
    m_shownDark = dark;
    if (unchanged.isEmpty())
        update();
    else
        update(QRegion(rect()).subtracted(unchanged));
}

void AuroraView::renderRunningProcessorFrame()
{
    // The ticker's own time: the display's pace (and a test's animation driver).
    const double now = m_ticker->currentTime() / 1000.0;
    const double keyInterval = 1.0 / kProcessorKeysPerSecond;
    // A tick a little early still takes the next rendering (the display's
    // ticks do not fall exactly on the key interval).
    if (m_nextKey.isNull() || now - m_keyTime >= 0.8 * keyInterval) {
        const QImage previous = m_nextKey;
        renderProcessorFrame();
        m_previousKey = previous.size() == m_frame.size() ? previous : QImage();
        m_previousLit = m_previousKey.isNull() ? QRect() : m_nextLit;
        m_nextKey = m_frame;
        m_nextLit = AuroraCpuRenderer::litBounds(m_nextKey);
        m_keyTime = now;
    }
    const float t = float(std::clamp((now - m_keyTime) / keyInterval, 0.0, 1.0));
    m_frame = m_previousKey.isNull() ? m_nextKey : AuroraCpuRenderer::blend(m_previousKey, m_nextKey, t);
}

QRect AuroraView::litArea() const
{
    const QRect lit = m_previousLit | m_nextLit;
    if (lit.isEmpty() || m_frame.isNull())
        return {};
    const qreal sx = qreal(width()) / m_frame.width(), sy = qreal(height()) / m_frame.height();
    // The smooth scaling spreads each image pixel over its neighbours.
    const QRectF area(lit.x() * sx, lit.y() * sy, lit.width() * sx, lit.height() * sy);
    return area.toAlignedRect().adjusted(-int(sx) - 1, -int(sy) - 1, int(sx) + 1, int(sy) + 1) & rect();
}

bool AuroraView::cameToRestDark()
{
    if (!m_model.restsDark(motionClockNow())) {
        m_darkFrom = -1;
        return false;
    }
    if (m_darkFrom < 0)
        m_darkFrom = m_frames;
    // A dark frame has been drawn (and on the processor, mixed in whole).
    const bool shown = m_frames > m_darkFrom && (m_gl || (m_previousLit.isEmpty() && m_nextLit.isEmpty()));
    if (!shown)
        return false;
    m_restingDark = true;
    applyPauseRule();
    return true;
}

void AuroraView::requestFrame()
{
    if (isOccluded() || width() <= 0 || height() <= 0)
        return;
    if (m_running && cameToRestDark())
        return;
    if (m_gl) {
        m_gl->widget()->update();
        return;
    }
    if (!m_running) {
        renderProcessorFrame();
        m_shownLit = rect();
        update();
        return;
    }
    if (m_mask != AuroraMask::halo) {
        submitProcessorFrame();
        return;
    }
    renderRunningProcessorFrame();
    // Only where the glow was or is: what lies above the rest of the view
    // is not repainted for a frame that leaves it unchanged.
    const QRect lit = litArea();
    const QRect dirty = lit | m_shownLit;
    m_shownLit = lit;
    if (!dirty.isEmpty())
        update(dirty);
}

void AuroraView::paintEvent(QPaintEvent*)
{
    if (m_gl)
        return;
    QPainter painter(this);
    if (m_underlay.alpha() > 0)
        painter.fillRect(rect(), m_underlay);
    if (m_frame.isNull() && width() > 0 && height() > 0)
        renderProcessorFrame();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_frame);
}

} // namespace velm
