#pragma once

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The small painted buttons of the templates editor: a symbol with an
/// optional caption on a rounded plate whose fill and border follow the
/// pointer. The whole plate takes clicks. A disabled button draws at 40 %.
class MeetingTemplateActionButton : public ButtonBase {
    Q_OBJECT
public:
    enum class Look {
        outline, ///< "Reset to default" and "New template": a thin border, a faint fill on hover
        trash,   ///< delete: a bare symbol that turns red on a red plate
        tinted,  ///< "Apply template": the accent on an accent tint
        filled,  ///< "Add to my templates": white on the accent
    };

    MeetingTemplateActionButton(Look look, QString symbol, const QString& caption, QWidget* parent = nullptr);

    Look look() const { return m_look; }
    bool isHovered() const { return m_hovered; }
    /// Caption hidden, symbol centred (the compact "New template").
    void setSymbolOnly(bool symbolOnly);
    /// Content centred instead of leading.
    void setCentred(bool centred);
    void setFixedPlateHeight(int height)
    {
        m_height = height;
        updateGeometry();
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont captionFont() const;
    int symbolSize() const;

    Look m_look;
    QString m_symbol;
    bool m_hovered = false;
    bool m_symbolOnly = false;
    bool m_centred = true;
    int m_height = 24;
};

} // namespace velm
