/*
 * Lays out, paints and operates a scrolling list of menu rows. rowTop and rowRect are the shared
 * geometry behind painting, hit testing, scrolling and the frames published to the drag state.
 * Pointer, drag and keyboard input change the hovered or focused row, and litRow decides between
 * them. A click, a confirming key or an assistive press ends in chooseRow, which emits the row's
 * option and leaves closing to the receiver. An application-wide event filter, installed while the
 * menu is shown, supplies the keys.
 */
#include "ui/meeting/toolbar/MeetingMenuContent.h"

#include "ui/content/AgentLogo.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/PillStyle.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/toolbar/MeetingMenuAccessible.h"
#include "ui/pickers/GlassPickerRowStyle.h"
#include "ui/pickers/PickerDragState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

// The padding lies above and below each section, so a separator adds 2.5 + 1 + 2.5 = 6 points
// between two rows.
constexpr qreal kMenuSectionPadding = 2.5;
constexpr qreal kMenuSidePadding = 4;
constexpr qreal kMenuRowGap = 1.5;
constexpr qreal kMenuSeparator = 1;
constexpr qreal kMenuWidth = 200;
constexpr qreal kMenuLogoSide = 15;

PickerRowLabel::IconPainter menuSymbol(const QString& symbolName)
{
    // The name is captured by value because the painter function is called long after this one has
    // returned.
    return [symbolName](QPainter& painter, const QRectF& rect, const QColor& color) {
        const qreal side = std::min<qreal>(13, rect.width());
        SymbolIcons::paint(painter, QRectF(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), symbolName,
                           color);
    };
}

/// An agent's logo, 15 points square with rounded corners of 4.
PickerRowLabel::IconPainter menuAgentLogo(const QString& agent)
{
    return [agent](QPainter& painter, const QRectF& rect, const QColor&) {
        const QRectF square(rect.center() - QPointF(kMenuLogoSide / 2, kMenuLogoSide / 2),
                            QSizeF(kMenuLogoSide, kMenuLogoSide));
        // Saving and restoring keeps the logo's clip from cutting off whatever is drawn after the
        // icon.
        painter.save();
        painter.setClipPath(continuousRoundedRect(square, 4));
        AgentLogo::paint(painter, square, agent);
        painter.restore();
    };
}

} // namespace

// The drag state is held by reference and must outlive the menu. The resize comes last because
// sizeHint needs the entries, the height cap and the margin.
MeetingMenuContent::MeetingMenuContent(QList<Entry> entries, PickerDragState& dragState, QString accessibleName,
                                       std::optional<qreal> plateHeight, qreal margin, QWidget* parent)
    : WidgetBase(parent), m_entries(std::move(entries)), m_dragState(dragState), m_plateHeight(plateHeight),
      m_margin(margin)
{
    registerMeetingMenuAccessibility();
    setAccessibleName(accessibleName);
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(&m_dragState, &PickerDragState::highlightedOptionChanged, this, [this](const QVariant& option) {
        // Every value the drag publishes, none included, becomes the hover.
        setHovered(option.isValid() ? rowForOption(option) : std::nullopt);
    });
    resize(sizeHint());
}

MeetingMenuContent::~MeetingMenuContent()
{
    // Covers a menu destroyed while shown: once this destructor has run, the base classes can no
    // longer reach this class's hideEvent.
    if (m_keysInstalled)
        qApp->removeEventFilter(this);
}

QList<MeetingMenuContent::Entry> MeetingMenuContent::entries(const QList<MeetingTemplateMenu::Row>& rows)
{
    QList<Entry> result;
    for (const auto& row : rows)
        result.append(
            {row.key, row.label, menuSymbol(row.icon), row.checked, true, row.secondSection, row.registersFrame});
    return result;
}

QList<MeetingMenuContent::Entry> MeetingMenuContent::entries(const QList<MeetingActionsMenu::Row>& rows)
{
    QList<Entry> result;
    for (const auto& row : rows) {
        // Deleting stands apart from the other actions, below a separator and in red.
        const bool destroys = row.action == MeetingToolbarAction::deleteRecording;
        // The enabled flag also fills registersFrame, so a dimmed action publishes no frame and a
        // drag cannot land on it.
        result.append({QVariant::fromValue(row.action), row.label,
                       row.agentLogo ? menuAgentLogo(row.icon) : menuSymbol(row.icon), row.checked, row.enabled,
                       destroys, row.enabled, destroys});
    }
    return result;
}

void MeetingMenuContent::setEntry(int index, Entry entry)
{
    if (index < 0 || index >= m_entries.size())
        return;
    m_entries[index] = std::move(entry);
    // The keyboard focus must not rest on a row that has just become unavailable.
    if (!m_entries[index].enabled && m_focused == index)
        m_focused.reset();
    // The new entry may bring another option, lose its frame or move the rows with a separator, so
    // the drag's targets are rebuilt.
    publishRowFrames();
    update();
    KitAccessibility::notify(this, QAccessible::NameChanged, index);
}

qreal MeetingMenuContent::contentHeight() const
{
    // Five rows with one separator give 5 + 155 + 6 = 166 points. rowTop must add up the same
    // parts, or the last row would not end 2.5 points above the bottom.
    qreal height = 2 * kMenuSectionPadding + kRowHeight * qreal(m_entries.size());
    for (const Entry& entry : m_entries) {
        if (entry.separatorAbove)
            height += 2 * kMenuSectionPadding + kMenuSeparator;
    }
    return height;
}

QSize MeetingMenuContent::sizeHint() const
{
    // The cap can shrink the plate but not stretch it. With 166 points of content, a cap of 120
    // and a margin of 20, the widget is 240 wide and 160 high.
    const qreal plate = m_plateHeight ? std::min(*m_plateHeight, contentHeight()) : contentHeight();
    return QSize(int(std::ceil(kMenuWidth + 2 * m_margin)), int(std::ceil(plate + 2 * m_margin)));
}

QRectF MeetingMenuContent::plateRect() const
{
    return QRectF(rect()).adjusted(m_margin, m_margin, -m_margin, -m_margin);
}

QPainterPath MeetingMenuContent::glassShape() const
{
    return GlassWindowShape::roundedRect(plateRect(), kPlateCornerRadius);
}

qreal MeetingMenuContent::rowTop(int index) const
{
    qreal top = kMenuSectionPadding + kRowHeight * index;
    // The row's own separator counts too, since it lies above the row: with a separator over row
    // 4, its top is 2.5 + 124 + 6 = 132.5.
    for (int i = 0; i <= index && i < m_entries.size(); ++i) {
        if (m_entries[i].separatorAbove)
            top += 2 * kMenuSectionPadding + kMenuSeparator;
    }
    return top;
}

QRectF MeetingMenuContent::rowRect(int index) const
{
    const QRectF plate = plateRect();
    return QRectF(plate.left() + kMenuSidePadding, plate.top() + rowTop(index) - m_scroll,
                  plate.width() - 2 * kMenuSidePadding, kRowHeight);
}

std::optional<int> MeetingMenuContent::rowAt(QPointF point) const
{
    // Rows scrolled out of the plate still have rectangles, which can reach into the margin, so
    // the plate is tested first.
    if (!plateRect().contains(point))
        return std::nullopt;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (rowRect(i).contains(point))
            return i;
    }
    return std::nullopt;
}

std::optional<int> MeetingMenuContent::rowForOption(const QVariant& option) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        // Rows without a frame are no drag targets, so their options do not match here.
        if (m_entries[i].registersFrame && m_entries[i].option == option)
            return i;
    }
    return std::nullopt;
}

std::optional<int> MeetingMenuContent::litRow() const
{
    return m_hovered ? m_hovered : m_focused;
}

void MeetingMenuContent::setHovered(std::optional<int> row)
{
    if (row == m_hovered)
        return;
    m_hovered = row;
    // Arriving on a row takes over from the keyboard. Moving to no row leaves the focus as it is.
    if (row)
        m_focused.reset();
    update();
    emit litRowChanged();
}

void MeetingMenuContent::setScroll(qreal offset)
{
    const qreal visible = plateRect().height();
    // Content of 166 in a plate of 120 scrolls from 0 to 46. The inner maximum keeps the upper
    // bound from going negative when everything fits, which std::clamp requires.
    m_scroll = std::clamp<qreal>(offset, 0, std::max<qreal>(0, contentHeight() - visible));
    publishRowFrames();
    update();
}

void MeetingMenuContent::scrollToRow(int index)
{
    const QRectF plate = plateRect();
    const qreal top = rowTop(index);
    // A row already in full view causes no scrolling. In a plate of 120, row 4 ends at 163.5, so
    // the offset becomes 163.5 + 2.5 - 120 = 46 and the padding below it shows as well.
    if (top - m_scroll < 0)
        setScroll(top - kMenuSectionPadding);
    else if (top + kRowHeight - m_scroll > plate.height())
        setScroll(top + kRowHeight + kMenuSectionPadding - plate.height());
}

void MeetingMenuContent::publishRowFrames()
{
    // Rows that can be reached by press-and-drag, on screen, in the panel
    // window's coordinates; the part scrolled out of the plate is no target.
    QList<QPair<QVariant, QRectF>> frames;
    const QRectF plate = plateRect();
    const QPointF origin = window() == this ? QPointF() : QPointF(mapTo(window(), QPointF()));
    for (int i = 0; i < m_entries.size(); ++i) {
        const QRectF row = rowRect(i).intersected(plate);
        // A row wholly outside the plate has an empty intersection and is left out.
        if (!m_entries[i].registersFrame || row.isEmpty())
            continue;
        frames.append({m_entries[i].option, row.translated(origin)});
    }
    m_dragState.setRowFrames(std::move(frames));
}

void MeetingMenuContent::moveFocus(int delta)
{
    const int count = int(m_entries.size());
    if (count == 0 || delta == 0)
        return;
    // With nothing focused or hovered the start lies just outside the list, so the first step
    // lands on an end: with three rows, Down goes from -1 to 0 and Up from 3 to 2.
    int current = m_focused ? *m_focused : (m_hovered ? *m_hovered : (delta > 0 ? -1 : count));
    int next = current;
    do {
        next += delta > 0 ? 1 : -1;
        // Leaves before any state has changed, so at the last enabled row the current focus or
        // hover stays lit.
        if (next < 0 || next >= count)
            return;
    } while (!m_entries[next].enabled);
    // litRow prefers the hover, so a hover left in place would hide the new focus.
    m_hovered.reset();
    m_focused = next;
    scrollToRow(next);
    update();
    emit litRowChanged();
    KitAccessibility::notify(this, QAccessible::Focus, next);
}

void MeetingMenuContent::focusFirst()
{
    // moveFocus starts from the focus or the hover, so both are cleared to make it start from the
    // top.
    m_focused.reset();
    m_hovered.reset();
    moveFocus(1);
}

void MeetingMenuContent::chooseRow(int index)
{
    if (index < 0 || index >= m_entries.size() || !m_entries[index].enabled)
        return;
    emit chosen(m_entries[index].option);
}

bool MeetingMenuContent::handleKey(int key)
{
    // The work is posted with this menu as its context object, so Qt drops it if the menu is
    // destroyed first.
    std::function<void()> work;
    switch (key) {
    case Qt::Key_Up: work = [this] { moveFocus(-1); }; break;
    case Qt::Key_Down: work = [this] { moveFocus(1); }; break;
    case Qt::Key_Home: work = [this] { focusFirst(); }; break;
    case Qt::Key_End:
        work = [this] {
            m_focused.reset();
            m_hovered.reset();
            moveFocus(-1);
        };
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no row lit the key goes on to the focused control.
        if (!litRow())
            return false;
        // The lit row is looked up again when the work runs, since it may have changed by then. A
        // dimmed row under the pointer also counts as lit: the key is taken, but chooseRow ignores
        // it.
        work = [this] {
            if (const auto row = litRow())
                chooseRow(*row);
        };
        break;
    case Qt::Key_Escape: work = [this] { emit dismissRequested(); }; break;
    default: return false;
    }
    // The key is taken now; the work runs on a later turn, after the key's
    // delivery, so a choice that closes the menu never deletes it mid-event.
    QTimer::singleShot(0, this, work);
    return true;
}

// Installed on the application, this sees the events of all its objects. Returning true swallows
// the key before the window gets it.
bool MeetingMenuContent::eventFilter(QObject* watched, QEvent* event)
{
    // Each key reaches its window before any widget: judged once, there.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    return handleKey(static_cast<QKeyEvent*>(event)->key());
}

void MeetingMenuContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag pairs each installation with one removal, in hideEvent or in the destructor.
    if (!m_keysInstalled) {
        qApp->installEventFilter(this);
        m_keysInstalled = true;
    }
    publishRowFrames();
}

void MeetingMenuContent::hideEvent(QHideEvent* event)
{
    if (m_keysInstalled) {
        qApp->removeEventFilter(this);
        m_keysInstalled = false;
    }
    QWidget::hideEvent(event);
}

void MeetingMenuContent::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The frames are relative to the window, so moving the menu inside one makes the published
    // ones stale.
    publishRowFrames();
}

void MeetingMenuContent::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(rowAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void MeetingMenuContent::leaveEvent(QEvent* event)
{
    setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void MeetingMenuContent::mousePressEvent(QMouseEvent* event)
{
    // A press with another button clears the remembered row, so a later left release cannot
    // complete it.
    m_pressed = event->button() == Qt::LeftButton ? rowAt(event->position()) : std::nullopt;
    event->accept();
}

void MeetingMenuContent::mouseReleaseEvent(QMouseEvent* event)
{
    // Taking the row out of m_pressed uses each press once. Pressing row 1 and releasing over row
    // 2 chooses nothing.
    const std::optional<int> pressed = std::exchange(m_pressed, std::nullopt);
    // The whole row is its hit area, padding included.
    if (event->button() == Qt::LeftButton && pressed && rowAt(event->position()) == pressed)
        chooseRow(*pressed);
}

void MeetingMenuContent::wheelEvent(QWheelEvent* event)
{
    const QPoint pixels = event->pixelDelta();
    // Trackpads report pixels. A wheel reports eighths of a degree, so a usual notch of 120 is 15
    // degrees and scrolls 30 points.
    const qreal delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 8.0 * 2;
    setScroll(m_scroll - delta);
    event->accept();
}

void MeetingMenuContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QRectF plate = plateRect();
    const PanelStyle style{kPlateCornerRadius};
    // Without a margin there is no room around the plate for a shadow to fall on.
    if (m_margin > 0) {
        PanelShadow{kShadowRadius}.paint(painter, plate, kPlateCornerRadius);
        style.paintOutlineShadow(painter, plate);
    }
    style.paintBackground(painter, plate, scheme);

    // The clip keeps scrolled rows inside the rounded corners. It is undone before the rim, which
    // is painted last, over the rows.
    painter.save();
    painter.setClipPath(continuousRoundedRect(plate, kPlateCornerRadius));
    const QColor ink = primaryLabelColor(scheme);
    const std::optional<int> lit = litRow();
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        const QRectF row = rowRect(i);
        // Drawn before the visibility test, because the line can still be in view when the row
        // below it has scrolled out.
        if (entry.separatorAbove) {
            const qreal y = row.top() - kMenuSectionPadding - kMenuSeparator;
            painter.fillRect(QRectF(plate.left(), y, plate.width(), kMenuSeparator),
                             forScheme(scheme, blackAt(0.1), whiteAt(0.1)));
        }
        if (!row.intersects(plate))
            continue;
        // The highlight is 28 points high and leaves a 3-point gap to the next one, while the hit
        // area stays the full 31.
        const QRectF label = row.adjusted(0, kMenuRowGap, 0, -kMenuRowGap);
        painter.setOpacity(entry.enabled ? 1.0 : 0.4);
        // A dimmed row can be the lit one under the pointer, but it gets no highlight.
        GlassPickerRowStyle{entry.enabled && lit == i}.paint(painter, label, scheme);
        PickerRowLabel::paint(painter, label, entry.label, entry.checked, entry.icon,
                              entry.destructive ? destructiveRed(scheme) : ink);
    }
    painter.restore();
    style.paintRim(painter, plate);
}

} // namespace velm
