#pragma once

#include "ui/motion/GenieRenderer.h"

#include <QColor>
#include <QRasterWindow>

#include <memory>
#include <vector>

class QTimer;

namespace velm {

/// The genie drawn on the processor with QPainter into its own translucent
/// window, for where OpenGL would draw there anyway (Mesa's software
/// rasteriser): loading that driver costs the process several megabytes
/// that stay after the run. The same layers as the OpenGL path: a shadow
/// ring, the snapshot over the material (one line of the snapshot per
/// pixel line of the shape, sampled as the OpenGL mesh samples it) and a
/// rim line.
class GenieRasterRenderer final : public QRasterWindow, public GenieRenderer {
public:
    explicit GenieRasterRenderer(GenieRenderInputs inputs);
    ~GenieRasterRenderer() override;

    QWindow* window() override { return this; }
    bool loadTexture(const QImage& image) override;
    bool loadLaunchTexture(const QImage& image) override;
    bool hasTexture() const override { return !m_snapshot.isNull(); }
    bool hasLaunchTexture() const override { return !m_launch.isNull(); }
    void setPaused(bool paused) override;
    bool isPaused() const override { return m_paused; }
    void drawNow() override;
    void setOpacity(double opacity) override;

    /// Tint of the material under the snapshot.
    void setMaterialColor(const QColor& color) { m_material = color; }

    /// The frame a draw now would show, at the window's size and pixel
    /// ratio (premultiplied ARGB).
    QImage renderFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Frame;
    /// Draws one frame over the whole picture (device pixels at `ratio`):
    /// a cleared one without a snapshot or into a picture of one pixel.
    void drawFrame(QImage& device, qreal ratio);
    /// The frame's part in `band` (device pixels), drawn into `part` from
    /// the band's own copies of the pictures. Any thread.
    void paintBand(QImage& part, const QRect& band, const Frame& frame, const QImage& snapshot,
                   const QImage& launch) const;

    QImage m_snapshot;
    QImage m_launch;
    std::vector<bool> m_opaqueLines; ///< of the snapshot, across the canonical x axis
    bool m_paused = true;
    double m_opacity = 1;
    QColor m_material;
    QTimer* m_frameTimer = nullptr;
};

} // namespace velm
