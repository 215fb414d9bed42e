/*
 * Paints a small desktop picture in two layers, so that a content widget can lie between them. The
 * widget's own paint event draws the wallpaper; a transparent child covering the whole frame calls
 * back into the same object to draw the top bar and border. The setters store a value and schedule
 * repaints, and the bar's rectangles are worked out afresh from those values at each foreground
 * paint. The layering depends on sibling order, so the overlay has to be raised again whenever
 * content is put in.
 */
#include "ui/tour/scenes/MockDesktop.h"

#include "shell/QtStatusTrayView.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/tour/scenes/TourWallpaper.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

// Measuring and drawing both go through this font, so the boxes in the layout match the text drawn
// into them. Callers pass the plain widget font.
QFont barFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

/// Nine dots: the desktop's launcher.
void paintLauncher(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // One step serves both directions, so the box is taken to be square: a side of 12 gives a step
    // of 4 and dot centres at 2, 6 and 10.
    const qreal step = box.width() / 3;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            painter.drawEllipse(QPointF(box.left() + step * (column + 0.5), box.top() + step * (row + 0.5)), 1.3, 1.3);
}

/// Three arcs over a dot: the wireless network.
void paintNetwork(QPainter& painter, const QRectF& box, const QColor& colour)
{
    const QPointF base(box.center().x(), box.bottom() - 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i <= 3; ++i) {
        const qreal r = i * box.height() / 3.4;
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 50 and spanning 80 centres each arc on 90, straight above the dot.
        painter.drawArc(QRectF(base.x() - r, base.y() - r, 2 * r, 2 * r), 50 * 16, 80 * 16);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(base, 1.4, 1.4);
}

/// Two sliders: the desktop's quick settings.
void paintSettings(QPainter& painter, const QRectF& box, const QColor& colour)
{
    for (int i = 0; i < 2; ++i) {
        const qreal y = box.top() + box.height() * (i == 0 ? 0.32 : 0.70);
        painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(box.left() + 1, y), QPointF(box.right() - 1, y));
        const qreal knob = box.left() + box.width() * (i == 0 ? 0.32 : 0.68);
        painter.setPen(QPen(colour, 1.5));
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(knob, y), 2.4, 2.4);
    }
}

/// The top bar and the border, over the content.
class MockDesktopOverlay : public WidgetBase {
public:
    explicit MockDesktopOverlay(MockDesktop& desktop) : WidgetBase(&desktop), m_desktop(desktop)
    {
        // The overlay covers the whole frame, so without this the content beneath would get no
        // mouse input.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        KitAccessibility::setDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_desktop.paintForeground(painter);
    }

private:
    MockDesktop& m_desktop;
};

} // namespace

MockDesktop::MockDesktop(QWidget* parent) : WidgetBase(parent), m_overlay(new MockDesktopOverlay(*this))
{
    setFixedHeight(kHeight);
    // Painting is clipped to the rounded frame; the corners outside it stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
}

QString MockDesktop::fileTitle()
{
    //: Context: onboarding.meetings.tour; File menu in the mock desktop.
    return QCoreApplication::translate("MockDesktop", "File");
}

QString MockDesktop::editTitle()
{
    //: Context: onboarding.meetings.tour; Edit menu in the mock desktop.
    return QCoreApplication::translate("MockDesktop", "Edit");
}

void MockDesktop::setDesktopSize(const QSizeF& size)
{
    m_desktopSize = size;
    update();
    m_overlay->update();
}

void MockDesktop::setMenuBarHeight(qreal height)
{
    m_menuBarHeight = height;
    m_overlay->update();
}

void MockDesktop::setClockText(const QString& text)
{
    m_clockText = text;
    m_overlay->update();
}

void MockDesktop::setContent(QWidget* content)
{
    // Setting the same widget again must stop here, or the delete below would destroy the widget
    // about to be shown.
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setGeometry(rect());
        // Changing a widget's parent hides it, so it has to be shown again.
        content->show();
    }
    // The newly parented content lands on top of its siblings and would cover the bar and border.
    m_overlay->raise();
}

MockDesktop::BarLayout MockDesktop::barLayout() const
{
    return barLayout(QRectF(rect()), m_desktopSize, m_menuBarHeight, font(), m_clockText);
}

MockDesktop::BarLayout MockDesktop::barLayout(const QRectF& frame, const QSizeF& desktop, qreal barHeight,
                                              const QFont& font, const QString& clock)
{
    BarLayout layout;
    // Anchored at the right: a 1440 wide desktop in a 640 wide frame puts the bar's left edge at
    // -800, so the titles fall outside the frame and are clipped.
    layout.bar = QRectF(frame.right() - desktop.width(), frame.top(), desktop.width(), barHeight);
    const QFontMetricsF metrics(barFont(font));
    const qreal middle = layout.bar.center().y();
    const auto box = [middle](qreal x, qreal w, qreal h) { return QRectF(x, middle - h / 2, w, h); };
    qreal x = layout.bar.left() + kBarInset;
    layout.launcher = box(x, 12, 12);
    x = layout.launcher.right() + kItemSpacing;
    layout.file = box(x, metrics.horizontalAdvance(fileTitle()), metrics.height());
    x = layout.file.right() + kItemSpacing;
    layout.edit = box(x, metrics.horizontalAdvance(editTitle()), metrics.height());
    // From the right end back: clock, settings, network, icon.
    qreal right = layout.bar.right() - kBarInset;
    // The clock's width shifts everything to its left. With the bar ending at 640 and a clock 40
    // wide, the clock spans 586 to 626, settings 557 to 572 and network 528 to 543.
    const qreal clockWidth = metrics.horizontalAdvance(clock);
    layout.clock = box(right - clockWidth, clockWidth, metrics.height());
    right = layout.clock.left() - kItemSpacing;
    layout.settings = box(right - kSymbolSide, kSymbolSide, kSymbolSide);
    right = layout.settings.left() - kItemSpacing;
    layout.network = box(right - kSymbolSide, kSymbolSide, kSymbolSide);
    right = layout.network.left() - kItemSpacing;
    // Leaves at least 2 points above and below: a bar of 24 gives an icon of 20, and the full 22
    // needs a bar of 26.
    const qreal icon = std::min(kIconSide, barHeight - 4);
    layout.icon = box(right - icon, icon, icon);
    return layout;
}

QPainterPath MockDesktop::framePath() const
{
    return continuousRoundedRect(QRectF(rect()), kCornerRadius);
}

void MockDesktop::paintBackground(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps a clip the caller has already set on the painter.
    painter.setClipPath(framePath(), Qt::IntersectClip);
    TourWallpaper::paint(painter, QRectF(rect()));
    painter.restore();
}

void MockDesktop::paintForeground(QPainter& painter) const
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const QColor primary = dark ? QColor(Qt::white) : QColor(0x1d, 0x1d, 0x1f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(framePath(), Qt::IntersectClip);
    const BarLayout layout = barLayout();
    // The thinnest material: a light or dark veil over the wallpaper.
    painter.fillRect(layout.bar, dark ? QColor(30, 30, 34, 150) : QColor(246, 246, 248, 165));
    painter.setFont(barFont(font()));
    painter.setPen(primary);
    paintLauncher(painter, layout.launcher, primary);
    // The launcher leaves the painter without a pen, and text is drawn with the pen.
    painter.setPen(primary);
    painter.drawText(layout.file, Qt::AlignLeft | Qt::AlignVCenter, fileTitle());
    painter.drawText(layout.edit, Qt::AlignLeft | Qt::AlignVCenter, editTitle());
    // Built at the first paint and then shared by all instances.
    static const QIcon appIcon = QtStatusTrayView::drawnIcon(QStringLiteral("IconReady"));
    appIcon.paint(&painter, layout.icon.toAlignedRect());
    paintNetwork(painter, layout.network, primary);
    paintSettings(painter, layout.settings, primary);
    painter.setPen(primary);
    painter.drawText(layout.clock, Qt::AlignRight | Qt::AlignVCenter, m_clockText);
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = primary;
    border.setAlphaF(float(kBorderOpacity));
    QPen pen(border, kBorderWidth);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal half = kBorderWidth / 2;
    // Inset by half the pen, the 1 point stroke lies wholly inside the frame: its centre line has
    // radius 17.5, its outer edge 18.
    painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kCornerRadius - half));
    painter.restore();
}

void MockDesktop::keepForegroundOnTop()
{
    m_overlay->raise();
}

void MockDesktop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter);
}

void MockDesktop::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages these children, so both are fitted to the frame by hand.
    m_overlay->setGeometry(rect());
    if (m_content)
        m_content->setGeometry(rect());
}

} // namespace velm
