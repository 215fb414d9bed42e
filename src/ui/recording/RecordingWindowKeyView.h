#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QPainter;

namespace velm {

/// One key cap of a shortcut hint ("Ctrl", "Space", "⏎"): the label on a
/// faint rounded plate whose bottom-right corner may have its own radius.
/// "Esc" is drawn small in the bottom-left corner, as on a keyboard.
class RecordingWindowKeyView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 18;
    static constexpr qreal kRadius = 4;

    explicit RecordingWindowKeyView(const QString& label, qreal height = kHeight, qreal radius = kRadius,
                                    qreal bottomTrailingRadius = kRadius, QWidget* parent = nullptr);

    /// Each character counts one; East Asian wide characters (above U+2E7F) two.
    static int displayWidth(const QString& label);
    /// 18 points plus 6 for every further character width ("Esc" gives 30).
    static qreal capWidth(const QString& label);
    /// Draws a cap with its top-left corner at `origin`, for views that paint
    /// their caps themselves.
    static void paintCap(QPainter& painter, const QPointF& origin, const QString& label, bool dark,
                         qreal height = kHeight, qreal radius = kRadius, qreal bottomTrailingRadius = kRadius);

    QString label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    qreal m_height;
    qreal m_radius;
    qreal m_bottomTrailingRadius;
};

} // namespace velm
