#pragma once

#include <QAbstractButton>

namespace velm {

class GlassPress;
class MeetingHoverFade;

/// The toolbar's template control: a glass capsule with the displayed
/// template's icon and an up-down chevron, emphasised while hovered or while
/// its menu is open, with the glass press while held. The name is not drawn; it is in
/// the accessible name and the tooltip.
class MeetingTemplateButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit MeetingTemplateButton(QWidget* parent = nullptr);

    /// The displayed template; `busy` while its summary is being generated
    /// (dimmed and disabled).
    void setTemplate(const QString& icon, const QString& name, bool busy);
    void setMenuOpen(bool open);
    bool isMenuOpen() const { return m_menuOpen; }
    /// Held down (the menu's trigger takes the presses, so it tells).
    void setHeld(bool held);
    bool isHovered() const;
    const QString& icon() const { return m_icon; }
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
    bool m_menuOpen = false;
};

} // namespace velm
