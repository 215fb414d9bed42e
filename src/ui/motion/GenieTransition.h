#pragma once

#include "ui/motion/GenieOverlay.h"

#include <QImage>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velm {

class PreparedCollapse;
class PreparedExpand;

struct GenieCollapseOptions {
    QRectF landingRect;               ///< where the window lands, screen coordinates
    double windowRadius = 24;         ///< points
    std::optional<double> pillRadius; ///< absent: half the target's shorter side
    double duration = 0.5;            ///< seconds
    genie::GenieShadow shadow = genie::GenieShadow::keyWindow;
    std::shared_ptr<PreparedCollapse> prepared; ///< consumed when fresh
    std::function<void()> nearEnd;              ///< at 80 % of the duration
    std::function<void()> completion;           ///< once, when it is over
};

struct GenieExpandOptions {
    QRectF launchRect;  ///< where the window comes from, screen coordinates
    QImage launchImage; ///< shown at the target end; none turns the end fade on
    double windowRadius = 24;
    std::optional<double> pillRadius;
    bool pillHold = false;
    double duration = 0.5;
    genie::GenieShadow shadow = genie::GenieShadow::keyWindow;
    std::shared_ptr<PreparedExpand> prepared;
    std::function<void()> onStart; ///< when the overlay is revealed, before the clock starts
    std::function<void()> completion;
};

/// Minimises a window into a small target with the genie warp and restores
/// it out of it. At most one transition runs in the process. Every
/// operation answers false (or nothing) when it cannot run; the caller then
/// hides or shows the window its own way. The operations read no user
/// setting: whether to use the effect is the caller's choice. Main thread only.
class GenieTransition {
public:
    /// Starts the collapse of a visible window; when true the window ends
    /// hidden with alpha 1. When false the window is untouched.
    static bool collapse(QWidget* window, GenieCollapseOptions options);
    /// Starts the expand of a hidden window; when true the window is shown,
    /// fully opaque, at the end. When false its alpha is 1 and it was not shown.
    static bool expand(QWidget* window, GenieExpandOptions options);

    /// The costly part of a collapse or expand done ahead of time; nothing
    /// when it cannot be prepared. `prepared`, `nearEnd`, `completion` and
    /// `onStart` of the options are not used.
    static std::shared_ptr<PreparedCollapse> prepareCollapse(QWidget* window, const GenieCollapseOptions& options);
    static std::shared_ptr<PreparedExpand> prepareExpand(QWidget* window, const GenieExpandOptions& options);

    /// True from just before a collapse or expand answers true until just
    /// before its completion is called.
    static bool isActive();

    /// How overlays are made: the composition root may refuse them (for
    /// example without a compositor for translucent windows) and tests use
    /// their own renderer. An empty factory restores the OpenGL default.
    static void setOverlayFactory(std::function<std::shared_ptr<GenieOverlay>(const GenieOverlay::Options&)> factory);

private:
    static std::shared_ptr<GenieOverlay> buildOverlay(const GenieOverlay::Options& options);
    static void runCollapse(QWidget* window, std::shared_ptr<GenieOverlay> overlay, GenieCollapseOptions& options);
};

} // namespace velm
