/*
 * Runs a meeting window's collapse into the pill and its expansion back, either as the warp of
 * GenieTransition or as a plain hide or show. Each preparation and run asks usesWarp() afresh, so
 * the choice can change between prepareCollapse and collapse. A preparation travels to its run
 * inside a handle, from which the run takes the inner object out again. Both ways report their end
 * through the callbacks in Run.
 */
#include "ui/meeting/window/MotionGenieTransition.h"

#include "ui/kit/CompositorStatus.h"
#include "ui/motion/GeniePrepared.h"
#include "ui/motion/GenieRendererChoice.h"
#include "ui/motion/GenieTransition.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace velm {

namespace {

// Carries the kit's prepared collapse through the Prepared interface. The shared inner pointer
// lets collapse() hand the same object to the kit; it must not be null, since reprime and cancel
// use it unchecked.
class PreparedCollapseHandle final : public MeetingGenieTransition::Prepared {
public:
    explicit PreparedCollapseHandle(std::shared_ptr<PreparedCollapse> prepared) : inner(std::move(prepared)) {}
    bool reprime(QWidget* window, const QRectF& pillRect) override { return inner->reprime(window, pillRect); }
    void cancel() override { inner->cancel(); }
    std::shared_ptr<PreparedCollapse> inner;
};

class PreparedExpandHandle final : public MeetingGenieTransition::Prepared {
public:
    explicit PreparedExpandHandle(std::shared_ptr<PreparedExpand> prepared) : inner(std::move(prepared)) {}
    bool reprime(QWidget* window, const QRectF& pillRect) override { return inner->reprime(window, pillRect); }
    void cancel() override { inner->cancel(); }
    std::shared_ptr<PreparedExpand> inner;
};

// Fills in the geometry only. The preparation and the callbacks stay unset here, because
// prepareCollapse has none to give and collapse adds them afterwards.
GenieCollapseOptions collapseOptions(const MeetingGenieTransition::Geometry& geometry)
{
    GenieCollapseOptions options;
    options.landingRect = geometry.pillRect;
    options.windowRadius = geometry.windowRadius;
    options.pillRadius = geometry.pillRadius;
    options.duration = geometry.duration;
    options.shadow = geometry.shadow;
    return options;
}

GenieExpandOptions expandOptions(const MeetingGenieTransition::Geometry& geometry)
{
    GenieExpandOptions options;
    options.launchRect = geometry.pillRect;
    options.windowRadius = geometry.windowRadius;
    options.pillRadius = geometry.pillRadius;
    options.duration = geometry.duration;
    options.shadow = geometry.shadow;
    return options;
}

/// The plain hide or show's calls, after the call that started it returned.
void finishLater(QWidget* window, std::function<void()> nearEnd, std::function<void()> completion)
{
    // The zero timer runs on the next pass of the event loop, so a caller has its return value
    // before either callback arrives. With the window as context, neither is called if the window
    // is destroyed first.
    QTimer::singleShot(0, window, [nearEnd = std::move(nearEnd), completion = std::move(completion)] {
        if (nearEnd)
            nearEnd();
        if (completion)
            completion();
    });
}

} // namespace

std::function<bool()> MotionGenieTransition::whenComposited(CompositorStatus& compositor)
{
    // The compositor is held by reference, so it must outlive the returned function. The renderer
    // is asked about only once compositing is confirmed.
    return [&compositor] { return compositor.isComposited() && GenieRendererChoice::available(); };
}

bool MotionGenieTransition::isRunning() const
{
    return GenieTransition::isActive();
}

std::shared_ptr<MeetingGenieTransition::Prepared> MotionGenieTransition::prepareCollapse(QWidget* window,
                                                                                         const Geometry& geometry)
{
    if (!usesWarp())
        return nullptr;
    auto prepared = GenieTransition::prepareCollapse(window, collapseOptions(geometry));
    // A failed preparation stays null instead of becoming a handle around nothing.
    return prepared ? std::make_shared<PreparedCollapseHandle>(std::move(prepared)) : nullptr;
}

std::shared_ptr<MeetingGenieTransition::Prepared> MotionGenieTransition::prepareExpand(QWidget* window,
                                                                                       const Geometry& geometry)
{
    if (!usesWarp())
        return nullptr;
    auto prepared = GenieTransition::prepareExpand(window, expandOptions(geometry));
    return prepared ? std::make_shared<PreparedExpandHandle>(std::move(prepared)) : nullptr;
}

bool MotionGenieTransition::collapse(QWidget* window, Run run)
{
    if (!window)
        return false;
    if (!usesWarp()) {
        // The preparation may date from a moment when the warp was still in use; the plain hide
        // has no use for it, so it is cancelled.
        if (run.prepared)
            run.prepared->cancel();
        window->hide();
        finishLater(window, std::move(run.nearEnd), std::move(run.completion));
        return true;
    }
    GenieCollapseOptions options = collapseOptions(run.geometry);
    // The cast gives null for a missing preparation or one made for expanding, and the collapse
    // then starts without one.
    if (auto* handle = dynamic_cast<PreparedCollapseHandle*>(run.prepared.get()))
        options.prepared = handle->inner;
    options.nearEnd = std::move(run.nearEnd);
    options.completion = std::move(run.completion);
    return GenieTransition::collapse(window, std::move(options));
}

bool MotionGenieTransition::expand(QWidget* window, Run run)
{
    if (!window)
        return false;
    if (!usesWarp()) {
        if (run.prepared)
            run.prepared->cancel();
        window->show();
        // Showing alone need not bring the window above its siblings, hence the raise.
        window->raise();
        finishLater(window, {}, std::move(run.completion));
        return true;
    }
    GenieExpandOptions options = expandOptions(run.geometry);
    if (auto* handle = dynamic_cast<PreparedExpandHandle*>(run.prepared.get()))
        options.prepared = handle->inner;
    options.completion = std::move(run.completion);
    return GenieTransition::expand(window, std::move(options));
}

} // namespace velm
