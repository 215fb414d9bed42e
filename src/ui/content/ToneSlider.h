#pragma once

#include "ui/kit/DelayScheduler.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class SpringAnimation;

/// A small stepped slider of evenly spaced stops that feels physical: the
/// knob grows while pressed, follows the pointer, stretches with its speed,
/// squeezes when pulled past either end (the rubber-band pull is reported
/// through `overshootChanged`) and springs onto the chosen stop on release.
/// The selection follows the nearest stop during a drag.
///
/// The widget is the hit area: the track plus `kHitSlop` on each side, 24
/// points high; the track starts `kHitSlop` in. With fewer than 2 stops or
/// a track width that is not positive it draws the track alone and ignores
/// input. Main thread only.
class ToneSlider : public WidgetBase {
    Q_OBJECT
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY isDraggingChanged)
    Q_PROPERTY(qreal overshoot READ overshoot NOTIFY overshootChanged)
public:
    static constexpr qreal kTrackHeight = 6;
    static constexpr qreal kKnobWidth = 20;
    static constexpr qreal kKnobHeight = 16;
    static constexpr qreal kHitSlop = 24;
    static constexpr qreal kHeight = 24;
    static constexpr qreal kMaxStretch = 0.35;
    static constexpr qreal kStretchFullSpeed = 550;

    ToneSlider(int stopCount, QWidget* parent = nullptr, qreal trackWidth = 100);
    ~ToneSlider() override;

    int selectedIndex() const { return m_selectedIndex; }
    /// From the owner: clamped to the stops; the knob jumps there without
    /// an animation. A change is signalled like any other.
    void setSelectedIndex(int index);
    bool isDragging() const { return m_isDragging; }
    qreal overshoot() const { return m_overshoot; }
    int stopCount() const { return m_stopCount; }
    qreal trackWidth() const { return m_trackWidth; }
    /// Whether the slider takes input: at least 2 stops and a positive track.
    bool isUsable() const;

    /// The value accessibility reports, supplied by the owner.
    void setAccessibilityValueText(const QString& text) { m_accessibilityValueText = text; }
    QString accessibilityValueText() const { return m_accessibilityValueText; }
    /// Accessibility's adjustable action: one stop up or down, clamped.
    void increment();
    void decrement();

    /// The knob's speed stretch now, 0 to `kMaxStretch`.
    qreal stretch() const { return m_stretch; }
    /// The knob's position now, as a fraction of the track.
    qreal displayedFraction() const;
    /// The knob's scale from being pressed, 1 to 1.2.
    qreal pressScale() const { return m_pressScale; }

    /// The stretch relaxes through this (tests step it by hand).
    void setScheduler(DelayScheduler& scheduler) { m_scheduler = &scheduler; }

    // The geometry rules, pure.
    /// The nearest stop of a fraction; exactly halfway picks the higher one.
    static int stopIndex(qreal fraction, int stopCount);
    struct Pull {
        qreal fraction;
        qreal overshoot;
    };
    /// Fraction and rubber-band pull of a pointer `x` from the track's start.
    static Pull fractionAndOvershoot(qreal x, qreal trackWidth);
    /// The knob's width for a pull: narrows with it, never below its height.
    static qreal knobWidth(qreal overshoot, qreal restWidth = kKnobWidth, qreal height = kKnobHeight);
    /// Centres of the tick marks: the interior stops.
    static QList<qreal> tickCentres(int stopCount, qreal trackWidth);
    /// The fill from the track's middle to `fraction`: (start, width).
    static std::pair<qreal, qreal> fillSpan(qreal fraction, qreal trackWidth);

    // The gesture, as the mouse handlers drive it; `time` in seconds.
    void dragChanged(QPointF position, QPointF translation, double time);
    void dragEnded(QPointF position);
    /// Speed stretch from a knob position sample.
    void updateStretch(qreal position, double time);

    QSize sizeHint() const override;

signals:
    /// The selected stop changed (drag, click, accessibility or owner).
    void selectedIndexChanged(int index);
    void isDraggingChanged(bool dragging);
    /// The rubber-band pull: negative past the start, positive past the end.
    void overshootChanged(qreal overshoot);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setDragging(bool dragging);
    void setOvershoot(qreal overshoot);
    void writeSelection(int index);
    void springTo(SpringAnimation* animation, qreal from, qreal to);
    void animateActive();
    void cancelStretchDecay();
    qreal restFraction() const;

    int m_stopCount;
    qreal m_trackWidth;
    int m_selectedIndex = 0;
    bool m_isDragging = false;
    qreal m_overshoot = 0;
    QString m_accessibilityValueText;

    std::optional<qreal> m_dragFraction;
    bool m_dragMoved = false;
    bool m_isHovering = false;
    std::optional<std::pair<qreal, double>> m_lastDragSample;
    std::shared_ptr<DelayScheduler::Handle> m_stretchDecay; ///< the pending relaxation
    DelayScheduler* m_scheduler;
    QPointF m_pressPosition;
    bool m_pressed = false;

    // Shown values and their motion.
    qreal m_knobFraction = 0; ///< where the knob is drawn when no drag holds it
    qreal m_stretch = 0;
    qreal m_pressScale = 1;
    qreal m_active = 0; ///< 0 at rest, 1 while hovered or dragged
    SpringAnimation* m_snap;
    SpringAnimation* m_stretchFollow;
    SpringAnimation* m_stretchDecaySpring;
    SpringAnimation* m_stretchSnap;
    SpringAnimation* m_pressSpring;
    QVariantAnimation* m_activeAnimation;
};

} // namespace velm
