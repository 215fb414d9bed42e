#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace velm {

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
class BackdropBlur : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius)
public:
    explicit BackdropBlur(QWidget* parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    /// Takes a new picture of what lies behind.
    void refreshBackdrop();
    /// Takes the picture from `source` alone (a sibling's content, say,
    /// without the controls drawn over it) instead of the whole window; null
    /// returns to the window.
    void setBackdropSource(QWidget* source);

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

    qreal m_radius = 0;
    QPointer<QWidget> m_source;
    bool m_grabbing = false;
    QImage m_behind;
    QImage m_blurred; ///< each pixel a square of m_blurredBlock device pixels
    int m_blurredBlock = 1;
    int m_blurredMargin = 0; ///< transparent pixels around it
    QImage m_shrunk; ///< m_behind shrunk by m_shrinking, for wide blurs
    int m_shrinking = 1;
    qreal m_blurredRadius = -1;
    int m_version = 0;
};

} // namespace velm
