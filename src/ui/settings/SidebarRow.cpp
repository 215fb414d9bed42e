/*
 * Paints one sidebar row and keeps its two states, lit and collapsed. Both are set from outside: a
 * click only emits the button's own signals and leaves m_lit alone. paintEvent() layers the lit
 * background, the icon tile and, unless collapsed, the title, using the entry copied at
 * construction and the current palette.
 */
#include "ui/settings/SidebarRow.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"

#include <QLinearGradient>
#include <QPainter>

namespace velm {

// `entry` needs a tab: tab() dereferences m_entry.tab without a check, here and in every paint.
SidebarRow::SidebarRow(const SettingsSidebarEntry& entry, QWidget* parent) : ButtonBase(parent), m_entry(entry)
{
    setObjectName(QStringLiteral("SidebarRow-") + rawValue(tab()));
    setText(settingsViewTabTitle(tab()));
    setAccessibleName(settingsViewTabTitle(tab()));
    setCheckable(false);
    // Tab reaches the row, while a mouse click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    KitFocusRing::attach(this, kBackgroundRadius);
}

void SidebarRow::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    // Screen readers hear the lit row as the selected one.
    setAccessibleDescription(lit ? tr("Selected") : QString());
    update();
}

void SidebarRow::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    updateGeometry();
    update();
}

QSize SidebarRow::sizeHint() const
{
    // 19 + 2 * 8 = 35 pixels high; the width is only a preference, as the policy lets the row
    // expand.
    return QSize(160, kTileSize + 2 * kPadding);
}

void SidebarRow::paintEvent(QPaintEvent*)
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = QRectF(rect());
    if (m_lit) {
        const QPainterPath shape = continuousRoundedRect(whole, kBackgroundRadius);
        painter.fillPath(shape, whiteAt(dark ? 0.16 : 0.5));
        // The inner glow along the edge.
        painter.setPen(QPen(whiteAt(dark ? 0.1 : 0.25), 1));
        // Half a pixel inwards, with the radius reduced to match, the one-pixel pen fills whole
        // pixels inside the shape.
        painter.drawPath(continuousRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), kBackgroundRadius - 0.5));
    }

    // The tile: the page's colour as a soft top-to-bottom gradient, a faint shadow below.
    const QColor base = dark ? m_entry.darkTile : m_entry.lightTile;
    const QRectF tile(kPadding, (height() - kTileSize) / 2.0, kTileSize, kTileSize);
    // One pixel lower and painted first, so the tile leaves only its bottom edge showing.
    painter.fillPath(continuousRoundedRect(tile.translated(0, 1), kTileRadius), blackAt(0.2));
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    gradient.setColorAt(0, base.lighter(112));
    gradient.setColorAt(1, base);
    painter.fillPath(continuousRoundedRect(tile, kTileRadius), gradient);
    SymbolIcons::paint(painter, tile.adjusted(4, 4, -4, -4), settingsViewTabIcon(tab()), Qt::white);

    // The title stays available as the accessible name.
    if (m_collapsed)
        return;
    QFont font = this->font();
    font.setPixelSize(13);
    painter.setFont(font);
    QColor textColor = palette().color(QPalette::WindowText);
    if (!m_lit)
        textColor.setAlphaF(textColor.alphaF() * 0.8f);
    painter.setPen(textColor);
    // The tile ends at 8 + 19 = 27, so the title starts at 33; a row 160 wide leaves it 119 pixels
    // before it is elided.
    const QRectF textRect(tile.right() + 6, 0, width() - tile.right() - 6 - kPadding, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
}

} // namespace velm
