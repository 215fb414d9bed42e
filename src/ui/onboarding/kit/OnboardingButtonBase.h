#pragma once

#include "ui/kit/ColorScheme.h"

#include <QAbstractButton>
#include <QMargins>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// What the onboarding's buttons share: the hover highlight that shows at
/// once when the pointer enters and fades over 0.3 s when it leaves (and is
/// dropped when the button hides), the press that shrinks the face to 0.97
/// over 0.14 s (neither with reduced motion), and 0.45 opacity when
/// disabled. Subclasses paint their face in paintContent().
class OnboardingButtonBase : public ButtonBase {
    Q_OBJECT
public:
    explicit OnboardingButtonBase(QWidget* parent = nullptr);

    /// The pointer is over the button.
    bool isHovered() const { return m_hovered; }
    /// The hover highlight's strength: 1 while hovered, fading to 0 after.
    qreal hoverAmount() const { return m_hoverAmount; }
    /// The face's current scale (0.97 pressed, 1 at rest).
    qreal pressScale() const;

    static constexpr qreal kDisabledOpacity = 0.45;
    static constexpr qreal kPressedScale = 0.97;
    static constexpr int kHoverFadeMs = 300;
    static constexpr int kPressMs = 140;

signals:
    void hoveredChanged(bool hovered);

protected:
    ColorScheme scheme() const;
    /// Room around the face for its shadows; the face is the rest.
    virtual QMargins faceMargins() const { return {}; }
    /// The face's corner radius; none: a capsule.
    virtual std::optional<qreal> faceCornerRadius() const { return std::nullopt; }
    QRectF faceRect() const;
    bool hitButton(const QPoint& pos) const override;
    /// Paints the button's face and label into `rect` (the face rectangle); the base has set the
    /// disabled opacity and the press scale.
    virtual void paintContent(QPainter& painter, const QRectF& rect) = 0;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void animatePress(bool pressed);

    bool m_hovered = false;
    qreal m_hoverAmount = 0;
    qreal m_pressAmount = 0;
    QVariantAnimation* m_hoverFade;
    QVariantAnimation* m_press;
};

} // namespace velm
