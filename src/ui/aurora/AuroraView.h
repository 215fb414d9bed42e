#pragma once

#include "ui/aurora/AuroraConfig.h"
#include "ui/aurora/AuroraFramePacing.h"
#include "ui/aurora/AuroraModel.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class AuroraGlLayer;
class AuroraPipelineBuilder;
class DisplayTicker;
class OnScreenWatch;

/// The drifting aurora glow. Drawn on the processor at a third of the
/// resolution by default, every such view sharing one worker pool: the
/// small auroras (keycaps, the chat's blink) never make an OpenGL context
/// each. The window's backdrop (the edge glow, one per window) asks for
/// OpenGL, used where a context and the shader can be had and the driver is
/// not a software rasteriser (there the processor path is far cheaper).
///
/// It draws a frame on every display tick while it runs, at most at the
/// screen's refresh rate. On the processor, where each frame is costly and
/// repaints what lies above the view, it shows at most
/// `kProcessorFramesPerSecond`, and renders the noise only
/// `kProcessorKeysPerSecond`, each frame between two such renderings a mix
/// of them (the drift is slow; a frame's picture lags it by one rendering).
/// It does not run while paused, under reduced motion (then it draws once
/// per change), while hidden, or while its window is not exposed
/// (minimised, unmapped), or while other windows wholly cover it (its window
/// behind another, where the window system tells), nor once it
/// has drawn itself dark with nothing to light it again (a keycap's glow
/// while the key is up) until its configuration changes. Unless
/// `usesCustomPalette` is set, the configuration's colours are replaced by
/// the palette of the current appearance. Main thread only.
///
/// The `bottomEdge` and `border` shapes draw at a render scale (a fraction
/// of the device pixels: by default a half for the bottom edge, whole for
/// the border) and at a preferred rate (60 and 30 frames a second). On the
/// processor they draw at half that rate, the lowest they accept, on the
/// process's one render thread, so the main thread only shows the pictures.
/// Their frame pacing is logged once when the view goes, if it drew.
class AuroraView : public WidgetBase {
    Q_OBJECT
public:
    enum class Backend { processor, openGlWhereAvailable };

    explicit AuroraView(QWidget* parent = nullptr, Backend backend = Backend::processor,
                        AuroraMask mask = AuroraMask::halo);
    ~AuroraView() override;

    AuroraMask mask() const { return m_mask; }
    /// Fraction of the device pixels the picture is drawn at (0 < scale ≤ 1).
    void setRenderScale(qreal scale);
    /// The render scale; 0 while the processor divisor sets the size.
    qreal renderScale() const { return m_renderScale; }
    /// The most frames a second asked for; 0 for the screen's rate.
    void setPreferredFramesPerSecond(int perSecond);
    int preferredFramesPerSecond() const { return m_preferredFramesPerSecond; }
    /// Plays the completion: the glow blooms and fades out over
    /// `kCompletionSeconds`; turned off and on again, it starts over.
    void setCompleting(bool completing);
    bool isCompleting() const { return m_completing; }
    /// The completion of the last frame: 0 while not completing, rising to 1.
    float completion() const { return m_completion; }
    static constexpr double kCompletionSeconds = 1.15;
    /// The `border` shape in points: the card's corner radius and how far
    /// in from its outline the light reaches. The outline is the view's
    /// own rectangle.
    void setBorderShape(qreal cornerRadius, qreal width);
    /// Where the OpenGL program comes from (the driver when null); set
    /// before the view is first shown.
    void setPipelineBuilder(AuroraPipelineBuilder* builder);
    /// The size in pixels the picture is drawn at.
    QSize renderPixels() const;
    /// The frame timing so far (`bottomEdge` and `border` only).
    AuroraFramePacing::Figures pacing() const { return m_pacing->figures(); }

    void setConfig(const AuroraConfig& config);
    const AuroraConfig& config() const { return m_config; }
    void setUsesCustomPalette(bool custom);
    bool usesCustomPalette() const { return m_usesCustomPalette; }
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    /// The colour laid down under the glow (transparent by default). A
    /// `halo` view on OpenGL cannot show the widgets beneath it, so one used
    /// as a backdrop is given the colour of what lies behind. The
    /// `bottomEdge` and `border` shapes on OpenGL are composed over the
    /// window's other widgets: transparent, what lies beneath shows through;
    /// with a colour, they show that colour and the glow over it.
    void setUnderlay(const QColor& color);
    /// The processor path's image is this many times smaller per side.
    void setProcessorDivisor(int divisor);

    bool usesOpenGl() const { return m_gl != nullptr; }
    /// The most frames a second it draws now: the screen's refresh rate,
    /// lower on the processor path.
    double frameRateLimit() const;
    static constexpr double kProcessorFramesPerSecond = 30;
    static constexpr double kProcessorKeysPerSecond = 15;
    /// Drawing on every display tick now.
    bool isRunning() const { return m_running; }
    /// Frames drawn so far (on the processor while running: renderings of
    /// the noise).
    int framesDrawn() const { return m_frames; }
    const AuroraModel& model() const { return m_model; }
    /// The configuration as drawn: with the appearance palette unless custom.
    AuroraConfig preparedConfig() const;
    /// The processor path's last frame (null on the OpenGL path).
    const QImage& processorFrame() const { return m_frame; }

    /// The appearance palette an aurora without a custom palette uses.
    static AuroraConfig withAppearancePalette(AuroraConfig config, bool dark);

signals:
    void frameDrawn();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void useProcessor();
    void apply();
    bool explicitlyPaused() const;
    bool isOccluded() const;
    void applyPauseRule();
    void requestFrame();
    bool cameToRestDark();
    AuroraUniforms advanceModel(float width, float height);
    AuroraUniforms nextFrame(float width, float height);
    void renderProcessorFrame();
    void renderRunningProcessorFrame();
    void submitProcessorFrame();
    void showProcessorFrame(const QImage& frame, const QRectF& darkPixels);
    QRect litArea() const;

    /// Who a frame drawn on the render thread goes back to: cleared (on the
    /// main thread) when the view goes.
    struct Delivery {
        AuroraView* view = nullptr;
    };

    AuroraMask m_mask;
    AuroraModel m_model;
    AuroraConfig m_config;
    qreal m_renderScale = 0;
    int m_preferredFramesPerSecond = 0;
    bool m_completing = false;
    std::optional<double> m_completionStart; ///< clock seconds of the first frame completing
    float m_completion = 0;
    qreal m_borderRadius = 0;
    qreal m_borderWidth = 0; ///< 0: the configuration's own pill and reach
    bool m_renderInFlight = false;
    std::shared_ptr<AuroraFramePacing> m_pacing = std::make_shared<AuroraFramePacing>();
    std::shared_ptr<Delivery> m_delivery = std::make_shared<Delivery>();
    bool m_usesCustomPalette = false;
    bool m_paused = false;
    bool m_running = false;
    bool m_restingDark = false; ///< drawn dark, nothing lights it: not running
    int m_darkFrom = -1;        ///< the frame count when it came to rest dark
    int m_frames = 0;
    int m_divisor;
    QColor m_underlay = Qt::transparent;
    QImage m_frame;
    QImage m_previousKey; ///< running on the processor: the last two renderings
    QImage m_nextKey;
    double m_keyTime = 0;
    QRect m_previousLit; ///< the renderings' glowing parts, in image pixels
    QRect m_nextLit;
    QRect m_shownLit;              ///< the glowing part of the frame on screen, in points
    QRect m_shownDark;             ///< a border frame on screen: its transparent middle, in points
    AuroraGlLayer* m_gl = nullptr; ///< the OpenGL module's widget, a child
    DisplayTicker* m_ticker = nullptr;
    OnScreenWatch* m_onScreen = nullptr;
};

} // namespace velm
