#pragma once

#include <QAbstractButton>

namespace velm {

/// The toolbar's template control: a glass capsule with the displayed
/// template's icon and an up-down chevron. The name is not drawn; it is in
/// the accessible name and the tooltip.
class MeetingTemplateButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit MeetingTemplateButton(QWidget* parent = nullptr);

    /// The displayed template; `busy` while its summary is being generated
    /// (dimmed and disabled).
    void setTemplate(const QString& icon, const QString& name, bool busy);
    void setMenuOpen(bool open);
    const QString& icon() const { return m_icon; }
    QSize sizeHint() const override { return {46, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_icon = QStringLiteral("doc.text");
    bool m_hovered = false;
    bool m_menuOpen = false;
};

} // namespace velm
