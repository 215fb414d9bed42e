#pragma once

#include <QColor>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QGraphicsDropShadowEffect;

namespace velm {

/// Gives any content the primary look in a chosen colour: white text on a
/// rounded fill, flat in the dark appearance, a gradient with a soft coloured
/// shadow in the light one.
class VelmoPrimaryModifier : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 5.0;
    static constexpr int kHorizontalPadding = 7;
    static constexpr int kVerticalPadding = 3;

    /// Takes `content` as its child, padded on all sides.
    explicit VelmoPrimaryModifier(QWidget* content, const QColor& color, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyScheme();

    QWidget* m_content;
    QColor m_color;
    QGraphicsDropShadowEffect* m_shadow = nullptr;
};

} // namespace velm
