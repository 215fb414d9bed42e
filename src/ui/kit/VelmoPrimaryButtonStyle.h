#pragma once

#include <QColor>
#include <QProxyStyle>

class QAbstractButton;

namespace velm {

/// The look of the application's small primary buttons: a filled rounded
/// button with white text, at half opacity when disabled, shrinking slightly
/// while pressed.
class VelmoPrimaryButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    static const QColor kBlue;
    static constexpr qreal kCornerRadius = 5.0;
    static constexpr int kHorizontalPadding = 8;
    static constexpr int kVerticalPadding = 3;
    static constexpr qreal kPressedScale = 0.98;

    explicit VelmoPrimaryButtonStyle(const QColor& color = kBlue);

    /// Gives `button` this look; the style belongs to the button.
    static VelmoPrimaryButtonStyle* apply(QAbstractButton* button, const QColor& color = kBlue);

    QColor color() const { return m_color; }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
    QColor m_color;
};

} // namespace velm
