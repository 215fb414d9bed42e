/*
 * Draws the floating note window and turns what happens in it into signals; it decides nothing
 * about when it closes. The card is only a picture: a drag source of the same size lies over it
 * and takes the pointer, and its hover, drag, drop and failure signals are routed to the card or
 * the panel. The close button and the caption sit above the drag source and share one opacity,
 * forced to 0 while a drag runs. Geometry is derived from the window's size on each resize, so the
 * children must exist before the first resize event arrives.
 */
#include "ui/meeting/share/FloatingNotePanel.h"

#include "platform/WindowCompositing.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/share/NoteCardBitmapCache.h"
#include "ui/meeting/share/NoteCardFace.h"
#include "ui/meeting/share/NoteCardLineWrap.h"
#include "ui/meeting/share/NoteCardView.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWindow>

#include <cmath>

namespace velm {

/// The round close button: a 20-point circle whose hit area reaches 6
/// points further on every side.
class FloatingNotePanel::CloseButton : public ButtonBase {
public:
    // The drawn circle is 20 wide inside a widget of 20 + 2 * 6 = 32, so code that places the
    // button has to subtract the outset to align the circle rather than the widget.
    static constexpr int kSide = 20;
    static constexpr int kHitOutset = 6;

    explicit CloseButton(QWidget* parent) : ButtonBase(parent), m_unhover(new QVariantAnimation(this))
    {
        setFixedSize(kSide + 2 * kHitOutset, kSide + 2 * kHitOutset);
        setFocusPolicy(Qt::NoFocus); // the window takes no focus; Escape closes
        setCursor(Qt::ArrowCursor);
        setToolTip(tr("Close"));
        setAccessibleName(tr("Close"));
        m_unhover->setDuration(160);
        m_unhover->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_unhover, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_hover = value.toReal();
            update();
        });
    }

    // Affects painting alone: the button keeps its geometry and its hit area whatever the opacity
    // is.
    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }
    qreal hoverAmount() const { return m_hover; }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        // Hovering shows at once; leaving eases back over 0.16 s.
        m_unhover->stop();
        // The animation has to be stopped before this, or a running ease-back would go on writing
        // m_hover and pull it down from 1 again.
        m_hover = 1;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        m_unhover->stop();
        // The ease starts from the present hover amount, so the colour continues from what is on
        // screen.
        m_unhover->setStartValue(m_hover);
        m_unhover->setEndValue(0.0);
        m_unhover->start();
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (m_opacity <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_opacity);
        const ColorScheme scheme = colorSchemeOf(palette());
        const bool dark = scheme == ColorScheme::dark;
        // Hover strengthens the fill by up to 60 %: on dark paper the alpha goes from 0.08 to
        // 0.128, on light paper from 0.06 to 0.096. The glyph's ink rises from 70 % of its own
        // alpha to all of it.
        const qreal fillAlpha = (dark ? 0.08 : 0.06) * (1 + 0.6 * m_hover);
        const QRectF circle(kHitOutset, kHitOutset, kSide, kSide);
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? QColor::fromRgbF(1, 1, 1, float(fillAlpha)) : QColor::fromRgbF(0, 0, 0, float(fillAlpha)));
        p.drawEllipse(circle);
        QColor ink = NoteCardFace::color(NoteCardFace::Ink::paperMutedInk, scheme);
        ink.setAlphaF(ink.alphaF() * float(0.7 + 0.3 * m_hover));
        const qreal glyph = 9;
        SymbolIcons::paint(p, QRectF(circle.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                           QStringLiteral("xmark"), ink);
    }
    // Tests the whole 32-point square, not the circle, which is what makes the outset and the
    // corners clickable.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QVariantAnimation* m_unhover;
    qreal m_opacity = 0;
    qreal m_hover = 0;
};

/// The dark caption along the card's bottom edge; pressing it moves the
/// window (the window manager's own move), so the card stays for dragging.
class FloatingNotePanel::Caption : public WidgetBase {
public:
    static constexpr qreal kFontSize = 10;

    Caption(QString text, QWidget* parent) : WidgetBase(parent), m_text(std::move(text))
    {
        setCursor(Qt::ArrowCursor);
        KitAccessibility::setDecorative(this);
    }

    QString text() const { return m_text; }
    // Repaints only. The widget keeps its old size, so a caller whose text has another length must
    // also set the geometry again from fittingSize().
    void setText(const QString& text)
    {
        m_text = text;
        update();
    }

    /// The caption for a card `maxWidth` points wide: the text elided to fit.
    QSize fittingSize(int maxWidth)
    {
        // The 16 is 8 points of padding at each end, the 8 below is 4 above and 4 under the line;
        // paintEvent uses the same figures. Rounding up keeps a fraction of a point from being
        // cut: text 120.3 wide gives 137. With a limit of 100 the width is 100, and painting
        // elides the text to the remaining 84.
        const qreal full = NoteCardLineWrap::width(m_text, kFontSize, QFont::Medium) + 16;
        const qreal height = NoteCardLineWrap::lineHeight(kFontSize, QFont::Medium) + 8;
        return {int(std::ceil(std::min<qreal>(full, maxWidth))), int(std::ceil(height))};
    }

    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_opacity <= 0)
            return;
        QPainter p(this);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.setOpacity(m_opacity);
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = bounds.height() / 2;
        // No blur behind windows here: the thinnest dark material is its
        // tint, with the caption's own 42 % black over it.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 42, 150));
        p.drawRoundedRect(bounds, radius, radius);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.42f));
        p.drawRoundedRect(bounds, radius, radius);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14f), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bounds, radius, radius);

        const QFont reference = NoteCardLineWrap::font(QFont::Medium);
        const qreal factor = kFontSize / NoteCardLineWrap::kReferenceSize;
        // The text is laid out at the reference size and scaled down by the painter, so the room
        // has to be converted to that size first. Were the reference size 20, the factor would be
        // 0.5 and 84 points of room would count as 168.
        const QString shown = QFontMetricsF(reference).elidedText(m_text, Qt::ElideRight, (width() - 16) / factor);
        const qreal textWidth = NoteCardLineWrap::width(shown, kFontSize, QFont::Medium);
        // Translating before scaling keeps the centring and the 4-point top padding in widget
        // points; the other way round, both would shrink with the text.
        p.translate((width() - textWidth) / 2, 4);
        p.scale(factor, factor);
        p.setFont(reference);
        p.setPen(QColor::fromRgbF(1, 1, 1, 0.92f));
        // drawText takes the baseline, so the ascent moves the top of the line to y = 0.
        p.drawText(QPointF(0, QFontMetricsF(reference).ascent()), shown);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // windowHandle() is null until the native window exists, and the move is asked of that
        // window. Other buttons get the default handling.
        if (event->button() == Qt::LeftButton && window()->windowHandle()) {
            window()->windowHandle()->startSystemMove();
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    QString m_text;
    qreal m_opacity = 0;
};

// The bitmap cache and the compositing object are kept as plain pointers and not owned, so they
// must outlive the panel. Either may be null: without a cache the paper is rendered on each
// request, and without a compositing object the window counts as composited.
FloatingNotePanel::FloatingNotePanel(Setup setup)
    : WidgetBase(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_destinationName(setup.destinationName), m_note(setup.note), m_bitmaps(setup.bitmaps),
      m_compositing(setup.compositing)
{
    KitAccessibility::install();
    setObjectName(QStringLiteral("MeetingNoteDragPanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    const bool composited = !m_compositing || m_compositing->isComposited();
    // Qt wants this attribute set before the native window is created, so it is decided here,
    // once, while painting and the mask ask again each time.
    setAttribute(Qt::WA_TranslucentBackground, composited);
    setCursor(Qt::ArrowCursor);
    resize(224, 240);

    m_card = new NoteCardView(this);
    m_card->setNote(m_note.title, m_note.markdown, m_note.subtitle);
    m_card->setTitleTrailingInset(kTitleTrailingInset);
    m_card->setToolTip(tr("Drag this note into %1").arg(m_destinationName));
    m_card->setAccessibleName(tr("%1, draggable note").arg(m_note.title));

    m_source = new MeetingNoteDragSource(std::move(setup.drag), this);
    m_source->setNote(m_note);
    m_source->setTransferStyle(setup.transferStyle);
    m_source->setLiftScale(1.03);
    m_source->setDarkPaper(colorSchemeOf(palette()) == ColorScheme::dark);
    // Evaluated when the drag source asks for the paper, so the image follows the palette of that
    // moment and the scale requested.
    m_source->setPaper([this](double scale) { return paperImage(scale); });
    // The drag source covers the card and gets the pointer in its place, so the tool tip is
    // repeated here and hovering is passed on to the card below.
    m_source->setToolTip(m_card->toolTip());
    KitAccessibility::setDecorative(m_source);
    connect(m_source, &MeetingNoteDragSource::hoverChanged, m_card, &NoteCardView::setHovered);
    connect(m_source, &MeetingNoteDragSource::draggingChanged, this, &FloatingNotePanel::setDraggingNote);
    connect(m_source, &MeetingNoteDragSource::dropAccepted, this, &FloatingNotePanel::dropAccepted);
    connect(m_source, &MeetingNoteDragSource::exportFailed, this, &FloatingNotePanel::showExportError);

    m_close = new CloseButton(this);
    connect(m_close, &QAbstractButton::clicked, this, &FloatingNotePanel::closeRequested);
    m_caption = new Caption(captionText(), this);
    updateShape();
}

FloatingNotePanel::~FloatingNotePanel() = default;

// An export error takes precedence over the invitation to drag.
QString FloatingNotePanel::captionText() const
{
    return m_exportError.value_or(tr("Drag into %1").arg(m_destinationName));
}

void FloatingNotePanel::showExportError(const QString& message)
{
    // The caption becomes the error line, shown whatever the chrome's state.
    m_exportError = message;
    // The text goes in before the geometry, because captionFrame() measures the caption's current
    // text.
    m_caption->setText(message);
    // The caption elides a long message, and the tool tip still gives it in full.
    m_caption->setToolTip(message);
    m_caption->setGeometry(captionFrame());
    m_card->setAccessibleDescription(message);
    // During a drag this is only remembered; the message appears when the drag ends.
    setChromeOpacity(1);
}

QRect FloatingNotePanel::cardFrame() const
{
    // Centred across, resting on the bottom padding.
    const int w = int(NoteCardFace::kWidth), h = int(NoteCardFace::kHeight);
    return {(width() - w) / 2, height() - kPadding - h, w, h};
}

QRect FloatingNotePanel::closeButtonFrame() const
{
    const QRect card = cardFrame();
    const int side = CloseButton::kSide + 2 * CloseButton::kHitOutset;
    // right() of a QRect is left + width - 1, hence the + 1 for the true edge. The circle ends 8
    // points inside the card: for a card from x = 16 and 192 wide the edge is 208, the widget
    // starts at 208 - 8 - 20 - 6 = 174, and the circle spans 180 to 200.
    return {card.right() + 1 - 8 - CloseButton::kSide - CloseButton::kHitOutset,
            card.top() + 8 - CloseButton::kHitOutset, side, side};
}

// Depends on the caption's text as well as on the window's size, so it has to be applied again
// after either changes. The caption keeps at least 8 points from the card's sides and ends 10
// above its bottom edge.
QRect FloatingNotePanel::captionFrame() const
{
    const QRect card = cardFrame();
    const QSize size = m_caption->fittingSize(card.width() - 16);
    return {card.center().x() + 1 - size.width() / 2, card.bottom() + 1 - 10 - size.height(), size.width(),
            size.height()};
}

void FloatingNotePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect card = cardFrame();
    // The card widget is larger than its paper by kMargin on the left and top; moving it back by
    // that much puts the paper itself on cardFrame().
    m_card->move(card.topLeft() - QPoint(NoteCardView::kMargin, NoteCardView::kMargin));
    m_source->setGeometry(card);
    m_close->setGeometry(closeButtonFrame());
    m_caption->setGeometry(captionFrame());
    // The order of raising is the stacking order. The drag source covers the whole card, so the
    // button and the caption must end above it or their presses would start a drag.
    m_source->raise();
    m_close->raise();
    m_caption->raise();
    updateShape();
}

void FloatingNotePanel::updateShape()
{
    // Without a compositor the window is opaque: cut it to its outline.
    const bool composited = !m_compositing || m_compositing->isComposited();
    if (composited) {
        clearMask();
        return;
    }
    setMask(QRegion(continuousRoundedRect(QRectF(rect()), kCornerRadius).toFillPolygon().toPolygon()));
}

QImage FloatingNotePanel::paperImage(qreal scale) const
{
    // The key holds everything the picture is made from. The title inset is the one given to the
    // card.
    NoteCardBitmapKey key{m_note.title,
                          m_note.markdown,
                          m_note.subtitle,
                          kTitleTrailingInset,
                          colorSchemeOf(palette()) == ColorScheme::dark,
                          scale};
    return m_bitmaps ? m_bitmaps->image(key) : NoteCardBitmapCache::render(key);
}

// Stores the wanted opacity even when a drag hides the controls. If 0.55 is set during a drag, 0
// is shown, and 0.55 comes into effect once the drag ends.
void FloatingNotePanel::setChromeOpacity(qreal opacity)
{
    m_chromeOpacity = opacity;
    const qreal shown = m_dragging ? 0 : opacity;
    m_close->setOpacity(shown);
    m_caption->setOpacity(shown);
}

void FloatingNotePanel::setDraggingNote(bool dragging)
{
    // Repeated calls with the same state stop here, so draggingNoteChanged marks real changes
    // only.
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    // The drag shows the lifted paper; the card and its controls step aside
    // at once.
    m_card->setVisible(!dragging);
    // Applies the stored opacity again; m_dragging must already hold the new state, as it decides
    // between 0 and that value.
    setChromeOpacity(m_chromeOpacity);
    emit draggingNoteChanged(dragging);
}

void FloatingNotePanel::paintEvent(QPaintEvent*)
{
    const bool composited = !m_compositing || m_compositing->isComposited();
    if (composited)
        return; // clear around the card
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
}

void FloatingNotePanel::keyPressEvent(QKeyEvent* event)
{
    // Only asks to be closed; the owner connected to the signal decides how.
    if (event->key() == Qt::Key_Escape && isActiveWindow()) {
        emit closeRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingNotePanel::changeEvent(QEvent* event)
{
    // The drag source was told the paper's shade at construction, so a switch between light and
    // dark has to be passed on.
    if (event->type() == QEvent::PaletteChange)
        m_source->setDarkPaper(colorSchemeOf(palette()) == ColorScheme::dark);
    QWidget::changeEvent(event);
}

} // namespace velm
