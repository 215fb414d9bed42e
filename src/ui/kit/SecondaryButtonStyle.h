#pragma once

#include <QProxyStyle>

class QAbstractButton;

namespace velm {

/// The look of quiet secondary buttons: a faint rounded fill with a hairline
/// border in the light appearance, adapted to the dark one. No pressed look.
class SecondaryButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 5.0;
    static constexpr int kHorizontalPadding = 7;
    static constexpr int kVerticalPadding = 3;
    static constexpr int kOuterPadding = 1;

    explicit SecondaryButtonStyle(bool isDisabled = false);

    /// Gives `button` this look; the style belongs to the button.
    static SecondaryButtonStyle* apply(QAbstractButton* button, bool isDisabled = false);

    bool isDisabled() const { return m_isDisabled; }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
    bool m_isDisabled;
};

} // namespace velm
