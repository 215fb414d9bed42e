#pragma once

#include <QList>
#include <QMargins>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The keyboard focus ring of a painted control: a 2-point ring in the
/// accent colour just outside the control's shape, shown while the control
/// has the focus that came by Tab or Shift+Tab (a click shows none). It is
/// drawn over the control from its window (or scrolling viewport), so the
/// control's parent does not cut it, follows the control's geometry, takes no pointer and stays out of
/// the accessible tree. Return on a focused button clicks it, like Space.
class KitFocusRing : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 2;
    static constexpr qreal kGap = 1; ///< between the control's shape and the ring
    static constexpr int kOutset = 4;

    /// Attaches a ring to `control` (once; later calls return the same ring).
    /// `cornerRadius` is the control's corner radius; none: a capsule (or circle).
    static KitFocusRing* attach(QWidget* control, std::optional<qreal> cornerRadius = std::nullopt);
    /// The ring attached to `control`, if any.
    static KitFocusRing* of(const QWidget* control);
    /// Also shows the ring round the control while `inner` (the text field
    /// inside a framed field, say) has the keyboard focus that came by Tab.
    void followFocusOf(QWidget* inner);

    ~KitFocusRing() override;

    QWidget* control() const { return m_control; }
    /// For a control whose shape sits inside its rectangle (room for a
    /// shadow): the shape's inset and corner radius (none: a capsule).
    void setShape(const QMargins& inset, std::optional<qreal> cornerRadius);
    bool isShown() const { return isVisible(); }
    /// The ring's centre line, in this widget's coordinates.
    QPainterPath ringPath() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    KitFocusRing(QWidget* control, std::optional<qreal> cornerRadius);
    QWidget* host() const;
    void follow();
    void showRing(bool shown);
    void watchAncestors(QWidget* target);
    /// The focus is on the control or on one of the widgets it follows.
    bool holdsFocus() const;
    void focusEvent(QEvent* event);

    QPointer<QWidget> m_control;
    std::optional<qreal> m_radius;
    QMargins m_inset;
    QList<QPointer<QWidget>> m_ancestors;
    QList<QPointer<QWidget>> m_focusSources;
};

} // namespace velm
