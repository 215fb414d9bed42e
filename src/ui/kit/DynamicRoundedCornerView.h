#pragma once

#include "ui/kit/WindowDragger.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The rounded surface behind a floating window's content: a translucent
/// material (an opaque one where the window system cannot show see-through
/// pixels) with corners of `cornerRadius`. Owners give the view a layout with
/// their content; the material stays underneath, pinned to all four edges.
class DynamicRoundedCornerView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kDefaultCornerRadius = 16.0;

    explicit DynamicRoundedCornerView(QWidget* parent = nullptr);
    DynamicRoundedCornerView(const QRect& frame, QWidget* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    /// Applies the radius to the view and to its material.
    void setCornerRadius(qreal radius);

    /// The material layer, for owners that tune it.
    QWidget* visualEffectView() const { return m_visualEffectView; }

    /// Whether the material may be see-through; false where the window
    /// system does not composite.
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);

    /// Lets a press on the bare surface move the window.
    void setMovesWindow(bool movesWindow) { m_movesWindow = movesWindow; }
    bool movesWindow() const { return m_movesWindow; }

    /// The window colour of the palette, see-through when translucent.
    QColor materialColor() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setUp();

    qreal m_cornerRadius = kDefaultCornerRadius;
    QWidget* m_visualEffectView = nullptr;
    bool m_translucent = true;
    bool m_movesWindow = false;
    WindowDragger m_dragger;
};

} // namespace velm
