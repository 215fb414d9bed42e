#include "ui/motion/GenieRasterRenderer.h"

#include "ui/motion/ScreenRefreshRate.h"
#include "util/FreedMemory.h"

#include <genie/GenieMesh.h>
#include <genie/GenieOutline.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineF>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <latch>

namespace velm {

namespace {

QColor withAlpha(const QColor& color, double alpha)
{
    QColor c = color;
    c.setAlphaF(float(std::clamp(color.alphaF() * alpha, 0.0, 1.0)));
    return c;
}

/// One pixel line of the shape across the canonical x axis: where it lies
/// (canonical points) and which snapshot line it shows, as the OpenGL mesh
/// interpolates between its rows.
struct ShapeLine {
    double left = 0;
    double right = 0;
    double uLeft = 0;  ///< snapshot fraction across at `left`
    double uRight = 0; ///< and at `right`
    double along = 0;  ///< snapshot fraction along the canonical y axis
};

double acrossAt(const genie::OutlineRow& row, double x)
{
    const double fullWidth = 2 * row.fullHalf;
    return fullWidth > 0 ? (x - (row.centre - row.fullHalf)) / fullWidth : 0.5;
}

/// The line at canonical `y`; none outside the rows.
std::optional<ShapeLine> lineAt(const std::vector<genie::OutlineRow>& rows, double y)
{
    if (rows.size() < 2 || y < rows.front().y || y > rows.back().y)
        return std::nullopt;
    const auto above = std::upper_bound(rows.begin(), rows.end(), y,
                                        [](double value, const genie::OutlineRow& row) { return value < row.y; });
    const std::size_t i = std::min<std::size_t>(std::size_t(above - rows.begin()), rows.size() - 1) - 1;
    const genie::OutlineRow& a = rows[i];
    const genie::OutlineRow& b = rows[i + 1];
    const double span = b.y - a.y;
    const double t = span > 0 ? std::clamp((y - a.y) / span, 0.0, 1.0) : 0.0;
    auto mix = [t](double p, double q) { return p + (q - p) * t; };
    ShapeLine line;
    line.left = mix(a.left(), b.left());
    line.right = mix(a.right(), b.right());
    line.uLeft = mix(acrossAt(a, a.left()), acrossAt(b, b.left()));
    line.uRight = mix(acrossAt(a, a.right()), acrossAt(b, b.right()));
    line.along = (double(i) + t) / double(rows.size() - 1);
    return line;
}

/// Whether each line of `image` across the canonical x axis (a row, or a
/// column when `transposed`) is opaque all along.
std::vector<bool> opaqueLines(const QImage& image, bool transposed)
{
    std::vector<bool> opaque(std::size_t(transposed ? image.width() : image.height()), true);
    for (int y = 0; y < image.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(pixels[x]) != 255)
                opaque[std::size_t(transposed ? x : y)] = false;
        }
    }
    return opaque;
}

/// Draws `image` over the shape one device pixel line at a time, the lines
/// from `first` to before `last`; `painter` draws in device pixels. With
/// `material`, each line whose picture is not opaque lies on it (the
/// picture's two source lines are opaque: `opaque`, else nothing shows
/// through).
void drawPicture(QPainter& painter, const QImage& image, const genie::GenieLayout& layout,
                 const std::vector<genie::OutlineRow>& rows, qreal ratio, int first, int last,
                 const QColor* material = nullptr, const std::vector<bool>* opaque = nullptr)
{
    const double extent = layout.canonicalExtent();
    auto local = [&](double canonicalY) { return layout.flipY ? extent - canonicalY : canonicalY; };
    const double from = std::min(local(rows.front().y), local(rows.back().y));
    const double to = std::max(local(rows.front().y), local(rows.back().y));
    const double width = image.width();
    const double height = image.height();
    first = std::max(first, int(std::floor(from * ratio)));
    last = std::min(last, int(std::ceil(to * ratio)));
    for (int k = first; k < last; ++k) {
        const std::optional<ShapeLine> line = lineAt(rows, local((k + 0.5) / ratio));
        if (!line || line->right <= line->left || line->uRight <= line->uLeft)
            continue;
        const double along = layout.flipY ? 1 - line->along : line->along;
        const double start = line->left * ratio;
        const double length = (line->right - line->left) * ratio;
        // One source line thick, centred where the mesh samples it.
        const QRectF target = layout.transposed ? QRectF(k, start, 1, length) : QRectF(start, k, length, 1);
        if (material) {
            const int lines = int(opaque ? opaque->size() : 0);
            const int before = std::clamp(int(std::floor(along * (layout.transposed ? width : height) - 0.5)), 0,
                                          std::max(lines - 1, 0));
            const int after = std::min(before + 1, std::max(lines - 1, 0));
            if (!opaque || lines == 0 || !(*opaque)[std::size_t(before)] || !(*opaque)[std::size_t(after)])
                painter.fillRect(target, *material);
        }
        if (!layout.transposed) {
            painter.drawImage(
                target, image,
                QRectF(line->uLeft * width, along * height - 0.5, (line->uRight - line->uLeft) * width, 1));
        } else {
            painter.drawImage(
                target, image,
                QRectF(along * width - 0.5, line->uLeft * height, 1, (line->uRight - line->uLeft) * height));
        }
    }
}

/// A triangle of the shadow's strip: its alpha, interpolated between its
/// corners as the OpenGL path does, is a linear gradient.
struct ShadowTriangle {
    QPointF corners[3];
    QPointF edgeSide;    ///< where the gradient is at the edge's alpha
    QPointF outsideSide; ///< where it is 0
    QRectF bounds;
};

/// The triangle with one value at `lit` and the other along the line a–b
/// (`litIsEdge`: the edge's at `lit`); none when it has no area.
std::optional<ShadowTriangle> shadowTriangle(QPointF lit, QPointF a, QPointF b, bool litIsEdge)
{
    const QPointF along = b - a;
    const double length2 = QPointF::dotProduct(along, along);
    if (length2 <= 0)
        return std::nullopt;
    const QPointF foot = a + along * (QPointF::dotProduct(lit - a, along) / length2);
    if (QLineF(lit, foot).length() < 1e-6)
        return std::nullopt;
    ShadowTriangle t{{lit, a, b}, litIsEdge ? lit : foot, litIsEdge ? foot : lit, {}};
    t.bounds = QPolygonF({lit, a, b}).boundingRect().adjusted(-1, -1, 1, 1);
    return t;
}

} // namespace

/// What one frame draws, worked out once and painted band by band, in
/// device pixels of the whole overlay.
struct GenieRasterRenderer::Frame {
    std::vector<genie::OutlineRow> rows;
    QPolygonF shape;
    std::vector<ShadowTriangle> shadow;
    QColor shadowColor;
    QColor rimColor;
    double opacity = 1;
    double launchMix = 0;
    QRect bounds; ///< the shape's, within the overlay
    qreal ratio = 1;
};

GenieRasterRenderer::GenieRasterRenderer(GenieRenderInputs inputs)
    : GenieRenderer(std::move(inputs)), m_material(236, 236, 236, 235)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    setFormat(format);

    m_frameTimer = new QTimer(this);
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_frameTimer, &QTimer::timeout, this, qOverload<>(&QPaintDeviceWindow::update));
}

GenieRasterRenderer::~GenieRasterRenderer()
{
    // The backing store of a window-sized overlay goes with the window: give it back.
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [] { FreedMemory::returnToSystem(); }, Qt::QueuedConnection);
}

bool GenieRasterRenderer::loadTexture(const QImage& image)
{
    m_snapshot = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Where the picture is opaque the material under it does not show: not drawn there.
    m_opaqueLines = opaqueLines(m_snapshot, inputs().layout.transposed);
    return !m_snapshot.isNull();
}

bool GenieRasterRenderer::loadLaunchTexture(const QImage& image)
{
    m_launch = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return !m_launch.isNull();
}

void GenieRasterRenderer::setPaused(bool paused)
{
    m_paused = paused;
    if (paused) {
        m_frameTimer->stop();
        return;
    }
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Whole milliseconds rounded up: never more frames than the screen shows.
    m_frameTimer->start(std::max(1, int(std::ceil(1000.0 / refreshRateOf(screen)))));
}

void GenieRasterRenderer::drawNow()
{
    update();
}

void GenieRasterRenderer::setOpacity(double opacity)
{
    // Every frame sets it again; only a change needs another frame.
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QImage GenieRasterRenderer::renderFrame()
{
    const qreal ratio = devicePixelRatio();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    drawFrame(image, ratio);
    image.setDevicePixelRatio(ratio);
    return image;
}

void GenieRasterRenderer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The backing store's picture, drawn into by several threads at once.
    auto* device = painter.paintEngine() ? dynamic_cast<QImage*>(painter.paintEngine()->paintDevice()) : nullptr;
    if (device && device->format() == QImage::Format_ARGB32_Premultiplied) {
        drawFrame(*device, devicePixelRatio());
        return;
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(QPoint(), size()), Qt::transparent);
}

void GenieRasterRenderer::drawFrame(QImage& device, qreal ratio)
{
    const QSize pixels = device.size();
    if (pixels.width() <= 1 || pixels.height() <= 1 || m_snapshot.isNull()) {
        device.fill(Qt::transparent);
        return;
    }
    const double progress = beginFrame();
    const GenieRenderInputs& in = inputs();
    Frame frame;
    frame.ratio = ratio;
    frame.opacity = m_opacity;
    frame.rows =
        genie::genieRows(genie::outlineInputs(in.layout, progress, in.windowRadius, in.pillRadius, in.pillHold));
    const std::vector<genie::Point> outline = genie::genieOutlineLocal(in.layout, frame.rows);
    auto toDevice = [ratio](const genie::Point& p) { return QPointF(p.x * ratio, p.y * ratio); };
    frame.shape.reserve(int(outline.size()));
    for (const genie::Point& p : outline)
        frame.shape << toDevice(p);

    // Shadow: a soft ring from the shape's edge outwards, shifted down, as
    // the OpenGL path's strip of triangles (1 at the edge, 0 outside).
    const genie::ShadowAt shadow = genie::shadowAt(in.shadow, progress);
    if (shadow.opacity > 0 && shadow.radius > 0) {
        const genie::ShadowRing ring = genie::shadowRing(outline, shadow.radius, shadow.yOffset);
        frame.shadowColor = withAlpha(Qt::black, shadow.opacity * frame.opacity);
        frame.shadow.reserve(ring.outer.size() * 2);
        for (std::size_t i = 0; i + 1 < ring.outer.size(); ++i) {
            const QPointF e0 = toDevice(outline[i % outline.size()]);
            const QPointF e1 = toDevice(outline[(i + 1) % outline.size()]);
            const QPointF o0 = toDevice(ring.outer[i]);
            const QPointF o1 = toDevice(ring.outer[i + 1]);
            // (e0, o0, e1): 0 at o0, the edge's along e0–e1; then (o0, e1, o1).
            for (auto t : {shadowTriangle(o0, e0, e1, false), shadowTriangle(e1, o0, o1, true)}) {
                if (t)
                    frame.shadow.push_back(*t);
            }
        }
    }
    frame.launchMix = m_launch.isNull() ? 0.0 : genie::smooth((progress - 0.75) * 4);
    frame.bounds = frame.shape.boundingRect().toAlignedRect().intersected(QRect(QPoint(), pixels));
    frame.rimColor = withAlpha(Qt::black, in.shadow.rimOpacity * frame.opacity);

    // Bands across the lines (rows, or columns when the warp runs sideways):
    // two per worker, each painted by its own painter into its own part of
    // the picture.
    const bool columns = in.layout.transposed;
    const int span = columns ? pixels.width() : pixels.height();
    const int workers = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    const int perBand = std::max(32, (span + 2 * workers - 1) / (2 * workers));
    std::vector<QRect> bands;
    for (int first = 0; first < span; first += perBand) {
        const int count = std::min(perBand, span - first);
        bands.push_back(columns ? QRect(first, 0, count, pixels.height()) : QRect(0, first, pixels.width(), count));
    }
    uchar* bits = device.bits();
    const qsizetype stride = device.bytesPerLine();
    // Each band reads pictures of its own (shared, not copied): one QImage
    // is not read from several threads at once.
    struct Band {
        QRect area;
        QImage snapshot;
        QImage launch;
    };
    std::vector<Band> parts;
    parts.reserve(bands.size());
    for (const QRect& band : bands)
        parts.push_back({band, m_snapshot, m_launch});
    const auto paintOne = [&](const Band& band) {
        QImage part(bits + band.area.y() * stride + band.area.x() * 4, band.area.width(), band.area.height(), stride,
                    QImage::Format_ARGB32_Premultiplied);
        paintBand(part, band.area, frame, band.snapshot, band.launch);
    };
    if (parts.size() == 1 || workers == 1) {
        for (const Band& band : parts)
            paintOne(band);
        return;
    }
    // The first band on this thread, which would only wait; the frame is
    // done when every band is.
    std::latch done(std::ptrdiff_t(parts.size() - 1));
    for (std::size_t i = 1; i < parts.size(); ++i) {
        QThreadPool::globalInstance()->start([&paintOne, &done, &band = parts[i]] {
            paintOne(band);
            done.count_down();
        });
    }
    paintOne(parts.front());
    done.wait();
}

void GenieRasterRenderer::paintBand(QImage& part, const QRect& band, const Frame& frame, const QImage& snapshot,
                                    const QImage& launch) const
{
    const GenieRenderInputs& in = inputs();
    // Cleared here, each band its own part.
    part.fill(Qt::transparent);
    QPainter painter(&part);
    painter.translate(-band.topLeft());
    // No antialiasing, as the OpenGL path has none.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setPen(Qt::NoPen);
    const QRectF area(band);
    for (const ShadowTriangle& t : frame.shadow) {
        if (!t.bounds.intersects(area))
            continue;
        QLinearGradient fade(t.edgeSide, t.outsideSide);
        fade.setColorAt(0, frame.shadowColor);
        fade.setColorAt(1, Qt::transparent);
        painter.setBrush(fade);
        painter.drawPolygon(t.corners, 3);
    }

    // The snapshot on the material it was taken without, turning into the
    // launch picture near the pill: the launch picture laid over it at the
    // mix (the same as mixing the two where the pictures are opaque).
    // Fading the whole shape needs it composed apart first, as one layer.
    const QRect bounds = frame.bounds.intersected(band);
    if (bounds.isEmpty())
        return;
    const bool layered = frame.opacity < 1;
    QImage layer;
    QPainter layerPainter;
    QPainter* target = &painter;
    if (layered) {
        layer = QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        if (layer.isNull())
            return;
        layer.fill(Qt::transparent);
        layerPainter.begin(&layer);
        layerPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        layerPainter.translate(-bounds.topLeft());
        layerPainter.setPen(Qt::NoPen);
        target = &layerPainter;
    }
    const bool columns = in.layout.transposed;
    const int first = columns ? band.left() : band.top();
    const int last = first + (columns ? band.width() : band.height());
    drawPicture(*target, snapshot, in.layout, frame.rows, frame.ratio, first, last, &m_material, &m_opaqueLines);
    if (frame.launchMix > 0) {
        target->setOpacity(frame.launchMix);
        drawPicture(*target, launch, in.layout, frame.rows, frame.ratio, first, last);
        target->setOpacity(1);
    }
    if (layered) {
        layerPainter.end();
        painter.setOpacity(frame.opacity);
        painter.drawImage(bounds.topLeft(), layer);
        painter.setOpacity(1);
    }

    // Rim along the edge.
    if (frame.rimColor.alpha() > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(frame.rimColor, 0));
        painter.drawPolygon(frame.shape);
    }
}

} // namespace velm
