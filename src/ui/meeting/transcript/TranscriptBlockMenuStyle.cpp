/*
 * Draws context menus as rounded panels with headings, a soft highlight and check marks, on top of
 * the Fusion style. Calling apply gives a menu the shared style and a window shape; Qt then calls
 * the overrides to measure and paint it. The panel painting and the window shape take their
 * outline and fill from the same helpers, so the two agree. Sizing and drawing recognise headings
 * by the same test, so a heading is painted in the height reserved for it.
 */
#include "ui/meeting/transcript/TranscriptBlockMenuStyle.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/meeting/MeetingStyle.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace velm {

namespace {

// QMenu::addSection yields a separator that carries text, and the text is what tells a heading
// from a plain dividing line. The cast gives null for a null option or one of another type, which
// counts as no heading.
bool isHeading(const QStyleOption* option)
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    return item && item->menuItemType == QStyleOptionMenuItem::Separator && !item->text.isEmpty();
}

// A style can be asked to draw without a widget; the application's palette then decides the
// scheme.
ColorScheme schemeOf(const QWidget* widget)
{
    return colorSchemeOf(widget ? widget->palette() : QApplication::palette());
}

QColor panelFill(bool dark)
{
    return dark ? QColor(44, 44, 46) : QColor(250, 250, 250);
}

} // namespace

// QProxyStyle takes ownership of the Fusion style passed to it.
TranscriptBlockMenuStyle::TranscriptBlockMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// Call this before the menu is shown, since changing window flags hides a visible widget.
// QWidget::setStyle takes no ownership, so the shared style can serve many menus. The two
// callbacks hold the menu by reference and read its rectangle and palette at each call, so they
// follow a resize or a change of scheme.
void TranscriptBlockMenuStyle::apply(QMenu& menu, CompositorStatus* status)
{
    // One style for every such menu; it outlives them all.
    static TranscriptBlockMenuStyle* const style = new TranscriptBlockMenuStyle;
    menu.setStyle(style);
    menu.setWindowFlag(Qt::FramelessWindowHint);
    menu.setWindowFlag(Qt::NoDropShadowWindowHint);
    // Without a compositor the corners would show black: the shape keeps
    // the panel opaque and cuts the window to its rounded outline.
    new GlassWindowShape(menu,
                         {[&menu] { return outline(QRectF(menu.rect())); },
                          [&menu] { return panelFill(schemeOf(&menu) == ColorScheme::dark); }, 0, {}},
                         status);
}

// The half-pixel inset centres the one-pixel border on whole pixels: in a menu 200 wide the path
// runs from 0.5 to 199.5, and its stroke fills the columns 0 to 1 and 199 to 200 without being
// clipped.
QPainterPath TranscriptBlockMenuStyle::outline(const QRectF& menuRect)
{
    return GlassWindowShape::roundedRect(menuRect.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius);
}

QFont TranscriptBlockMenuStyle::headingFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

void TranscriptBlockMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                             const QWidget* widget) const
{
    // The border is already stroked together with the panel below, so a separate frame would draw
    // a second one.
    if (element == PE_FrameMenu)
        return;
    if (element == PE_PanelMenu) {
        const ColorScheme scheme = schemeOf(widget);
        const bool dark = scheme == ColorScheme::dark;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(panelFill(dark));
        painter->setPen(QPen(dark ? QColor(255, 255, 255, 38) : QColor(0, 0, 0, 36), 1));
        painter->drawPath(outline(QRectF(option->rect)));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TranscriptBlockMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                           const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const ColorScheme scheme = schemeOf(widget);
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->save();
        if (isHeading(option)) {
            // A heading over the items it introduces, never highlighted.
            painter->setFont(headingFont(item->font));
            painter->setPen(MeetingStyle::color(MeetingStyle::Color::secondaryText, scheme));
            // The text keeps 12 pixels free on both sides, so a row 200 wide elides its heading at
            // 176. The extra 4 at the top push it down, closer to the items below it.
            const QRect text = item->rect.adjusted(12, 4, -12, 0);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              QFontMetrics(painter->font()).elidedText(item->text, Qt::ElideRight, text.width()));
        } else {
            painter->setPen(QPen(MeetingStyle::color(MeetingStyle::Color::separator, scheme), 1));
            const int y = item->rect.center().y();
            painter->drawLine(item->rect.left() + 8, y, item->rect.right() - 8, y);
        }
        painter->restore();
        return;
    }
    // The option is const, so changes for the base style go into a copy, while the original keeps
    // the real selected and checked state for the code below.
    QStyleOptionMenuItem plain = *item;
    // A disabled item under the pointer gets no highlight.
    const bool highlighted = (item->state & State_Selected) && (item->state & State_Enabled);
    if (highlighted) {
        // A rounded fill inside the panel's margins, the text on it in the fill's ink.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(item->palette.color(QPalette::Highlight));
        painter->drawRoundedRect(QRectF(item->rect).adjusted(1, 0.5, -1, -0.5), 5, 5);
        painter->restore();
        // The highlight is already painted, so the base style must only add the text. All three
        // text roles get the highlight's ink, and the selected state is cleared to keep the base
        // from painting its own highlight over this one.
        plain.palette.setColor(QPalette::ButtonText, item->palette.color(QPalette::HighlightedText));
        plain.palette.setColor(QPalette::Text, item->palette.color(QPalette::HighlightedText));
        plain.palette.setColor(QPalette::WindowText, item->palette.color(QPalette::HighlightedText));
        plain.state &= ~State_Selected;
    }
    // A chosen speaker is marked by a check, the others by nothing: no
    // boxes down the side of a list of names.
    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    plain.checkType = QStyleOptionMenuItem::NotCheckable;
    plain.checked = false;
    QProxyStyle::drawControl(element, &plain, painter, widget);
    if (checked) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor ink = highlighted ? item->palette.color(QPalette::HighlightedText)
                                       : MeetingStyle::color(MeetingStyle::Color::primaryText, scheme);
        painter->setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The mark is 10 by 9 pixels. For a row at left 1 and top 0 with height 24 the centre is y
        // 11, so the stroke goes from (10, 11) down to (13.8, 15.5) and up to (20, 6.5).
        const QRectF mark(item->rect.left() + 9, item->rect.center().y() - 4.5, 10, 9);
        QPainterPath path;
        path.moveTo(mark.left(), mark.center().y());
        path.lineTo(mark.left() + mark.width() * 0.38, mark.bottom());
        path.lineTo(mark.right(), mark.top());
        painter->drawPath(path);
        painter->restore();
    }
}

int TranscriptBlockMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuPanelWidth: return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin: return kPanelMargin;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize TranscriptBlockMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                                 const QWidget* widget) const
{
    QSize shown = QProxyStyle::sizeFromContents(type, option, size, widget);
    // The base style's width is kept and only the height changes. Headings get a fixed height;
    // other rows, plain separators included, get at least 24, so 20 becomes 24 and 30 stays.
    if (type == CT_MenuItem && isHeading(option))
        shown.setHeight(kHeadingHeight);
    else if (type == CT_MenuItem)
        shown.setHeight(std::max(shown.height(), 24));
    return shown;
}

} // namespace velm
