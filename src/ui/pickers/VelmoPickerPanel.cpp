/*
 * Draws a list of options, optionally with a search field, on a rounded plate within a transparent
 * margin for its shadow, and turns pointer, wheel and key input into a choice. Rows are indexes
 * into m_filtered, which refilter rebuilds from the options; rowRect places them for painting, hit
 * testing, tooltips and the drag state's frames. m_hovered follows the pointer or a drag and
 * m_focused follows the keys. While shown, the view filters key events for the whole application.
 * A choice leaves through m_select, and m_closePanel asks the owner to close.
 */
#include "ui/pickers/VelmoPickerPanel.h"

#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/HoverTooltipCard.h"
#include "ui/kit/HoverTooltipController.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/PillStyle.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/pickers/PickerAccessible.h"
#include "ui/pickers/PickerDragState.h"
#include "ui/text/PlainInputField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr qreal kPlateCornerRadius = 8;
constexpr qreal kListHorizontalPadding = 4;
constexpr qreal kListVerticalPadding = 2.5;
constexpr qreal kRowGap = 1.5;
constexpr qreal kRowPadding = 6;
constexpr qreal kFieldHeight = 18;
constexpr qreal kHeaderHorizontalPadding = 10;
constexpr qreal kHeaderVerticalPadding = 8;
constexpr qreal kSearchIconSize = 13;

// An invalid QVariant stands for no option. Two invalid ones compare equal, so without the
// validity tests an empty hover or selection would match an invalid option.
bool sameOption(const QVariant& a, const QVariant& b)
{
    return a.isValid() && b.isValid() && a == b;
}

} // namespace

VelmoPickerPanel::VelmoPickerPanel(Setup setup, PickerDragState& dragState, std::function<void(const QVariant&)> select,
                                   std::function<void()> closePanel, QWidget* parent)
    : WidgetBase(parent), m_setup(std::move(setup)), m_dragState(dragState), m_select(std::move(select)),
      m_closePanel(std::move(closePanel))
{
    setMouseTracking(true);
    registerPickerAccessibility();
    setAttribute(Qt::WA_TranslucentBackground);
    if (m_setup.searchable) {
        m_field = new PlainInputField(this);
        m_field->setPlaceholderText(m_setup.searchPlaceholder);
        QFont font = m_field->font();
        font.setPixelSize(13);
        m_field->setFont(font);
        const ColorScheme scheme = colorSchemeOf(palette());
        m_field->setTextColor(primaryLabelColor(scheme));
        m_field->setPlaceholderColor(palette().color(QPalette::PlaceholderText));
        connect(m_field, &PlainInputField::valueChanged, this, &VelmoPickerPanel::setSearchQuery);
    }
    // A row highlighted by a drag takes over from the keyboard focus, so that two rows are not lit
    // at once. The end of a highlight leaves the focus alone.
    connect(&m_dragState, &PickerDragState::highlightedOptionChanged, this, [this](const QVariant& option) {
        setHovered(option);
        if (option.isValid())
            m_focused = QVariant();
        update();
    });
    // sizeHint counts the filtered rows, so they must be filled in before the resize.
    m_filtered = m_setup.rows.options;
    resize(sizeHint());
}

VelmoPickerPanel::~VelmoPickerPanel()
{
    hideTooltip();
    if (m_keysInstalled)
        qApp->removeEventFilter(this);
}

// The shadow margin lies on both sides: a panel width of 200 with a shadow radius of 10 makes a
// window 240 wide. The view resizes itself to this just once, in the constructor, so a search that
// shortens the list leaves the window as it is.
QSize VelmoPickerPanel::sizeHint() const
{
    const qreal margin = 2 * m_setup.shadowRadius;
    const qreal plateHeight = m_setup.panelHeight.value_or(headerHeight() + contentHeight());
    return QSize(int(std::ceil(m_setup.panelWidth + 2 * margin)), int(std::ceil(plateHeight + 2 * margin)));
}

// The last point is the divider line under the field: 18 + 2 * 8 + 1 = 35.
qreal VelmoPickerPanel::headerHeight() const
{
    return m_setup.searchable ? kFieldHeight + 2 * kHeaderVerticalPadding + 1 : 0;
}

qreal VelmoPickerPanel::contentHeight() const
{
    return m_filtered.size() * m_setup.rows.rowHeight() + 2 * kListVerticalPadding;
}

QPainterPath VelmoPickerPanel::glassShape() const
{
    return GlassWindowShape::roundedRect(plateRect(), kPlateCornerRadius);
}

// Takes off the margin that sizeHint added. Whatever is placed on the plate starts from this
// rectangle, so both must use the same margin.
QRectF VelmoPickerPanel::plateRect() const
{
    const qreal margin = 2 * m_setup.shadowRadius;
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

QRectF VelmoPickerPanel::listRect() const
{
    return plateRect().adjusted(0, headerHeight(), 0, 0);
}

QRectF VelmoPickerPanel::rowRect(int index) const
{
    const QRectF list = listRect();
    const qreal height = m_setup.rows.rowHeight();
    return QRectF(list.left() + kListHorizontalPadding, list.top() + kListVerticalPadding + index * height - m_scroll,
                  list.width() - 2 * kListHorizontalPadding, height);
}

std::optional<int> VelmoPickerPanel::indexAt(QPointF point) const
{
    const QRectF list = listRect();
    if (!list.contains(point) || m_filtered.isEmpty())
        return std::nullopt;
    // With rows 28 high and a scroll of 30, a point 40 below the list's top gives (40 - 2.5 + 30)
    // / 28 = 2.4, row 2. Rounding down matters in the top padding: a small negative offset becomes
    // -1, which is refused, where truncation would give row 0. The rowRect test then excludes the
    // side padding.
    const qreal offset = point.y() - list.top() - kListVerticalPadding + m_scroll;
    const int index = int(std::floor(offset / m_setup.rows.rowHeight()));
    if (index < 0 || index >= m_filtered.size() || !rowRect(index).contains(point))
        return std::nullopt;
    return index;
}

// Gives the first match, or -1 for an invalid or filtered-out option; callers treat -1 as no row.
int VelmoPickerPanel::indexOf(const QVariant& option) const
{
    if (!option.isValid())
        return -1;
    for (int i = 0; i < m_filtered.size(); ++i) {
        if (m_filtered[i] == option)
            return i;
    }
    return -1;
}

void VelmoPickerPanel::setSearchQuery(const QString& query)
{
    // setValue below can lead back here through valueChanged. m_query is already updated by then,
    // so the second call ends at this test.
    if (query == m_query)
        return;
    m_query = query;
    if (m_field && m_field->text() != query)
        m_field->setValue(query);
    // The focused row may not survive the new filter, so the keys start afresh.
    m_focused = QVariant();
    refilter();
}

void VelmoPickerPanel::refilter()
{
    const PickerRowConfiguration& rows = m_setup.rows;
    // Without a searchText function the query has no effect and all options stay listed.
    if (m_setup.searchable && !m_query.isEmpty() && rows.searchText) {
        // A plain substring test: the user's text is never a pattern.
        m_filtered.clear();
        for (const QVariant& option : rows.options) {
            if (rows.searchText(option).contains(m_query, Qt::CaseInsensitive))
                m_filtered.append(option);
        }
    } else {
        m_filtered = rows.options;
    }
    // A shorter list may not reach the old offset; this clamps it and publishes frames for the
    // rows that remain.
    setScroll(m_scroll);
    update();
}

void VelmoPickerPanel::setScroll(qreal offset)
{
    // Ten rows of 28 plus padding make 285, so a list 200 high scrolls by 85 at most. A list that
    // fits has a maximum of 0.
    const qreal maximum = std::max<qreal>(0, contentHeight() - listRect().height());
    m_scroll = std::clamp<qreal>(offset, 0, maximum);
    publishRowFrames();
    update();
}

void VelmoPickerPanel::scrollToCentre(int index)
{
    if (index < 0 || index >= m_filtered.size())
        return;
    // The middle of row 4 with rows 28 high is 2.5 + 4.5 * 28 = 128.5, so a list 100 high asks for
    // offset 78.5. Rows near the ends stay off centre because setScroll clamps.
    const qreal centre = kListVerticalPadding + (index + 0.5) * m_setup.rows.rowHeight();
    setScroll(centre - listRect().height() / 2);
}

void VelmoPickerPanel::publishRowFrames()
{
    // Enabled rows on screen, in the panel window's coordinates; the part of
    // a row scrolled under the header is no target.
    QList<QPair<QVariant, QRectF>> frames;
    const QRectF list = listRect();
    const QWidget* top = window();
    const QPointF origin = top == this ? QPointF() : QPointF(mapTo(top, QPointF()));
    for (int i = 0; i < m_filtered.size(); ++i) {
        const QRectF row = rowRect(i).intersected(list);
        if (row.isEmpty() || m_setup.rows.disabled(m_filtered[i]))
            continue;
        frames.append({m_filtered[i], row.translated(origin)});
    }
    m_dragState.setRowFrames(std::move(frames));
}

void VelmoPickerPanel::moveFocus(int delta)
{
    const QVariantList& list = m_filtered;
    if (list.isEmpty() || delta == 0)
        return;
    const int count = int(list.size());
    // The focused row's own index, so that equal options listed twice are passed, not stuck on.
    int current =
        m_focusedIndex >= 0 && m_focusedIndex < count && m_focused.isValid() && list[m_focusedIndex] == m_focused
            ? m_focusedIndex
            : indexOf(m_focused);
    // Without a focused row the keys start from the selection. If that is not listed either, they
    // start just outside the list, so Down reaches row 0 and Up the last row.
    if (current < 0)
        current = indexOf(m_setup.selection);
    if (current < 0)
        current = delta > 0 ? -1 : count;
    int next = std::clamp(current + delta, 0, count - 1);
    // Disabled rows are passed over in the direction of travel. Running off the end leaves the
    // focus where it was: with row 3 of four disabled, Down on row 2 does nothing.
    while (m_setup.rows.disabled(list[next])) {
        next += delta > 0 ? 1 : -1;
        if (next < 0 || next >= count)
            return;
    }
    m_focused = list[next];
    m_focusedIndex = next;
    scrollToCentre(next);
    update();
}

void VelmoPickerPanel::chooseRow(int index)
{
    if (index < 0 || index >= m_filtered.size() || isRowDisabled(index))
        return;
    // Sets the focus as the keys would, so that the choice takes the same path as Return.
    m_focused = m_filtered.at(index);
    m_focusedIndex = index;
    selectFocused();
}

void VelmoPickerPanel::selectFocused()
{
    // The select callback runs outside code that may delete this view, so the delayed close checks
    // a guarded pointer. Closing on a later turn lets the current call finish first.
    QPointer<VelmoPickerPanel> self(this);
    const auto closeLater = [self] {
        QTimer::singleShot(0, self, [self] {
            if (self && self->m_closePanel)
                self->m_closePanel();
        });
    };
    if (m_focused.isValid()) {
        if (m_setup.rows.disabled(m_focused))
            return;
        // The panel works on a copy of the selection, so it updates its own for the checked row to
        // be right while it fades out.
        m_setup.selection = m_focused;
        if (m_select)
            m_select(m_focused);
        closeLater();
        return;
    }
    // With nothing focused, Return takes the row that is left when a search has narrowed the list
    // to one enabled option. Otherwise it closes the panel without choosing.
    if (m_filtered.size() == 1 && !m_setup.rows.disabled(m_filtered.first())) {
        m_setup.selection = m_filtered.first();
        if (m_select)
            m_select(m_filtered.first());
    }
    closeLater();
}

// Returns whether the key was taken; the event filter then swallows it. Arrows, Return, Enter and
// Escape thus never reach the search field, while other keys pass through to it.
bool VelmoPickerPanel::handleKey(int key)
{
    std::function<void()> work;
    switch (key) {
    case Qt::Key_Up: work = [this] { moveFocus(-1); }; break;
    case Qt::Key_Down: work = [this] { moveFocus(1); }; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: work = [this] { selectFocused(); }; break;
    case Qt::Key_Escape:
        work = [this] {
            if (m_closePanel)
                m_closePanel();
        };
        break;
    default: return false;
    }
    // The key is taken now; the work runs on a later turn.
    QTimer::singleShot(0, this, work);
    return true;
}

bool VelmoPickerPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Each key reaches its window before any widget: judged once, there.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    return handleKey(static_cast<QKeyEvent*>(event)->key());
}

void VelmoPickerPanel::setHovered(const QVariant& option)
{
    // Nothing changes when both are invalid or both are valid and equal. Validity is compared
    // first, so that leaving a row always counts as a change.
    if (option.isValid() == m_hovered.isValid() && (!option.isValid() || option == m_hovered))
        return;
    m_hovered = option;
    update();
}

void VelmoPickerPanel::showTooltip(int index)
{
    hideTooltip();
    const PickerRowConfiguration& rows = m_setup.rows;
    if ((!rows.rowTooltip && !rows.rowTooltipContent) || index < 0 || index >= m_filtered.size())
        return;
    // A copy, because the builder closures below keep it and m_filtered may be rebuilt by a search
    // before they run.
    const QVariant option = m_filtered[index];
    // Custom content takes precedence; the text tooltip and its note are not asked for then.
    if (rows.rowTooltipContent) {
        m_tooltipId = QUuid::createUuid();
        const QRectF row = rowRect(index);
        HoverTooltipController::shared().hoverBegan(
            *m_tooltipId, HoverTooltipPlacement::trailing, m_setup.ownerID,
            [content = rows.rowTooltipContent, option] { return content(option); },
            QRectF(QPointF(mapToGlobal(row.topLeft())), row.size()));
        return;
    }
    const std::optional<PickerRowTooltip> tooltip = rows.rowTooltip(option);
    if (!tooltip)
        return;
    const std::optional<QString> note = rows.rowTooltipNote ? rows.rowTooltipNote(option) : std::nullopt;
    const std::optional<int> lines = rows.rowTooltipLines;
    m_tooltipId = QUuid::createUuid();
    const QRectF row = rowRect(index);
    const QRectF anchor(QPointF(mapToGlobal(row.topLeft())), row.size());
    HoverTooltipController::shared().hoverBegan(
        *m_tooltipId, HoverTooltipPlacement::trailing, m_setup.ownerID,
        [tooltip = *tooltip, lines, note] {
            return new HoverTooltipCard(tooltip.title, tooltip.subtitle, lines, note);
        },
        anchor);
}

void VelmoPickerPanel::hideTooltip()
{
    // The id marks a tooltip this view has begun. Clearing it makes a repeated call harmless, as
    // when a leave is followed by a hide.
    if (m_tooltipId)
        HoverTooltipController::shared().scheduleHide(*m_tooltipId);
    m_tooltipId.reset();
}

void VelmoPickerPanel::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> index = indexAt(event->position());
    const QVariant option = index ? m_filtered[*index] : QVariant();
    // Acts when the pointer enters another row, so moving within one row neither restarts its
    // tooltip nor drops the keyboard focus.
    if (option.isValid() && (!m_hovered.isValid() || option != m_hovered)) {
        setHovered(option);
        m_focused = QVariant();
        showTooltip(*index);
    } else if (!option.isValid() && m_hovered.isValid()) {
        setHovered(QVariant());
        hideTooltip();
    }
    QWidget::mouseMoveEvent(event);
}

void VelmoPickerPanel::leaveEvent(QEvent* event)
{
    setHovered(QVariant());
    hideTooltip();
    QWidget::leaveEvent(event);
}

void VelmoPickerPanel::mousePressEvent(QMouseEvent* event)
{
    m_pressedIndex = event->button() == Qt::LeftButton ? indexAt(event->position()) : std::nullopt;
    event->accept();
}

void VelmoPickerPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // A choice needs press and release on the same row. The pressed index is cleared first, so it
    // cannot carry over to a later release, whatever way this function ends.
    const std::optional<int> pressed = std::exchange(m_pressedIndex, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressed || indexAt(event->position()) != pressed)
        return;
    const QVariant option = m_filtered[*pressed];
    // Releasing on a disabled row leaves the panel open.
    if (m_setup.rows.disabled(option))
        return;
    m_setup.selection = option;
    if (m_select)
        m_select(option);
    if (m_closePanel)
        m_closePanel();
}

void VelmoPickerPanel::wheelEvent(QWheelEvent* event)
{
    const QPoint pixels = event->pixelDelta();
    // A usual wheel notch of 120 gives 120 / 8 * 2 = 30 points when the device reports no pixel
    // delta.
    const qreal delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 8.0 * 2;
    setScroll(m_scroll - delta);
    event->accept();
}

void VelmoPickerPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutField();
    // The list's height has changed with the window, so the same offset may now be too large, and
    // the row frames have moved.
    setScroll(m_scroll);
}

void VelmoPickerPanel::layoutField()
{
    if (!m_field)
        return;
    const QRectF plate = plateRect();
    // The field starts 10 + 13 + 8 = 31 points in from the plate, clear of the icon that
    // paintEvent draws from the same constants.
    const qreal left = plate.left() + kHeaderHorizontalPadding + kSearchIconSize + 8;
    m_field->setGeometry(QRectF(left, plate.top() + kHeaderVerticalPadding,
                                plate.right() - kHeaderHorizontalPadding - left, kFieldHeight)
                             .toRect());
}

void VelmoPickerPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag keeps installing and removing in pairs; hideEvent and the destructor both rely on
    // it.
    if (!m_keysInstalled) {
        qApp->installEventFilter(this);
        m_keysInstalled = true;
    }
    publishRowFrames();
    QPointer<VelmoPickerPanel> self(this);
    // The selected row is centred on a later turn, and setScroll then publishes the frames again.
    // Without a listed selection the index is -1 and the list stays where it is.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->scrollToCentre(self->indexOf(self->m_setup.selection));
    });
}

void VelmoPickerPanel::hideEvent(QHideEvent* event)
{
    // A hidden panel that kept its filter would go on swallowing arrows, Return and Escape for the
    // whole application.
    if (m_keysInstalled) {
        qApp->removeEventFilter(this);
        m_keysInstalled = false;
    }
    hideTooltip();
    QWidget::hideEvent(event);
}

void VelmoPickerPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QRectF plate = plateRect();
    const PanelStyle style{kPlateCornerRadius};
    PanelShadow{m_setup.shadowRadius}.paint(painter, plate, kPlateCornerRadius);
    style.paintOutlineShadow(painter, plate);
    style.paintBackground(painter, plate, scheme);

    if (m_setup.searchable) {
        const QRectF icon(plate.left() + kHeaderHorizontalPadding,
                          plate.top() + kHeaderVerticalPadding + (kFieldHeight - kSearchIconSize) / 2, kSearchIconSize,
                          kSearchIconSize);
        SymbolIcons::paint(painter, icon, QStringLiteral("magnifyingglass"),
                           forScheme(scheme, blackAt(0.5), whiteAt(0.55)));
        // The divider fills the last point of the header, the one headerHeight adds for it.
        const qreal y = plate.top() + headerHeight() - 1;
        painter.fillRect(QRectF(plate.left(), y, plate.width(), 1), forScheme(scheme, blackAt(0.1), whiteAt(0.1)));
    }

    const QRectF list = listRect();
    painter.save();
    // Keeps partly scrolled rows from painting over the search header or beyond the plate.
    painter.setClipRect(list);
    const qreal rowHeight = m_setup.rows.rowHeight();
    // Just the rows near the view are painted. With rows 28 high, a scroll of 70 and a list 200
    // high, first is 2 and last is 10 or the final row; the extra row at the end covers one that
    // is partly visible.
    const int first = std::max(0, int((m_scroll - kListVerticalPadding) / rowHeight));
    const int last = std::min<int>(int(m_filtered.size()) - 1, int((m_scroll + list.height()) / rowHeight) + 1);
    for (int i = first; i <= last; ++i) {
        const QVariant& option = m_filtered[i];
        const bool disabled = m_setup.rows.disabled(option);
        const bool lit = sameOption(m_hovered, option) || sameOption(m_focused, option);
        // A disabled row gets no hover background, yet the row painter is still told that it is
        // lit.
        const PickerHoverStyle rowStyle{sameOption(m_setup.selection, option), !disabled && lit};
        const QRectF styled = rowRect(i).adjusted(0, kRowGap, 0, -kRowGap);
        painter.setOpacity(disabled ? 0.45 : 1);
        rowStyle.paintBackground(painter, styled);
        if (m_setup.rows.row) {
            const PickerRowState state{lit, rowStyle.isSelected, disabled, scheme, rowStyle.textColor(scheme)};
            // The row painter is supplied by the caller and may change the painter's state, which
            // must not leak into the next row.
            painter.save();
            m_setup.rows.row(painter, styled.adjusted(kRowPadding, kRowPadding, -kRowPadding, -kRowPadding), option,
                             state);
            painter.restore();
        }
    }
    painter.restore();
    // Drawn last and outside the list's clip, so the rows cannot cover the rim.
    style.paintRim(painter, plate);
}

} // namespace velm
