#pragma once

#include "ui/motion/GenieRenderer.h"

#include <QPainterPath>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QWindow;

namespace velm {

/// The short-lived window that shows one genie run between a window and a
/// small target (the recorder pill): a frameless, click-through panel above
/// other windows covering both plus room for the shadow, in which the
/// renderer draws. A collapse runs progress 0 → 1, an expand (`reverse`)
/// 1 → 0. Main thread only.
class GenieOverlay : public std::enable_shared_from_this<GenieOverlay> {
public:
    struct Options {
        QRect windowFrame;                ///< screen coordinates
        QRectF pillRect;                  ///< screen coordinates
        double windowRadius = 24;         ///< points
        std::optional<double> pillRadius; ///< absent: half the pill's shorter side
        bool pillHold = false;            ///< far rows narrow early
        bool endFade = true;              ///< fade out over the last quarter near the pill
        bool reverse = false;             ///< expand
        double duration = 0.5;            ///< seconds
        genie::GenieShadow shadow = genie::GenieShadow::keyWindow;
    };

    /// Makes the renderer for a layout; null when it cannot.
    using RendererFactory = std::function<std::unique_ptr<GenieRenderer>(GenieRenderInputs)>;

    /// The overlay, never shown yet; null when no renderer can be made.
    /// The default factory is GenieRendererChoice's.
    static std::shared_ptr<GenieOverlay> create(const Options& options, const RendererFactory& factory = {});
    ~GenieOverlay();

    GenieRenderer& renderer() { return *m_renderer; }
    QWindow* panel() const { return m_panel; }
    const genie::GenieLayout& layout() const { return m_layout; }
    const Options& options() const { return m_options; }

    /// Rebuilds the outline for `progress` (clamped to 0…1) and, once
    /// revealed, the overlay's alpha (the end fade).
    void updateMask(double progress);
    /// The outline of the last updateMask, overlay-local coordinates.
    const QPainterPath& maskPath() const { return m_maskPath; }
    double panelAlpha() const { return m_panelAlpha; }

    bool isAttached() const { return m_isAttached; }
    bool isRevealed() const { return m_revealed; }

    /// Shows the start shape at alpha 0.01 (a prepared overlay waits so).
    void attach();
    /// Takes the overlay off the screen: neither attached nor revealed.
    void detach();

    /// Shows the overlay at its start shape and plays the run. `shouldStart`
    /// is asked once at the reveal (false: the overlay hides and only
    /// `completion` runs). `nearEnd` runs at 80 % of the duration for a
    /// collapse, at the end for an expand (before the overlay goes). Every
    /// started run ends in exactly one `completion`. At most once per overlay.
    void run(std::function<bool()> shouldStart, std::function<void()> nearEnd, std::function<void()> completion);

private:
    GenieOverlay(const Options& options, genie::GenieLayout layout, std::unique_ptr<GenieRenderer> renderer);
    double startProgress() const { return m_options.reverse ? 1.0 : 0.0; }
    void setPanelAlpha(double alpha);
    void reveal(std::function<bool()> shouldStart, std::function<void()> nearEnd, std::function<void()> completion);

    Options m_options;
    genie::GenieLayout m_layout;
    QWindow* m_panel; ///< the renderer's window
    std::unique_ptr<GenieRenderer> m_renderer;
    QPainterPath m_maskPath;
    double m_panelAlpha = 1;
    bool m_isAttached = false;
    bool m_revealed = false;
    bool m_ran = false;
};

} // namespace velm
