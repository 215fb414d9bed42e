#pragma once

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>

#include <functional>

class QWidget;

namespace velm {

class CompositorStatus;

/// Keeps a frameless, see-through top-level window right for the desktop it
/// is on, and switches while it is shown when a compositing manager starts
/// or stops:
/// - with a compositor the window stays translucent; under its shape it is
///   backed by its themed fill at `compositedBacking` opacity, so that text
///   drawn on it never has another application's text showing through (1
///   for pop-up lists, which are opaque always);
/// - without one every pixel of the window is opaque (the themed fill under
///   the whole window) and the window is cut to its shape by a mask, so the
///   desktop, not black, shows around the rounded outline.
/// The window keeps its translucent visual either way: changing it would
/// need a new native window.
class GlassWindowShape final : public QObject {
    Q_OBJECT
public:
    struct Style {
        /// The drawn outline in window coordinates; empty: the whole window.
        std::function<QPainterPath()> shape;
        /// The opaque themed fill; unset: the window palette's window colour.
        std::function<QColor()> fill;
        /// How opaque the fill under the shape is with a compositor (0..1).
        qreal compositedBacking = 0;
        /// The window's mask with a compositor (the part that takes clicks);
        /// unset: none.
        std::function<QRegion()> compositedMask;
        /// What the window draws under its shape hides what lies behind it
        /// almost wholly (with a compositor too): there it counts as
        /// covering our own windows below, whose views then stop animating.
        bool hidesWhatLiesBehind = false;
    };

    /// `status` null: CompositorStatus::shared(). Call before the window is
    /// first shown.
    GlassWindowShape(QWidget& window, Style style, CompositorStatus* status = nullptr);

    /// The window draws opaque and is cut to its shape (no compositor).
    bool isOpaque() const { return m_opaque; }
    /// Cuts the window again after its shape changed (a resize does this itself).
    void reshape();
    /// The region the window is cut to without a compositor.
    QRegion shapeRegion() const;

    /// A rounded rectangle as the shape of a window.
    static QPainterPath roundedRect(const QRectF& rect, qreal radius);

signals:
    void opaqueChanged(bool opaque);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(bool composited);
    QPainterPath currentShape() const;
    QColor currentFill() const;
    void paintBacking(const QRegion& region);
    void tellCoverage();

    QPointer<QWidget> m_window;
    Style m_style;
    bool m_opaque = false;
    quintptr m_toldId = 0;
    QRegion m_toldArea;
};

} // namespace velm
