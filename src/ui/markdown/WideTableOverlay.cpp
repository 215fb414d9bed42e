/*
 * Shows a table's picture over the editor and decides which input stays with it. A new image or
 * inset goes through layoutContent, which sizes both the label and the widget that the scroll area
 * moves. The scroll position is copied into the owner's tableHorizontalScrollOffsets under the
 * source id, so it is kept outside the overlay. Wheel events and clicks are used here or passed to
 * the owning editor, whose guarded pointer is checked before each use.
 */
#include "ui/markdown/WideTableOverlay.h"

#include "ui/markdown/MarkdownTextEdit.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QWheelEvent>

namespace velm {

SubtleScroller::SubtleScroller(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {}

QRectF SubtleScroller::knobShape(const QRectF& knob)
{
    if (knob.width() <= 1 || knob.height() <= 1) {
        return {};
    }
    // Trims the height to 5 around the middle: a 40 x 9 knob becomes 36 x 5, while one 4 high
    // keeps its height because the trim does not go below 0.
    const double vertical = std::max(0.0, (knob.height() - 5) * 0.5);
    return knob.adjusted(2, vertical, -2, -vertical);
}

void SubtleScroller::paintEvent(QPaintEvent*)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRectF knob =
        knobShape(style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this));
    if (knob.isEmpty()) {
        return;
    }
    QColor colour = palette().color(QPalette::PlaceholderText);
    colour.setAlphaF(0.3f);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(knob, knob.height() / 2, knob.height() / 2);
}

WideTableOverlay::WideTableOverlay(int sourceId, const QImage& image, MarkdownTextEdit* owner, int anchor,
                                   QWidget* parent)
    : QScrollArea(parent), anchorTextLocation(anchor), m_sourceId(sourceId), m_owner(owner)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBar(new SubtleScroller(this));
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_picture = new QLabel(m_content);
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture->installEventFilter(this);
    m_picture->setCursor(Qt::IBeamCursor);
    setWidget(m_content);
    setImage(image);
    // Connected last, so scroll bar changes during set-up do not overwrite the offset saved for
    // this table.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_owner) {
            m_owner->tableHorizontalScrollOffsets.insert(m_sourceId, value);
        }
    });
}

void WideTableOverlay::setImage(const QImage& image)
{
    m_image = image;
    m_picture->setPixmap(QPixmap::fromImage(image));
    layoutContent();
}

void WideTableOverlay::setLeftContentInset(double inset)
{
    m_leftInset = std::max(0.0, inset);
    layoutContent();
}

void WideTableOverlay::layoutContent()
{
    // An image 1200 pixels wide at device pixel ratio 2 takes 600 here, and an inset of 10.4
    // rounds to 10, so the content is 610 wide.
    const QSize size = m_image.deviceIndependentSize().toSize();
    m_picture->setGeometry(int(std::round(m_leftInset)), 0, size.width(), size.height());
    m_content->resize(int(std::round(m_leftInset)) + size.width(), size.height());
}

void WideTableOverlay::wheelEvent(QWheelEvent* event)
{
    // Only the two axes of one delta are compared, so it does not matter that pixel and angle
    // deltas have different units.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    if (std::abs(delta.x()) > std::abs(delta.y())) {
        QScrollArea::wheelEvent(event);
        event->accept();
        return;
    }
    // Handed to the editor rather than left to travel: a touchpad gesture is
    // latched to the widget that took its first event, and synthetic events
    // do not travel at all. What the editor leaves goes on up as usual.
    if (m_owner) {
        QWidget* target = m_owner->viewport();
        const QPointF position = target->mapFromGlobal(event->globalPosition());
        QWheelEvent forwarded(position, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                              event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source());
        // sendEvent delivers before it returns, so the event may live on the stack and its
        // accepted state can be copied back.
        QCoreApplication::sendEvent(target, &forwarded);
        event->setAccepted(forwarded.isAccepted());
        return;
    }
    event->ignore();
}

bool WideTableOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture && event->type() == QEvent::MouseButtonPress && m_owner) {
        // characterCount includes the final paragraph separator, so the last valid caret position
        // is one less. An anchor beyond a shortened text falls through to the default handling.
        const int length = m_owner->document()->characterCount() - 1;
        if (anchorTextLocation >= 0 && anchorTextLocation <= length) {
            QTextCursor cursor(m_owner->document());
            cursor.setPosition(anchorTextLocation);
            m_owner->setTextCursor(cursor);
            m_owner->setFocus(Qt::MouseFocusReason);
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace velm
