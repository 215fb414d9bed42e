/*
 * Draws the visible news items as a stack of cards and lets the front one be opened or dismissed.
 * reload() fills m_items from the store and builds one hidden card widget for each; placement()
 * says where a card stands, and paintEvent() blends two placements by m_progress and renders the
 * cards itself. Mouse, keyboard and screen reader end in the same activateFront() and
 * dismissFront(). A dismissal sets m_dismissingID, plays the move, and only then tells the store,
 * whose dismissedIDsChanged signal leads back to reload().
 */
#include "ui/settings/SidebarWhatsNewStack.h"

#include "shell/WhatsNewStore.h"
#include "ui/content/IntelligenceLogo.h"
#include "ui/dialogs/WhatsNewDateText.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/KitItemAccessible.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/settings/SettingsWindowController.h"

#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QRegion>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

/// Lines of `text` that fit `width`, the last one elided.
QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    // QTextLayout breaks the text line by line until maxLines - 1 lines are taken; the last line
    // then gets all the remaining text, elided to the width. With two lines, the first is wrapped
    // and the second carries the rest.
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before textLength() is read, as it decides where the line
        // breaks.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // simplified() turns line breaks within the rest into spaces, so it stays on one line.
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

qreal mix(qreal from, qreal to, qreal amount)
{
    return from + (to - from) * amount;
}

/// The whole pixels that a card drawn into `card` fills with its opaque
/// ground: the outline's straight parts, clear of the continuous corners
/// (which bend over about 1.53 radii) and of the antialiased edge.
QRegion opaqueGround(const QRectF& card)
{
    const qreal scaleX = card.width() / WhatsNewCardView::kSize.width();
    const qreal scaleY = card.height() / WhatsNewCardView::kSize.height();
    const qreal edge = 1.5;
    const qreal cornerX = 2 * WhatsNewCardView::kCornerRadius * scaleX + edge;
    const qreal cornerY = 2 * WhatsNewCardView::kCornerRadius * scaleY + edge;
    // Rounds inwards, so a pixel only partly covered is left out: 1.5 to 10.5 gives pixels 2 to 9.
    // QRect's second corner is inclusive, hence the minus one; an area too small yields an empty
    // rectangle.
    const auto inside = [](const QRectF& r) {
        const QPoint topLeft(int(std::ceil(r.left())), int(std::ceil(r.top())));
        const QPoint end(int(std::floor(r.right())), int(std::floor(r.bottom())));
        return end.x() > topLeft.x() && end.y() > topLeft.y() ? QRect(topLeft, end - QPoint(1, 1)) : QRect();
    };
    // Two overlapping bars form a cross: the first spans the width between the corner zones, the
    // second the height. Only the four corners stay out.
    QRegion ground(inside(card.adjusted(edge, cornerY, -edge, -cornerY)));
    ground += inside(card.adjusted(cornerX, edge, -cornerX, -edge));
    return ground;
}

} // namespace

// The body reads m_item, as `item` has been moved from. The logo is a child widget, so the stack's
// render() call has to include children.
WhatsNewCardView::WhatsNewCardView(WhatsNewItem item, QWidget* parent) : WidgetBase(parent), m_item(std::move(item))
{
    setFixedSize(kSize);
    m_date = WhatsNewDateText::format(m_item.date, WhatsNewDateText::preferredLanguageCode());
    auto* logo = new IntelligenceLogo(m_item.provider, 0, false, false, 0.75, this);
    logo->setGeometry(8, 8, 14, 14);
    setAccessibleName(m_item.title);
}

// In the unscaled coordinates of the card: hit tests and the focus ring shift it by the top left
// of frontCardRect().
QRect WhatsNewCardView::closeMarkRect()
{
    return QRect(kSize.width() - 8 - 14, 8, 14, 14);
}

// No update() here: the card is hidden, and the stack calls this just before it renders the card.
void WhatsNewCardView::setContentOpacity(qreal opacity)
{
    m_contentOpacity = opacity;
}

void WhatsNewCardView::setCloseHovered(bool hovered)
{
    m_closeHovered = hovered;
}

void WhatsNewCardView::paintEvent(QPaintEvent* event)
{
    // A card behind the front one is asked for the strip that shows: text
    // elsewhere is neither shaped nor drawn.
    const QRegion& asked = event->region();
    const auto wanted = [&asked](const QRectF& area) { return asked.intersects(area.toAlignedRect()); };
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(card, kCornerRadius);
    // The veil over the sidebar (the stack stands on the sidebar's plain fill).
    painter.fillPath(shape, dark ? QColor(QStringLiteral("#2A2A29")) : QColor(QStringLiteral("#F6F6F5")));
    painter.fillPath(shape, whiteAt(dark ? 0.04 : 0.45));
    painter.setPen(QPen(dark ? whiteAt(0.08) : blackAt(0.08), 1));
    painter.drawPath(shape);

    // Set only after the ground and outline are drawn: a card behind fades its text and mark but
    // keeps a solid ground over the cards further back.
    painter.setOpacity(m_contentOpacity);
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    // Nine-pixel text never reaches its full ink on screen: it is drawn
    // darker (lighter) than larger secondary text to read at 4.5:1.
    painter.setPen(dark ? whiteAt(0.75) : blackAt(0.75));
    if (const QRectF date(8 + 14 + 5, 8, 100, 14); wanted(date))
        painter.drawText(date, Qt::AlignLeft | Qt::AlignVCenter, m_date);
    // Seven points of thin strokes: faint ink would leave the mark at well
    // under the 3:1 an icon needs.
    const qreal closeOpacity = m_closeHovered ? 1.0 : 0.85;
    SymbolIcons::paint(painter, QRectF(closeMarkRect()).adjusted(3.5, 3.5, -3.5, -3.5), QStringLiteral("xmark"),
                       dark ? whiteAt(closeOpacity) : blackAt(closeOpacity));

    QFont titleFont = font();
    titleFont.setPixelSize(11);
    painter.setFont(titleFont);
    painter.setPen(dark ? whiteAt(0.85) : blackAt(0.85));
    const qreal textWidth = width() - 16;
    const QFontMetricsF titleMetrics(titleFont);
    qreal y = 8 + 14 + 2 + 3;
    if (const QRectF title(8, y, textWidth, titleMetrics.height()); wanted(title))
        painter.drawText(title, Qt::AlignLeft | Qt::TextSingleLine,
                         titleMetrics.elidedText(m_item.title, Qt::ElideRight, textWidth));
    // y moves on even when the title was skipped, so the description keeps its place whatever
    // strip is asked for.
    y += titleMetrics.height() + 3;
    painter.setFont(small);
    painter.setPen(dark ? whiteAt(0.75) : blackAt(0.75));
    const qreal lineHeight = QFontMetricsF(small).height();
    // Two lines at most, each as tall as a line of the small font.
    if (!wanted(QRectF(8, y, textWidth, 2 * lineHeight)))
        return;
    for (const QString& line : wrappedLines(m_item.description, small, textWidth, 2)) {
        painter.drawText(QRectF(8, y, textWidth, lineHeight), Qt::AlignLeft | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

// Gives the resting place of card `index`, or its target while a card leaves: content opacity, two
// scales, vertical offset and drawing order. At rest cards 0, 1 and 2 get offsets 0, -9 and -18
// and orders 10, 9 and 8, so earlier cards are painted over later ones; cards from 2 on share one
// place.
SidebarWhatsNewStack::Placement SidebarWhatsNewStack::placement(int index, bool anyDismissing, bool isDismissing)
{
    // Order 20 is above every other order, so the leaving card stays on top, and paintEvent()
    // knows it by that number.
    if (isDismissing) {
        // Shrinks towards the footer and slides into it.
        return {1.0, 0.7, 0.9, kFooterGap + kCardHeight + kFooterHeight + 8, 20, false};
    }
    // During a dismissal each card behind moves up one place: card 1 heads for position 0 and card
    // 2 for position 1. This counts on the leaving card being the first, which is the one
    // dismissFront() picks.
    const int position = index - (anyDismissing ? 1 : 0);
    const bool front = index == 0 && !anyDismissing;
    if (position <= 0)
        return {1.0, 1, 1, 0, 10 - index, front};
    if (position == 1)
        return {0.4, 0.96, 0.96, -9, 10 - index, false};
    return {0.15, 0.92, 0.92, -18, 10 - index, false};
}

namespace {

/// The stack is a group of two buttons for a screen reader: the front
/// card, named by its title, which opens it, and its close mark.
class WhatsNewStackAccessible final : public QAccessibleWidget, public KitItemSource {
public:
    explicit WhatsNewStackAccessible(SidebarWhatsNewStack* stack) : QAccessibleWidget(stack, QAccessible::Grouping) {}
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? SidebarWhatsNewStack::tr("What's new") : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        // The keyboard is on one of the two stops, so the focus reads there,
        // not on the group that holds them.
        QAccessible::State s = QAccessibleWidget::state();
        if (itemCount() > 0)
            s.focused = false;
        return s;
    }
    int childCount() const override { return itemCount(); }
    QAccessibleInterface* child(int index) const override
    {
        auto* self = const_cast<WhatsNewStackAccessible*>(this);
        return m_items.item(self, self, index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override { return m_items.indexOf(child); }

    // The children are fixed: 0 is the front card, 1 its close mark, and an empty stack has none.
    // announceFocusedStop() uses the same numbers.
    int itemCount() const override { return stack()->items().isEmpty() ? 0 : 2; }
    QString itemName(int index) const override
    {
        if (stack()->items().isEmpty())
            return {};
        return index == 0 ? stack()->items().first().title : SidebarWhatsNewStack::tr("Dismiss");
    }
    QAccessible::State itemState(int index) const override
    {
        // Two stops of one widget: the one holding the keyboard reads as focused.
        QAccessible::State s;
        s.focusable = true;
        // Holds for item 0 when the keyboard is on the card and for item 1 when it is on the close
        // mark.
        s.focused = stack()->hasFocus() && (index == 1) == stack()->keyboardOnClose();
        return s;
    }
    QRect itemRect(int) const override { return QRect(stack()->mapToGlobal(QPoint(0, 0)), stack()->size()); }
    QAccessible::Role itemRole() const override { return QAccessible::Button; }
    QStringList itemActions(int) const override { return {QAccessibleActionInterface::pressAction()}; }
    void doItemAction(int index, const QString&) override
    {
        if (stack()->items().isEmpty())
            return;
        if (index == 0)
            stack()->activateFront();
        else
            stack()->dismissFront();
    }

private:
    SidebarWhatsNewStack* stack() const { return static_cast<SidebarWhatsNewStack*>(widget()); }
    KitItemList m_items;
};

} // namespace

SidebarWhatsNewStack::SidebarWhatsNewStack(SettingsWindowController& controller, QWidget* parent)
    : WidgetBase(parent), m_controller(controller), m_move(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("SidebarWhatsNewStack"));
    // The static makes the registration happen once, however many stacks are created.
    static const bool registered = [] {
        KitAccessibility::registerInterface(staticMetaObject.className(), [](QObject* object) {
            return static_cast<QAccessibleInterface*>(
                new WhatsNewStackAccessible(static_cast<SidebarWhatsNewStack*>(object)));
        });
        return true;
    }();
    Q_UNUSED(registered);
    // Without tracking, moves arrive only while a button is held, and the close mark would not
    // light up under the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::attach(this, WhatsNewCardView::kCornerRadius);
    m_move->setDuration(kOthersMoveMs);
    m_move->setEasingCurve(TimingCurves::cubic(0.55, 0.055, 0.675, 0.19));
    m_move->setStartValue(0.0);
    m_move->setEndValue(1.0);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    connect(&controller.whatsNew(), &WhatsNewStore::dismissedIDsChanged, this, &SidebarWhatsNewStack::reload);
    reload();
}

QSize SidebarWhatsNewStack::sizeHint() const
{
    // The 18 pixels on top are the room for the furthest card, which placement() lifts by 18.
    return QSize(WhatsNewCardView::kSize.width(), 18 + kCardHeight + kBottomPadding);
}

void SidebarWhatsNewStack::setSidebarCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    setVisible(!m_collapsed && !m_items.isEmpty());
}

// Rebuilds both lists in the same order: m_cards[i] draws m_items[i], and paintEvent() and the
// mouse handlers count on it. The old cards are deleted at once, so no pointer to a card may be
// kept across a reload.
void SidebarWhatsNewStack::reload()
{
    qDeleteAll(m_cards);
    m_cards.clear();
    m_items = m_controller.whatsNew().visibleItems();
    for (const WhatsNewItem& item : std::as_const(m_items)) {
        auto* card = new WhatsNewCardView(item, this);
        card->hide(); // drawn by the stack, which places and scales it
        m_cards << card;
    }
    setFixedHeight(sizeHint().height());
    setVisible(!m_collapsed && !m_items.isEmpty());
    updateFocusRing();
}

QRectF SidebarWhatsNewStack::cardRect(const Placement& placement) const
{
    const QSizeF size(std::min<qreal>(width(), WhatsNewCardView::kSize.width()), kCardHeight);
    // Anchored at the bottom centre.
    const QPointF anchor(width() / 2.0, height() - kBottomPadding + placement.offsetY);
    const QSizeF scaled(size.width() * placement.scaleX, size.height() * placement.scaleY);
    return QRectF(anchor.x() - scaled.width() / 2, anchor.y() - scaled.height(), scaled.width(), scaled.height());
}

QRectF SidebarWhatsNewStack::frontCardRect() const
{
    return cardRect(placement(0, false, false));
}

// Stops the running move and shows the stack at a fixed point of a dismissal. It marks the first
// card as leaving but schedules nothing, so by itself it does not reach the store.
void SidebarWhatsNewStack::setDismissalProgress(qreal progress)
{
    if (!m_dismissingID && !m_items.isEmpty())
        m_dismissingID = m_items.first().id;
    m_move->stop();
    m_progress = progress;
    update();
}

void SidebarWhatsNewStack::dismissFront()
{
    if (m_items.isEmpty() || m_dismissingID)
        return;
    // Copied, as the task runs later and m_items may have been rebuilt by then.
    const WhatsNewItem item = m_items.first();
    m_dismissingID = item.id;
    m_progress = 0;
    m_move->start();
    QPointer<SidebarWhatsNewStack> self(this);
    m_dismissal = m_controller.scheduler().schedule(kDismissSeconds, [self, item] {
        if (!self)
            return;
        // Cleared before dismiss(), because the store's signal runs reload(): with no card
        // leaving, the next card is then drawn at rest in front, just where its move led.
        self->m_dismissingID.reset();
        self->m_move->stop();
        self->m_progress = 1;
        self->m_controller.whatsNew().dismiss(item);
    });
}

// A card without an actionTab does nothing when activated, and no card reacts while one is
// leaving.
void SidebarWhatsNewStack::activateFront()
{
    if (m_items.isEmpty() || m_dismissingID)
        return;
    if (const std::optional<QString>& tab = m_items.first().actionTab) {
        // A card naming a page this build does not know shows the fallback.
        if (const auto known = settingsViewTabFromRawValue(*tab))
            m_controller.selectTab(*known);
        else
            m_controller.selectTab(SettingsViewTab::about);
    }
}

void SidebarWhatsNewStack::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    struct Drawn {
        int order;
        int index;
        Placement at;
    };
    QList<Drawn> drawn;
    const bool anyDismissing = m_dismissingID.has_value();
    for (int index = 0; index < m_items.size(); ++index) {
        const bool leaving = anyDismissing && *m_dismissingID == m_items[index].id;
        // `from` is the place at rest and `to` the goal; with no card leaving they are equal and
        // the amount is 1.
        const Placement from = placement(index, false, false);
        const Placement to = placement(index, anyDismissing, leaving);
        // The leaving card takes half the time of the others.
        const qreal amount = anyDismissing ? (leaving ? std::min<qreal>(1, m_progress * 2) : m_progress) : 1;
        // The drawing order comes straight from `to`; the values below are blended. At progress
        // 0.5, card 1 has offset -4.5, scale 0.98 and content opacity 0.7, while the leaving card
        // has already arrived and faded out.
        Placement at = to;
        at.contentOpacity = mix(from.contentOpacity, to.contentOpacity, amount);
        at.scaleX = mix(from.scaleX, to.scaleX, amount);
        at.scaleY = mix(from.scaleY, to.scaleY, amount);
        at.offsetY = mix(from.offsetY, to.offsetY, amount);
        drawn << Drawn{to.drawingOrder, index, at};
    }
    // Back to front: the highest order is painted last, and the code below takes the last entry
    // for the front card.
    std::sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.order < b.order; });
    // The front card, drawn last and whole, covers most of the cards behind
    // it with its opaque ground: they are drawn only where they show. Their
    // text, shaped anew at each width of the sidebar, was most of a frame.
    const QRegion shown = anyDismissing || drawn.isEmpty()
                              ? QRegion()
                              : QRegion(rect()) - opaqueGround(cardRect(drawn.constLast().at));
    for (const Drawn& card : std::as_const(drawn)) {
        WhatsNewCardView* view = m_cards[card.index];
        view->setContentOpacity(card.at.contentOpacity);
        const QRectF target = cardRect(card.at);
        painter.save();
        // The part of the card to draw, in its own coordinates: whole, or
        // (for a card behind) a little more than the part that shows.
        QRegion part;
        // An empty `part` makes render() draw the whole widget, which is what the front card and a
        // running dismissal need.
        if (!shown.isEmpty() && card.index != drawn.constLast().index) {
            const QRegion showing = shown & target.toAlignedRect();
            if (showing.isEmpty()) {
                painter.restore();
                continue;
            }
            painter.setClipRegion(shown);
            // Inverts the translate and scale used for drawing: a card at left 4 with scale 0.96
            // maps x = 100 in the stack to (100 - 4) / 0.96 = 100 in the card.
            const QTransform toCard =
                QTransform()
                    .translate(target.left(), target.top())
                    .scale(target.width() / WhatsNewCardView::kSize.width(), target.height() / kCardHeight)
                    .inverted();
            // The extra pixel covers rounding and antialiased edges; the clip set above keeps it
            // off the front card's ground.
            for (const QRect& piece : showing)
                part += toCard.mapRect(QRectF(piece)).toAlignedRect().adjusted(-1, -1, 1, 1);
            part &= QRect(QPoint(), WhatsNewCardView::kSize);
        }
        // The leaving card fades out over the footer.
        if (card.order == 20)
            painter.setOpacity(std::max<qreal>(0, 1 - m_progress * 2));
        painter.translate(target.topLeft());
        painter.scale(target.width() / WhatsNewCardView::kSize.width(), target.height() / kCardHeight);
        // DrawChildren alone brings in the logo and leaves out the window background, which would
        // fill the rounded corners.
        view->render(&painter, QPoint(), part, QWidget::DrawChildren);
        painter.restore();
    }
}

// Puts the ring around the stop that holds the keyboard and passes the same state to the front
// card's close mark. It has to run whenever the size, the stop, the focus or the front card
// changes.
void SidebarWhatsNewStack::updateFocusRing()
{
    KitFocusRing* ring = KitFocusRing::of(this);
    if (!ring)
        return;
    const QRectF front = frontCardRect();
    const QRect part = (m_keyboardOnClose ? QRectF(WhatsNewCardView::closeMarkRect()).translated(front.topLeft())
                                          : front)
                           .toAlignedRect();
    // The margins are distances from the widget's edges. QRect::right() is the last pixel inside,
    // hence the - 1: a part reaching the right edge gives 0.
    ring->setShape(QMargins(part.left(), part.top(), width() - part.right() - 1, height() - part.bottom() - 1),
                   m_keyboardOnClose ? std::nullopt : std::optional<qreal>(WhatsNewCardView::kCornerRadius));
    if (!m_cards.isEmpty())
        m_cards.first()->setCloseHovered(m_keyboardOnClose && hasFocus());
    update();
}

void SidebarWhatsNewStack::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The front card is centred, so a new width moves it and its close mark.
    updateFocusRing();
}

void SidebarWhatsNewStack::focusInEvent(QFocusEvent* event)
{
    // Coming back by Shift+Tab lands on the close mark, the stop read last.
    m_keyboardOnClose = event->reason() == Qt::BacktabFocusReason;
    updateFocusRing();
    QWidget::focusInEvent(event);
    announceFocusedStop();
}

void SidebarWhatsNewStack::announceFocusedStop()
{
    // The widget's own focus event names the group: the stop within it is told after it.
    if (hasFocus() && !m_items.isEmpty())
        KitAccessibility::notify(this, QAccessible::Focus, m_keyboardOnClose ? 1 : 0);
}

void SidebarWhatsNewStack::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // hasFocus() is already false here, so this also drops the keyboard's highlight on the close
    // mark.
    updateFocusRing();
}

bool SidebarWhatsNewStack::focusNextPrevChild(bool next)
{
    // True for Tab on the card and Shift+Tab on the close mark: the move stays inside and the
    // stack keeps the focus. In the two other cases the focus goes on to another widget.
    if (hasFocus() && !m_items.isEmpty() && next != m_keyboardOnClose) {
        m_keyboardOnClose = next;
        updateFocusRing();
        announceFocusedStop();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void SidebarWhatsNewStack::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries KeypadModifier and still counts as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Swallowed, so a key held down does not dismiss card after card.
        if (event->isAutoRepeat())
            return;
        if (m_keyboardOnClose)
            dismissFront();
        else
            activateFront();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SidebarWhatsNewStack::mouseMoveEvent(QMouseEvent* event)
{
    // While a card leaves, the cards are not where frontCardRect() puts them.
    if (m_cards.isEmpty() || m_dismissingID)
        return;
    const QRectF front = frontCardRect();
    const bool overClose =
        QRectF(WhatsNewCardView::closeMarkRect()).translated(front.topLeft()).contains(event->position());
    m_cards.first()->setCloseHovered(overClose);
    setCursor(front.contains(event->position()) && m_items.first().actionTab ? Qt::PointingHandCursor
                                                                             : Qt::ArrowCursor);
    update();
}

void SidebarWhatsNewStack::mousePressEvent(QMouseEvent* event)
{
    const QRectF front = frontCardRect();
    // Remembers a press on the close mark, so that its release dismisses the card and does not
    // also open it.
    m_pressingClose = !m_cards.isEmpty() &&
                      QRectF(WhatsNewCardView::closeMarkRect()).translated(front.topLeft()).contains(event->position());
}

void SidebarWhatsNewStack::mouseReleaseEvent(QMouseEvent* event)
{
    const QRectF front = frontCardRect();
    if (m_pressingClose) {
        m_pressingClose = false;
        dismissFront();
        return;
    }
    if (front.contains(event->position()))
        activateFront();
}

void SidebarWhatsNewStack::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // No further move event comes once the pointer is outside, so the mark would stay lit without
    // this.
    if (!m_cards.isEmpty())
        m_cards.first()->setCloseHovered(false);
    update();
}

} // namespace velm
