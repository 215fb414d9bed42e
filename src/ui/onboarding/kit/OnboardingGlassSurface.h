#pragma once

#include <QImage>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class OnboardingKnobs;

/// Content on the large onboarding button's face (fill, half-point border,
/// two shadows) without its hover and press, optionally over a blur of the
/// widgets beneath it. The blur keeps the corner radius it was first shown
/// with. The face leaves a margin around it for the shadows; give the
/// surface a layout for its content.
class OnboardingGlassSurface : public WidgetBase {
    Q_OBJECT
public:
    OnboardingGlassSurface(OnboardingKnobs& knobs, qreal cornerRadius, bool quiet, bool blursBackdrop,
                           QWidget* parent = nullptr);

    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }
    bool blursBackdrop() const { return m_blursBackdrop; }
    /// The corner radius the backdrop blur keeps.
    qreal backdropCornerRadius() const { return m_backdropRadius; }
    /// Takes a new picture of what lies beneath (after it changed).
    void refreshBackdrop();
    QRectF faceRect() const;

    static constexpr qreal kBackdropBlurRadius = 20;
    static const QMargins kShadowMargins;

    /// What `target`'s window draws beneath `target` (its ancestors and the
    /// siblings stacked under it), at the target's pixel ratio.
    static QImage renderBeneath(QWidget* target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    OnboardingKnobs& m_knobs;
    qreal m_cornerRadius;
    bool m_quiet;
    bool m_blursBackdrop;
    qreal m_backdropRadius = -1; ///< set when the blur first shows
    QImage m_backdrop;
    bool m_refreshing = false;
    QWidget* m_border = nullptr;
};

} // namespace velm
