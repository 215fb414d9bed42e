/*
 * Lays out, paints and scrolls a row of file chips and reports clicks on their close buttons.
 * setPaths rebuilds the chips in content coordinates, as if the row were not scrolled; painting
 * and hit testing then shift by the scroll offset, so scrolling needs no new layout. The chip list
 * runs parallel to the path list, which is how a clicked chip finds its path.
 */
#include "ui/recording/AttachmentChipRow.h"

#include "ui/kit/SymbolIcons.h"
#include "ui/recording/AgentReplyRules.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace velm {

namespace {

constexpr qreal kSideInset = 16;
// This inset and the chip height are the 10 and 24 that kHeight in the header adds up with 2
// below. A change here has to be made there too.
constexpr qreal kTopInset = 10;
constexpr qreal kChipSpacing = 6;
constexpr qreal kChipHeight = 24;
constexpr qreal kChipPadding = 8;
constexpr qreal kInnerSpacing = 4;
constexpr qreal kSymbolSize = 10;
constexpr qreal kCloseSize = 9;

QFont chipFont(const QFont& base, int pixels, bool bold = false)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

AttachmentChipRow::AttachmentChipRow(QWidget* parent) : WidgetBase(parent)
{
    setObjectName(QStringLiteral("AttachmentChipRow"));
    setFixedHeight(kHeight);
}

QSize AttachmentChipRow::sizeHint() const
{
    return {int(m_contentWidth), kHeight};
}

void AttachmentChipRow::setPaths(const QStringList& paths)
{
    if (paths == m_paths)
        return;
    // The chips must be laid out again in the same step, since a click uses a chip's index to look
    // up its path.
    m_paths = paths;
    layoutChips();
    update();
}

void AttachmentChipRow::layoutChips()
{
    m_chips.clear();
    const QFontMetricsF metrics(chipFont(font(), 11));
    qreal x = kSideInset;
    for (const QString& path : m_paths) {
        Chip chip;
        chip.name = QFileInfo(path).fileName();
        if (chip.name.isEmpty())
            chip.name = path;
        chip.symbol = attachmentSymbolName(path);
        // A long name gets at most 220; painting then elides it in the middle, which keeps the
        // extension readable.
        const qreal nameWidth = std::min<qreal>(metrics.horizontalAdvance(chip.name), 220);
        const qreal width =
            kChipPadding + kSymbolSize + kInnerSpacing + nameWidth + kInnerSpacing + kCloseSize + kChipPadding;
        chip.rect = QRectF(x, kTopInset, width, kChipHeight);
        // The clickable square reaches 3 past the 9-wide symbol on each side, making it 15 by 15.
        // paintEvent takes the 3 off again to draw the symbol.
        chip.close = QRectF(chip.rect.right() - kChipPadding - kCloseSize - 3,
                            chip.rect.center().y() - kCloseSize / 2 - 3, kCloseSize + 6, kCloseSize + 6);
        m_chips.append(chip);
        x += width + kChipSpacing;
    }
    // Takes back the gap added after the last chip. One chip with a name 100 wide is 143 wide, x
    // ends at 165, and the content is 165 - 6 + 16 = 175.
    m_contentWidth = x - kChipSpacing + kSideInset;
    // Fewer chips may have shortened the row, so the old offset is clamped again.
    scrollTo(m_scroll);
}

qreal AttachmentChipRow::maximumScroll() const
{
    // The floor of zero keeps the clamp in scrollTo valid when the content is narrower than the
    // row.
    return std::max<qreal>(0, m_contentWidth - width());
}

void AttachmentChipRow::scrollTo(qreal offset)
{
    m_scroll = std::clamp<qreal>(offset, 0, maximumScroll());
}

QRectF AttachmentChipRow::closeButtonRect(int index) const
{
    if (index < 0 || index >= m_chips.size())
        return {};
    return m_chips.at(index).close.translated(-m_scroll, 0);
}

void AttachmentChipRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-m_scroll, 0);
    const QColor primary = palette().color(QPalette::WindowText);
    QColor secondary = primary;
    secondary.setAlphaF(0.55f);
    QColor fill = primary;
    fill.setAlphaF(0.08f);
    const QFont nameFont = chipFont(font(), 11);
    const QFontMetricsF metrics(nameFont);
    for (const Chip& chip : m_chips) {
        QPainterPath plate;
        plate.addRoundedRect(chip.rect, 6, 6);
        painter.fillPath(plate, fill);
        const QRectF symbol(chip.rect.left() + kChipPadding, chip.rect.center().y() - kSymbolSize / 2, kSymbolSize,
                            kSymbolSize);
        SymbolIcons::paint(painter, symbol, chip.symbol, secondary);
        // The 3 added to the close square's left edge leads back to the symbol drawn inside it, so
        // the room left is exactly the name width used in the layout.
        const QRectF name(symbol.right() + kInnerSpacing, chip.rect.top(),
                          chip.close.left() + 3 - kInnerSpacing - symbol.right() - kInnerSpacing, chip.rect.height());
        painter.setFont(nameFont);
        painter.setPen(primary);
        painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(chip.name, Qt::ElideMiddle, name.width()));
        SymbolIcons::paint(painter, chip.close.adjusted(3, 3, -3, -3), QStringLiteral("xmark"), secondary);
    }
}

void AttachmentChipRow::mouseReleaseEvent(QMouseEvent* event)
{
    for (int index = 0; index < m_chips.size(); ++index) {
        if (closeButtonRect(index).contains(event->position())) {
            emit removeRequested(m_paths.at(index));
            // Leave the loop at once: a slot may call setPaths and replace the list being walked.
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void AttachmentChipRow::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // A sideways delta wins over a vertical one. A usual wheel notch of 120 moves the row by 30,
    // and turning the wheel down moves on to later chips.
    const qreal step = delta.x() != 0 ? delta.x() : delta.y();
    scrollTo(m_scroll - step / 4);
    update();
}

void AttachmentChipRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Grown wider, the row keeps no empty room past its last chip.
    scrollTo(m_scroll);
}

} // namespace velm
