#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include "ui/kit/WidgetBase.h"

class QPainter;

namespace velm {

class SeparableGaussianBlurStream;

/// A Gaussian blur of `image` by `radius` pixels; transparent edges blur
/// into transparency. The image unchanged for a radius of 0 or less.
QImage gaussianBlurred(const QImage& image, qreal radius);

/// A rectangle that blurs what its window draws behind it, with a radius
/// that can change every frame (animate the `radius` property). The picture
/// behind is taken by rendering the window without this widget when it
/// shows, or moves or resizes while not hidden, or when the owner calls
/// refreshBackdrop() after changing what lies behind; a radius of 0 shows
/// it unchanged. Negative or not-a-number radii count as 0. The radius is the
/// Gaussian's sigma. A radius of four device pixels or more is blurred on a
/// shrunk copy and drawn back smoothly, which looks the same and costs a
/// fraction.
class BackdropBlur : public WidgetBase {
    Q_OBJECT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius)
public:
    explicit BackdropBlur(QWidget* parent = nullptr);
    ~BackdropBlur() override;

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    /// Takes a new picture of what lies behind.
    void refreshBackdrop();
    /// Takes the picture from `source` alone (a sibling's content, say,
    /// without the controls drawn over it) instead of the whole window; null
    /// returns to the window.
    void setBackdropSource(QWidget* source);
    QWidget* backdropSource() const { return m_source; }
    /// A colour laid over the blurred picture (none: transparent).
    void setVeil(const QColor& veil);
    /// When the source paints every pixel it covers (WA_OpaquePaintEvent, or
    /// an opaque background filled) and its picture is opaque all over, the
    /// picture stands in for what lies beneath: it is drawn with the blur and
    /// the veil over it as one opaque picture, and the window leaves out
    /// painting what it covers. The picture is also blurred as it is taken.
    /// A change beneath then shows once the picture is taken again (the
    /// owner calls refreshBackdrop()). Off by default.
    void setCoversBeneath(bool covers);
    /// The picture now stands in for what lies beneath.
    bool coversBeneath() const { return m_covering; }

signals:
    void coversBeneathChanged(bool covers);

protected:
    /// What lies behind, as last taken (null before the first picture).
    const QImage& backdropPicture() const { return m_behind; }
    bool isTakingPicture() const { return m_grabbing; }
    /// Changes whenever a new picture is taken.
    int backdropVersion() const { return m_version; }

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void refreshBackdropIfShown();
    void setCovering(bool covering);
    bool sourcePaintsAllItCovers() const;
    void makeBlurred();
    void drawBlurred(QPainter& painter) const;
    void compose();
    void finishPending();

    qreal m_radius = 0;
    QPointer<QWidget> m_source;
    bool m_grabbing = false;
    QImage m_behind;
    QImage m_composed; ///< covering: m_behind with the blur and the veil over it
    int m_composedVersion = -1;
    qreal m_composedRadius = -1;
    QColor m_veil = Qt::transparent;
    bool m_coversBeneath = false;
    bool m_covering = false;
    QImage m_blurred; ///< each pixel a square of m_blurredBlock device pixels
    int m_blurredBlock = 1;
    int m_blurredMargin = 0; ///< transparent pixels around it
    QImage m_shrunk;         ///< m_behind shrunk by m_shrinking, for wide blurs
    int m_shrinking = 1;
    qreal m_blurredRadius = -1;
    QColor m_blurredVeil; ///< laid over m_blurred
    int m_version = 0;
    QImage m_pictureMemory; ///< what the pictures blurred as they are taken are drawn in
    QImage m_blurMemory;    ///< what their blur is drawn in
    QImage m_taking;        ///< the picture as its blur reads it, while m_pending
    /// The blur of m_behind into m_blurred, still under way; gone before
    /// the pictures it reads.
    std::unique_ptr<SeparableGaussianBlurStream> m_pending;
};

} // namespace velm
