#pragma once

#include "ui/kit/ColorScheme.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// The full-width rounded panel that frames a step's main content: a soft
/// white fill that can carry a darkened picture, and a fine glassy rim
/// (inner highlight, darker outer line) over the content that takes no
/// pointer events. Content margins 16 by 14; give it a layout.
class OnboardingMainContainer : public WidgetBase {
    Q_OBJECT
public:
    explicit OnboardingMainContainer(QWidget* parent = nullptr);

    /// A picture by name (see loadBackgroundImage); empty for the plain fill.
    void setBackgroundImageName(const QString& name);
    QString backgroundImageName() const { return m_imageName; }
    /// The picture itself, replacing what the name loaded.
    void setBackgroundImage(const QImage& image);
    /// Scale of the picture about its bottom centre (1 fills unscaled).
    void setBackgroundImageZoom(qreal zoom);

    /// The PNG of that name from the application's resources
    /// (":/velm/onboarding/<name>.png"); a null image when there is none.
    static QImage loadBackgroundImage(const QString& name);

    /// The rim's inner highlight: white 0.42 over a picture, else (0.18; 0.9).
    static QColor highlightColor(ColorScheme scheme, bool hasPicture);
    static constexpr qreal kCornerRadius = 18;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    QString m_imageName;
    QImage m_image;
    qreal m_zoom = 1;
    QWidget* m_edge = nullptr;
};

/// The onboarding card: the application's card background (corner 18,
/// hover highlight) with content margins 16 by 14. Give it a layout.
class OnboardingCard : public WidgetBase {
    Q_OBJECT
public:
    explicit OnboardingCard(QWidget* parent = nullptr);

    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }
    static constexpr qreal kCornerRadius = 18;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hovered = false;
    qreal m_hoverAmount = 0;
    QVariantAnimation* m_hoverFade;
};

/// A rounded square (corner 0.26 of its side) filled with a gradient of one
/// colour, a white symbol of 0.55 of its side in the middle.
class OnboardingIconChip : public WidgetBase {
    Q_OBJECT
public:
    OnboardingIconChip(const QString& symbolName, const QColor& color, qreal size, QWidget* parent = nullptr);

    static qreal cornerRadius(qreal size) { return size * 0.26; }
    static qreal symbolSize(qreal size) { return size * 0.55; }
    static void paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_color;
    qreal m_size;
};

/// The colour under the onboarding window's content: a translucent tint
/// where a compositing manager can show what lies behind, opaque where none
/// runs (the corners and the tint would show black).
QColor onboardingWindowTint(ColorScheme scheme, bool composited);

} // namespace velm
