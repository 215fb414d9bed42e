/*
 * Plays one genie run in the renderer's window, from the waiting start shape to the final hide.
 * create() computes the layout and makes the renderer, and attach() shows the start shape almost
 * transparent. run() posts reveal() to the event loop, which asks shouldStart, starts the
 * renderer's clock and sets timers for the end. Meanwhile the renderer's onFrame passes the
 * progress to updateMask(). The pending timers hold a shared pointer, so the overlay has to be
 * owned by a std::shared_ptr and outlives its caller's reference during a run.
 */
#include "ui/motion/GenieOverlay.h"

#include "ui/motion/GenieRendererChoice.h"
#include "ui/motion/MotionClock.h"

#include <genie/GenieOutline.h>

#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace velm {

namespace {

genie::Rect toGenie(const QRectF& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace

std::shared_ptr<GenieOverlay> GenieOverlay::create(const Options& options, const RendererFactory& factory)
{
    genie::GenieLayout layout =
        genie::makeGenieLayout(toGenie(QRectF(options.windowFrame)), toGenie(options.pillRect), options.shadow);
    GenieRenderInputs inputs{layout,         options.windowRadius, options.pillRadius, options.pillHold,
                             options.shadow, options.reverse,      options.duration};
    std::unique_ptr<GenieRenderer> renderer = factory ? factory(inputs) : GenieRendererChoice::make(inputs);
    if (!renderer)
        return nullptr;
    // The constructor is private, which rules out std::make_shared.
    return std::shared_ptr<GenieOverlay>(new GenieOverlay(options, layout, std::move(renderer)));
}

// m_panel is declared before m_renderer, so it is set in the body, once the renderer has been
// moved into place.
GenieOverlay::GenieOverlay(const Options& options, genie::GenieLayout layout, std::unique_ptr<GenieRenderer> renderer)
    : m_options(options), m_layout(layout), m_renderer(std::move(renderer))
{
    const QRect frame(qRound(m_layout.overlay.x), qRound(m_layout.overlay.y), qRound(m_layout.overlay.width),
                      qRound(m_layout.overlay.height));
    // Above the other windows, never focused, clicks pass through.
    m_panel = m_renderer->window();
    m_panel->setObjectName(QStringLiteral("GenieOverlay"));
    m_panel->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                      Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    m_panel->setGeometry(frame);
    updateMask(startProgress());
}

GenieOverlay::~GenieOverlay() = default;

void GenieOverlay::updateMask(double progress)
{
    const auto rows = genie::genieRows(genie::outlineInputs(
        m_layout, std::clamp(progress, 0.0, 1.0), m_options.windowRadius, m_options.pillRadius, m_options.pillHold));
    const auto outline = genie::genieOutlineLocal(m_layout, rows);
    QPainterPath path;
    // Where the outline overlaps itself in the same direction, the winding rule keeps the area
    // filled; the default odd-even rule would leave a hole.
    path.setFillRule(Qt::WindingFill);
    path.moveTo(outline.front().x, outline.front().y);
    for (std::size_t i = 1; i < outline.size(); ++i)
        path.lineTo(outline[i].x, outline[i].y);
    path.closeSubpath();
    m_maskPath = path;
    // Before the reveal the alpha belongs to attach(), and an update of the outline must not
    // replace its 0.01.
    if (m_revealed)
        setPanelAlpha(genie::endFadeAlpha(progress, m_options.endFade));
}

void GenieOverlay::setPanelAlpha(double alpha)
{
    m_panelAlpha = alpha;
    m_renderer->setOpacity(alpha);
}

void GenieOverlay::attach()
{
    if (m_isAttached)
        return;
    m_isAttached = true;
    updateMask(startProgress());
    // The alpha is set before show(), so the panel never appears opaque. The draw comes after
    // show(), because an OpenGL renderer has no context until its window is first shown.
    setPanelAlpha(0.01);
    m_panel->show();
    m_panel->raise();
    m_renderer->drawNow();
}

void GenieOverlay::detach()
{
    m_isAttached = false;
    m_revealed = false;
    m_panel->hide();
}

void GenieOverlay::run(std::function<bool()> shouldStart, std::function<void()> nearEnd,
                       std::function<void()> completion)
{
    // A second call returns without running any of its callbacks.
    if (m_ran)
        return;
    m_ran = true;
    // The overlay owns the renderer that stores this callback; a shared pointer here would form a
    // cycle and neither would be freed.
    std::weak_ptr<GenieOverlay> weak = weak_from_this();
    m_renderer->onFrame = [weak](double progress) {
        if (auto self = weak.lock())
            self->updateMask(progress);
    };
    if (m_isAttached) {
        // A prepared overlay may have been given a new texture while it waited, so its start frame
        // is drawn again.
        updateMask(startProgress());
        m_renderer->drawNow();
    } else {
        attach();
    }
    // The reveal waits for a later turn of the event loop, so the start
    // frame is on screen before the window underneath goes.
    auto self = shared_from_this();
    QTimer::singleShot(0, m_panel,
                       [self, shouldStart = std::move(shouldStart), nearEnd = std::move(nearEnd),
                        completion = std::move(completion)]() mutable {
                           self->reveal(std::move(shouldStart), std::move(nearEnd), std::move(completion));
                       });
}

void GenieOverlay::reveal(std::function<bool()> shouldStart, std::function<void()> nearEnd,
                          std::function<void()> completion)
{
    m_revealed = true;
    // An expand starts at the pill, where the end fade is at its most transparent; it begins at 0
    // and later frames raise the alpha through updateMask().
    setPanelAlpha(m_options.endFade && m_options.reverse ? 0.0 : 1.0);
    // On refusal the renderer is never unpaused and nearEnd is not called.
    if (shouldStart && !shouldStart()) {
        if (m_isAttached)
            detach();
        if (completion)
            completion();
        return;
    }
    // The start time is set before frames begin, so the first one already measures its progress
    // from this run.
    m_renderer->setStartTime(motionClockNow());
    m_renderer->setPaused(false);

    auto self = shared_from_this();
    const int durationMs = int(m_options.duration * 1000 + 0.5);
    // The overlay may have been detached from outside during the run, hence the check; completion
    // is still called.
    auto finish = [self, completion] {
        if (self->m_isAttached)
            self->detach();
        self->m_revealed = false;
        self->m_renderer->reportPacing();
        if (completion)
            completion();
    };
    if (!m_options.reverse) {
        // With a duration of 0.5 s this fires after 0.8 * 0.5 * 1000 = 400 ms, and the end timer
        // after 500 ms.
        QTimer::singleShot(int(0.8 * m_options.duration * 1000 + 0.5), m_panel, [nearEnd] {
            if (nearEnd)
                nearEnd();
        });
        QTimer::singleShot(durationMs, m_panel, [self, finish] {
            self->m_renderer->setPaused(true);
            self->m_revealed = false;
            finish();
        });
    } else {
        // nearEnd runs while the overlay still covers the spot. The overlay then turns
        // transparent, and finish waits for another turn of the event loop before hiding it.
        QTimer::singleShot(durationMs, m_panel, [self, nearEnd, finish] {
            if (nearEnd)
                nearEnd();
            self->m_renderer->setPaused(true);
            self->m_revealed = false;
            self->setPanelAlpha(0);
            QTimer::singleShot(0, self->m_panel, finish);
        });
    }
}

} // namespace velm
