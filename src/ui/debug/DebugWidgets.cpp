/*
 * Builds the small labels the debug window is made of: section titles, captions, badges,
 * placeholders and tinted boxes for longer text. The factory functions return QLabel pointers; for
 * badges and boxes the object behind the pointer is a TintedLabel, which paints a rounded
 * rectangle and then lets QLabel draw the text over it. Reduced text sizes are fractions of the
 * default font's size, and dimmed colours come from the widget's palette.
 */
#include "ui/debug/DebugWidgets.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace velm::debugui {

namespace {

QFont captionFont(qreal scale = 0.85)
{
    QFont font;
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

} // namespace

TintedLabel::TintedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void TintedLabel::setBackground(const QColor& color)
{
    m_background = color;
    // Records the colour that is really painted: for an invalid `color` that is the palette
    // fallback.
    setProperty("badgeBackground", background());
    update();
}

QColor TintedLabel::background() const
{
    // Worked out at each call, so a label without a colour of its own follows a palette change.
    return m_background.isValid() ? m_background : secondaryColor(*this, 0.2);
}

void TintedLabel::setCornerRadius(int radius)
{
    m_radius = radius;
    update();
}

void TintedLabel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, background());
    // QLabel opens its own painter on this widget, and two painters cannot be active on one
    // device, so this one has to end first.
    painter.end();
    QLabel::paintEvent(event);
}

void makeSelectablePlain(QLabel& label)
{
    label.setTextFormat(Qt::PlainText);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

QColor secondaryColor(const QWidget& widget, qreal opacity)
{
    QColor color = widget.palette().color(QPalette::PlaceholderText);
    // Scales the alpha the palette colour already has: 0.5 at an opacity of 0.2 gives 0.1.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font;
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel* caption(const QString& text, bool secondary, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(captionFont());
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        label->setPalette(palette);
    }
    return label;
}

QLabel* badge(QWidget* parent)
{
    auto* label = new TintedLabel(parent);
    label->setFont(captionFont(0.78));
    label->setContentsMargins(6, 2, 6, 2);
    label->setProperty("badgeBackground", label->background());
    return label;
}

void setBadgeBackground(QLabel& label, const QColor& background)
{
    // A label that is not a TintedLabel is left as it is.
    if (auto* tinted = qobject_cast<TintedLabel*>(&label))
        tinted->setBackground(background);
}

QLabel* contentBox(const QColor& tint, int maxLines, int cornerRadius, bool monospaced, QWidget* parent)
{
    auto* label = new TintedLabel(parent);
    makeSelectablePlain(*label);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    // The size comes from the default font, not the fixed-width one, so both kinds of box match.
    font.setPointSizeF(QFont().pointSizeF() * 0.85);
    label->setFont(font);
    QColor background = tint;
    background.setAlphaF(0.1f);
    label->setBackground(background);
    label->setCornerRadius(cornerRadius);
    label->setContentsMargins(6, 6, 6, 6);
    // The 12 is the top and bottom margin of 6 each: six lines at a line spacing of 15 give 102
    // pixels.
    label->setMaximumHeight(QFontMetrics(font).lineSpacing() * maxLines + 12);
    label->setProperty("elidesByDesign", true); // a preview of the text, cut to its box
    // A long unbroken token is cut at the box's edge instead of widening the
    // window; selecting and copying still gives the whole text.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(0);
    return label;
}

QLabel* placeholder(const QString& text, QWidget* parent)
{
    QLabel* label = caption(text, true, parent);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    return label;
}

} // namespace velm::debugui
