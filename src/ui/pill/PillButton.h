#pragma once

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// One of the pill's round icon buttons: a glyph on a 40 x 32 plate that
/// shows while hovered, active or recording (red then). Reports hovering so
/// the pill can time its hints. Main thread only.
class PillButton : public ButtonBase {
    Q_OBJECT
public:
    enum class Glyph { sparkle, record, expand };

    PillButton(Glyph glyph, const QString& accessibleName, QWidget* parent = nullptr);

    void setPlate(bool active, bool recording, bool suppressHover);
    /// Revealed buttons are opaque at full size; hidden ones faint and small.
    void setRevealed(bool revealed);
    bool isRevealed() const { return m_revealed; }
    bool isHovered() const { return m_hovered; }
    /// Draws the button as if the pointer rested on it (the gallery).
    void setHoveredForPicture(bool hovered);

    QSize sizeHint() const override { return {40, 32}; }

signals:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintGlyph(QPainter& painter, const QRectF& box) const;

    Glyph m_glyph;
    bool m_active = false;
    bool m_recording = false;
    bool m_suppressHover = false;
    bool m_revealed = false;
    bool m_hovered = false;
};

} // namespace velm
