#pragma once

#include "ui/onboarding/kit/OnboardingButtonBase.h"

namespace velm {

class OnboardingKnobs;

/// The compact framed button of the permission rows ("Allow", "Open
/// Settings"): 30 points high, corner 10, medium 12-point label.
class OnboardingSmallButton : public OnboardingButtonBase {
    Q_OBJECT
public:
    OnboardingSmallButton(OnboardingKnobs& knobs, const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal kHeight = 30;
    static constexpr qreal kPadding = 14;
    static constexpr qreal kCornerRadius = 10;

protected:
    QMargins faceMargins() const override { return {4, 2, 4, 5}; }
    std::optional<qreal> faceCornerRadius() const override { return kCornerRadius; }
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    QFont labelFont() const;

    OnboardingKnobs& m_knobs;
};

} // namespace velm
