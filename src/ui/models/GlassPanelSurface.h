#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The surface of the small floating panels that open from buttons: the
/// drawn panel style with corners of 8 (the desktop offers no system glass
/// material), and around it the panel's soft shadow. The content keeps its
/// own size; the surface adds only the shadow's margin around it.
class GlassPanelSurface : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 8;
    static constexpr qreal kShadowRadius = 10;

    GlassPanelSurface(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    /// Where the content lies within the surface.
    QRect contentRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content;
};

/// Puts `content` on the floating panels' surface. Callers pass the corner
/// radius they would like for a system glass effect; without one the drawn
/// style always has corners of 8.
GlassPanelSurface* glassPanel(QWidget* content, qreal cornerRadius);

/// Measures one widget's rectangle on screen when asked. The widget is held
/// weakly and converted at reading time, so a moved window is read right.
class ScreenRectProbe {
public:
    void attach(QWidget* widget, QRect local = {});
    /// The rectangle in screen coordinates; none when the widget is gone or
    /// not shown in a window.
    std::optional<QRectF> read() const;

private:
    QPointer<QWidget> m_widget;
    QRect m_local;
};

} // namespace velm
