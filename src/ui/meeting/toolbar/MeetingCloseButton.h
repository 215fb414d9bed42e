#pragma once

#include "ui/kit/ColorScheme.h"

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The small round red close control of the tour's meeting window: grey and
/// without its cross while the window is inactive. The glyph is 14 points;
/// the button takes clicks 2 points beside it and 6 points above and below.
class MeetingCloseButton : public ButtonBase {
    Q_OBJECT
public:
    static constexpr int kGlyph = 14;
    static constexpr int kSideMargin = 2;
    static constexpr int kVerticalMargin = 6;

    explicit MeetingCloseButton(QWidget* parent = nullptr);

    static QColor closeColour(bool windowActive, ColorScheme scheme);
    /// The glyph's rectangle inside the button.
    QRect glyphRect() const;
    bool isWindowActive() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_hovering = false;
};

} // namespace velm
