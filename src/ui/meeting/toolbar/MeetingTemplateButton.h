#pragma once

#include <QAbstractButton>

#include <functional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class GlassPress;
class MeetingEasedValue;
class MeetingHoverFade;

/// The toolbar's template control: a glass capsule with the displayed
/// template's icon and an up-down chevron, emphasised while hovered or while
/// its menu is open, with the glass press while held. The name is not drawn; it is in
/// the accessible name and the tooltip.
class MeetingTemplateButton : public ButtonBase {
    Q_OBJECT
public:
    /// The menu's emphasis comes and goes over 0.2 s and the dimming of a
    /// busy summary over 0.25 s, both on the menu curve.
    static constexpr int kMenuEmphasisMs = 200;
    static constexpr int kBusyFadeMs = 250;
    static constexpr qreal kBusyOpacity = 0.45;

    /// `clock` (seconds) times the animations; none: the motion clock.
    explicit MeetingTemplateButton(QWidget* parent = nullptr, std::function<double()> clock = {});

    /// The displayed template; `busy` while its summary is being generated
    /// (dimmed and disabled; enabled again, it stays dimmed).
    void setTemplate(const QString& icon, const QString& name, bool busy);
    void setMenuOpen(bool open);
    bool isMenuOpen() const { return m_menuOpen; }
    /// Held down (the menu's trigger takes the presses, so it tells).
    void setHeld(bool held);
    bool isHovered() const;
    const QString& icon() const { return m_icon; }
    /// 0 … 1: how far the open menu's emphasis is shown now.
    qreal menuEmphasis() const;
    /// The button's opacity now: 1, or 0.45 while the summary is busy.
    qreal contentOpacity() const;
    QSize sizeHint() const override { return {46, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_icon = QStringLiteral("doc.text");
    GlassPress* m_press;
    MeetingHoverFade* m_hover;
    MeetingEasedValue* m_emphasis;
    MeetingEasedValue* m_opacity;
    bool m_menuOpen = false;
};

} // namespace velm
