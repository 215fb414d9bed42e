#include "ui/kit/BackdropBlur.h"

#include "ui/kit/ReusedPicture.h"
#include "ui/kit/SeparableGaussianBlur.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMoveEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace velm {

QImage gaussianBlurred(const QImage& image, qreal radius)
{
    if (!(radius > 0) || image.isNull())
        return image;
    // Qt's blur is only reachable as an effect: blur through a one-item scene.
    // Blurred in device pixels: a pixmap keeps the image's pixel ratio, and
    // the scene would draw it at half its size on a screen of ratio 2.
    QImage devicePixels = image;
    devicePixels.setDevicePixelRatio(1);
    QGraphicsScene scene;
    auto* item = scene.addPixmap(QPixmap::fromImage(devicePixels));
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(radius * 2); // Qt's radius is about twice the Gaussian sigma-based one
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        scene.render(&p, QRectF(), QRectF(0, 0, image.width(), image.height()));
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

namespace {

/// True when this widget or one between it and its window was hidden: a
/// picture taken now is never shown, and showing again takes a new one.
bool hiddenInItsWindow(const QWidget* widget)
{
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
    return false;
}

/// A blur whose radius on a copy shrunk by the factor is still at least
/// this many pixels looks as the full-size blur does once drawn back
/// smoothly; a narrower one would show the shrinking.
constexpr qreal kShrunkRadius = 2;
constexpr int kMostShrinking = 4;

int shrinkingFor(qreal deviceRadius)
{
    return std::clamp(int(deviceRadius / kShrunkRadius), 1, kMostShrinking);
}

/// The sigma to blur a copy shrunk by `factor` with for a blur of `sigma`
/// at full size: the shrinking into blocks and the smooth stretch back
/// spread the picture as a Gaussian of variance factor² / 4 does (in full
/// pixels), which the shrunk blur leaves out.
qreal shrunkSigma(qreal sigma, int factor)
{
    return std::sqrt(std::max<qreal>(0, sigma * sigma / (factor * factor) - 0.25));
}

/// Transparent pixels around a shrunk copy, so that stretching it back
/// blends its edge pixels with transparency rather than repeating them.
constexpr int kShrunkMargin = 1;

/// A picture blurred as it is drawn is drawn in this many bands: each band
/// costs the content's painting setup (its text laid out) once more.
constexpr int kDrawnBands = 4;

/// `image` (premultiplied) shrunk by `factor` in device pixels: each pixel
/// the rounded mean of a factor-square block, where pixels past the
/// image's edge count as transparent; kShrunkMargin transparent pixels around.
QImage shrunkWithMargin(const QImage& image, int factor)
{
    const int width = (image.width() + factor - 1) / factor;
    const int height = (image.height() + factor - 1) / factor;
    QImage out(width + 2 * kShrunkMargin, height + 2 * kShrunkMargin, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QImage in = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int area = factor * factor;
    std::vector<quint32> sums(std::size_t(width) * 4);
    for (int by = 0; by < height; ++by) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = by * factor; y < std::min((by + 1) * factor, in.height()); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(in.constScanLine(y));
            for (int bx = 0; bx < width; ++bx) {
                quint32* sum = &sums[std::size_t(bx) * 4];
                for (int x = bx * factor; x < std::min((bx + 1) * factor, in.width()); ++x) {
                    const QRgb pixel = row[x];
                    sum[0] += qAlpha(pixel);
                    sum[1] += qRed(pixel);
                    sum[2] += qGreen(pixel);
                    sum[3] += qBlue(pixel);
                }
            }
        }
        auto* outRow = reinterpret_cast<QRgb*>(out.scanLine(by + kShrunkMargin)) + kShrunkMargin;
        const auto mean = [area](quint32 sum) { return int((sum + quint32(area) / 2) / quint32(area)); };
        for (int bx = 0; bx < width; ++bx) {
            const quint32* sum = &sums[std::size_t(bx) * 4];
            outRow[bx] = qRgba(mean(sum[1]), mean(sum[2]), mean(sum[3]), mean(sum[0]));
        }
    }
    return out;
}

/// `beneath` laid under `picture` (both premultiplied, the same size) in
/// the `band` pixels along its edges, where `picture` is a blur of
/// `beneath`, perhaps with a veil over it: a veil over the two is the same.
void layBeneathAtEdges(QImage& picture, const QImage& beneath, int band)
{
    const int width = picture.width();
    const int height = picture.height();
    const auto under = [](QRgb* out, const QRgb* in, int from, int to) {
        for (int x = from; x < to; ++x) {
            const QRgb o = out[x];
            const int open = 255 - qAlpha(o);
            if (open == 0)
                continue;
            const QRgb i = in[x];
            const auto add = [open](int value, int below) { return std::min(255, value + (below * open + 127) / 255); };
            out[x] = qRgba(add(qRed(o), qRed(i)), add(qGreen(o), qGreen(i)), add(qBlue(o), qBlue(i)),
                           add(qAlpha(o), qAlpha(i)));
        }
    };
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(beneath.constScanLine(y));
        if (y < band || y >= height - band) {
            under(out, in, 0, width);
        } else {
            under(out, in, 0, std::min(band, width));
            under(out, in, std::max(band, width - band), width);
        }
    }
}

/// `widget` rendered with its window background first fills all it covers
/// with its palette's opaque window colour (whole pixels at a whole pixel ratio).
bool rendersOverOpaqueFill(const QWidget& widget)
{
    return !widget.testAttribute(Qt::WA_OpaquePaintEvent) && !widget.testAttribute(Qt::WA_NoSystemBackground) &&
           widget.mask().isEmpty() && widget.palette().brush(QPalette::Window).isOpaque();
}

/// Every pixel of `image` (premultiplied) fully opaque.
bool opaqueAllOver(const QImage& image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return !image.hasAlphaChannel();
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb all = 0xffffffffu;
        for (int x = 0; x < width; ++x)
            all &= row[x];
        if (qAlpha(all) != 255)
            return false;
    }
    return true;
}

} // namespace

BackdropBlur::BackdropBlur(QWidget* parent) : WidgetBase(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

BackdropBlur::~BackdropBlur() = default;

void BackdropBlur::setRadius(qreal radius)
{
    m_radius = std::isfinite(radius) && radius > 0 ? radius : 0;
    update();
}

void BackdropBlur::refreshBackdrop()
{
    QWidget* window = m_source ? m_source.data() : this->window();
    if (window == this || m_grabbing)
        return;
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = size() * dpr;
    // A picture that may stand in for what lies beneath is needed whole
    // before the paint: blurred band by band while the next band is drawn,
    // into the last picture's memory where it fits (fresh pages of a
    // window-sized picture cost more than drawing into them).
    const bool streaming = m_coversBeneath && m_radius > 0 && shrinkingFor(m_radius * dpr) == 1 && !pixels.isEmpty();
    // A blur still under way reads the last picture: done before its memory is taken over.
    finishPending();
    QImage fresh;
    // The blur's helpers read the picture until it is finished, perhaps after this returns.
    QImage& behind = streaming ? m_taking : fresh;
    if (streaming) {
        // The last pictures let go of their memory, for the new ones to take it over.
        m_behind = QImage();
        m_blurred = QImage();
        m_composed = QImage();
        behind = reusedPicture(m_pictureMemory, pixels);
    }
    if (behind.isNull())
        behind = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    behind.setDevicePixelRatio(dpr);
    std::unique_ptr<SeparableGaussianBlurStream> stream;
    if (streaming)
        stream = std::make_unique<SeparableGaussianBlurStream>(behind, m_radius * dpr, qPremultiply(m_veil.rgba()),
                                                               nullptr, &m_blurMemory);
    // Rendered with this widget left out (its paint does nothing meanwhile,
    // and the window must not leave out what it covers).
    m_grabbing = true;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    const QPoint origin =
        window->isAncestorOf(this) ? mapTo(window, QPoint(0, 0)) : window->mapFromGlobal(mapToGlobal(QPoint(0, 0)));
    const auto flags = QWidget::DrawWindowBackground | QWidget::DrawChildren;
    const int bands = stream ? kDrawnBands : 1;
    // A source that paints every pixel it covers, or is rendered over its
    // opaque window colour, leaves nothing of the last picture: no need to
    // clear it first.
    const bool paintsAll =
        QRect(QPoint(0, 0), window->size()).contains(QRect(origin, size())) &&
        ((m_source && sourcePaintsAllItCovers()) || (rendersOverOpaqueFill(*window) && dpr == std::floor(dpr)));
    int cleared = paintsAll ? pixels.height() : 0;
    for (int i = 0; i < bands; ++i) {
        const int top = height() * i / bands;
        const int bottom = height() * (i + 1) / bands;
        // Each band cleared just before it is drawn, while it is in the cache.
        const int clearTo =
            i + 1 == bands ? pixels.height() : std::min(pixels.height(), int(std::ceil(bottom * dpr)) + 1);
        if (clearTo > cleared)
            std::memset(behind.scanLine(cleared), 0,
                        std::size_t(behind.bytesPerLine()) * std::size_t(clearTo - cleared));
        cleared = std::max(cleared, clearTo);
        // (An empty region would render the whole widget.)
        if (bottom > top)
            window->render(&behind, QPoint(0, top),
                           QRegion(QRect(origin + QPoint(0, top), QSize(width(), bottom - top))), flags);
        // The rows the next band's drawing may still touch held back.
        if (stream)
            stream->rowsDrawn(i + 1 == bands ? pixels.height() : int(bottom * dpr) - 1);
    }
    setAttribute(Qt::WA_OpaquePaintEvent, m_covering);
    m_grabbing = false;
    bool opaque = false;
    if (stream) {
        if (sourcePaintsAllItCovers()) {
            // Whether it stands in for what lies beneath is known once blurred.
            m_blurred = stream->finish(&opaque);
        } else {
            // It cannot stand in: the helpers go on blurring while the
            // window paints what lies beneath, and the paint takes the blur.
            m_pending = std::move(stream);
        }
        m_blurredBlock = 1;
        m_blurredMargin = 0;
        m_blurredRadius = m_radius;
        m_blurredVeil = m_veil;
    } else if (behind.devicePixelRatio() == m_behind.devicePixelRatio() && behind == m_behind) {
        // Rows arriving below, a repaint or a relayout often leave the
        // strip's part of the window as it was: the blur made of it stands.
        return;
    } else {
        m_blurredRadius = -1;
        opaque = m_coversBeneath && opaqueAllOver(behind);
    }
    if (streaming) {
        m_behind = behind;
        if (!m_pending)
            m_taking = QImage(); // m_behind alone holds it again
    } else {
        m_behind = std::move(behind);
    }
    m_shrunk = QImage();
    m_shrinking = 1;
    ++m_version;
    setCovering(m_coversBeneath && opaque && sourcePaintsAllItCovers());
    update();
}

void BackdropBlur::finishPending()
{
    if (!m_pending)
        return;
    m_blurred = m_pending->finish();
    m_pending.reset();
    // The picture is the blur's no more: its memory can be taken over again.
    m_taking = QImage();
}

void BackdropBlur::setCoversBeneath(bool covers)
{
    m_coversBeneath = covers;
    setCovering(covers && !m_behind.isNull() && sourcePaintsAllItCovers() && opaqueAllOver(m_behind));
    update();
}

bool BackdropBlur::sourcePaintsAllItCovers() const
{
    // Its picture is taken with its background, which the window shows
    // beneath only where the source paints it itself: else the picture's
    // edges, where the blur fades, would show a background that is not there.
    const QWidget* source = m_source;
    return source && (source->testAttribute(Qt::WA_OpaquePaintEvent) ||
                      (source->autoFillBackground() && source->palette().brush(source->backgroundRole()).isOpaque()));
}

void BackdropBlur::setCovering(bool covering)
{
    if (covering == m_covering)
        return;
    m_covering = covering;
    setAttribute(Qt::WA_OpaquePaintEvent, covering);
    if (!covering)
        m_composed = QImage();
    emit coversBeneathChanged(covering);
}

void BackdropBlur::setVeil(const QColor& veil)
{
    if (veil == m_veil)
        return;
    m_veil = veil;
    // The blurred picture holds the veil: made again.
    m_blurredRadius = -1;
    m_composedVersion = -1;
    update();
}

void BackdropBlur::refreshBackdropIfShown()
{
    if (!hiddenInItsWindow(this))
        refreshBackdrop();
}

void BackdropBlur::setBackdropSource(QWidget* source)
{
    m_source = source;
    refreshBackdropIfShown();
}

void BackdropBlur::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshBackdrop();
}

void BackdropBlur::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshBackdropIfShown();
}

void BackdropBlur::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Setting the geometry tells of a move even to where it stood: the same
    // part lies behind, and a resize takes its own picture.
    if (event->pos() != event->oldPos())
        refreshBackdropIfShown();
}

void BackdropBlur::makeBlurred()
{
    finishPending();
    // A wide blur at full size costs many frames: blur a shrunk copy
    // (kept while the picture stays) and draw it back stretched.
    const qreal deviceRadius = m_radius * m_behind.devicePixelRatio();
    const int shrinking = shrinkingFor(deviceRadius);
    // The last blur's memory freed first, for the new one to take over:
    // fresh pages cost more than the blur itself.
    m_blurred = QImage();
    if (shrinking == 1) {
        m_blurred = SeparableGaussianBlurStream(m_behind, deviceRadius, qPremultiply(m_veil.rgba())).finish();
        m_blurredBlock = 1;
        m_blurredMargin = 0;
    } else {
        if (m_shrunk.isNull() || m_shrinking != shrinking) {
            m_shrunk = shrunkWithMargin(m_behind, shrinking);
            m_shrinking = shrinking;
        }
        // The veil laid over the margin too: the stretch back then blends
        // veiled pixels, as a veil over the stretched picture would be.
        m_blurred =
            SeparableGaussianBlurStream(m_shrunk, shrunkSigma(deviceRadius, shrinking), qPremultiply(m_veil.rgba()))
                .finish();
        m_blurredBlock = shrinking;
        m_blurredMargin = kShrunkMargin;
    }
    m_blurredRadius = m_radius;
    m_blurredVeil = m_veil;
}

void BackdropBlur::drawBlurred(QPainter& p) const
{
    if (m_blurredBlock == 1) {
        p.drawImage(QPoint(0, 0), m_blurred);
    } else {
        // Each shrunk pixel back over the block it was made of; the margin
        // lies outside, where the stretch fades the edges into transparency
        // as the full-size blur does.
        const qreal block = m_blurredBlock / m_behind.devicePixelRatio();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(-m_blurredMargin, -m_blurredMargin) * block, QSizeF(m_blurred.size()) * block),
                    m_blurred);
    }
}

void BackdropBlur::compose()
{
    // The picture beneath, the blur over it and the veil over both, made
    // once per picture: each frame then copies it.
    m_composed = QImage();
    if (m_blurredRadius != m_radius || m_blurredVeil != m_veil)
        makeBlurred();
    if (m_blurredBlock == 1 && m_blurred.size() == m_behind.size()) {
        m_composed = std::move(m_blurred);
        m_blurredRadius = -1;
        // The full-size blur is opaque but within its reach of the edges,
        // where it fades into transparency: the picture shows beneath there.
        const int reach = separableGaussianReach(m_radius * m_behind.devicePixelRatio());
        layBeneathAtEdges(m_composed, m_behind, reach);
    } else {
        m_composed = m_behind.copy();
        QPainter p(&m_composed);
        drawBlurred(p);
    }
    m_composedVersion = m_version;
    m_composedRadius = m_radius;
}

void BackdropBlur::paintEvent(QPaintEvent*)
{
    if (m_grabbing || m_behind.isNull())
        return;
    finishPending();
    QPainter p(this);
    if (m_covering) {
        if (m_composedVersion != m_version || m_composedRadius != m_radius)
            compose();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), m_composed);
        return;
    }
    if (m_blurredRadius != m_radius || m_blurredVeil != m_veil)
        makeBlurred();
    drawBlurred(p);
}

} // namespace velm
