#pragma once

#include <QProxyStyle>

class QMenu;
class QPainterPath;

namespace velm {

class CompositorStatus;

/// How the transcript's block and selection menus are drawn, as the other
/// menus of the meeting windows: a rounded panel with inner margins, items
/// highlighted by a rounded fill, and a section title ("Reassign this block
/// to") drawn as a small heading that takes no hover rather than as an item.
/// Main thread only.
class TranscriptBlockMenuStyle final : public QProxyStyle {
public:
    static constexpr int kCornerRadius = 8;
    static constexpr int kPanelMargin = 5;
    static constexpr int kHeadingHeight = 24;

    /// Gives `menu` this look: see-through corners where a compositor draws
    /// them, else an opaque panel cut to its rounded outline (following the
    /// compositor while shown). `status` null: CompositorStatus::shared().
    static void apply(QMenu& menu, CompositorStatus* status = nullptr);
    /// The menu's rounded outline in its own coordinates.
    static QPainterPath outline(const QRectF& menuRect);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;

    /// The font of a section heading.
    static QFont headingFont(const QFont& base);

private:
    TranscriptBlockMenuStyle();
};

} // namespace velm
