/*
 * Draws the two controls over the top of the recording window and the layer that places them.
 * Hover events start fades, and each fade step writes a progress value into its control and
 * repaints it. The chip also changes its width with its label's progress; the layer watches for
 * that resize and rebuilds the mask that limits where it takes clicks. The layer's owner sets
 * which controls show and hears of a click through minimizeClicked. The settle() methods end
 * running fades at once in their final look.
 */
#include "ui/recording/ControlsOverlayView.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/recording/RecordingControlsAccessible.h"

#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVariantAnimation>

#include <cmath>
#include <functional>

namespace velm {

namespace {

constexpr int kFadeMs = 200;
const QString kMinimizeSymbol = QStringLiteral("arrow.down.right.and.arrow.up.left");
const QString kChipSymbol = QStringLiteral("text.viewfinder");

/// A 0.2 s fade on the kit's reveal curve, reporting each step.
QVariantAnimation* makeFade(QObject* parent, std::function<void(qreal)> step)
{
    auto* fade = new QVariantAnimation(parent);
    fade->setDuration(kFadeMs);
    fade->setEasingCurve(TimingCurves::revealEaseOut());
    // The parent is both the receiver and the owner of the animation, so the step, which captures
    // the parent, is not called once the parent is gone.
    QObject::connect(fade, &QVariantAnimation::valueChanged, parent,
                     [step = std::move(step)](const QVariant& value) { step(value.toReal()); });
    return fade;
}

void fadeTo(QVariantAnimation& fade, qreal from, qreal to)
{
    // Callers pass the value on screen now as `from`, so a fade turned round halfway goes on from
    // there without a jump. It still takes the full 200 ms: leaving at opacity 0.4 fades from 0.4
    // to 0.25 over that time.
    fade.stop();
    fade.setStartValue(from);
    fade.setEndValue(to);
    fade.start();
}

/// The chip's ink: white in the dark appearance, black in the light one.
QColor chipInk(const QPalette& palette, qreal opacity)
{
    return colorSchemeOf(palette) == ColorScheme::dark ? whiteAt(opacity) : blackAt(opacity);
}

} // namespace

MinimizeRecordingWindowView::MinimizeRecordingWindowView(QWidget* parent)
    : WidgetBase(parent), m_fade(makeFade(this, [this](qreal value) {
          m_symbolOpacity = value;
          update();
      }))
{
    setObjectName(QStringLiteral("MinimizeRecordingWindow"));
    RecordingControlsAccessibility::install();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    resize(sizeHint());
}

void MinimizeRecordingWindowView::setHovered(bool hovered)
{
    // A repeated call with the same state must not restart a fade that is under way.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // The flag is set first, because targetSymbolOpacity() reads it: 0.5 when hovered, 0.25 when
    // not.
    fadeTo(*m_fade, m_symbolOpacity, targetSymbolOpacity());
}

void MinimizeRecordingWindowView::settle()
{
    // The fade is stopped before the value is set; a running one would overwrite it at its next
    // step.
    m_fade->stop();
    m_symbolOpacity = targetSymbolOpacity();
    update();
}

void MinimizeRecordingWindowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = palette().color(QPalette::WindowText);
    ink.setAlphaF(float(m_symbolOpacity));
    // Centres the symbol: (20 - 16) / 2 leaves 2 pixels on each side.
    const qreal inset = (kSide - kSymbolSize) / 2;
    SymbolIcons::paint(painter, QRectF(inset, inset, kSymbolSize, kSymbolSize), kMinimizeSymbol, ink);
}

void MinimizeRecordingWindowView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void MinimizeRecordingWindowView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void MinimizeRecordingWindowView::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the control before the button is let go does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

ClipboardTextIndicatorView::ClipboardTextIndicatorView(DelayScheduler& scheduler, QWidget* parent)
    : WidgetBase(parent), m_scheduler(scheduler),
      m_labelFade(makeFade(this, [this](qreal value) { setLabelProgress(value); })),
      m_hoverFade(makeFade(this, [this](qreal value) {
          m_hoverProgress = value;
          update();
      }))
{
    setObjectName(QStringLiteral("ClipboardTextIndicator"));
    RecordingControlsAccessibility::install();
    setAttribute(Qt::WA_Hover);
    setToolTip(tr("Selected text included in context"));
    resize(sizeHint());
}

QString ClipboardTextIndicatorView::labelText() const
{
    // Follows the wish, not the progress, so the text is already reported at the first step of the
    // fade.
    return m_labelWanted ? tr("Clipboard text found") : QString();
}

QSize ClipboardTextIndicatorView::sizeHint() const
{
    const int symbolBox = int(kSymbolSize) + 2;
    const QString label = tr("Clipboard text found");
    // The width always includes the icon part, and the label's share grows with progress. With a
    // label 100 wide: 16 + 4 = 20 at progress 0, 20 + 52 = 72 at one half, and 124 at 1. The
    // height stays at 16 + 8 = 24. Rounding up keeps a fractional text width from losing its last
    // pixel.
    const qreal labelWidth = fontMetrics().horizontalAdvance(label) + kInset;
    return {symbolBox + kInset + int(std::ceil(labelWidth * m_labelProgress)), symbolBox + 2 * kInset};
}

void ClipboardTextIndicatorView::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    fadeTo(*m_hoverFade, m_hoverProgress, hovered ? 1 : 0);
    // A delay still pending from an earlier hover is cancelled on entering and on leaving;
    // otherwise the label could come in after the pointer has gone.
    if (m_labelDelay)
        m_labelDelay->cancel();
    m_labelDelay.reset();
    if (hovered) {
        // The name comes in only when the pointer stays a moment.
        m_labelDelay = m_scheduler.schedule(kLabelDelay, [this] {
            m_labelDelay.reset();
            m_labelWanted = true;
            fadeTo(*m_labelFade, m_labelProgress, 1);
        });
        return;
    }
    // Leaving takes the name away at once.
    m_labelFade->stop();
    m_labelWanted = false;
    setLabelProgress(0);
}

void ClipboardTextIndicatorView::settle()
{
    // A label delay that is still pending is left alone: m_labelWanted is false until it fires, so
    // the label settles hidden even under the pointer.
    m_hoverFade->stop();
    m_labelFade->stop();
    m_hoverProgress = m_hovered ? 1 : 0;
    setLabelProgress(m_labelWanted ? 1 : 0);
    update();
}

void ClipboardTextIndicatorView::setLabelProgress(qreal progress)
{
    m_labelProgress = progress;
    // The resize is what reaches ControlsOverlayView::eventFilter, which widens the layer's mask.
    // Without it the incoming label would be cut off.
    resize(sizeHint());
    update();
}

void ClipboardTextIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (m_hoverProgress > 0) {
        QPainterPath capsule;
        // A radius of half the height makes the ends full half circles at every width the chip
        // passes through.
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(capsule, chipInk(palette(), 0.1 * m_hoverProgress));
    }
    const qreal symbolBox = kSymbolSize + 2;
    // The icon's place does not depend on the progress, so it stands still while the chip widens
    // to the right.
    const QRectF symbolRect(1, kInset + 1, kSymbolSize, kSymbolSize);
    SymbolIcons::paint(painter, symbolRect, kChipSymbol, chipInk(palette(), 0.5 + 0.3 * m_hoverProgress));
    if (m_labelProgress <= 0)
        return;
    // The label slides from 16 to 20 as it comes in. The clip then leaves exactly its share of the
    // text: for a label 100 wide, 72 - 18 - 4 = 50 at one half, and 124 - 20 - 4 = 100 at the end.
    const qreal labelLeft = symbolBox + kInset * m_labelProgress;
    painter.setPen(chipInk(palette(), m_labelProgress));
    painter.setClipRect(QRectF(labelLeft, 0, bounds.width() - labelLeft - kInset, bounds.height()));
    painter.drawText(QRectF(labelLeft, 0, bounds.width(), bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("Clipboard text found"));
}

void ClipboardTextIndicatorView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void ClipboardTextIndicatorView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

ControlsOverlayView::ControlsOverlayView(DelayScheduler& scheduler, QWidget* parent)
    : WidgetBase(parent), m_chip(new ClipboardTextIndicatorView(scheduler, this)),
      m_minimize(new MinimizeRecordingWindowView(this))
{
    setObjectName(QStringLiteral("ControlsOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_chip->installEventFilter(this);
    connect(m_minimize, &MinimizeRecordingWindowView::clicked, this, &ControlsOverlayView::minimizeClicked);
    resize(parent ? parent->width() : 0, kHeight);
    // Called here as well as from resizeEvent, because a widget not yet shown gets its resize
    // event only when it is shown. It also hides both controls, as both flags start false.
    placeControls();
}

void ControlsOverlayView::setMinimizeShown(bool shown)
{
    if (shown == m_minimizeShown)
        return;
    m_minimizeShown = shown;
    updateHitArea();
}

void ControlsOverlayView::setChipShown(bool shown)
{
    if (shown == m_chipShown)
        return;
    m_chipShown = shown;
    // Clears the hover, a pending delay and the label, so that the chip does not come back with
    // its name still out.
    if (!shown)
        m_chip->setHovered(false);
    updateHitArea();
}

void ControlsOverlayView::settle()
{
    m_chip->settle();
    m_minimize->settle();
}

bool ControlsOverlayView::eventFilter(QObject* watched, QEvent* event)
{
    // The chip widens as its name comes in; what takes clicks follows it.
    if (watched == m_chip && event->type() == QEvent::Resize)
        updateHitArea();
    return QWidget::eventFilter(watched, event);
}

void ControlsOverlayView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void ControlsOverlayView::placeControls()
{
    m_chip->move(kChipLeading, kChipTop);
    // Measured from the right edge, so it must be redone whenever the layer's width changes: at a
    // width of 400 the control's left edge is at 370.
    m_minimize->move(width() - kMinimizeInset - m_minimize->width(), kMinimizeInset);
    updateHitArea();
}

void ControlsOverlayView::updateHitArea()
{
    // A hidden control is not drawn and takes no clicks; outside the shown
    // controls, clicks fall through to the content under the layer.
    m_chip->setVisible(m_chipShown);
    m_minimize->setVisible(m_minimizeShown);
    QRegion area;
    if (m_chipShown)
        area += m_chip->geometry();
    if (m_minimizeShown)
        area += m_minimize->geometry();
    // With no control shown there is no area to mask to, so the mask is dropped and this attribute
    // lets the clicks through instead. With one shown, the mask does that work outside the
    // control's rectangle.
    setAttribute(Qt::WA_TransparentForMouseEvents, area.isEmpty());
    if (area.isEmpty())
        clearMask();
    else
        setMask(area);
}

} // namespace velm
