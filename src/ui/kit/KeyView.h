#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class SpringAnimation;

/// A key cap showing one key label ("Ctrl", "K", "Fn"). It may start shrunk
/// and blurred and then springs in (response 0.2 s, no bounce) when it
/// first comes on screen; with reduced motion it shows at rest at once.
class KeyView : public WidgetBase {
    Q_OBJECT
public:
    KeyView(const QString& label, qreal height, qreal radius, qreal startScale = 1, qreal startBlur = 0,
            QWidget* parent = nullptr);

    /// A label's width in character cells: a character whose first code
    /// point is U+2E80 or above (East-Asian wide text, most emoji) counts two.
    static int displayWidth(const QString& label);

    QString label() const { return m_label; }
    qreal scale() const { return m_scale; }
    qreal blur() const { return m_blur; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void paintCap(QPainter& painter, const QRectF& cap) const;

    QString m_label;
    qreal m_height;
    qreal m_radius;
    qreal m_startScale;
    qreal m_startBlur;
    qreal m_scale;
    qreal m_blur;
    SpringAnimation* m_entrance = nullptr;
};

} // namespace velm
