#pragma once

#include "modes/OnboardingToastItem.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// One onboarding tip card: the icon tile, the bold title with a "Dismiss"
/// button at its trailing edge, and the body text, on a rounded translucent
/// plate with an outline and two shadows. `contentOpacity` fades all but
/// the plate. Fills the width it is given. Main thread only.
class OnboardingToastCard : public WidgetBase {
    Q_OBJECT
public:
    /// Room around the plate for its shadows.
    static constexpr int kShadowMargin = 20;

    explicit OnboardingToastCard(const OnboardingToastItem& item, QWidget* parent = nullptr);

    const OnboardingToastItem& item() const { return m_item; }
    void setContentOpacity(double opacity);
    double contentOpacity() const { return m_contentOpacity; }
    bool isHoveringDismiss() const { return m_hoveringDismiss; }
    /// The clickable area of "Dismiss": 12 points beyond its text.
    QRectF dismissHitRect() const;
    /// The plate's rectangle inside the widget.
    QRectF plateRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

signals:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Layout {
        QRectF plate, icon, title, dismiss, body;
    };
    Layout layoutFor(int width) const;
    void setHoveringDismiss(bool hovering);

    OnboardingToastItem m_item;
    double m_contentOpacity = 1;
    bool m_hoveringDismiss = false;
    double m_hoverAmount = 0;
    bool m_pressed = false;
    QVariantAnimation* m_hoverAnimation = nullptr;
};

} // namespace velm
