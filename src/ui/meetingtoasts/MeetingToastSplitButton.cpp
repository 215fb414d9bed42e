/*
 * Draws and runs a button with a main segment and an optional chevron segment that opens a menu.
 * Mouse moves set the hover flags, and four animations write the amounts that `paintEvent` and
 * `sizeHint` read. The main segment triggers on release, the chevron opens its menu on press.
 * `openMenu` shows the menu without blocking; once it hides, a queued `finishTracking` clears the
 * tracking state, reports the close and queues the choice after it, so listeners hear of the
 * closing before the choice.
 */
#include "ui/meetingtoasts/MeetingToastSplitButton.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/meetingtoasts/MeetingToastSplitButtonAccessible.h"

#include <QAction>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace velm {

namespace {

// White on dark and black on light, so callers give just an opacity.
QColor ink(ColorScheme scheme, qreal opacity)
{
    return scheme == ColorScheme::dark ? whiteAt(opacity) : blackAt(opacity);
}

} // namespace

MeetingToastSplitButton::MeetingToastSplitButton(QWidget* parent)
    : WidgetBase(parent), m_mainHoverAnimation(makeAnimation(150, &m_mainHoverAmount)),
      m_chevronHoverAnimation(makeAnimation(150, &m_chevronHoverAmount)),
      m_pressAnimation(makeAnimation(120, &m_pressAmount)), m_widthAnimation(makeAnimation(200, &m_shownMainWidth))
{
    MeetingToastSplitButtonAccessible::registerInterface();
    // Without tracking, moves arrive only while a button is held, and the hover couldn't follow
    // the pointer from one segment to the other.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // Tab reaches it, a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::attach(this, 10);
    // Slots run in the order they were connected: `makeAnimation` has already connected the one
    // that stores the new width, so the layout asked for here sees the current value.
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this, [this] {
        updateGeometry();
        emit widthChanging();
    });
    connect(m_widthAnimation, &QVariantAnimation::finished, this, [this] {
        m_shownMainWidth = -1; // the title's own width from now on
        updateGeometry();
        emit widthChanging();
    });
}

// `value` has to point to a member of this button: the connection writes to it for as long as the
// animation lives.
QVariantAnimation* MeetingToastSplitButton::makeAnimation(int milliseconds, qreal* value)
{
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(TimingCurves::revealEaseOut());
    connect(animation, &QVariantAnimation::valueChanged, this, [this, value](const QVariant& next) {
        *value = next.toReal();
        update();
    });
    return animation;
}

// Callers pass the amount shown now as `from`, so a fade left at 0.4 goes from 0.4 back to 0
// without a jump. Stopping a run midway doesn't emit `finished`, so the width animation keeps its
// shown width when it is restarted.
void MeetingToastSplitButton::animate(QVariantAnimation* animation, qreal from, qreal to)
{
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

int MeetingToastSplitButton::titleWidth(const QString& title) const
{
    // Rounded up so the text isn't cut, plus 16 on each side of the centred title: an advance of
    // 70.3 gives 71 + 32 = 103.
    return int(std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(title))) + 32;
}

MeetingToastSplitButton::~MeetingToastSplitButton()
{
    // Going away with the menu open closes it without a choice.
    if (QMenu* menu = m_trackingMenu) {
        m_trackingMenu = nullptr;
        // Disconnected before closing, so that hiding the menu doesn't queue `finishTracking` for
        // a button that is going away. Listeners that were told true still get their false below.
        menu->disconnect(this);
        menu->close();
        m_menuOpen = false;
        emit menuTrackingChanged(false);
    }
}

QFont MeetingToastSplitButton::titleFont() const
{
    // Measuring and painting both use this font, so the computed width fits the drawn title.
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

void MeetingToastSplitButton::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    // A title that changes during the animation continues from the width on screen: on the way
    // from 100 to 140, a change at 120 starts at 120. An empty old title counts as 32, its padding
    // alone.
    const int from = m_shownMainWidth >= 0 ? int(m_shownMainWidth) : titleWidth(m_title);
    m_title = title;
    if (isVisible() && !m_title.isEmpty())
        animate(m_widthAnimation, from, titleWidth(m_title));
    updateGeometry();
    update();
}

void MeetingToastSplitButton::setMainDisabled(bool disabled)
{
    m_mainDisabled = disabled;
    update();
}

void MeetingToastSplitButton::setMenu(std::optional<Menu> menu)
{
    m_menu = std::move(menu);
    updateGeometry();
    update();
}

QSize MeetingToastSplitButton::sizeHint() const
{
    const int main = m_shownMainWidth >= 0 ? int(std::ceil(m_shownMainWidth)) : titleWidth(m_title);
    // The 1 is the divider: a main width of 103 with a menu gives 103 + 1 + 40 = 144.
    return {main + (m_menu ? 1 + kChevronWidth : 0), kHeight};
}

QRect MeetingToastSplitButton::mainSegmentRect() const
{
    // Together with `chevronRect` this leaves one column free for the divider: at width 144 the
    // main segment covers 0 to 102, the divider 103 and the chevron 104 to 143.
    return QRect(0, 0, width() - (m_menu ? 1 + kChevronWidth : 0), height());
}

QRect MeetingToastSplitButton::chevronRect() const
{
    if (!m_menu)
        return {};
    return QRect(width() - kChevronWidth, 0, kChevronWidth, height());
}

bool MeetingToastSplitButton::isHighlighted() const
{
    return (m_hoverMain && !m_mainDisabled) || m_hoverChevron || m_menuOpen;
}

QPoint MeetingToastSplitButton::menuTopLeft(const QRect& chevron, const QSize& menuSize)
{
    // Adds the width to x because QRect::right() is one less than the edge. A chevron at x 104, 40
    // by 40, and a menu 200 wide give (-44, 60): the menu reaches left past the button.
    return {chevron.x() + chevron.width() + 12 - menuSize.width(), chevron.y() + chevron.height() + 20};
}

void MeetingToastSplitButton::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QPainterPath shape = continuousRoundedRect(bounds, 10);
    painter.fillPath(shape, ink(scheme, scheme == ColorScheme::dark ? 0.08 : 0.05));
    painter.save();
    // The hover fills are plain rectangles; the clip gives them the rounded corners.
    painter.setClipPath(shape);

    const QRectF main = mainSegmentRect();
    if (!m_mainDisabled && m_mainHoverAmount > 0)
        painter.fillRect(main, ink(scheme, 0.06 * m_mainHoverAmount));
    painter.save();
    if (m_pressAmount > 0) {
        // Held down: the label shrinks to 96 % around its centre.
        const qreal scale = 1 - 0.04 * m_pressAmount;
        // Scaling works around the origin, so the segment's centre is moved there and back again.
        painter.translate(main.center());
        painter.scale(scale, scale);
        painter.translate(-main.center());
    }
    painter.setFont(titleFont());
    painter.setPen(ink(scheme, m_mainDisabled ? 0.35 : 0.85));
    painter.drawText(main, Qt::AlignCenter, m_title);
    painter.restore();

    if (m_menu) {
        const QRectF chevron = chevronRect();
        const qreal chevronActive = m_menuOpen ? 1.0 : m_chevronHoverAmount;
        // The divider fades as either side lights up: a main hover of 0.25 draws it at 0.08 * 0.75
        // = 0.06. A disabled main segment doesn't count, since it shows no highlight.
        const qreal highlight = std::max(chevronActive, m_mainDisabled ? 0.0 : m_mainHoverAmount);
        // QRectF::right() is the true edge, x plus width, and so the divider's own column.
        if (highlight < 1)
            painter.fillRect(QRectF(main.right(), 8, 1, bounds.height() - 16), ink(scheme, 0.08 * (1 - highlight)));
        painter.save();
        painter.setOpacity(m_menu->isEnabled ? 1.0 : 0.4);
        if (chevronActive > 0)
            painter.fillRect(chevron, ink(scheme, 0.06 * chevronActive));
        const QRectF glyph(chevron.center().x() - 6, chevron.center().y() - 6, 12, 12);
        SymbolIcons::paint(painter, glyph, QStringLiteral("chevron.down"), ink(scheme, 0.55 + 0.3 * chevronActive));
        painter.restore();
    }
    painter.restore();
    // Drawn after the clip is lifted. The path is inset by half a pixel so the 1 pixel line stays
    // inside the widget, and the radius shrinks from 10 to 9.5 to match.
    painter.setPen(QPen(ink(scheme, 0.06), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 9.5));
}

void MeetingToastSplitButton::updateHover(const QPointF& position)
{
    // The divider's column belongs to neither segment, so both flags are false there.
    const bool onMain = rect().contains(position.toPoint()) && mainSegmentRect().contains(position.toPoint());
    const bool onChevron = m_menu && chevronRect().contains(position.toPoint());
    if (onMain == m_hoverMain && onChevron == m_hoverChevron)
        return;
    if (onMain != m_hoverMain)
        animate(m_mainHoverAnimation, m_mainHoverAmount, onMain ? 1 : 0);
    if (onChevron != m_hoverChevron)
        animate(m_chevronHoverAnimation, m_chevronHoverAmount, onChevron ? 1 : 0);
    m_hoverMain = onMain;
    m_hoverChevron = onChevron;
    setCursor(onMain && !m_mainDisabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void MeetingToastSplitButton::mouseMoveEvent(QMouseEvent* event)
{
    updateHover(event->position());
}

void MeetingToastSplitButton::leaveEvent(QEvent*)
{
    // Each fade restarts only if its segment was hovered; the other one may still be fading out
    // from earlier.
    if (m_hoverMain)
        animate(m_mainHoverAnimation, m_mainHoverAmount, 0);
    if (m_hoverChevron)
        animate(m_chevronHoverAnimation, m_chevronHoverAmount, 0);
    m_hoverMain = m_hoverChevron = false;
    update();
}

void MeetingToastSplitButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // Tested before the main segment and without regard to `m_mainDisabled`, so the menu still
    // opens when the main action is disabled.
    if (m_menu && chevronRect().contains(at)) {
        openMenu();
        return;
    }
    if (!m_mainDisabled && mainSegmentRect().contains(at)) {
        m_pressedMain = true;
        animate(m_pressAnimation, m_pressAmount, 1);
    }
}

void MeetingToastSplitButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressedMain)
        return;
    // Cleared before the checks: letting go outside the segment ends the press and restores the
    // label, but triggers nothing.
    m_pressedMain = false;
    animate(m_pressAnimation, m_pressAmount, 0);
    if (event->button() == Qt::LeftButton && mainSegmentRect().contains(event->position().toPoint()))
        emit triggered();
}

void MeetingToastSplitButton::press()
{
    // Qt keeps mouse events from a disabled widget, but a direct call gets here, so both
    // conditions are checked.
    if (!m_mainDisabled && isEnabled())
        emit triggered();
}

void MeetingToastSplitButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Enter on the number pad carries the keypad modifier; without this mask it wouldn't count as
    // a plain key.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        press();
        return;
    }
    if ((modifiers == Qt::NoModifier || modifiers == Qt::AltModifier) && key == Qt::Key_Down && m_menu) {
        openMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MeetingToastSplitButton::openMenu()
{
    // `m_trackingMenu` stays set until `finishTracking` runs, so a second menu can't open while
    // the first is open or its choice is still on the way.
    if (!m_menu || !m_menu->isEnabled || !window() || m_trackingMenu)
        return;
    // The entries as they are now: a choice names one of these, even when
    // the toast's options change while the menu is open.
    const QList<MeetingToastMenuOption> options = m_menu->options;
    auto* menu = new QMenu(this);
    menu->setAccessibleName(m_menu->accessibilityLabel);
    const QColor tint = palette().color(QPalette::WindowText);
    for (int i = 0; i < options.size(); ++i) {
        const MeetingToastMenuOption& option = options[i];
        if (option.kind.type == MeetingToastMenuKind::Type::separator) {
            menu->addSeparator();
            continue;
        }
        QIcon icon;
        const QImage image = SymbolIcons::image(option.symbol, 16, tint, devicePixelRatioF());
        if (!image.isNull())
            icon = QIcon(QPixmap::fromImage(image));
        QAction* action = menu->addAction(icon, option.title);
        // The index counts separators too, so it fits `options` directly: in Record, separator,
        // Summary, the last carries 2.
        action->setData(i);
    }
    // Drops a leftover choice, so closing this menu without choosing can't report an old one.
    m_selectedIndex.reset();
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { m_selectedIndex = action->data().toInt(); });
    // The choice arrives after the menu hid: finish a turn later, when it is known.
    connect(menu, &QMenu::aboutToHide, this, [this, menu, options] {
        QMetaObject::invokeMethod(
            this, [this, menu, options] { finishTracking(menu, options); }, Qt::QueuedConnection);
    });
    const QPoint position = mapToGlobal(menuTopLeft(chevronRect(), menu->sizeHint()));
    m_menuOpen = true;
    update();
    emit menuTrackingChanged(true);
    m_trackingMenu = menu;
    // Returns at once; the rest happens in `finishTracking`.
    menu->popup(position);
}

void MeetingToastSplitButton::finishTracking(QMenu* menu, const QList<MeetingToastMenuOption>& options)
{
    // The menu may hide more than once before the queued call runs. The first call clears
    // `m_trackingMenu`, so a later one for the same menu stops here and nothing is reported twice.
    if (m_trackingMenu != menu)
        return;
    m_trackingMenu = nullptr;
    menu->deleteLater();
    m_menuOpen = false;
    update();
    emit menuTrackingChanged(false);
    // Empty when the menu was closed without a choice, for example with Escape; then nothing is
    // sent.
    const std::optional<int> chosen = std::exchange(m_selectedIndex, std::nullopt);
    if (!chosen || *chosen < 0 || *chosen >= options.size())
        return;
    const MeetingToastMenuKind kind = options[*chosen].kind;
    QPointer<MeetingToastSplitButton> self(this);
    // Queued once more, so the listeners have dealt with the closing before the choice arrives.
    // The entry's kind is captured by value because `options` doesn't outlive this call, and the
    // guarded pointer covers a button deleted in between.
    QMetaObject::invokeMethod(
        this,
        [self, kind] {
            if (self)
                emit self->menuSelected(kind);
        },
        Qt::QueuedConnection);
}

} // namespace velm
