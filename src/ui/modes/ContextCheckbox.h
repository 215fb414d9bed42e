#pragma once

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// One context option of a custom mode: a 16-point rounded box and its
/// label; a click anywhere on the row flips it. The box follows the window's
/// scheme: on, black (85 % in light appearance) with a white check mark;
/// off, a faint fill; always a hairline outline. Main thread only.
class ContextCheckbox : public ButtonBase {
    Q_OBJECT
public:
    static constexpr int kBoxSize = 16;
    static constexpr qreal kBoxRadius = 4;
    static constexpr int kSpacing = 6;

    explicit ContextCheckbox(const QString& label, QWidget* parent = nullptr);

    /// The box's square in the widget.
    QRect boxRect() const;
    /// The box's fill and outline colours for a state and scheme.
    static QColor fillColor(bool on, bool dark);
    static QColor outlineColor(bool dark);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

} // namespace velm
