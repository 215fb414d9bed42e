/*
 * Draws a scrollable list of modes and turns pointer input into calls on its
 * `ModeSwitchNavigation` child, which holds the highlight and the pending choice. That object's
 * signals come back as repaints, scrolling and the forwarded `modeChosen`. Painting, hit testing
 * and scrolling share the geometry of `rowRect`, which already has `m_scroll` taken off.
 * `setScroll` keeps that offset in range and has to run again when the content or the widget's
 * height changes.
 */
#include "ui/recording/ModeSwitchView.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/recording/ModeSwitchNavigation.h"
#include "ui/recording/RecordingControlsAccessible.h"
#include "ui/recording/RecordingWindowKeyView.h"
#include "ui/recording/UnevenRoundedRect.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>

namespace velm {

namespace {

constexpr qreal kSymbolFrame = 28;
constexpr qreal kModeSymbolSize = 13;
constexpr qreal kItemSpacing = 8;
constexpr qreal kFirstRowTopRadius = 20;
constexpr qreal kRowRadius = 8;

} // namespace

ModeSwitchView::ModeSwitchView(DelayScheduler& scheduler, QWidget* parent)
    : WidgetBase(parent), m_navigation(new ModeSwitchNavigation(scheduler, this))
{
    setObjectName(QStringLiteral("ModeSwitchView"));
    RecordingControlsAccessibility::install();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, move events arrive only while a button is held, and rows would not
    // highlight under a passing pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    connect(m_navigation, &ModeSwitchNavigation::modeChosen, this, &ModeSwitchView::modeChosen);
    connect(m_navigation, &ModeSwitchNavigation::highlightChanged, this, qOverload<>(&QWidget::update));
    connect(m_navigation, &ModeSwitchNavigation::selectionIndexChanged, this, [this] {
        update();
        tellReadersOfCheckmark();
    });
    connect(m_navigation, &ModeSwitchNavigation::hoverIndexChanged, this, &ModeSwitchView::scrollToHoverRow);
}

ModeSwitchView::~ModeSwitchView() = default;

void ModeSwitchView::setRows(const std::vector<ModeSwitchRow>& rows, const QString& activeKey)
{
    if (rows == m_rows && activeKey == m_activeKey)
        return;
    const bool heightChanges = rows.size() != m_rows.size();
    m_rows = rows;
    m_activeKey = activeKey;
    QStringList keys;
    for (const ModeSwitchRow& row : m_rows)
        keys << row.key;
    // `m_rows` must be replaced before this call: a shorter list can move the keyboard's row, and
    // the signal for that runs `scrollToHoverRow`, which reads the new rows.
    m_navigation->setModeKeys(keys);
    KitAccessibility::notify(this, QAccessible::ObjectReorder);
    if (heightChanges) {
        setFixedHeight(sizeHint().height());
        updateGeometry();
    }
    // Same offset, new limit: a shorter list may no longer reach this far down. The separate
    // `update` is needed because `setScroll` repaints only when the offset changes.
    setScroll(m_scroll);
    update();
}

qreal ModeSwitchView::contentHeight() const
{
    // Rows have one gap fewer than their count (3 rows, 2 gaps), so the formula below would take
    // off a gap for an empty list.
    if (m_rows.empty())
        return 2 * kInset;
    const qreal count = qreal(m_rows.size());
    return 2 * kInset + count * kRowHeight + (count - 1) * kRowSpacing;
}

QSize ModeSwitchView::sizeHint() const
{
    const int visible = std::min<int>(int(m_rows.size()), kVisibleRows);
    // Counts at most `kVisibleRows` rows; the rest of `contentHeight` is reached by scrolling. The
    // height is rounded up so that a fraction does not cut the last row.
    const qreal capped = visible == 0 ? 2 * kInset : 2 * kInset + visible * kRowHeight + (visible - 1) * kRowSpacing;
    return {429, int(std::ceil(capped))};
}

QRectF ModeSwitchView::rowRect(int index) const
{
    if (index < 0 || index >= int(m_rows.size()))
        return {};
    // In widget coordinates, so a row scrolled out of view has a rectangle above or below the
    // widget.
    const qreal top = kInset + index * (kRowHeight + kRowSpacing) - m_scroll;
    return {kInset, top, width() - 2 * kInset, kRowHeight};
}

int ModeSwitchView::rowAt(const QPointF& point) const
{
    // The gaps between rows and the inset around them belong to no row and give -1.
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (rowRect(i).contains(point))
            return i;
    return -1;
}

void ModeSwitchView::tellReadersOfCheckmark()
{
    // Skips the work when no assistive tool is listening.
    QAccessibleInterface* list = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(this) : nullptr;
    if (!list)
        return;
    // The event names the state that changed, not its new value. It goes to each row because the
    // checkmark leaves one row and appears on another.
    QAccessible::State checked;
    checked.checked = true;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleStateChangeEvent event(list->child(i), checked);
        QAccessible::updateAccessibility(&event);
    }
}

int ModeSwitchView::checkmarkRow() const
{
    // A pending choice wins over the active mode: with row 0 active and row 2 just chosen, the
    // checkmark is on 2 until the hand-over, then goes by `m_activeKey` again.
    if (const std::optional<int> pending = m_navigation->selectionIndex())
        return *pending;
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[size_t(i)].key == m_activeKey)
            return i;
    return -1;
}

void ModeSwitchView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time the switcher comes up its first row is highlighted.
    setScroll(0);
    // With no rows this highlights nothing and only logs the refused index.
    m_navigation->shown();
}

void ModeSwitchView::updatePointerRow(int row)
{
    // Small moves within one row send nothing, so a pointer highlight that the arrow keys have
    // cleared does not come back until the pointer changes rows.
    if (row == m_pointerRow)
        return;
    // `setRows` can shorten the list while the pointer rests, which leaves the remembered row past
    // the end.
    if (m_pointerRow >= 0 && m_pointerRow < int(m_rows.size()))
        m_navigation->setRowHovered(m_rows[size_t(m_pointerRow)].key, false);
    m_pointerRow = row;
    if (row >= 0)
        m_navigation->setRowHovered(m_rows[size_t(row)].key, true);
}

void ModeSwitchView::mouseMoveEvent(QMouseEvent* event)
{
    updatePointerRow(rowAt(event->position()));
}

void ModeSwitchView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position());
    // Rows count from 0 here and from 1 in `selectRow`.
    if (row >= 0)
        m_navigation->selectRow(row + 1);
}

void ModeSwitchView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    updatePointerRow(-1);
}

void ModeSwitchView::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch reports 120, which moves the list by 30; a positive delta scrolls
    // towards the top.
    setScroll(m_scroll - event->angleDelta().y() / 4.0);
    // The rows moved under a pointer that stood still, so the row beneath it is looked up again.
    updatePointerRow(rowAt(event->position()));
}

void ModeSwitchView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setScroll(m_scroll);
}

void ModeSwitchView::setScroll(qreal offset)
{
    const qreal limit = std::max<qreal>(0, contentHeight() - height());
    const qreal clamped = std::clamp<qreal>(offset, 0, limit);
    // `qFuzzyCompare` is of no use when one value is 0, which is the offset at the top; adding 1
    // to both avoids that.
    if (qFuzzyCompare(clamped + 1, m_scroll + 1))
        return;
    m_scroll = clamped;
    update();
}

void ModeSwitchView::scrollToHoverRow()
{
    const QRectF row = rowRect(m_navigation->hoverIndex());
    if (row.isEmpty())
        return;
    // Moves only as far as needed to bring the whole row inside the insets. For row 0 the top is
    // `kInset - m_scroll`, so the new offset comes out as exactly 0; for the last row it comes out
    // as the scroll limit.
    if (row.top() < kInset)
        setScroll(m_scroll + row.top() - kInset);
    else if (row.bottom() > height() - kInset)
        setScroll(m_scroll + row.bottom() - (height() - kInset));
}

void ModeSwitchView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const QRectF row = rowRect(i);
        // Rows wholly outside the widget are skipped; partly visible ones are cut by the clip.
        if (row.bottom() < 0 || row.top() > height())
            continue;
        paintRow(painter, i, dark);
    }
}

void ModeSwitchView::paintRow(QPainter& painter, int index, bool dark)
{
    const ModeSwitchRow& row = m_rows[size_t(index)];
    const QRectF frame = rowRect(index);
    const bool highlighted = m_navigation->isHighlighted(row.key);
    const QColor fill = dark ? blackAt(highlighted ? 0.35 : 0.2) : whiteAt(highlighted ? 0.5 : 0.3);
    // The larger top corners belong to row 0, not to the top of the view, and scroll away with it.
    painter.fillPath(unevenRoundedRect(frame, index == 0 ? kFirstRowTopRadius : kRowRadius, kRowRadius), fill);

    const QRectF inner = frame.adjusted(kRowPadding, kRowPadding, -kRowPadding, -kRowPadding);
    const QColor ink = dark ? Qt::white : Qt::black;

    const QRectF symbolFrame(inner.left(), inner.top(), kSymbolFrame, inner.height());
    QColor symbolInk = ink;
    symbolInk.setAlphaF(dark ? 0.5 : 0.3);
    const QRectF symbolRect(symbolFrame.center() - QPointF(kModeSymbolSize / 2, kModeSymbolSize / 2),
                            QSizeF(kModeSymbolSize, kModeSymbolSize));
    if (!SymbolIcons::resourcePath(row.symbolName).isEmpty()) {
        SymbolIcons::paint(painter, symbolRect, row.symbolName, symbolInk);
    } else {
        // A mode whose symbol is unknown here keeps its place with a plain tile.
        painter.setPen(QPen(symbolInk, 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(symbolRect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }

    // The trailing marker: a checkmark, else the row's number as a key cap
    // (none past the tenth row, whose space stays).
    qreal markerLeft = inner.right() - kMarkerSize;
    if (index == checkmarkRow()) {
        const qreal size = 10;
        const QRectF markerFrame(inner.right() - kMarkerSize, inner.center().y() - kMarkerSize / 2, kMarkerSize,
                                 kMarkerSize);
        SymbolIcons::paint(painter, QRectF(markerFrame.center() - QPointF(size / 2, size / 2), QSizeF(size, size)),
                           QStringLiteral("checkmark"), ink);
    } else {
        const QString label = ModeSwitchNavigation::keyCapLabel(index);
        // An empty label is measured as "0", so names from the eleventh row on end where the tenth
        // row's does.
        const qreal capWidth = RecordingWindowKeyView::capWidth(label.isEmpty() ? QStringLiteral("0") : label);
        markerLeft = inner.right() - capWidth;
        if (!label.isEmpty())
            RecordingWindowKeyView::paintCap(painter, {markerLeft, inner.center().y() - kMarkerSize / 2}, label, dark);
    }

    // The painter passes from row to row without save and restore, so font and pen are set anew
    // before the name is drawn.
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    QColor nameInk = ink;
    nameInk.setAlphaF(0.85);
    painter.setPen(nameInk);
    const qreal nameLeft = symbolFrame.right() + kItemSpacing;
    // In a very narrow row the marker's side can fall left of the name's start; the width then
    // stays at 0 instead of going negative.
    const QRectF nameRect(nameLeft, inner.top(), std::max<qreal>(0, markerLeft - kItemSpacing - nameLeft),
                          inner.height());
    const QString name = QFontMetricsF(font).elidedText(row.name, Qt::ElideRight, nameRect.width());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
}

} // namespace velm
