#pragma once

#include "ui/meeting/share/NoteAppIcon.h"

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// The round button of the note destinations: a faint circle behind its
/// label that darkens while hovered and while pressed, and shrinks label and
/// circle to 96 % while pressed (easing over 0.13 s). The label is a
/// destination's application icon (28 points in the 48-point button) or a
/// symbol. The caller gives the accessible name and tooltip. Main thread only.
class NoteAppButton : public ButtonBase {
    Q_OBJECT
public:
    static constexpr qreal kSide = 48;
    static constexpr qreal kIconSide = 28;
    static constexpr qreal kSymbolSide = 16;
    static constexpr qreal kRestAlpha = 0.045;
    static constexpr qreal kHoverAlpha = 0.09;
    static constexpr qreal kPressedAlpha = 0.12;
    static constexpr qreal kPressedScale = 0.96;
    static constexpr int kPressMilliseconds = 130;

    explicit NoteAppButton(QWidget* parent = nullptr);

    /// Shows the destination's application icon.
    void setDestination(const MeetingNoteDestination& destination);
    /// Shows a symbol ("magnifyingglass") in the secondary ink instead.
    void setSymbol(const QString& symbolName);
    /// The note being dragged is over this button: an accent circle (15 %,
    /// with a 1-point 60 % line inside its edge) lies behind it.
    void setDropHighlighted(bool highlighted);
    bool isDropHighlighted() const { return m_dropHighlighted; }

    const NoteAppIcon& appIcon() const { return m_icon; }
    QString symbol() const { return m_symbol; }
    bool isHovering() const { return m_hovering; }
    /// 0 at rest, 1 fully pressed; follows the pressed state over 0.13 s.
    qreal pressProgress() const { return m_pressProgress; }
    /// The circle's opacity now.
    qreal circleAlpha() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void animatePress(bool pressed);

    NoteAppIcon m_icon;
    QString m_symbol;
    bool m_hovering = false;
    bool m_dropHighlighted = false;
    qreal m_pressProgress = 0;
    QVariantAnimation* m_press;
};

} // namespace velm
