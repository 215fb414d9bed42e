/*
 * A button that paints its own plate, icon and name and, for custom templates, holds a star toggle
 * as a child widget. Its setters return early when nothing changed; otherwise they store the
 * state, refresh the accessible text where it depends on it, and schedule a repaint. Enter and
 * leave events go through `setHovered`, which shows or hides the star, while `paintEvent` shortens
 * the name to leave room for it.
 */
#include "ui/meeting/templates/MeetingTemplateRow.h"

#include "ui/kit/FavoriteStarButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/templates/MeetingTemplatesStyle.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace velm {

namespace {

// `placeStar` and `paintEvent` both compute from these, which keeps the name clear of the star.
constexpr int kPadding = 8;
constexpr int kRowGap = 7;
constexpr int kIconFrame = 18;
constexpr int kStarBox = 20;

} // namespace

MeetingTemplateRow::MeetingTemplateRow(Kind kind, QString key, QWidget* parent)
    : ButtonBase(parent), m_kind(kind), m_key(std::move(key))
{
    setObjectName(QStringLiteral("MeetingTemplateRow"));
    setFocusPolicy(Qt::TabFocus);
    // Selection is set from outside through `setSelected`; a click does not toggle it.
    setCheckable(false);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(28);
    // Inside the row: the list's viewport is exactly as wide as its rows.
    KitFocusRing::attach(this)->setShape(QMargins(3, 3, 3, 3), 4);
    // Other kinds leave `m_star` null, so each later use tests it first.
    if (m_kind == Kind::custom) {
        m_star = new FavoriteStarButton(this);
        m_star->setCursor(Qt::PointingHandCursor);
        m_star->hide();
        connect(m_star, &QAbstractButton::clicked, this, [this] { emit starClicked(m_key); });
    }
}

void MeetingTemplateRow::setContent(const QString& iconName, const QString& displayName, bool starred)
{
    // A null string equals an empty one, so without the `isNull` test a new row given an empty
    // name and icon would return here and never get its star help or accessible text.
    if (iconName == m_icon && displayName == m_name && starred == m_starred && !m_name.isNull())
        return;
    m_icon = iconName;
    m_name = displayName;
    m_starred = starred;
    if (m_star) {
        m_star->setFavorite(starred);
        const QString help = starred ? tr("Remove from the summary dropdown") : tr("Show in the summary dropdown");
        m_star->setToolTip(help);
        m_star->setAccessibleName(help);
    }
    describe();
    update();
}

void MeetingTemplateRow::describe()
{
    setText(m_name);
    setAccessibleName(m_name);
    QString description;
    if (m_kind == Kind::suggestion)
        description = tr("Suggested template");
    else if (m_kind == Kind::custom)
        description = m_starred ? tr("Shown in the summary dropdown") : tr("Not in the summary dropdown");
    // A selected, starred custom row reads "Selected, Shown in the summary dropdown"; an
    // unselected built-in row has an empty description.
    if (m_selected)
        description = description.isEmpty() ? tr("Selected") : tr("Selected, %1").arg(description);
    setAccessibleDescription(description);
}

void MeetingTemplateRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    describe();
    update();
}

void MeetingTemplateRow::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    if (m_star) {
        m_star->setVisible(hovered);
        placeStar();
    }
    update();
    // Emitted last, so a listener already finds the new hover state and star visibility.
    emit hoveredChanged(hovered);
}

void MeetingTemplateRow::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void MeetingTemplateRow::leaveEvent(QEvent* event)
{
    // Qt sends a parent no leave event when the pointer moves onto its child, so the star stays up
    // while it is pointed at.
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void MeetingTemplateRow::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeStar();
}

void MeetingTemplateRow::placeStar()
{
    // In a row 200 wide and 28 high the star lands at x 172, y 4, ending 8 pixels from the right
    // edge.
    if (m_star)
        m_star->setGeometry(width() - kPadding - kStarBox, (height() - kStarBox) / 2, kStarBox, kStarBox);
}

void MeetingTemplateRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    // Selection wins over hover, so a selected row looks the same plate-wise when pointed at.
    const qreal fill = m_selected ? 0.10 : (m_hovered ? 0.05 : 0.0);
    if (fill > 0) {
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(plate, MeetingTemplatesStyle::primaryAt(pal, fill));
    }
    const QColor ink = MeetingTemplatesStyle::primary(pal);
    const QRectF iconRect(kPadding + (kIconFrame - 12) / 2.0, (height() - 12) / 2.0, 12, 12);
    SymbolIcons::paint(painter, iconRect, MeetingTemplatesStyle::displayedIcon(m_icon), ink);

    const int nameLeft = kPadding + kIconFrame + kRowGap;
    const bool starSpace = m_kind == Kind::custom && m_hovered;
    // At width 200 the name may run from 33 to 192, or to 165 while a custom row is hovered, 7
    // pixels short of the star.
    const int nameRight = width() - kPadding - (starSpace ? kStarBox + kRowGap : 0);
    const QFont nameFont = MeetingTemplatesStyle::font(font(), 12, m_selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(nameFont);
    painter.setPen(ink);
    // At the minimum width of 40 the right limit is 32, left of the start at 33, so the width is
    // clamped to 0.
    const QRect nameRect(nameLeft, 0, std::max(0, nameRight - nameLeft), height());
    // One line: line breaks in a stored name would otherwise be drawn as boxes.
    QString line = m_name;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Measured in the font it is drawn with: the heavier selected weight can shorten a name that
    // fits unselected.
    const QString shown = QFontMetrics(nameFont).elidedText(line, Qt::ElideRight, nameRect.width());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace velm
