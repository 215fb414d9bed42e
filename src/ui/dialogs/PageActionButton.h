#pragma once

#include <QAbstractButton>
#include <QString>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// A page-level text button with an optional symbol on a rounded fill that
/// brightens over 0.1 s while hovered; the whole pill takes clicks. Main
/// thread only.
class PageActionButton : public ButtonBase {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 8;
    static constexpr int kHoverMs = 100;

    PageActionButton(const QString& title, std::optional<QString> systemImage, QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    /// The fill for an appearance and hover amount (0 … 1).
    static QColor fillColor(bool dark, qreal hover);
    /// Space left of the content: 6 with a symbol, 10 without.
    int leadingPadding() const { return m_systemImage ? 6 : 10; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    std::optional<QString> m_systemImage;
    bool m_hovered = false;
    qreal m_hoverAmount = 0;
    QVariantAnimation* m_hoverAnimation;
};

} // namespace velm
