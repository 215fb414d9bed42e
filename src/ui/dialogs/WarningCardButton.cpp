/*
 * Draws a warning card's button as a capsule whose colours depend on its kind, its role and the
 * palette's scheme. The two colour functions are static and hold no state, so they can be asked
 * without a button; paintEvent() calls them each time, which is why setRole() needs only a
 * repaint.
 */
#include "ui/dialogs/WarningCardButton.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"

#include <QPainter>

namespace velm {

const QColor WarningCardButton::kAccentBlue(0x00, 0x91, 0xFF);

WarningCardButton::WarningCardButton(Kind kind, PrimaryButtonRole role, const QString& text, QWidget* parent)
    : ButtonBase(parent), m_kind(kind), m_role(role)
{
    setText(text);
    // Tab reaches it only inside its card, which keeps the keyboard there.
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::attach(this);
    setCursor(Qt::PointingHandCursor);
    QFont font = WarningConfig::measuringFont();
    font.setWeight(QFont::Medium);
    setFont(font);
}

void WarningCardButton::setRole(PrimaryButtonRole role)
{
    m_role = role;
    update();
}

QColor WarningCardButton::textColor(Kind kind, PrimaryButtonRole role, ColorScheme scheme)
{
    const QColor label = scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
    // Each role returns inside the switch, so what follows concerns secondary buttons only.
    if (kind == Kind::primary) {
        switch (role) {
        case PrimaryButtonRole::normal: return Qt::white;
        case PrimaryButtonRole::destructive: return destructiveRed(scheme);
        case PrimaryButtonRole::dark: return label;
        }
    }
    if (role == PrimaryButtonRole::normal)
        return scheme == ColorScheme::dark ? QColor(Qt::white) : label;
    return label;
}

QColor WarningCardButton::fillColor(Kind kind, PrimaryButtonRole role, ColorScheme scheme)
{
    const QColor neutral = scheme == ColorScheme::dark ? whiteAt(0.12) : blackAt(0.10);
    if (kind == Kind::primary) {
        switch (role) {
        case PrimaryButtonRole::normal: return kAccentBlue;
        case PrimaryButtonRole::destructive: return QColor::fromRgbF(1, 0, 0, 0.10f);
        case PrimaryButtonRole::dark: return neutral;
        }
    }
    // Beside a normal primary button the secondary one takes a faint tint of the same blue; the
    // other roles get the neutral fill.
    if (role == PrimaryButtonRole::normal) {
        QColor tint = kAccentBlue;
        tint.setAlphaF(scheme == ColorScheme::dark ? 0.20f : 0.12f);
        return tint;
    }
    return neutral;
}

QSize WarningCardButton::sizeHint() const
{
    // Leaves 12 pixels on each side, while painting reserves only 8, so at its hinted width the
    // text has 8 to spare before it is elided.
    return {fontMetrics().horizontalAdvance(text()) + 24, kHeight};
}

void WarningCardButton::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect());
    QColor fill = fillColor(m_kind, m_role, scheme);
    // Pressing strengthens the fill by 30 %, for example from 0.10 to 0.13; the cap keeps an
    // opaque fill from passing 1.
    if (isDown())
        fill.setAlphaF(std::min(1.0f, fill.alphaF() * 1.3f));
    // Half the height as radius makes the ends round: 14 at a height of 28.
    painter.fillPath(continuousRoundedRect(capsule, capsule.height() / 2), fill);
    painter.setPen(textColor(m_kind, m_role, scheme));
    painter.setFont(font());
    painter.drawText(capsule.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width() - 16));
}

} // namespace velm
