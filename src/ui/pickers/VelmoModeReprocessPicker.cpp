/*
 * Draws a scrolling list of modes and starts a new transcription of one recording when a row is
 * clicked. The static rowRect places the rows for painting, hit testing and the frames sent to the
 * drag state, so all three agree. Each change of the scroll offset goes through setScroll, which
 * clamps it and publishes the frames again. Row indexes refer to the mode store's present list,
 * read anew on each use, while the hover is kept as a mode key.
 */
#include "ui/pickers/VelmoModeReprocessPicker.h"

#include "audio/RecordingAudioFormat.h"
#include "modes/ModeManager.h"
#include "ui/kit/PillStyle.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/pickers/PickerDragState.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QDir>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>

namespace velm {

namespace {
constexpr qreal kModeRowHorizontalPadding = 7;
constexpr qreal kModeIconWidth = 16;
constexpr qreal kModeIconSize = 11;
constexpr qreal kModeCheckmarkSize = 8;
constexpr qreal kModeRowItemSpacing = 6;
} // namespace

VelmoModeReprocessPicker::VelmoModeReprocessPicker(QString id, QString recordingFolder,
                                                   std::optional<QString> recordingModeName, PickerDragState& dragState,
                                                   std::function<void()> dismiss, ModeManager& modes,
                                                   NotificationCenter& notifications, QWidget* parent)
    : WidgetBase(parent), m_id(std::move(id)), m_folder(std::move(recordingFolder)),
      m_modeName(std::move(recordingModeName)), m_dragState(dragState), m_dismiss(std::move(dismiss)), m_modes(modes),
      m_notifications(notifications)
{
    setMouseTracking(true);
    connect(&m_modes, &ModeManager::modesChanged, this, &VelmoModeReprocessPicker::modesChanged);
    // Drag highlights and plain pointer movement write the same m_hovered, so one row at most is
    // lit. An invalid option means that no row is highlighted.
    connect(&m_dragState, &PickerDragState::highlightedOptionChanged, this, [this](const QVariant& option) {
        m_hovered = option.isValid() ? std::optional(option.toString()) : std::nullopt;
        update();
    });
}

bool VelmoModeReprocessPicker::reprocess(const QString& recordingFolder, const QString& modeKey, ModeManager& modes,
                                         NotificationCenter& notifications)
{
    const QString audio =
        recordingOggFileURL(recordingFolder).value_or(QDir(recordingFolder).filePath(kRecordingWavFileName));
    modes.selectMode(modeKey);
    // Success is judged by reading the active key back, so a mode that was active already passes
    // too.
    if (modes.activeModeKey() != modeKey) {
        logMessage("Not reprocessing the recording: mode", modeKey, "cannot be the active mode");
        return false;
    }
    notifications.post(QString(notifications::startTranscribeFromFile), QUrl::fromLocalFile(audio));
    return true;
}

// There is one gap fewer than there are rows, and padding above and below: 3 modes give 3 * 26 + 2
// * 2 + 2 * 3 = 88. Zero or a negative count leaves just the padding, 6.
qreal VelmoModeReprocessPicker::contentHeight(int modeCount)
{
    const int n = std::max(0, modeCount);
    return n * kRowHeight + std::max(0, n - 1) * kRowSpacing + 2 * kPadding;
}

// Ten modes need 284 and get it; eleven would need 312 and are cut to 300, from where the list
// scrolls. An empty list still gets the height of one row, 32.
qreal VelmoModeReprocessPicker::panelHeight(int modeCount)
{
    return std::min(kMaximumPanelHeight, contentHeight(std::max(1, modeCount)));
}

// The recording carries a mode's name and not its key, so a mode renamed since the recording finds
// no match and no row gets the checkmark.
std::optional<QString> VelmoModeReprocessPicker::currentModeKey() const
{
    if (!m_modeName)
        return std::nullopt;
    for (const Mode& mode : m_modes.modes()) {
        if (mode.name == *m_modeName)
            return mode.key;
    }
    return std::nullopt;
}

QStringList VelmoModeReprocessPicker::rowKeys() const
{
    QStringList keys;
    for (const Mode& mode : m_modes.modes())
        keys.append(mode.key);
    return keys;
}

QRectF VelmoModeReprocessPicker::rowRect(int index) const
{
    return rowRect(index, width(), m_scroll);
}

// Each row's own rectangle is tested, so a point in the 2-point gap between rows or in the padding
// hits nothing.
std::optional<int> VelmoModeReprocessPicker::indexAt(QPointF point) const
{
    const int count = int(m_modes.modes().size());
    for (int i = 0; i < count; ++i) {
        if (rowRect(i).contains(point))
            return i;
    }
    return std::nullopt;
}

QSize VelmoModeReprocessPicker::sizeHint() const
{
    return QSize(220, int(std::ceil(panelHeight(int(m_modes.modes().size())))));
}

// Twelve modes are 340 high, so in a list 300 high the offset runs from 0 to 40. Content shorter
// than the widget makes the maximum 0 and pins the rows to the top. The frames must follow each
// change, or a drag would hit rows where they used to be.
void VelmoModeReprocessPicker::setScroll(qreal offset)
{
    const qreal maximum = std::max<qreal>(0, contentHeight(int(m_modes.modes().size())) - height());
    m_scroll = std::clamp<qreal>(offset, 0, maximum);
    publishRowFrames();
    update();
}

void VelmoModeReprocessPicker::publishRowFrames()
{
    const QWidget* top = window();
    const QPointF origin = top == this ? QPointF() : QPointF(mapTo(top, QPointF()));
    QList<QPair<QVariant, QRectF>> frames;
    const QStringList keys = rowKeys();
    for (int i = 0; i < keys.size(); ++i) {
        // A row partly scrolled out offers just its visible part as a target, and one wholly out
        // is left off.
        const QRectF row = rowRect(i).intersected(QRectF(rect()));
        if (!row.isEmpty())
            frames.append({keys[i], row.translated(origin)});
    }
    m_dragState.setRowFrames(std::move(frames));
}

void VelmoModeReprocessPicker::modesChanged()
{
    // A hovered mode that has left the store must not stay lit. The row count may have changed as
    // well, so the size hint is announced and the old offset clamped again, which also publishes
    // the new frames.
    if (m_hovered && !rowKeys().contains(*m_hovered))
        m_hovered.reset();
    updateGeometry();
    setScroll(m_scroll);
}

void VelmoModeReprocessPicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const std::optional<QString> current = currentModeKey();
    const int index = current ? int(rowKeys().indexOf(*current)) : -1;
    // Brings the recording's own mode to the middle: the centre of row 5 lies at 3 + 5 * 28 + 13 =
    // 156, so a list 100 high asks for offset 106. setScroll clamps this near either end.
    if (index >= 0)
        setScroll(kPadding + index * (kRowHeight + kRowSpacing) + kRowHeight / 2 - height() / 2.0);
    else
        setScroll(0);
}

void VelmoModeReprocessPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setScroll(m_scroll);
}

void VelmoModeReprocessPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRows(painter, width(), m_modes.modes(), currentModeKey(), m_hovered, m_scroll, colorSchemeOf(palette()));
}

QRectF VelmoModeReprocessPicker::rowRect(int index, qreal width, qreal scroll)
{
    return QRectF(kPadding, kPadding + index * (kRowHeight + kRowSpacing) - scroll, width - 2 * kPadding, kRowHeight);
}

void VelmoModeReprocessPicker::paintRows(QPainter& painter, qreal width, const QList<Mode>& modes,
                                         const std::optional<QString>& current, const std::optional<QString>& hovered,
                                         qreal scroll, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // A painter without a clip reports an empty rectangle, which would skip every row; a very tall
    // one is used instead.
    const QRectF visible = painter.clipBoundingRect().isEmpty() ? QRectF(0, 0, width, 1e6) : painter.clipBoundingRect();
    for (int i = 0; i < modes.size(); ++i) {
        const QRectF row = rowRect(i, width, scroll);
        if (!row.intersects(visible))
            continue;
        const Mode& mode = modes[i];
        const bool isCurrent = current && *current == mode.key;
        const PickerHoverStyle style{isCurrent, hovered && *hovered == mode.key};
        style.paintBackground(painter, row);
        const QColor color = style.textColor(scheme);
        const QRectF content = row.adjusted(kModeRowHorizontalPadding, 0, -kModeRowHorizontalPadding, 0);
        const QRectF icon(content.left() + (kModeIconWidth - kModeIconSize) / 2,
                          content.center().y() - kModeIconSize / 2, kModeIconSize, kModeIconSize);
        SymbolIcons::paint(painter, icon, mode.resolvedIconName(), color);
        // The current row gives up 8 + 6 = 14 points on the right, so a long name is elided before
        // it reaches the checkmark.
        const qreal right = isCurrent ? content.right() - kModeCheckmarkSize - kModeRowItemSpacing : content.right();
        // The width stops at zero, so a very narrow list gets an empty title and not a negative
        // rectangle.
        const QRectF title(content.left() + kModeIconWidth + kModeRowItemSpacing, content.top(),
                           std::max<qreal>(0, right - content.left() - kModeIconWidth - kModeRowItemSpacing),
                           content.height());
        painter.setPen(color);
        painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(Mode::displayName(mode.name, mode.type), Qt::ElideRight, title.width()));
        if (isCurrent) {
            QColor mark = color;
            // Scaled from the text colour's own alpha, so a translucent colour fades in
            // proportion.
            mark.setAlphaF(mark.alphaF() * 0.6f);
            SymbolIcons::paint(painter,
                               QRectF(content.right() - kModeCheckmarkSize,
                                      content.center().y() - kModeCheckmarkSize / 2, kModeCheckmarkSize,
                                      kModeCheckmarkSize),
                               QStringLiteral("checkmark"), mark);
        }
    }
    painter.restore();
}

void VelmoModeReprocessPicker::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> index = indexAt(event->position());
    const QStringList keys = rowKeys();
    std::optional<QString> key = index ? std::optional(keys[*index]) : std::nullopt;
    // Moving within a row causes no repaint; moving into a gap clears the hover.
    if (key != m_hovered) {
        m_hovered = key;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void VelmoModeReprocessPicker::leaveEvent(QEvent* event)
{
    m_hovered.reset();
    update();
    QWidget::leaveEvent(event);
}

void VelmoModeReprocessPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<int> index = indexAt(event->position());
    if (!index)
        return;
    const QString key = rowKeys().value(*index);
    // The result is not consulted: the list is dismissed after a refused mode too. The dismissal
    // comes last, so no member is read after a callback that may take the list down.
    reprocess(m_folder, key, m_modes, m_notifications);
    if (m_dismiss)
        m_dismiss();
}

void VelmoModeReprocessPicker::wheelEvent(QWheelEvent* event)
{
    const QPoint pixels = event->pixelDelta();
    // Devices without pixel deltas report angles: a usual wheel notch of 120 moves 30 points, just
    // over one row with its gap. A positive delta scrolls towards the top, hence the subtraction.
    setScroll(m_scroll - (!pixels.isNull() ? pixels.y() : event->angleDelta().y() / 4.0));
    event->accept();
}

} // namespace velm
