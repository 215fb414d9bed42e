#pragma once

#include "ui/onboarding/kit/OnboardingButtonBase.h"
#include "ui/onboarding/kit/OnboardingPose.h"

#include <QColor>
#include <QImage>

#include <optional>

class QVariantAnimation;

namespace velm {

class OnboardingKnobs;

/// The large call to action at the foot of an onboarding step ("Continue").
/// Its face comes from the knobs; it answers Ctrl+Return; an optional seal
/// stands before the title; an optional sizing title keeps its width
/// steady; a new title rises in out of a blur while the old one lifts away
/// (a plain cross-fade with reduced motion). With `boostsAurora` its hover
/// is written to the knobs' `ctaHovered`, and cleared when it hides.
class OnboardingContinueButton : public OnboardingButtonBase {
    Q_OBJECT
public:
    OnboardingContinueButton(OnboardingKnobs& knobs, const QString& title, QWidget* parent = nullptr);
    ~OnboardingContinueButton() override;

    QString title() const { return text(); }
    /// Shows `title`, swapping it in when it differs from the current one.
    void setTitle(const QString& title);
    void setSizingTitle(const QString& sizingTitle);
    QString sizingTitle() const { return m_sizingTitle; }
    /// A seal symbol in `color` before the title; nullopt removes it.
    void setSealColor(std::optional<QColor> color);
    void setBoostsAurora(bool boosts);
    bool boostsAurora() const { return m_boostsAurora; }

    /// Poses of the outgoing and incoming title at `seconds` into a swap.
    static OnboardingPose outgoingPose(qreal seconds, bool reducedMotion);
    static OnboardingPose incomingPose(qreal seconds, bool reducedMotion);
    static constexpr qreal kSwapSeconds = 0.30; ///< 0.06 delay + 0.24 rise
    /// Whether a title swap is running.
    bool isSwapping() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QMargins faceMargins() const override;
    std::optional<qreal> faceCornerRadius() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;
    void changeEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    qreal rowWidth(const QString& title) const;
    void paintRow(QPainter& painter, const QRectF& rect, const QString& title) const;
    QImage rowSnapshot(const QString& title) const;

    OnboardingKnobs& m_knobs;
    QString m_sizingTitle;
    std::optional<QColor> m_sealColor;
    bool m_boostsAurora = false;
    QString m_outgoingTitle;
    QImage m_outgoing;
    QImage m_incoming;
    qreal m_swapSeconds = kSwapSeconds;
    QVariantAnimation* m_swap;
};

} // namespace velm
