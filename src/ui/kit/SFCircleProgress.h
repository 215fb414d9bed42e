#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QPainter;
class QVariantAnimation;

namespace velm {

/// A compact progress ring drawn with the "circle" symbol: a grey track at
/// 0.3 and over it the same ring revealed clockwise from 12 o'clock up to
/// the fraction (a pie-shaped mask), in the inherited text colour.
class SFCircleProgress : public WidgetBase {
    Q_OBJECT
public:
    explicit SFCircleProgress(qreal size = 16, QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);

    QSize sizeHint() const override;

    /// The ring in `box` (a square), its revealed part in `color`, for lists that paint their rows.
    static void paint(QPainter& painter, const QRectF& box, double progress, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
    double m_progress = 0;
};

/// Marks a setting as experimental: a small capsule saying "Experimental",
/// grey while the setting is off, blue while it is on, changing over 0.3 s
/// (ease-in-out), also when it first shows. Tooltip "Experimental Feature".
class ExperimentalFeatureIcon : public WidgetBase {
    Q_OBJECT
public:
    explicit ExperimentalFeatureIcon(bool isOn = false, QWidget* parent = nullptr);

    bool isOn() const { return m_isOn; }
    void setOn(bool on);
    /// 0 = grey, 1 = lit (follows the animation).
    qreal lit() const { return m_lit; }

    QSize sizeHint() const override;
    /// The capsule's words.
    static QString text();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void animateTo(bool on);

    bool m_isOn;
    qreal m_lit = 0;
    QVariantAnimation* m_animation;
};

} // namespace velm
