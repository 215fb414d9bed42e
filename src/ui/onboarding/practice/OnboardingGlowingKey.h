#pragma once

#include "ui/aurora/AuroraConfig.h"
#include "ui/onboarding/practice/OnboardingKeycap.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QSequentialAnimationGroup;
class QVariantAnimation;

namespace velm {

class AuroraView;
class ClippedAuroraView;
class OnboardingKnobs;

/// A lit key laid over the drawn keyboard: the keycap with the aurora glowing
/// inside it, pushed down while held, and a white ring that locks a chosen
/// shortcut in (fades in over 0.12 s, then swells to 1.07 while it and the
/// glow fade out over 0.32 s). Every new lock-in generation of 1 or more
/// plays the ring once, cutting a running one short. The aurora is a
/// processor-drawn view: all glowing keys share its one worker pool.
/// The widget reaches `kMargin` beyond the key on every side (the ring's
/// glow). Main thread only.
class OnboardingGlowingKey : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kMargin = 12;

    OnboardingGlowingKey(OnboardingKnobs& knobs, const OnboardingKeyShape& keySpec, qreal height,
                         QWidget* parent = nullptr);

    void setHeld(bool held);
    void setShown(bool shown);
    void setGeneration(int generation);
    void setRehearsing(bool rehearsing);
    void setReduceMotion(bool on);

    const OnboardingKeyShape& keySpec() const { return m_spec; }
    /// The key's rectangle inside this widget.
    QRectF keyRect() const;
    bool isHeld() const { return m_held; }
    bool isShown() const { return m_shown; }
    bool isLocking() const { return m_locking; }
    /// Held or running the lock-in: drawn pushed down with full glow.
    bool looksHeld() const { return m_held || m_locking; }
    qreal glowOpacity() const { return m_glowOpacity; }
    qreal ringScale() const { return m_ringScale; }
    qreal ringOpacity() const { return m_ringOpacity; }
    qreal pressScale() const { return m_pressScale; }
    int activeGeneration() const { return m_activeGeneration; }
    AuroraView& aurora() const;
    KeycapLook look() const;

    /// The aurora inside a key of `size`: invisible while up, eased to a
    /// strong glow from under the key's bottom edge while held.
    static AuroraConfig keyAuroraConfig(const OnboardingKnobs& knobs, bool held, bool rehearsing, QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void placeAurora();
    void animatePress();
    bool dark() const;

    OnboardingKnobs& m_knobs;
    OnboardingKeyShape m_spec;
    qreal m_height;
    bool m_held = false;
    bool m_shown = true;
    bool m_rehearsing = false;
    bool m_reduceMotion = false;
    bool m_locking = false;
    int m_activeGeneration = 0;
    bool m_generationSet = false;
    qreal m_glowOpacity = 1;
    qreal m_ringScale = 1;
    qreal m_ringOpacity = 0;
    qreal m_pressScale = 1;
    ClippedAuroraView* m_aurora;
    QWidget* m_overlay;
    QVariantAnimation* m_press;
    QSequentialAnimationGroup* m_lockIn;
};

} // namespace velm
