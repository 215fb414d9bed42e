#pragma once

#include "ui/onboarding/kit/AuroraConfig.h"
#include "ui/onboarding/kit/AuroraModel.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QWindow;

namespace velm {

class AuroraGlWidget;
class DisplayTicker;

/// The drifting aurora glow. Drawn on the processor at a third of the
/// resolution by default, every such view sharing one worker pool: the
/// small auroras (keycaps, the chat's blink) never make an OpenGL context
/// each. The window's backdrop (the edge glow, one per window) asks for
/// OpenGL, used where a context and the shader can be had.
///
/// It draws a frame on every display tick while it runs. It does not run
/// while paused, under reduced motion (then it draws once per change), while
/// hidden, or while its window is not exposed (minimised, unmapped). Unless
/// `usesCustomPalette` is set, the configuration's colours are replaced by
/// the palette of the current appearance. Main thread only.
class AuroraView : public QWidget {
    Q_OBJECT
public:
    enum class Backend { processor, openGlWhereAvailable };

    explicit AuroraView(QWidget* parent = nullptr, Backend backend = Backend::processor);
    ~AuroraView() override;

    void setConfig(const AuroraConfig& config);
    const AuroraConfig& config() const { return m_config; }
    void setUsesCustomPalette(bool custom);
    bool usesCustomPalette() const { return m_usesCustomPalette; }
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    /// The colour laid down under the glow (transparent by default). An
    /// OpenGL view cannot show the widgets beneath it, so a view used as a
    /// backdrop is given the colour of what lies behind.
    void setUnderlay(const QColor& color);
    /// The processor path's image is this many times smaller per side.
    void setProcessorDivisor(int divisor);

    bool usesOpenGl() const { return m_gl != nullptr; }
    /// Drawing on every display tick now.
    bool isRunning() const { return m_running; }
    /// Frames drawn so far.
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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void useProcessor();
    void apply();
    bool explicitlyPaused() const;
    bool isOccluded() const;
    void applyPauseRule();
    void watchWindow();
    void requestFrame();
    AuroraUniforms nextFrame(float width, float height);
    void renderProcessorFrame();

    AuroraModel m_model;
    AuroraConfig m_config;
    bool m_usesCustomPalette = false;
    bool m_paused = false;
    bool m_running = false;
    int m_frames = 0;
    int m_divisor;
    QColor m_underlay = Qt::transparent;
    QImage m_frame;
    AuroraGlWidget* m_gl = nullptr;
    DisplayTicker* m_ticker = nullptr;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWindow> m_watchedHandle;
};

} // namespace velm
