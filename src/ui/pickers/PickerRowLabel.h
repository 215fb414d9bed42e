#pragma once

#include "ui/pickers/GlassPickerRowStyle.h"

#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The standard content of a menu row: the icon in an 18-point column (so
/// every title starts 32 points from the row's leading edge whatever the
/// icon's width), the title on one line cut with an ellipsis, and a
/// checkmark on the checked row; 28 points high with 6 points of padding.
/// The widget also draws GlassPickerRowStyle behind itself while hovered;
/// the caller decides what hovering, checking and clicking mean.
class PickerRowLabel : public WidgetBase {
    Q_OBJECT
public:
    /// Draws the icon centred in the given rectangle in the given colour.
    using IconPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;

    PickerRowLabel(QString title, bool checked, IconPainter icon, QWidget* parent = nullptr);
    /// The common case: a symbol of the kit's icon set, 13 points.
    PickerRowLabel(QString title, bool checked, const QString& symbolName, QWidget* parent = nullptr);

    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    bool isHovering() const { return m_hovering; }
    void setHovering(bool hovering);

    static constexpr qreal kHeight = 28;
    static constexpr qreal kPadding = 6;
    static constexpr qreal kIconWidth = 18;
    static constexpr qreal kSpacing = 8;
    /// Where the title starts: padding, icon column, spacing.
    static constexpr qreal kTitleOffset = kPadding + kIconWidth + kSpacing;

    /// The title's rectangle in a row of `rowRect` (without the mark when unchecked).
    static QRectF titleRect(const QRectF& rowRect, bool checked);
    /// Paints a row label into `rowRect` in `color`.
    static void paint(QPainter& painter, const QRectF& rowRect, const QString& title, bool checked,
                      const IconPainter& icon, const QColor& color);

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_title;
    bool m_checked;
    IconPainter m_icon;
    bool m_hovering = false;
};

} // namespace velm
