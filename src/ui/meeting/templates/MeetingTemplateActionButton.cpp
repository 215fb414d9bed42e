/*
 * Paints a small button whose look decides its plate, border and ink, and reports a size that fits
 * the same content. Setters and pointer events change a few members and schedule a repaint, and
 * the paint derives everything else from them. Size hint and paint share the caption font and
 * symbol size, so a change to either must go through those helpers to keep the text inside the
 * button.
 */
#include "ui/meeting/templates/MeetingTemplateActionButton.h"

#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/templates/MeetingTemplatesStyle.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace velm {

namespace {

constexpr qreal kRadius = 6;
constexpr int kSidePadding = 9;
constexpr int kSymbolCaptionGap = 4;

} // namespace

MeetingTemplateActionButton::MeetingTemplateActionButton(Look look, QString symbol, const QString& caption,
                                                         QWidget* parent)
    : ButtonBase(parent), m_look(look), m_symbol(std::move(symbol))
{
    setText(caption);
    // Set separately from the text, so the button keeps its spoken name when the caption is not
    // painted.
    setAccessibleName(caption);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // The ring gets the plate's own corner radius so that both curves match.
    KitFocusRing::attach(this, kRadius);
}

void MeetingTemplateActionButton::setSymbolOnly(bool symbolOnly)
{
    m_symbolOnly = symbolOnly;
    // Hiding the caption changes the size hint, so the layout has to ask again. Centring below
    // only moves the content, and a repaint is enough.
    updateGeometry();
    update();
}

void MeetingTemplateActionButton::setCentred(bool centred)
{
    m_centred = centred;
    update();
}

QFont MeetingTemplateActionButton::captionFont() const
{
    // The plate height doubles as a switch here: an outline button set to 28 gets the larger,
    // lighter caption, and its width follows because the size hint measures with this font.
    const bool newTemplate = m_look == Look::outline && m_height == 28;
    return MeetingTemplatesStyle::font(font(), newTemplate ? 12 : 11, newTemplate ? QFont::Normal : QFont::Medium);
}

int MeetingTemplateActionButton::symbolSize() const
{
    return m_look == Look::trash ? 11 : 10;
}

QSize MeetingTemplateActionButton::sizeHint() const
{
    // The trash look ignores both its caption and the plate height.
    if (m_look == Look::trash)
        return QSize(24, 24);
    // Symbol alone: 2 × 9 + 10 = 28 wide. A caption 60 wide adds its gap of 4 and makes it 92.
    int width = 2 * kSidePadding + symbolSize();
    if (!m_symbolOnly && !text().isEmpty())
        width += kSymbolCaptionGap + QFontMetrics(captionFont()).horizontalAdvance(text());
    return QSize(width, m_height);
}

void MeetingTemplateActionButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MeetingTemplateActionButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MeetingTemplateActionButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}

void MeetingTemplateActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so plate, border, symbol and caption all fade together.
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QPalette& pal = palette();
    const bool hovered = m_hovered && isEnabled();
    // The half-unit inset centres the one-unit border inside the widget, so its outer half is not
    // cut off.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(plate, kRadius, kRadius);

    // Each look below chooses the ink, which the symbol and the caption then share.
    QColor ink;
    switch (m_look) {
    case Look::outline:
        if (hovered)
            painter.fillPath(shape, MeetingTemplatesStyle::primaryAt(pal, 0.05));
        painter.setPen(QPen(MeetingTemplatesStyle::primaryAt(pal, hovered ? 0.22 : 0.14), 1));
        painter.drawPath(shape);
        ink = hovered ? MeetingTemplatesStyle::primary(pal) : MeetingTemplatesStyle::secondary(pal);
        break;
    case Look::trash:
        if (hovered) {
            QColor red(Qt::red);
            red.setAlphaF(0.14f);
            painter.fillPath(shape, red);
        }
        ink = hovered ? QColor(Qt::red) : MeetingTemplatesStyle::secondary(pal);
        break;
    case Look::tinted: {
        QColor tint = accentColor();
        tint.setAlphaF(hovered ? 0.24f : 0.15f);
        painter.fillPath(shape, tint);
        ink = accentColor();
        break;
    }
    case Look::filled: {
        QColor fill = accentColor();
        fill.setAlphaF(hovered ? 0.9f : 1.0f);
        painter.fillPath(shape, fill);
        ink = Qt::white;
        break;
    }
    }

    const int symbol = symbolSize();
    // The trash caption is kept out of the drawing even when there is text, matching its fixed
    // size hint.
    const bool withCaption = !m_symbolOnly && !text().isEmpty() && m_look != Look::trash;
    const QFont caption = captionFont();
    const int captionWidth = withCaption ? QFontMetrics(caption).horizontalAdvance(text()) : 0;
    const int contentWidth = symbol + (withCaption ? kSymbolCaptionGap + captionWidth : 0);
    // A symbol without a caption is centred whatever the setting: in a trash button 24 wide it
    // starts at (24 - 11) / 2 = 6.5. Only captioned content can start at the fixed 8.
    const qreal left = (m_centred || !withCaption) ? (width() - contentWidth) / 2.0 : 8.0;
    const QRectF symbolRect(left, (height() - symbol) / 2.0, symbol, symbol);
    SymbolIcons::paint(painter, symbolRect, m_symbol, ink);
    if (withCaption) {
        painter.setFont(caption);
        painter.setPen(ink);
        // The extra unit of width gives room when the whole-number advance is a little less than
        // the drawn text.
        const QRectF captionRect(symbolRect.right() + kSymbolCaptionGap, 0, captionWidth + 1, height());
        painter.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}

} // namespace velm
