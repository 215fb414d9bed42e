/*
 * Runs a window's collapse into, or expand out of, a small target rectangle by swapping the real
 * window for an animated overlay. Both directions capture a snapshot, build an overlay, load the
 * picture and then call run(), whose callbacks change the window's alpha and visibility at the
 * right moments. The prepare functions do the slow part early, and a later collapse or expand
 * takes over that overlay if it is still fresh. One shared slot holds the running overlay, so a
 * second transition is refused until the first completes.
 */
#include "ui/motion/GenieTransition.h"

#include "ui/motion/GeniePrepared.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/WindowSnapshot.h"

#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace velm {

namespace {

std::shared_ptr<GenieOverlay>& activeOverlay()
{
    // Null means idle. A prepared overlay is not stored here until its run begins, so isActive()
    // stays false while it waits.
    static std::shared_ptr<GenieOverlay> overlay;
    return overlay;
}

std::function<std::shared_ptr<GenieOverlay>(const GenieOverlay::Options&)>& overlayFactory()
{
    static std::function<std::shared_ptr<GenieOverlay>(const GenieOverlay::Options&)> factory;
    return factory;
}

void layoutNow(QWidget* window)
{
    // A window that has not been shown yet may have a pending layout; activating it places the
    // children before the snapshot is taken.
    if (QLayout* layout = window->layout())
        layout->activate();
}

GenieOverlay::Options collapseOverlayOptions(QWidget* window, const GenieCollapseOptions& o)
{
    GenieOverlay::Options options;
    options.windowFrame = window->geometry();
    options.pillRect = o.landingRect;
    options.windowRadius = o.windowRadius;
    options.pillRadius = o.pillRadius;
    options.pillHold = false;
    options.endFade = true;
    options.reverse = false;
    options.duration = o.duration;
    options.shadow = o.shadow;
    return options;
}

GenieOverlay::Options expandOverlayOptions(QWidget* window, const GenieExpandOptions& o)
{
    GenieOverlay::Options options;
    options.windowFrame = window->geometry();
    options.pillRect = o.launchRect;
    options.windowRadius = o.windowRadius;
    options.pillRadius = o.pillRadius;
    options.pillHold = o.pillHold;
    // The end fade and the launch picture exclude each other: the fade is asked for only when
    // there is no launch image.
    options.endFade = o.launchImage.isNull();
    options.reverse = true;
    options.duration = o.duration;
    options.shadow = o.shadow;
    return options;
}

/// Clears the running overlay, then tells the caller.
std::function<void()> completionStep(std::function<void()> completion)
{
    return [completion = std::move(completion)] {
        // The slot is emptied before the caller hears of it, so a completion that starts another
        // transition at once is not refused by isActive().
        activeOverlay().reset();
        if (completion)
            completion();
    };
}

} // namespace

bool GenieTransition::isActive()
{
    return activeOverlay() != nullptr;
}

void GenieTransition::setOverlayFactory(
    std::function<std::shared_ptr<GenieOverlay>(const GenieOverlay::Options&)> factory)
{
    overlayFactory() = std::move(factory);
}

std::shared_ptr<GenieOverlay> GenieTransition::buildOverlay(const GenieOverlay::Options& options)
{
    // An empty function tests false, so setting an empty factory brings back the built-in overlay.
    if (const auto& factory = overlayFactory())
        return factory(options);
    return GenieOverlay::create(options);
}

void GenieTransition::runCollapse(QWidget* window, std::shared_ptr<GenieOverlay> overlay, GenieCollapseOptions& options)
{
    activeOverlay() = overlay;
    // The window may be deleted while the animation runs; the guarded pointer then turns null and
    // the hand-over does nothing.
    QPointer<QWidget> guarded = window;
    // The hand-over: once the overlay shows the picture, the window goes.
    auto handOver = [guarded] {
        if (!guarded)
            return true;
        // Alpha 0 takes the window out of sight at once, while the hide waits for the next turn of
        // the event loop. Alpha returns to 1 only after hide(), otherwise the window would flash
        // over the overlay; without that reset its next show would be invisible. With the window
        // as the timer's context, the call is dropped if the window dies first.
        guarded->setWindowOpacity(0);
        QTimer::singleShot(0, guarded, [guarded] {
            guarded->hide();
            guarded->setWindowOpacity(1);
        });
        return true;
    };
    overlay->run(handOver, std::move(options.nearEnd), completionStep(std::move(options.completion)));
}

bool GenieTransition::collapse(QWidget* window, GenieCollapseOptions options)
{
    if (isActive() || !window)
        return false;
    // Moving the pointer out uses up the prepared collapse either way: a fresh one runs with its
    // loaded snapshot, a stale one is cancelled and the collapse goes on from a new capture.
    if (auto prepared = std::move(options.prepared)) {
        if (prepared->isFresh(window, options.landingRect, motionClockNow())) {
            runCollapse(window, prepared->overlay(), options);
            return true;
        }
        prepared->cancel();
    }
    const QImage snapshot = WindowSnapshot::capture(window, 1.0);
    if (snapshot.isNull())
        return false;
    auto overlay = buildOverlay(collapseOverlayOptions(window, options));
    if (!overlay || !overlay->renderer().loadTexture(snapshot))
        return false;
    runCollapse(window, std::move(overlay), options);
    return true;
}

bool GenieTransition::expand(QWidget* window, GenieExpandOptions options)
{
    if (isActive() || !window)
        return false;
    std::shared_ptr<GenieOverlay> overlay;
    if (auto prepared = std::move(options.prepared)) {
        // Cancelling a stale one also hides the window, so the path below starts from a hidden
        // window and shows it again.
        if (prepared->isFresh(window, options.launchRect, motionClockNow()))
            overlay = prepared->overlay();
        else
            prepared->cancel();
    }
    if (!overlay) {
        // From here the window's alpha is lowered, so each early exit has to restore it or the
        // window would stay nearly invisible.
        auto fail = [window] {
            window->setWindowOpacity(1);
            return false;
        };
        window->setWindowOpacity(0.01);
        layoutNow(window);
        const QImage snapshot = WindowSnapshot::capture(window);
        if (snapshot.isNull())
            return fail();
        overlay = buildOverlay(expandOverlayOptions(window, options));
        if (!overlay || !overlay->renderer().loadTexture(snapshot))
            return fail();
        if (!options.launchImage.isNull())
            overlay->renderer().loadLaunchTexture(options.launchImage);
    }
    // Set before show(), which can run the window's event handlers synchronously: they already see
    // a transition as active.
    activeOverlay() = overlay;
    // A window from a fresh prepared expand is already up at low alpha and skips this. Otherwise
    // alpha drops before show(), so the full window is not seen ahead of the animation.
    if (!window->isVisible()) {
        window->setWindowOpacity(0.01);
        window->show();
        window->raise();
    }
    QPointer<QWidget> guarded = window;
    auto onStart = std::move(options.onStart);
    overlay->run(
        [onStart] {
            if (onStart)
                onStart();
            return true;
        },
        [guarded] {
            // Near the end of the run the real window comes to full alpha underneath, ready for
            // when the overlay goes.
            if (guarded)
                guarded->setWindowOpacity(1);
        },
        completionStep(std::move(options.completion)));
    return true;
}

std::shared_ptr<PreparedCollapse> GenieTransition::prepareCollapse(QWidget* window, const GenieCollapseOptions& options)
{
    if (isActive() || !window)
        return nullptr;
    const QImage snapshot = WindowSnapshot::capture(window, 1.0);
    if (snapshot.isNull())
        return nullptr;
    auto overlay = buildOverlay(collapseOverlayOptions(window, options));
    if (!overlay || !overlay->renderer().loadTexture(snapshot))
        return nullptr;
    overlay->attach();
    // The age counts from here, after the capture and attach: primed at 10.0 s, it can serve up to
    // 10.5 s with a maxAge of 0.5.
    return std::make_shared<PreparedCollapse>(overlay, window->geometry(), options.landingRect, motionClockNow());
}

std::shared_ptr<PreparedExpand> GenieTransition::prepareExpand(QWidget* window, const GenieExpandOptions& options)
{
    if (isActive() || !window)
        return nullptr;
    window->setWindowOpacity(0.01);
    layoutNow(window);
    const QImage snapshot = WindowSnapshot::capture(window);
    auto overlay = snapshot.isNull() ? nullptr : buildOverlay(expandOverlayOptions(window, options));
    if (!overlay || !overlay->renderer().loadTexture(snapshot)) {
        // The window has not been shown by this call yet, so restoring its alpha is enough.
        window->setWindowOpacity(1);
        return nullptr;
    }
    if (!options.launchImage.isNull())
        overlay->renderer().loadLaunchTexture(options.launchImage);
    window->setWindowOpacity(0.01);
    window->show();
    window->raise();
    overlay->attach();
    return std::make_shared<PreparedExpand>(overlay, window, window->geometry(), options.launchRect, motionClockNow());
}

} // namespace velm
