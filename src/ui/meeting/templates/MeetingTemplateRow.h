#pragma once

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

class FavoriteStarButton;

/// One row of the templates list: the template's symbol and display name,
/// 28 points high on a rounded plate that shows selection and hover. A row
/// of the user's own templates shows the star toggle while hovered; the
/// built-in row and suggestion rows never do. Names are drawn as plain text.
class MeetingTemplateRow : public ButtonBase {
    Q_OBJECT
public:
    enum class Kind { builtIn, custom, suggestion };

    MeetingTemplateRow(Kind kind, QString key, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    const QString& key() const { return m_key; }
    const QString& displayName() const { return m_name; }

    /// Takes what the row shows; repaints only on a change.
    void setContent(const QString& iconName, const QString& displayName, bool starred);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }
    /// The star toggle, or null on rows that have none.
    FavoriteStarButton* star() const { return m_star; }

    QSize sizeHint() const override { return QSize(100, 28); }
    QSize minimumSizeHint() const override { return QSize(40, 28); }

signals:
    void starClicked(const QString& key);
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovered(bool hovered);
    void placeStar();
    void describe();

    Kind m_kind;
    QString m_key;
    QString m_icon;
    QString m_name;
    bool m_starred = false;
    bool m_selected = false;
    bool m_hovered = false;
    FavoriteStarButton* m_star = nullptr;
};

} // namespace velm
