/*
 * Paints a small pill-shaped text button by hand and derives a variant that swaps its title while
 * work is running. Size, colours and text are computed afresh from the current font, palette and
 * flags, so a state change only has to request a new layout or repaint. The static colour helpers
 * depend on nothing but their arguments and serve paintEvent(). The variant changes its look
 * purely through the base button's text and enabled state.
 */
#include "ui/dialogs/ModeCardActionButton.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"

#include <QEvent>
#include <QPainter>

namespace velm {

const QColor ModeCardActionButton::kProminentFill(0x00, 0x91, 0xFF);

ModeCardActionButton::ModeCardActionButton(const QString& title, bool isDisabled, bool isProminent, QWidget* parent)
    : ButtonBase(parent), m_prominent(isProminent)
{
    setText(title);
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setEnabled(!isDisabled);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ModeCardActionButton::setProminent(bool prominent)
{
    m_prominent = prominent;
    update();
}

QColor ModeCardActionButton::textColor(bool prominent, bool dark)
{
    if (prominent)
        return Qt::white;
    return dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor ModeCardActionButton::fillColor(bool prominent, bool dark)
{
    if (prominent)
        return kProminentFill;
    return dark ? whiteAt(0.12) : blackAt(0.12);
}

// Text size plus padding on both sides: a 40 by 16 pixel title gives 54 by 22. minimumSizeHint()
// returns the same value.
QSize ModeCardActionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * kHorizontalPadding, metrics.height() + 2 * kVerticalPadding};
}

void ModeCardActionButton::changeEvent(QEvent* event)
{
    // A new font changes the metrics behind sizeHint(), so the layout has to ask again.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void ModeCardActionButton::paintEvent(QPaintEvent*)
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : kDisabledOpacity);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), kCornerRadius), fillColor(m_prominent, dark));
    painter.setPen(textColor(m_prominent, dark));
    painter.setFont(font());
    // Text keeps the horizontal padding even when the widget is narrower than its hint; the title
    // is then elided on the right.
    const QRect textRect = rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

ModeUpdateAvailableButton::ModeUpdateAvailableButton(const QString& title, const QString& applyingTitle,
                                                     bool isApplying, QWidget* parent)
    : ModeCardActionButton(title, false, false, parent), m_title(title), m_applyingTitle(applyingTitle)
{
    // The base was built enabled with the plain title, so this call brings text, enabled state and
    // flag into line with isApplying.
    setApplying(isApplying);
}

void ModeUpdateAvailableButton::setApplying(bool applying)
{
    m_applying = applying;
    setText(applying ? m_applyingTitle : m_title);
    setEnabled(!applying);
    updateGeometry();
    update();
}

} // namespace velm
