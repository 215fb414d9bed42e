#pragma once

#include <genie/GenieFrame.h>
#include <genie/GenieLayout.h>
#include <genie/GeniePacing.h>

#include <QImage>

#include <functional>
#include <optional>

class QWindow;

namespace velm {

/// What a genie renderer draws: fixed when the overlay is built.
struct GenieRenderInputs {
    genie::GenieLayout layout;
    double windowRadius = 24;
    std::optional<double> pillRadius;
    bool pillHold = false;
    genie::GenieShadow shadow = genie::GenieShadow::keyWindow;
    bool reverse = false; ///< false = collapse, true = expand
    double duration = 0.5;
};

/// Draws one genie run into a view that fills the overlay: the window
/// snapshot warped onto the genie shape over a material fill, with the
/// shadow and rim. Holds the run's clock; every drawn frame first reports
/// its progress through `onFrame`. Main thread only.
class GenieRenderer {
public:
    explicit GenieRenderer(GenieRenderInputs inputs);
    virtual ~GenieRenderer() = default;

    /// The window the frames appear in, owned by the renderer; the overlay
    /// places, shows and hides it.
    virtual QWindow* window() = 0;

    /// The window snapshot (any format; converted here). False, with the
    /// previous snapshot dropped, when the image cannot be used.
    virtual bool loadTexture(const QImage& image) = 0;
    /// The picture shown at the pill end; false (and cleared) when unusable.
    virtual bool loadLaunchTexture(const QImage& image) = 0;
    virtual bool hasTexture() const = 0;
    virtual bool hasLaunchTexture() const = 0;

    /// Pausing stops the per-frame drawing; unpaused, it draws at the screen's pace.
    virtual void setPaused(bool paused) = 0;
    virtual bool isPaused() const = 0;
    /// Draws one frame on the next turn of the event loop.
    virtual void drawNow() = 0;
    /// Opacity of the whole overlay (the panel's alpha).
    virtual void setOpacity(double opacity) = 0;

    const GenieRenderInputs& inputs() const { return m_inputs; }
    std::optional<double> startTime() const { return m_startTime; }
    void setStartTime(std::optional<double> time) { m_startTime = time; }

    /// The progress a frame drawn now shows: the start shape before the
    /// clock starts, the end shape after the duration.
    double currentProgress() const;

    /// Called once per drawn frame with its progress, before drawing.
    std::function<void(double)> onFrame;

    /// Writes the pacing line of the run to standard error when pacing is on
    /// ("GENIE_PACING=1") and clears the samples.
    void reportPacing();

protected:
    /// Called by implementations at the start of each frame: samples pacing,
    /// reports the progress through `onFrame` and returns it.
    double beginFrame();

private:
    GenieRenderInputs m_inputs;
    std::optional<double> m_startTime;
    genie::GeniePacing m_pacing;
};

} // namespace velm
