#pragma once

#include <QAbstractButton>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// A progress ring: a faint full track (hidden at exactly 0) and an opaque
/// blue arc from the top, `width` across with `lineWidth` strokes. Changes of
/// the progress sweep with an ease-out.
class CircularProgress : public WidgetBase {
    Q_OBJECT
public:
    CircularProgress(qreal width = 72, qreal lineWidth = 6, QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    /// The arc as drawn now (follows the animation).
    double shownProgress() const { return m_shown; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_width;
    qreal m_lineWidth;
    double m_progress = 0;
    double m_shown = 0;
    QVariantAnimation* m_animation;
};

/// A round close button (`diameter` across) with a white wash of 0.1 while
/// hovered and 0.16 while pressed, the pointing-hand cursor, and the circle
/// as its hit shape. Its icon is the "xmark" symbol unless one is given.
class CloseButton : public ButtonBase {
    Q_OBJECT
public:
    explicit CloseButton(qreal diameter = 28, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool isHovering() const { return m_hovering; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    qreal m_diameter;
    bool m_hovering = false;
};

} // namespace velm
