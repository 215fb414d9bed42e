/*
 * Lays out the import sheet and turns clicks and file drops into signals; it neither opens nor
 * checks a file itself. The drop zone and the example link are buttons that paint themselves,
 * reading hover, palette and drop state at each paint. The sheet receives the drags, keeps the
 * targeted flag and asks the zone to repaint when it flips. Hint labels are coloured separately,
 * by object name, whenever the sheet is shown or its palette changes.
 */
#include "ui/vocabulary/ImportCSVSheetContent.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/vocabulary/SheetHeader.h"
#include "ui/vocabulary/VocabularyCSV.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

bool sheetIsDark(const QWidget* widget)
{
    return colorSchemeOf(widget->palette()) == ColorScheme::dark;
}

QColor mainText(bool dark)
{
    return dark ? whiteAt(0.85) : blackAt(0.85);
}

QColor secondaryText(bool dark)
{
    return dark ? whiteAt(0.5) : blackAt(0.55);
}

/// A button that tracks the pointer over its whole rectangle.
class HoverButton : public ButtonBase {
public:
    explicit HoverButton(QWidget* parent) : ButtonBase(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves; without it the hover
        // look, read only while painting, could go stale.
        setAttribute(Qt::WA_Hover);
    }
    bool hovered() const { return underMouse(); }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class DropZone final : public HoverButton {
public:
    // The sheet is both the parent and the source of the drop state, so the raw pointer stays
    // valid as long as the zone is its child.
    DropZone(ImportCSVSheetContent* sheet) : HoverButton(sheet), m_sheet(sheet)
    {
        setFixedHeight(108);
        setAccessibleName(tr("Import CSV"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = sheetIsDark(this);
        const bool targeted = m_sheet->isDropTargeted();
        const QRectF bounds = rect();
        QPainterPath shape;
        shape.addRoundedRect(bounds, 10, 10);
        painter.fillPath(shape, targeted ? QColor::fromRgbF(0, 0.48f, 1, dark ? 0.22f : 0.12f)
                                         : (dark ? blackAt(0.12) : blackAt(0.03)));
        // Inner shadow: the outline, wide and soft, clipped to the shape.
        painter.save();
        painter.setClipPath(shape);
        // Five one-pixel outlines step inwards from 0.5 to 4.5 and fade as they go: in light mode
        // alpha falls from 0.025 to 0.005, in dark mode from 0.1 to 0.02. The radius shrinks with
        // the inset, from 9.75 to 7.75, to keep the corners roughly parallel.
        for (int ring = 0; ring < 5; ++ring) {
            const qreal inset = ring + 0.5;
            const qreal alpha = (dark ? 0.2 : 0.05) * (1.0 - ring / 5.0) * 0.5;
            painter.setPen(QPen(blackAt(alpha), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), 10 - inset / 2, 10 - inset / 2);
        }
        painter.restore();
        const qreal width = targeted ? 1.6 : 1.2;
        QPen dash(targeted ? QColor::fromRgbF(0, 0.48f, 1, 0.9f) : (dark ? whiteAt(0.15) : blackAt(0.22)), width);
        // Qt measures dash patterns in pen widths, so dividing by the width keeps dashes of 7 and
        // gaps of 5 pixels for both the thin and the thick pen.
        dash.setDashPattern({7 / width, 5 / width});
        painter.setPen(dash);
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen, 0.6 or 0.8, so that the stroke is not cut off at the widget's
        // edge.
        painter.drawRoundedRect(bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2), 10, 10);

        // Applies to everything painted after it: the icon and both texts dim when not hovered,
        // the fill and the border do not.
        painter.setOpacity(hovered() ? 1.0 : 0.8);
        const QPointF centre = bounds.center();
        // These offsets assume the fixed height of 108: around the centre at 54 the icon spans 24
        // to 40, the title 43 to 63 and the hint 65 to 83.
        SymbolIcons::paint(painter, QRectF(centre.x() - 8, centre.y() - 30, 16, 16), QStringLiteral("doc.text.fill"),
                           secondaryText(dark));
        QFont font = this->font();
        font.setPointSizeF(13);
        painter.setFont(font);
        painter.setPen(mainText(dark));
        painter.drawText(QRectF(0, centre.y() - 11, bounds.width(), 20), Qt::AlignCenter, tr("Import CSV"));
        font.setPointSizeF(12);
        painter.setFont(font);
        painter.setPen(secondaryText(dark));
        painter.drawText(QRectF(0, centre.y() + 11, bounds.width(), 18), Qt::AlignCenter,
                         tr("Drag and drop or select file"));
    }

private:
    ImportCSVSheetContent* m_sheet;
};

class ExampleLink final : public HoverButton {
public:
    explicit ExampleLink(QWidget* parent) : HoverButton(parent) { setAccessibleName(tr("Example file")); }
    QSize sizeHint() const override
    {
        QFont font = this->font();
        font.setPointSizeF(10);
        // The text is painted from x = 15, after an 11-pixel icon and a gap of 4, so 16 leaves one
        // spare pixel. The font size here must match the one in paintEvent, or the text may be
        // cut.
        return QSize(QFontMetrics(font).horizontalAdvance(tr("Example file")) + 16, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = sheetIsDark(this);
        const QColor color = hovered() ? (dark ? whiteAt(0.85) : blackAt(0.95)) : (dark ? whiteAt(0.5) : blackAt(0.7));
        SymbolIcons::paint(painter, QRectF(0, 4, 11, 11), QStringLiteral("arrow.down.circle"), color);
        QFont font = this->font();
        font.setPointSizeF(10);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(15, 0, width() - 15, height()), Qt::AlignVCenter | Qt::AlignLeft, tr("Example file"));
    }
};

QLabel* hintLabel(const QString& text, bool monospaced, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = monospaced ? QFont(QStringLiteral("monospace")) : label->font();
    font.setPointSizeF(10);
    label->setFont(font);
    // The object name is the key by which applyScheme() finds the label; a label with another name
    // would not follow the colour scheme.
    label->setObjectName(monospaced ? QStringLiteral("mainText") : QStringLiteral("secondaryText"));
    return label;
}

} // namespace

ImportCSVSheetContent::ImportCSVSheetContent(QWidget* parent) : WidgetBase(parent)
{
    setFixedWidth(kWidth);
    // Drops are taken by the whole sheet, not by the zone, which merely shows the highlight; a
    // file let go beside the zone counts as well.
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    auto* header = new SheetHeader(tr("Import vocabulary"), nullptr, this);
    connect(header, &SheetHeader::backRequested, this, &ImportCSVSheetContent::backRequested);
    column->addWidget(header);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 0);
    body->setSpacing(10);
    auto* zone = new DropZone(this);
    m_dropZone = zone;
    connect(zone, &QAbstractButton::clicked, this, &ImportCSVSheetContent::importFileRequested);
    body->addWidget(zone);
    auto* exampleRow = new QHBoxLayout;
    exampleRow->setSpacing(8);
    auto* example = new ExampleLink(this);
    m_example = example;
    connect(example, &QAbstractButton::clicked, this, &ImportCSVSheetContent::downloadExampleRequested);
    exampleRow->addWidget(example);
    exampleRow->addStretch(1);
    body->addLayout(exampleRow);
    // The header hint on its own line: beside the link it does not fit the
    // sheet's width in every font.
    auto* hint = new QHBoxLayout;
    hint->setSpacing(4);
    hint->addWidget(hintLabel(QStringLiteral("word"), true, this));
    hint->addWidget(hintLabel(tr("and"), false, this));
    hint->addWidget(hintLabel(QStringLiteral("replacement"), true, this));
    hint->addWidget(hintLabel(tr("headers required"), false, this));
    hint->addStretch(1);
    body->addLayout(hint);
    // Told before the import, so that a refused file comes as no surprise.
    QLabel* limits = hintLabel(VocabularyCSV::limitsText(), false, this);
    limits->setWordWrap(true);
    // Set by hand from the text, so a changed text would need its accessible name set again.
    limits->setAccessibleName(limits->text());
    body->addWidget(limits);
    column->addLayout(body);
    column->addStretch(1);
}

void ImportCSVSheetContent::applyScheme()
{
    const bool dark = sheetIsDark(this);
    // Each pair ties an object name given by hintLabel() to its colour for the current scheme.
    for (const auto& [name, color] : {std::pair{QStringLiteral("mainText"), mainText(dark)},
                                      std::pair{QStringLiteral("secondaryText"), secondaryText(dark)}}) {
        for (QLabel* label : findChildren<QLabel*>(name)) {
            // Starts from the label's own palette, so only the text colour is replaced.
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, color);
            label->setPalette(palette);
        }
    }
}

void ImportCSVSheetContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The constructor leaves the labels uncoloured, so this call gives them their first scheme
    // colours, from the palette in force when the sheet appears.
    applyScheme();
}

void ImportCSVSheetContent::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The palettes set on the labels send this event to the labels, not to the sheet, so
    // applyScheme() does not trigger itself.
    if (event->type() == QEvent::PaletteChange)
        applyScheme();
}

bool ImportCSVSheetContent::isDropZoneHovered() const
{
    // The cast relies on the constructor storing a HoverButton subclass here; the same holds for
    // the example link.
    return static_cast<HoverButton*>(m_dropZone)->hovered();
}

bool ImportCSVSheetContent::isExampleHovered() const
{
    return static_cast<HoverButton*>(m_example)->hovered();
}

void ImportCSVSheetContent::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag that is not accepted here brings no drop event later. Only the presence of URLs is
    // tested, so a folder or another file type is accepted too and is left to whoever handles
    // fileDropped.
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void ImportCSVSheetContent::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropTargeted(false);
}

void ImportCSVSheetContent::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here, before the
    // early return for an empty list.
    setDropTargeted(false);
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Of several files dropped together the first is reported and the rest are ignored.
    emit fileDropped(urls.first());
}

void ImportCSVSheetContent::setDropTargeted(bool targeted)
{
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    // The zone reads the flag while painting, so it is the zone that must be repainted, not the
    // sheet.
    m_dropZone->update();
}

} // namespace velm
