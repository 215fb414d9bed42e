/*
 * Paints a still picture of a meeting window into an image and keeps that image until something it
 * shows changes. The layout fixes the window size and places the card and the buttons; painting
 * then reads those positions, so a layout has to be applied before the first render, which the
 * constructor does. A render returns the kept image when colour scheme, pixel ratio and card
 * arrival still match, and otherwise paints background, sidebar, transcript, notes panel and title
 * bar in that order. Layout changes, filling and the card's line changes drop the kept image.
 */
#include "ui/tour/scenes/DesktopAppWindow.h"

#include "shell/QtStatusTrayView.h"
#include "ui/history/MeetingCalendarDetails.h"
#include "ui/kit/NativeWindowButtons.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/transcript/TranscriptRowPainter.h"
#include "ui/tour/scenes/TourSceneInk.h"
#include "util/Formatting.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velm {

namespace {

// White or black at low alpha rather than a fixed grey, so the line takes its shade from whichever
// fill lies beneath it.
QColor separator(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, 0.12f) : QColor::fromRgbF(0, 0, 0, 0.10f);
}

QColor bodyText(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(235 / 255.f, 235 / 255.f, 245 / 255.f, 0.8f)
                                       : QColor::fromRgbF(60 / 255.f, 60 / 255.f, 67 / 255.f, 0.85f);
}

QColor secondaryText(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(235 / 255.f, 235 / 255.f, 245 / 255.f, 0.6f)
                                       : QColor::fromRgbF(60 / 255.f, 60 / 255.f, 67 / 255.f, 0.65f);
}

QColor windowBackground(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(0.12f, 0.12f, 0.12f) : QColor(Qt::white);
}

} // namespace

// The labels are only marked for extraction in the table and are translated on each call, so the
// list follows the translator installed at that moment. Symbol names are lookup keys and stay
// untranslated.
QList<DesktopAppWindow::NavigationRow> DesktopAppWindow::navigationRows()
{
    const QColor blue(0x00, 0x7A, 0xFF);
    const QColor graphite(0x4A, 0x4A, 0x4A);
    struct Row {
        const char* label;
        const char* symbol;
        QColor light;
        QColor dark;
        bool selected;
    };
    const Row rows[] = {
        {QT_TRANSLATE_NOOP("DesktopAppWindow", "Home"), "house.fill", QColor(0xFF, 0x81, 0x48),
         QColor(0xFF, 0x65, 0x1D), false},
        {QT_TRANSLATE_NOOP("DesktopAppWindow", "Meetings"), "text.page.fill", blue, blue, true},
        {QT_TRANSLATE_NOOP("DesktopAppWindow", "Transcribe"), "quote.bubble.fill", blue, blue, false},
        {QT_TRANSLATE_NOOP("DesktopAppWindow", "Vocabulary"), "book.closed.fill", blue, blue, false},
        {QT_TRANSLATE_NOOP("DesktopAppWindow", "Configuration"), "gear", graphite, graphite, false},
        {QT_TRANSLATE_NOOP("DesktopAppWindow", "Sound"), "speaker.wave.2.fill", graphite, graphite, false},
        {QT_TRANSLATE_NOOP("DesktopAppWindow", "Models library"), "book.fill", graphite, graphite, false},
    };
    QList<NavigationRow> list;
    for (const Row& row : rows)
        list.append({QCoreApplication::translate("DesktopAppWindow", row.label), QString::fromLatin1(row.symbol),
                     row.light, row.dark, row.selected});
    return list;
}

// The card and the buttons must exist before setFilmLayout() runs at the end, because it
// dereferences both. The card is filled from m_content, since the parameter has already been moved
// from.
DesktopAppWindow::DesktopAppWindow(DesktopAppWindowContent content, QWidget* parent)
    : WidgetBase(parent), m_content(std::move(content))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_card = MeetingCalendarDetails::fillingIn(m_content.title, m_content.speakerNames, m_content.eventTime, this);
    m_buttons = new NativeWindowButtons(
        {NativeWindowButtons::Kind::close, NativeWindowButtons::Kind::minimize, NativeWindowButtons::Kind::zoom}, this);
    m_buttons->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_card, &MeetingCalendarDetails::linesChanged, this, [this] { m_cache = {}; });
    setFilmLayout(CalendarFilmLayout::forWidth(640));
}

// Resizes the widget and places its two children. Everything here depends on m_layout, which is
// why it is stored first: windowSize() and panelRect() both read it.
void DesktopAppWindow::setFilmLayout(const CalendarFilmLayout& layout)
{
    m_layout = layout;
    resize(windowSize().toSize());
    const QRectF panel = panelRect();
    const qreal padding = CalendarFilmLayout::kPanelPadding;
    // The card keeps its own height at the top of the panel.
    const int cardWidth = int(panel.width() - 2 * padding);
    // A card whose text wraps is taller when narrower, so its height is asked for at the exact
    // width it will get. The geometry below caps it so that the card stays within the panel's
    // padding.
    const int cardHeight =
        m_card->hasHeightForWidth() ? m_card->heightForWidth(cardWidth) : m_card->sizeHint().height();
    m_card->setGeometry(int(panel.left() + padding), int(panel.top() + padding), cardWidth,
                        std::min(cardHeight, int(panel.height() - 2 * padding)));
    const QSize buttons = m_buttons->sizeHint();
    // Centres the buttons in the top 32 points: buttons 14 high would start at (32 - 14) / 2 = 9.
    m_buttons->setGeometry(14, (32 - buttons.height()) / 2, buttons.width(), buttons.height());
    m_cache = {};
}

void DesktopAppWindow::setFilled(bool filled)
{
    // An unchanged value returns early, so the card is not told to reveal again and the kept image
    // survives.
    if (filled == m_filled)
        return;
    m_filled = filled;
    m_card->setRevealed(filled);
    m_card->setHandedOver(filled);
    m_cache = {};
}

QSizeF DesktopAppWindow::windowSize() const
{
    return {m_layout.spaceFrame.width() + m_layout.windowOverhang, m_layout.spaceFrame.height()};
}

// In the window's own coordinates. The panel starts below the 26-point title bar and reaches down
// to the window's bottom edge.
QRectF DesktopAppWindow::panelRect() const
{
    // The panel rests exactly at the layout's panel frame once the window
    // stands at x = −overhang.
    return {m_layout.panelFrame.left() + m_layout.windowOverhang, 26, m_layout.panelFrame.width(),
            windowSize().height() - 26};
}

int DesktopAppWindow::shownSegmentCount() const
{
    return int(std::min<size_t>(m_content.segments.size(), kShownSegments));
}

// The card reports its lines relative to itself; adding its position makes them comparable with
// the rest of the window.
MeetingCalendarDetailsLines DesktopAppWindow::cardLines() const
{
    return m_card->lines().translated(QPointF(m_card->pos()));
}

QImage DesktopAppWindow::render(qreal ratio, ColorScheme scheme)
{
    // qFuzzyCompare() is relative and does not work against zero, so both arrivals are raised by 2
    // first: the initial -1 becomes 1 and an arrival of 0 becomes 2.
    if (!m_cache.isNull() && m_cacheScheme == scheme && qFuzzyCompare(m_cacheRatio, ratio) &&
        qFuzzyCompare(m_cacheArrival + 2, m_card->arrival() + 2))
        return m_cache;
    if (colorSchemeOf(palette()) != scheme) {
        // The card and the window buttons read the appearance from their
        // palette: give them the scene's.
        QPalette sceneColors = palette();
        sceneColors.setColor(QPalette::Window,
                             scheme == ColorScheme::dark ? QColor(30, 30, 30) : QColor(246, 246, 246));
        sceneColors.setColor(QPalette::WindowText,
                             scheme == ColorScheme::dark ? QColor(235, 235, 235) : QColor(20, 20, 20));
        // Set on this widget, the palette reaches the children by inheritance. It must happen
        // before painting, as the card and the buttons are drawn with it below.
        setPalette(sceneColors);
    }
    const QSizeF size = windowSize();
    // The image is measured in device pixels while painting uses points: a 640 by 400 window at
    // ratio 2 gives 1280 by 800 pixels, and the ratio set below scales the drawing to match.
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // 3780 dots per metre is about 96 dots per inch (3780 × 0.0254), which fixes how point-sized
    // fonts come out whatever screen is in use.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is shared with m_cache; copying an
        // image that is still being painted on would force a deep copy.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        paintWindow(painter, scheme);
    }
    m_cache = image;
    m_cacheScheme = scheme;
    m_cacheRatio = ratio;
    m_cacheArrival = m_card->arrival();
    return m_cache;
}

// Draws the whole window in points from its top left corner. The order matters, since later parts
// cover earlier ones and several fills are translucent.
void DesktopAppWindow::paintWindow(QPainter& painter, ColorScheme scheme)
{
    const QSizeF size = windowSize();
    QPainterPath shape;
    const qreal r = 10;
    // Only the top corners are rounded, with radius 10; the bottom ones stay square. The negative
    // sweeps run clockwise.
    shape.moveTo(0, size.height());
    shape.lineTo(0, r);
    shape.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
    shape.lineTo(size.width() - r, 0);
    shape.arcTo(QRectF(size.width() - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    shape.lineTo(size.width(), size.height());
    shape.closeSubpath();
    painter.save();
    // Cuts off whatever runs past the outline, such as transcript rows that reach below the bottom
    // edge.
    painter.setClipPath(shape);
    painter.fillRect(QRectF(QPointF(), size), windowBackground(scheme));

    paintSidebar(painter, scheme);
    paintTranscript(painter, scheme);

    // Notes panel with the calendar card.
    const QRectF panel = panelRect();
    painter.fillRect(panel,
                     scheme == ColorScheme::dark ? QColor::fromRgbF(0, 0, 0, 0.1f) : QColor::fromRgbF(1, 1, 1, 0.45f));
    painter.fillRect(QRectF(panel.left(), panel.top(), 1, panel.height()), separator(scheme));
    // DrawChildren without DrawWindowBackground leaves the card's backdrop unpainted, so the panel
    // fill just drawn stays visible behind it.
    m_card->render(&painter, m_card->pos(), QRegion(), QWidget::DrawChildren);

    // Title bar: the application's icon and name, 16 right of the panel's edge.
    const qreal left = 185;
    // Half a point high from 25.5, the line ends at 26, exactly where the panel begins.
    painter.fillRect(QRectF(left, 25.5, size.width() - left, 0.5), separator(scheme));
    const qreal iconX = panel.left() + 16;
    const QIcon icon = QtStatusTrayView::drawnIcon(QStringLiteral("IconReady"));
    icon.paint(&painter, QRectF(iconX, 5.5, 15, 15).toRect());
    const QFont name = TourSceneInk::font(11, QFont::DemiBold);
    painter.setFont(name);
    painter.setPen(secondaryText(scheme));
    painter.drawText(QRectF(iconX + 15 + 6, 0, 200, 26), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Velmorandine"));
    // Lifts the clip before the outline is stroked; with it in place, the outer half of the pen
    // would be cut away.
    painter.restore();

    // Edge and shape outline.
    painter.setPen(QPen(separator(scheme), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

// Relies on the clip set by paintWindow() and leaves the painter's pen, brush and font changed;
// the caller's restore() undoes that.
void DesktopAppWindow::paintSidebar(QPainter& painter, ColorScheme scheme)
{
    const qreal height = windowSize().height();
    painter.fillRect(QRectF(185 - 0.5, 0, 0.5, height), separator(scheme));
    m_buttons->render(&painter, m_buttons->pos(), QRegion(), QWidget::DrawChildren);

    qreal y = 32 + 18;
    const QFont label = TourSceneInk::font(13);
    const QFontMetricsF metrics(label, painter.device());
    const QList<NavigationRow> rows = navigationRows();
    for (int i = 0; i < rows.size(); ++i) {
        const NavigationRow& row = rows.at(i);
        // The row grows with the font but never falls below the 19-point tile plus 8 points above
        // and below: text 16 high gives 19 + 16 = 35.
        const qreal rowHeight = std::max<qreal>(19, metrics.height()) + 16;
        const QRectF rowRect(12, y, 185 - 12 - 13.5, rowHeight);
        if (row.selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, 0.16f)
                                                         : QColor::fromRgbF(1, 1, 1, 0.5f));
            painter.drawRoundedRect(rowRect, 12, 12);
        }
        const QRectF tile(rowRect.left() + 8, rowRect.center().y() - 9.5, 19, 19);
        const QColor tint = scheme == ColorScheme::dark ? row.darkTile : row.lightTile;
        QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
        gradient.setColorAt(0, tint.lighter(115));
        gradient.setColorAt(1, tint);
        painter.setPen(Qt::NoPen);
        // A faint dark copy one point lower goes down first, so only its lower rim shows as a
        // shadow under the tile.
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.2f));
        painter.drawRoundedRect(tile.translated(0, 1), 5, 5);
        painter.setBrush(gradient);
        painter.drawRoundedRect(tile, 5, 5);
        SymbolIcons::paint(painter, QRectF(tile.center() - QPointF(5.5, 5.5), QSizeF(11, 11)), row.symbol, Qt::white);
        painter.setFont(label);
        painter.setPen(TourSceneInk::primary(scheme, row.selected ? 1 : 0.8));
        // The text starts 14 points after the tile, and the width gives up the same 14, so the box
        // ends at the row's right edge.
        painter.drawText(QRectF(tile.right() + 8 + 6, rowRect.top(), rowRect.right() - tile.right() - 14, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, row.label);
        y += rowHeight;
        // Splits the rows into groups. With rows 35 high the first five start at 50, 95, 130, 165
        // and 210.
        if (i == 0 || i == 3)
            y += 10;
    }
}

// Fills a 380-point column that ends at the panel's left edge, with 24 points of margin on each
// side, leaving 332 for text. Rows are stacked without checking the height left; the caller's clip
// trims them.
void DesktopAppWindow::paintTranscript(QPainter& painter, ColorScheme scheme)
{
    const QRectF panel = panelRect();
    const qreal left = panel.left() - 380 + 24;
    const qreal width = 380 - 48;
    qreal y = 26 + 20;
    const QFont speaker = MeetingStyle::font(MeetingStyle::Font::speaker);
    const QFont time = TranscriptRowPainter::timeFont();
    const QFont body = TranscriptRowPainter::bodyFont();
    const QFontMetricsF bodyMetrics(body, painter.device());
    for (int i = 0; i < shownSegmentCount(); ++i) {
        const MeetingTranscriptSegment& segment = m_content.segments.at(size_t(i));
        painter.setFont(speaker);
        painter.setPen(TranscriptRowPainter::speakerTint(segment.speaker, scheme));
        // Name and time share one 16-point box, aligned to opposite sides, so neither moves when
        // the other's length changes.
        painter.drawText(QRectF(left, y, width, 16), Qt::AlignLeft | Qt::AlignVCenter, segment.speaker.name);
        painter.setFont(time);
        painter.setPen(MeetingStyle::color(MeetingStyle::Color::tertiaryText, scheme));
        painter.drawText(QRectF(left, y, width, 16), Qt::AlignRight | Qt::AlignVCenter,
                         formatMeetingDuration(segment.start));
        y += 16 + 4;
        // Measured in a box far taller than needed, so only the width limits the wrapping. Width,
        // font and paint device must match the drawing below, or the lines could break differently
        // and the next row would overlap.
        const QRectF text = bodyMetrics.boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap, segment.text);
        painter.setFont(body);
        painter.setPen(bodyText(scheme));
        painter.drawText(QRectF(left, y, width, text.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         segment.text);
        // With text 34 high, the first row starts at 46 and the second at 46 + 20 + 34 + 18 = 118.
        y += text.height() + 18;
    }
}

} // namespace velm
