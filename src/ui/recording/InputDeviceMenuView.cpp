/*
 * Paints the input-device menu and handles its mouse input, with the rules left to the model.
 * refresh() copies the model's rows into the view; painting, hit testing and sizing then work on
 * those copies through the same rectangle functions, so what is drawn and what is clicked agree.
 * Each action calls the model and then refresh(). Hover is kept as a device id rather than an
 * index, so it stays with its device when the rows change. The stars are child widgets laid over
 * the painted rows, and updateStars() must run whenever the rows or the hovered row change.
 */
#include "ui/recording/InputDeviceMenuView.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/FavoriteStarButton.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace velm {

namespace {

constexpr qreal kBadgeSize = 22;
constexpr qreal kHorizontalInset = 6;
constexpr qreal kBadgeSpacing = 8;
constexpr qreal kIconSize = 12;
constexpr qreal kRowControlSpacing = 4;
constexpr qreal kIncludeSize = 16;
constexpr qreal kExcludedOpacity = 0.6;

QColor inkAt(bool dark, qreal opacity)
{
    QColor color = dark ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(opacity);
    return color;
}

/// The secondary foreground the minus and plus symbols take.
QColor secondaryInk(bool dark)
{
    return inkAt(dark, dark ? 0.55 : 0.5);
}

} // namespace

InputDeviceMenuView::InputDeviceMenuView(InputDeviceMenuModel& model, std::function<void()> closePanel, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_closePanel(std::move(closePanel))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    // Fills the rows and gives the view its first size. Nobody can be connected to sizeChanged
    // yet, so the owner has to read that size itself.
    refresh();
}

void InputDeviceMenuView::refresh()
{
    // Taken before the rows are replaced, since sizeHint() counts them. The signal goes out last,
    // when the view already has its new size and stars, and only if the size differs.
    const QSize before = sizeHint();
    m_rows = m_model.rows();
    m_excluded = m_model.excludedRows();
    updateGeometry();
    resize(sizeHint());
    updateStars();
    update();
    if (sizeHint() != before)
        emit sizeChanged();
}

void InputDeviceMenuView::setDragHighlighted(std::optional<QString> option)
{
    // Kept apart from the hover, so a drag can light one row while the pointer's row stays lit.
    // Here and in the hover, nullopt means no row, while an empty string means the system-default
    // row.
    m_dragHighlighted = std::move(option);
    update();
}

void InputDeviceMenuView::setHoveredOption(std::optional<QString> option)
{
    if (m_hovered == option)
        return;
    m_hovered = std::move(option);
    // The stars are widgets, so a repaint alone would not show or hide them for the new hovered
    // row.
    updateStars();
    update();
}

void InputDeviceMenuView::setHoveredExcluded(std::optional<QString> uid)
{
    if (m_hoveredExcluded == uid)
        return;
    m_hoveredExcluded = std::move(uid);
    // No star update is needed: the plus of an excluded row is painted, not a widget.
    update();
}

QRectF InputDeviceMenuView::rowRect(int index) const
{
    // Each row starts one height and one gap below the last, so row 2 has its top at kContentInset
    // + 2 * (kRowHeight + kRowSpacing).
    return {kContentInset, kContentInset + index * (kRowHeight + kRowSpacing), kWidth - 2 * kContentInset, kRowHeight};
}

QRectF InputDeviceMenuView::excludedRowRect(int index) const
{
    // The excluded rows hang below the last offered row, so their place moves with the number of
    // devices. The model always gives the system-default row, so there is a last row to measure
    // from.
    const qreal dividerTop = rowRect(int(m_rows.size()) - 1).bottom() + kRowSpacing;
    const qreal firstTop = dividerTop + kDividerHeight + kRowSpacing;
    return {kContentInset, firstTop + index * (kRowHeight + kRowSpacing), kWidth - 2 * kContentInset, kRowHeight};
}

InputDeviceRowControls InputDeviceMenuView::controlsOf(int index) const
{
    const InputDeviceMenuRow& row = m_rows[size_t(index)];
    // The system-default row is not a device.
    const size_t deviceCount = m_rows.empty() ? 0 : m_rows.size() - 1;
    // An unset hover equals no row's id, not even the empty one. The count leaves out the
    // system-default row: three rows mean two devices, so a hovered one can still be excluded.
    return m_model.controlsFor(row, m_hovered == row.option, deviceCount);
}

QRectF InputDeviceMenuView::starRect(int index) const
{
    const QRectF row = rowRect(index);
    // The star's place is the same whether it shows or not; controlsOf() decides its visibility.
    return {row.right() - kHorizontalInset - kControlSize, row.center().y() - kControlSize / 2, kControlSize,
            kControlSize};
}

QRectF InputDeviceMenuView::excludeControlRect(int index) const
{
    // An empty rectangle stands for "no control here". It contains no point, so mouseReleaseEvent
    // can test a click against it without asking first whether the control shows.
    if (index < 0 || index >= int(m_rows.size()))
        return {};
    const InputDeviceRowControls controls = controlsOf(index);
    if (!controls.exclude)
        return {};
    const QRectF star = starRect(index);
    // The minus stands to the left of the star, or in the star's place when the row has none.
    const qreal right = controls.star ? star.left() - kRowControlSpacing : star.right();
    return {right - kControlSize, star.top(), kControlSize, kControlSize};
}

QRectF InputDeviceMenuView::includeControlRect(int index) const
{
    if (index < 0 || index >= int(m_excluded.size()))
        return {};
    // Depends on the hover that mouseMoveEvent has set, so the plus takes clicks only while it is
    // painted.
    if (!m_model.includeShown(m_hoveredExcluded == m_excluded[size_t(index)].uid))
        return {};
    const QRectF row = excludedRowRect(index);
    return {row.right() - kHorizontalInset - kIncludeSize, row.center().y() - kIncludeSize / 2, kIncludeSize,
            kIncludeSize};
}

QSize InputDeviceMenuView::sizeHint() const
{
    const auto count = qreal(m_rows.size());
    // There is one gap fewer than there are rows: three rows take three heights and two gaps. The
    // excluded part adds the divider with a gap on each side, then its own rows counted the same
    // way, which must stay in step with excludedRowRect().
    qreal height = 2 * kContentInset + count * kRowHeight + std::max<qreal>(0, count - 1) * kRowSpacing;
    if (!m_excluded.empty()) {
        const auto excluded = qreal(m_excluded.size());
        height += 2 * kRowSpacing + kDividerHeight + excluded * kRowHeight + (excluded - 1) * kRowSpacing;
    }
    return {int(kWidth), int(std::ceil(height))};
}

void InputDeviceMenuView::updateStars()
{
    // One star per device row, kept across redraws so that its burst plays
    // on; a star whose row went is dropped later, as it may be the sender.
    QHash<QString, FavoriteStarButton*> kept;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const InputDeviceMenuRow& row = m_rows[size_t(i)];
        if (row.option.isEmpty())
            continue;
        // Taking a star out of m_stars marks it as still in use; what is left there after the loop
        // belongs to devices that are no longer listed.
        FavoriteStarButton* star = m_stars.take(row.option);
        if (!star) {
            star = new FavoriteStarButton(this);
            star->setObjectName(QStringLiteral("DeviceStar"));
            star->setMouseTracking(true);
            // Captures the id, not the index or the row, because the star outlives many refreshes
            // and its row may have moved by the time it is clicked.
            connect(star, &FavoriteStarButton::clicked, this, [this, option = row.option] {
                for (const InputDeviceMenuRow& current : m_rows) {
                    if (current.option == option) {
                        m_model.togglePriority(current);
                        break;
                    }
                }
                // Outside the loop, since refresh() replaces the m_rows that the loop walks
                // through.
                refresh();
            });
        }
        star->setFavorite(row.priority);
        star->setGeometry(starRect(i).toRect());
        // Needs the new rows and the present hover, and so must come after both are set.
        star->setVisible(controlsOf(i).star);
        kept.insert(row.option, star);
    }
    for (FavoriteStarButton* gone : std::as_const(m_stars)) {
        // Hidden at once, because deleteLater() removes it only when control is back in the event
        // loop.
        gone->hide();
        gone->deleteLater();
    }
    m_stars = kept;
}

int InputDeviceMenuView::rowAt(QPointF point) const
{
    // A point in the gap between two rows, or in the outer margin, belongs to no row and gives -1.
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (rowRect(i).contains(point))
            return i;
    }
    return -1;
}

int InputDeviceMenuView::excludedRowAt(QPointF point) const
{
    for (int i = 0; i < int(m_excluded.size()); ++i) {
        if (excludedRowRect(i).contains(point))
            return i;
    }
    return -1;
}

void InputDeviceMenuView::mouseMoveEvent(QMouseEvent* event)
{
    // Both hovers are set on each move, so going from an offered row to an excluded one clears the
    // first while it lights the second.
    const int index = rowAt(event->position());
    setHoveredOption(index < 0 ? std::nullopt : std::optional<QString>(m_rows[size_t(index)].option));
    const int excluded = excludedRowAt(event->position());
    setHoveredExcluded(excluded < 0 ? std::nullopt : std::optional<QString>(m_excluded[size_t(excluded)].uid));
}

void InputDeviceMenuView::leaveEvent(QEvent*)
{
    // The pointer may have gone onto a row's star, which is still the row.
    if (const int index = rowAt(mapFromGlobal(QCursor::pos())); index >= 0)
        return;
    setHoveredOption(std::nullopt);
    setHoveredExcluded(std::nullopt);
}

void InputDeviceMenuView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    // Excluded rows are handled first and always end the event here, so a click on one never
    // selects a device.
    if (const int excluded = excludedRowAt(at); excluded >= 0) {
        // Only the plus takes an excluded device back; the rest of its row does nothing.
        if (includeControlRect(excluded).contains(at)) {
            m_model.include(m_excluded[size_t(excluded)].uid);
            refresh();
        }
        return;
    }
    const int index = rowAt(at);
    if (index < 0)
        return;
    // Copied: what follows may refresh the rows under us.
    const InputDeviceMenuRow row = m_rows[size_t(index)];
    // The minus lies inside its row, so it is tested before the row as a whole; otherwise a click
    // on it would choose the device. Excluding leaves the panel open, while choosing closes it.
    if (excludeControlRect(index).contains(at)) {
        m_model.exclude(row);
        refresh();
        return;
    }
    m_model.choose(row.option);
    refresh();
    // The callback may be empty. It runs last, so nothing here touches the view after the panel
    // has closed.
    if (m_closePanel)
        m_closePanel();
}

void InputDeviceMenuView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    for (int i = 0; i < int(m_rows.size()); ++i)
        paintRow(painter, i, dark);
    if (m_excluded.empty())
        return;
    // The middle of the divider's band, worked back from the top of the first excluded row, so the
    // line follows excludedRowRect().
    const qreal dividerY = excludedRowRect(0).top() - kRowSpacing - kDividerHeight / 2;
    painter.setPen(QPen(inkAt(dark, 0.1), 1));
    painter.drawLine(QPointF(kContentInset + 6, dividerY), QPointF(kWidth - kContentInset - 6, dividerY));
    for (int i = 0; i < int(m_excluded.size()); ++i)
        paintExcludedRow(painter, i, dark);
}

void InputDeviceMenuView::paintBadge(QPainter& painter, QRectF rowRect, const QString& symbol, bool selected,
                                     bool dark) const
{
    // Centred on the row's height and set in by the same inset that the controls keep at the
    // right.
    const QRectF badge(rowRect.left() + kHorizontalInset, rowRect.center().y() - kBadgeSize / 2, kBadgeSize,
                       kBadgeSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? accentColor() : inkAt(dark, dark ? 0.08 : 0.06));
    painter.drawEllipse(badge);
    const QColor iconInk = selected ? QColor(Qt::white) : inkAt(dark, dark ? 0.65 : 0.55);
    const QRectF icon(badge.center() - QPointF(kIconSize / 2, kIconSize / 2), QSizeF(kIconSize, kIconSize));
    SymbolIcons::paint(painter, icon, symbol, iconInk);
}

void InputDeviceMenuView::paintLabel(QPainter& painter, QRectF rowRect, qreal right, const QString& label,
                                     bool dark) const
{
    QFont font = this->font();
    font.setPixelSize(13);
    painter.setFont(font);
    const qreal textLeft = rowRect.left() + kHorizontalInset + kBadgeSize + kBadgeSpacing;
    // `right` is where the row's controls begin. A very narrow row could put it left of the text's
    // start, so the width is held at 0 or more and the label is elided to fit.
    const QRectF textRect(textLeft, rowRect.top(), std::max<qreal>(0, right - textLeft), rowRect.height());
    const QString text = QFontMetricsF(font).elidedText(label, Qt::ElideRight, textRect.width());
    painter.setPen(dark ? QColor(Qt::white) : QColor(Qt::black));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void InputDeviceMenuView::paintRow(QPainter& painter, int index, bool dark) const
{
    const InputDeviceMenuRow& row = m_rows[size_t(index)];
    const QRectF rect = rowRect(index);
    if (m_hovered == row.option || m_dragHighlighted == row.option) {
        QPainterPath background;
        background.addRoundedRect(rect, kRowCornerRadius, kRowCornerRadius);
        painter.fillPath(background, inkAt(dark, 0.08));
    }
    paintBadge(painter, rect, row.symbol, row.selected, dark);
    const InputDeviceRowControls controls = controlsOf(index);
    // The label gives way to whatever controls show. With none it ends kHorizontalInset from the
    // row's edge; with the star alone, a further kControlSize + kRowControlSpacing in; with star
    // and minus, twice that. A long name is therefore elided again when the pointer enters the
    // row.
    qreal right = rect.right() - kHorizontalInset;
    if (controls.star)
        right = starRect(index).left() - kRowControlSpacing;
    const QRectF minus = excludeControlRect(index);
    if (!minus.isEmpty()) {
        const qreal side = 13;
        // Drawn centred in the control's rectangle; the whole rectangle takes the click, not just
        // the symbol.
        SymbolIcons::paint(painter, QRectF(minus.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                           QStringLiteral("minus.circle"), secondaryInk(dark));
        right = minus.left() - kRowControlSpacing;
    }
    paintLabel(painter, rect, right, row.label, dark);
}

void InputDeviceMenuView::paintExcludedRow(QPainter& painter, int index, bool dark) const
{
    const InputDeviceExcludedRow& row = m_excluded[size_t(index)];
    const QRectF rect = excludedRowRect(index);
    if (m_hoveredExcluded == row.uid) {
        QPainterPath background;
        background.addRoundedRect(rect, kRowCornerRadius, kRowCornerRadius);
        painter.fillPath(background, inkAt(dark, 0.08));
    }
    // The hover background above is painted before the opacity is lowered, so it looks as strong
    // as on an offered row. Restoring afterwards keeps the lowered opacity from dimming the next
    // row's background.
    painter.save();
    painter.setOpacity(kExcludedOpacity);
    paintBadge(painter, rect, row.symbol, false, dark);
    qreal right = rect.right() - kHorizontalInset;
    const QRectF plus = includeControlRect(index);
    if (!plus.isEmpty()) {
        // Taking 1.5 off each side of the 16 wide control leaves a symbol 13 wide, the same size
        // as the minus.
        SymbolIcons::paint(painter, plus.adjusted(1.5, 1.5, -1.5, -1.5), QStringLiteral("plus.circle"),
                           secondaryInk(dark));
        right = plus.left() - kBadgeSpacing;
    }
    paintLabel(painter, rect, right, row.name, dark);
    painter.restore();
}

} // namespace velm
