#pragma once

#include "ui/onboarding/kit/OnboardingButtonBase.h"

namespace velm {

/// The plain text button of a step's lesser choice: 12-point text at 0.55
/// opacity, full while hovered.
class OnboardingSecondaryButton : public OnboardingButtonBase {
    Q_OBJECT
public:
    explicit OnboardingSecondaryButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    /// The text's opacity now: 0.7 at rest (still 4.5:1 on the window), 1 hovered.
    qreal textOpacity() const { return 0.7 + 0.3 * hoverAmount(); }

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    QFont labelFont() const;
};

} // namespace velm
