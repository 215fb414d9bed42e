#pragma once

#include "ui/kit/ColorScheme.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The small capital tag beside an option's name ("RECOMMENDED"): a
/// rounded plate whose letters are cut out of it, so they show whatever lies
/// behind the tag. It brightens while its row is hovered.
class PickerRowTag : public WidgetBase {
    Q_OBJECT
public:
    explicit PickerRowTag(QString label, QWidget* parent = nullptr);

    /// Set for rows outside a picker panel that track hover themselves;
    /// unset, the tag follows `setRowHovering` (false by default).
    void setExplicitHovering(std::optional<bool> hovering);
    void setRowHovering(bool hovering);
    bool isHovering() const { return m_explicitHovering.value_or(m_rowHovering); }

    static QFont font();
    static QSizeF sizeFor(const QString& label);
    static QColor color(bool hovering, ColorScheme scheme);
    /// The tag at `scale` pixels per point, transparent inside the letters.
    static QImage image(const QString& label, bool hovering, ColorScheme scheme, qreal scale);
    /// Draws the tag with its top-left corner at `topLeft`.
    static void paint(QPainter& painter, QPointF topLeft, const QString& label, bool hovering, ColorScheme scheme);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    std::optional<bool> m_explicitHovering;
    bool m_rowHovering = false;
};

} // namespace velm
