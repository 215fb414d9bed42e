/*
 * Draws a capsule with the agent's logo, a subtitle and two optional badges, and reports clicks as
 * signals without acting on them itself. setContent() stores the values and sets the width, and
 * geometry() lays the parts out anew from those values for sizing, painting and hit testing alike.
 * Hovering the logo swaps it for a close mark, and that hover state also decides whether a click
 * there counts.
 */
#include "ui/agent/ChatSurfaceHeaderPill.h"

#include "ui/agent/ChatSurfaceContent.h"
#include "ui/agent/ChatSurfaceHeaderPillAccessible.h"
#include "ui/agent/ChatSurfacePaint.h"
#include "ui/content/AgentLogo.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/SymbolIcons.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace velm {

namespace {

constexpr qreal kPadX = 10, kPadY = 7, kLogo = 20, kLogoGap = 8, kItemGap = 12;
/// The subtitle never pushes the pill past the widest panel.
constexpr qreal kMostSubtitleWidth = 360;

QColor alpha(QColor color, qreal value)
{
    color.setAlphaF(float(value));
    return color;
}

QFont sized(QFont font, int pixels, QFont::Weight weight)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QString bypassText()
{
    return QCoreApplication::translate("ChatSurface", "bypass");
}

} // namespace

ChatSurfaceHeaderPill::ChatSurfaceHeaderPill(QWidget* parent) : WidgetBase(parent)
{
    // Without tracking, move events arrive only while a button is held, and hovering the logo
    // would go unnoticed.
    setMouseTracking(true);
    setFixedHeight(kHeight);
    setObjectName(QStringLiteral("ChatSurfaceHeaderPill"));
    KitAccessibility::registerInterface("velm::ChatSurfaceHeaderPill", [](QObject* object) -> QAccessibleInterface* {
        return new ChatSurfaceHeaderPillAccessible(static_cast<QWidget*>(object));
    });
}

void ChatSurfaceHeaderPill::setContent(const QString& agent, const QString& subtitle, bool bypass, int waitingSessions)
{
    const QString shown = ChatSurfaceContent::visibleControlCharacters(subtitle);
    // The subtitle is compared in its converted form because that is what is stored; comparing the
    // raw text would see a change on every call with a control character in it.
    if (agent == m_agent && shown == m_subtitle && bypass == m_bypass && waitingSessions == m_waiting)
        return;
    m_agent = agent;
    m_subtitle = shown;
    m_bypass = bypass;
    m_waiting = waitingSessions;
    setToolTip(bypass ? QCoreApplication::translate("ChatSurface", "Bypass permissions active — click × to revoke")
                      : QString());
    // Subtitle and badges all affect the width, so it is set again after the fields are stored,
    // rounded up so that the last part isn't cut.
    setFixedWidth(int(std::ceil(geometry().width)));
    update();
}

void ChatSurfaceHeaderPill::setTextOpacity(double opacity)
{
    if (opacity == m_textOpacity)
        return;
    m_textOpacity = opacity;
    update();
}

QString ChatSurfaceHeaderPill::waitingCountText() const
{
    // One less than the number passed in: 3 gives "2". For 0 or 1 there is no text, matching the
    // condition for the badge in geometry() and paintEvent().
    return m_waiting >= 2 ? QString::number(m_waiting - 1) : QString();
}

QFont ChatSurfaceHeaderPill::subtitleFont() const
{
    return sized(font(), 12, QFont::Medium);
}

// Places the parts from left to right, with x as the running edge. A badge that isn't shown keeps
// its default rectangle, so test m_bypass or m_waiting before using one.
ChatSurfaceHeaderPill::Geometry ChatSurfaceHeaderPill::geometry() const
{
    Geometry g;
    qreal x = kPadX;
    const qreal mid = kHeight / 2.0;
    g.logo = QRectF(x, mid - kLogo / 2, kLogo, kLogo);
    x += kLogo + kLogoGap;
    // Whole pixels, rounded up: the text is drawn with whole-pixel metrics.
    const qreal textWidth =
        std::min<qreal>(std::ceil(QFontMetricsF(subtitleFont()).horizontalAdvance(m_subtitle)), kMostSubtitleWidth);
    g.subtitle = QRectF(x, 0, textWidth, kHeight);
    x += textWidth;
    if (m_bypass) {
        x += kItemGap;
        const qreal text = QFontMetricsF(sized(font(), 12, QFont::Normal)).horizontalAdvance(bypassText());
        // Padding, icon, gap, text, gap, close mark and padding add up to the text's width plus
        // 41. paintEvent() relies on the same numbers: its text starts 19 in (4 + 9 + 6) and is 25
        // narrower than the distance to the close mark (19 + 6).
        const qreal width = 4 + 9 + 6 + text + 6 + 12 + 4;
        g.bypass = QRectF(x, mid - 9, width, 18);
        g.bypassClose = QRectF(g.bypass.right() - 4 - 12, mid - 6, 12, 12);
        x += width;
    }
    if (m_waiting >= 2) {
        x += kItemGap;
        // Measured in the font paintEvent() draws with; a change to one needs the other. The extra
        // 20 leaves 10 on each side of the centred number.
        const qreal text = QFontMetricsF(sized(font(), 11, QFont::DemiBold)).horizontalAdvance(waitingCountText());
        g.count = QRectF(x, mid - 9, text + 20, 18);
        x += g.count.width();
    }
    g.width = x + kPadX;
    return g;
}

QString ChatSurfaceHeaderPill::shownSubtitle() const
{
    const QFontMetricsF metrics(subtitleFont());
    // The limit is the one geometry() caps the subtitle's rectangle at, so a longer text is elided
    // to fit it.
    if (metrics.horizontalAdvance(m_subtitle) <= kMostSubtitleWidth)
        return m_subtitle;
    return metrics.elidedText(m_subtitle, Qt::ElideRight, kMostSubtitleWidth);
}

QRectF ChatSurfaceHeaderPill::logoRect() const
{
    return geometry().logo;
}

QRectF ChatSurfaceHeaderPill::bypassCloseRect() const
{
    return geometry().bypassClose;
}

QSize ChatSurfaceHeaderPill::sizeHint() const
{
    return {int(std::ceil(geometry().width)), kHeight};
}

void ChatSurfaceHeaderPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const Geometry g = geometry();
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    ChatSurfacePaint::material(painter, capsule, dark);
    ChatSurfacePaint::doubleBorder(painter, QRectF(rect()), height() / 2.0, dark);

    const QColor ink = dark ? Qt::white : Qt::black;
    if (m_logoHovered) {
        SymbolIcons::paint(painter, g.logo.adjusted(5, 5, -5, -5), QStringLiteral("xmark"),
                           alpha(ink, dark ? 0.7 : 0.6));
    } else {
        QPainterPath clip;
        clip.addRoundedRect(g.logo, 6, 6);
        // The rounded clip is meant for the logo only. Without the restore, everything painted
        // afterwards would be cut to the logo's rectangle.
        painter.save();
        painter.setClipPath(clip);
        AgentLogo::paint(painter, g.logo, m_agent.toLower());
        painter.restore();
    }
    painter.setOpacity(m_textOpacity);
    painter.setFont(subtitleFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(g.subtitle, Qt::AlignLeft | Qt::AlignVCenter, shownSubtitle());
    // The text opacity fades the subtitle alone, so it is reset before the badges are drawn.
    painter.setOpacity(1);
    const QColor badgeFill = dark ? alpha(Qt::white, 0.16) : alpha(Qt::black, 0.10);
    const QColor badgeInk = alpha(ink, 0.8);
    if (m_bypass) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(badgeFill);
        painter.drawRoundedRect(g.bypass, 9, 9);
        SymbolIcons::paint(painter, QRectF(g.bypass.left() + 4, g.bypass.center().y() - 4.5, 9, 9),
                           QStringLiteral("forward"), alpha(ink, dark ? 0.5 : 0.4));
        painter.setFont(sized(font(), 12, QFont::Normal));
        painter.setPen(badgeInk);
        painter.drawText(QRectF(g.bypass.left() + 19, g.bypass.top(), g.bypassClose.left() - g.bypass.left() - 25,
                                g.bypass.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, bypassText());
        SymbolIcons::paint(painter, g.bypassClose, QStringLiteral("xmark.circle.fill"), alpha(ink, 0.2));
    }
    if (m_waiting >= 2) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(badgeFill);
        painter.drawRoundedRect(g.count, 9, 9);
        painter.setFont(sized(font(), 11, QFont::DemiBold));
        painter.setPen(badgeInk);
        painter.drawText(g.count, Qt::AlignCenter, waitingCountText());
    }
}

void ChatSurfaceHeaderPill::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = geometry().logo.contains(event->position());
    // Repaints only when the pointer crosses the logo's edge, not on every move.
    if (over != m_logoHovered) {
        m_logoHovered = over;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void ChatSurfaceHeaderPill::leaveEvent(QEvent* event)
{
    // No move event follows once the pointer has left, so the close mark would stay if the hover
    // weren't cleared here.
    if (m_logoHovered) {
        m_logoHovered = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void ChatSurfaceHeaderPill::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Geometry g = geometry();
    // The 12-pixel mark accepts clicks within 18 × 18 pixels. The m_bypass test is needed because
    // an absent badge's empty rectangle, enlarged the same way, would catch clicks at the pill's
    // top-left corner.
    if (m_bypass && g.bypassClose.adjusted(-3, -3, 3, 3).contains(event->position())) {
        emit revokeBypassRequested();
        return;
    }
    // Only the close mark over the logo asks; the rest of the pill does nothing.
    if (m_logoHovered && g.logo.contains(event->position()))
        emit disableRequested();
}

void ChatSurfaceHeaderPill::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* disable = menu.addAction(QCoreApplication::translate("ChatSurface", "Disable for session"));
    // The menu entry emits the same signal as the close mark, so both ways reach the same
    // receivers.
    connect(disable, &QAction::triggered, this, &ChatSurfaceHeaderPill::disableRequested);
    menu.exec(event->globalPos());
}

} // namespace velm
