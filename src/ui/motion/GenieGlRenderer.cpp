/*
 * Runs the genie on an OpenGL surface: most calls are forwarded to that surface, while this side
 * adds the texture size check and the frame timer. create() yields a renderer only when both the
 * probe and the rendering module allow it. The renderer starts out paused, and setPaused(false)
 * starts the timer, whose every timeout draws one frame.
 */
#include "ui/motion/GenieGlRenderer.h"

#include "ui/motion/OpenGlProbe.h"
#include "ui/motion/ScreenRefreshRate.h"
#include "ui/opengl/OpenGlRenderingInterface.h"
#include "ui/opengl/OpenGlRenderingModule.h"
#include "util/FreedMemory.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace velm {

GenieGlSupport GenieGlSupport::shared()
{
    const OpenGlProbe& probe = OpenGlProbe::shared();
    GenieGlSupport result;
    // A largest texture side of 0 counts as unavailable too, since fits() would then reject every
    // picture.
    result.available = probe.contextAvailable && probe.compiles("genie") && probe.maxTextureSize > 0;
    result.maxTextureSize = probe.maxTextureSize;
    return result;
}

std::unique_ptr<GenieGlRenderer> GenieGlRenderer::create(GenieRenderInputs inputs)
{
    const GenieGlSupport support = GenieGlSupport::shared();
    // The constructor uses rendering() unchecked, so this test has to come before it.
    if (!support.available || !OpenGlRenderingModule::rendering())
        return nullptr;
    return std::unique_ptr<GenieGlRenderer>(new GenieGlRenderer(std::move(inputs), support.maxTextureSize));
}

GenieGlRenderer::GenieGlRenderer(GenieRenderInputs inputs, int maxTextureSize)
    : GenieRenderer(std::move(inputs)), m_maxTextureSize(maxTextureSize)
{
    GenieGlSurface::Events events;
    events.beginFrame = [this] { return beginFrame(); };
    // The parameter was moved into the base class, so the inputs are read back through
    // this->inputs().
    m_surface = OpenGlRenderingModule::rendering()->createGenieSurface(this->inputs(), std::move(events));
    // The window owns the timer and is also the context of its connection, so both end with the
    // window.
    m_frameTimer = new QTimer(m_surface->window());
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_frameTimer, &QTimer::timeout, m_surface->window(), [this] { m_surface->drawNow(); });
}

GenieGlRenderer::~GenieGlRenderer()
{
    // The surface goes first, so that its memory is already released when the queued call runs in
    // a later turn of the event loop.
    m_surface.reset();
    // A warp lasts half a second; what its context allocated is freed with
    // the window: give it back.
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [] { FreedMemory::returnToSystem(); }, Qt::QueuedConnection);
}

QWindow* GenieGlRenderer::window()
{
    return m_surface->window();
}

// Both sides count: with a limit of 4096, a picture of 4096 x 100 fits and one of 4097 x 100 does
// not.
bool GenieGlRenderer::fits(const QImage& image) const
{
    return !image.isNull() && image.width() <= m_maxTextureSize && image.height() <= m_maxTextureSize;
}

bool GenieGlRenderer::loadTexture(const QImage& image)
{
    // A picture that does not fit is passed on as a null image; the result is still the surface's
    // answer.
    return m_surface->loadTexture(fits(image) ? image : QImage());
}

bool GenieGlRenderer::loadLaunchTexture(const QImage& image)
{
    return m_surface->loadLaunchTexture(fits(image) ? image : QImage());
}

bool GenieGlRenderer::hasTexture() const
{
    return m_surface->hasTexture();
}

bool GenieGlRenderer::hasLaunchTexture() const
{
    return m_surface->hasLaunchTexture();
}

bool GenieGlRenderer::hasContext() const
{
    return m_surface->hasContext();
}

void GenieGlRenderer::setPaused(bool paused)
{
    m_paused = paused;
    if (paused) {
        m_frameTimer->stop();
        return;
    }
    // A window without a screen is paced by the primary one. At 60 Hz, 1000 / 60 = 16.67 becomes
    // 17 ms; at 144 Hz, 6.94 becomes 7 ms.
    const QScreen* screen = window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
    const qreal rate = refreshRateOf(screen);
    // Whole milliseconds rounded up: never more frames than the screen shows.
    m_frameTimer->start(std::max(1, int(std::ceil(1000.0 / rate))));
}

void GenieGlRenderer::drawNow()
{
    m_surface->drawNow();
}

void GenieGlRenderer::setOpacity(double opacity)
{
    m_surface->setOpacity(opacity);
}

void GenieGlRenderer::setMaterialColor(const QColor& color)
{
    m_surface->setMaterialColor(color);
}

QImage GenieGlRenderer::renderFrame()
{
    return m_surface->renderFrame();
}

} // namespace velm
