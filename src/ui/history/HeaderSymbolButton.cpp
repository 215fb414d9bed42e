/*
 * Draws a symbol, with an optional second one over it, and turns a press and release inside the
 * square into a clicked signal. The setters only store a value and request a repaint; painting
 * resolves the colour. The delete button builds on this by connecting its own clicked signal to
 * the confirmation question.
 */
#include "ui/history/HeaderSymbolButton.h"

#include "ui/history/DeleteConfirmation.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

namespace velm {

HeaderSymbolButton::HeaderSymbolButton(QString symbol, double iconSize, int hitTargetSize, const QString& helpText,
                                       QWidget* parent)
    : WidgetBase(parent), m_symbol(std::move(symbol)), m_iconSize(iconSize)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(hitTargetSize, hitTargetSize);
    setToolTip(helpText);
    setAccessibleName(helpText);
}

void HeaderSymbolButton::setOverlaySymbol(QString symbol, double size)
{
    // An empty symbol removes the overlay, as painting skips it.
    m_overlay = std::move(symbol);
    m_overlaySize = size;
    update();
}

void HeaderSymbolButton::setTint(std::optional<QColor> tint)
{
    m_tint = tint;
    update();
}

void HeaderSymbolButton::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(palette());
    // Resolved at paint time, so an untinted button follows a change of scheme; the overlay shares
    // the colour.
    const QColor color = m_tint.value_or(forScheme(scheme, blackAt(0.5), whiteAt(0.55)));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QPointF centre = QRectF(rect()).center();
    SymbolIcons::paint(painter,
                       QRectF(centre.x() - m_iconSize / 2, centre.y() - m_iconSize / 2, m_iconSize, m_iconSize),
                       m_symbol, color);
    if (!m_overlay.isEmpty()) {
        const double side = m_overlaySize;
        SymbolIcons::paint(painter, QRectF(centre.x() - side / 2, centre.y() - side / 2 + 0.5, side, side), m_overlay,
                           color);
    }
}

void HeaderSymbolButton::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button clears the flag, so a mixed sequence does not count as a click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void HeaderSymbolButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before the flag is cleared on the next line.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // Comes last, with the pressed state already reset, because a connected slot may do anything,
    // including opening a dialog.
    if (click && isEnabled())
        emit clicked();
}

DeleteRecordingButton::DeleteRecordingButton(std::function<void()> onDelete, double iconSize, int hitTargetSize,
                                             QWidget* parent)
    : HeaderSymbolButton(QStringLiteral("trash"), iconSize, hitTargetSize,
                         QCoreApplication::translate("DeleteRecordingButton", "Delete"), parent)
{
    // The window is looked up at the click, as the button may have been moved since it was made.
    // The callback is copied for each question, so the button can be used again after a cancel.
    connect(this, &HeaderSymbolButton::clicked, this,
            [this, onDelete = std::move(onDelete)] { confirmRecordingDeletion(window(), onDelete); });
}

} // namespace velm
