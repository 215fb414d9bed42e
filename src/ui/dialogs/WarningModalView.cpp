/*
 * Builds, lays out and paints the warning card, and turns clicks and keys into its two signals.
 * The constructor makes the labels, buttons and shortcuts once; rebuild() then fills them from the
 * configuration, and setConfig() runs it again for one that differs. Size and positions both come
 * from layoutHeight(), run first to measure and then to place. Keys do not emit the signals
 * themselves but click a button, so mouse and keyboard share one path. The colours follow the
 * widget's palette and are worked out again when it changes.
 */
#include "ui/dialogs/WarningModalView.h"

#include "ui/dialogs/WarningCardButton.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PanelStyle.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>

namespace velm {

namespace {

const QColor kCommandColor(0x67, 0xC6, 0xFD);

QColor secondaryTextColor(ColorScheme scheme)
{
    // Half black read 3.8:1 on the light card: the kit's readable grey.
    return readableSecondaryText(scheme);
}

// The place markers carry no L, so the alpha gets a decimal point in every locale. An alpha of 128
// out of 255 is written as 0.502.
QString cssColor(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

/// Escapes outside text for the label's markup; line breaks stay breaks.
QString escaped(const QString& text)
{
    // Escaping comes first: done after the replacement, it would turn the inserted break tags into
    // visible text.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

} // namespace

WarningModalView::WarningModalView(WarningConfig config, bool showShadow, QWidget* parent)
    : WidgetBase(parent), m_config(std::move(config)), m_showShadow(showShadow),
      m_lookup(WarningIconPainter::builtInModelLookup())
{
    // Leaves the shadow room and the corners outside the rounded shape unfilled.
    setAttribute(Qt::WA_TranslucentBackground);
    m_title = new QLabel(this);
    // Plain text, so that angle brackets in a title show as typed instead of being read as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    QFont titleFont = WarningConfig::measuringFont();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setFont(WarningConfig::measuringFont());
    m_message->setTextInteractionFlags(Qt::NoTextInteraction);
    m_primary = new WarningCardButton(WarningCardButton::Kind::primary, m_config.primaryButtonRole, QString(), this);
    m_secondary =
        new WarningCardButton(WarningCardButton::Kind::secondary, m_config.primaryButtonRole, QString(), this);
    connect(m_primary, &QAbstractButton::clicked, this, &WarningModalView::primaryPressed);
    connect(m_secondary, &QAbstractButton::clicked, this, &WarningModalView::secondaryPressed);
    // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut. With
    // the default context they act while the card's window is active, even when the focus is
    // outside the card.
    m_returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    m_enterKey = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    m_escapeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    for (QShortcut* key : {m_returnKey, m_enterKey})
        connect(key, &QShortcut::activated, m_primary, &QAbstractButton::click);
    connect(m_escapeKey, &QShortcut::activated, m_secondary, &QAbstractButton::click);
    // Must come last: it writes to the labels, buttons and shortcuts made above.
    rebuild();
}

void WarningModalView::focusFirstButton(Qt::FocusReason reason)
{
    // isVisibleTo() also works before the card is on screen, when isVisible() would still be false
    // for both buttons and the choice would fall on the primary.
    WarningCardButton* button = m_secondary->isVisibleTo(this) ? m_secondary : m_primary;
    button->setFocus(reason);
}

bool WarningModalView::focusNextPrevChild(bool next)
{
    QList<QWidget*> buttons;
    for (WarningCardButton* button : {m_primary, m_secondary})
        if (button->isVisibleTo(this) && button->isEnabled())
            buttons << button;
    // True even with nothing to focus: false would let Qt look for the next widget outside the
    // card.
    if (buttons.isEmpty())
        return true;
    const qsizetype at = buttons.indexOf(focusWidget());
    const qsizetype count = buttons.size();
    // Adding count - 1 steps back without going below zero: from button 0 of two, (0 + 1) % 2
    // gives 1. A single button keeps the focus, and when no listed button has it the first one
    // takes it.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    buttons[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool WarningModalView::event(QEvent* event)
{
    // With the keyboard in the card, Escape and Return answer the card: the
    // window's own shortcuts for them (closing a sheet) must not run.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting the override makes Qt deliver the key as a plain key press instead of
            // matching shortcuts. That passes over the card's own shortcuts too, so
            // keyPressEvent() has to answer these keys.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// Answers the keys that event() kept from the shortcuts, and asks the shortcuts' enabled state
// whether they may act. A key that may not act is still accepted below, so it does not travel on
// to the parent widgets.
void WarningModalView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_escapeKey->isEnabled())
            m_secondary->click();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_returnKey->isEnabled())
            m_primary->click();
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void WarningModalView::setConfig(const WarningConfig& config)
{
    if (config == m_config)
        return;
    m_config = config;
    rebuild();
}

void WarningModalView::setModelLookup(ModelLookup lookup)
{
    m_lookup = std::move(lookup);
    update();
}

void WarningModalView::setOpaque(bool opaque)
{
    m_opaque = opaque;
    update();
}

QColor WarningModalView::tintColor(ColorScheme scheme, ContentAlignment alignment)
{
    if (scheme == ColorScheme::light)
        return whiteAt(0.25);
    return blackAt(alignment == ContentAlignment::leading ? 0.45 : 0.55);
}

QMargins WarningModalView::shadowMargins() const
{
    if (!m_showShadow)
        return {};
    const int r = int(kShadowRadius);
    // The shadow falls downwards, so room moves from the top to the bottom: 48 left and right, 30
    // above, 66 below. The sum is 96 in both directions.
    return {r, r - int(kShadowOffset), r, r + int(kShadowOffset)};
}

QRectF WarningModalView::cardRect() const
{
    return QRectF(rect().marginsRemoved(shadowMargins()));
}

// Needs m_config.messageParts to hold a value, which applyColors() checks before calling. The
// colours are written into the text, so a change of scheme needs new markup.
QString WarningModalView::messageMarkup() const
{
    const ColorScheme scheme = colorSchemeOf(palette());
    QString html = QStringLiteral("<span style=\"color:%1\">").arg(cssColor(secondaryTextColor(scheme)));
    for (const MessagePart& part : *m_config.messageParts) {
        if (part.style == MessagePart::Style::command)
            html += QStringLiteral("<span style=\"color:%1; font-family:monospace; font-weight:500\">%2</span>")
                        .arg(cssColor(kCommandColor), escaped(part.text));
        else
            html += escaped(part.text);
    }
    return html + QStringLiteral("</span>");
}

void WarningModalView::rebuild()
{
    // Set before anything is measured, because layoutHeight() derives the text width from it.
    m_cardWidth = m_config.effectiveWidth();
    const Qt::Alignment alignment = m_config.contentAlignment == ContentAlignment::leading
                                        ? Qt::AlignLeading | Qt::AlignTop
                                        : Qt::AlignHCenter | Qt::AlignTop;
    m_title->setText(m_config.title);
    m_title->setAlignment(alignment);
    m_message->setAlignment(alignment);
    m_primary->setText(m_config.primaryButtonText);
    m_primary->setRole(m_config.primaryButtonRole);
    m_secondary->setRole(m_config.primaryButtonRole);
    m_secondary->setText(m_config.secondaryButtonText.value_or(QString()));
    m_secondary->setVisible(m_config.secondaryButtonText.has_value());
    // keyPressEvent() reads these flags too, so a shortcut and a key pressed inside the card obey
    // the same rule.
    m_returnKey->setEnabled(m_config.primaryButtonRole != PrimaryButtonRole::destructive);
    m_enterKey->setEnabled(m_returnKey->isEnabled());
    m_escapeKey->setEnabled(m_config.secondaryButtonText && m_config.secondaryIsCancel);
    // Sets the message text as well as the colours, so it has to run before the height is
    // measured.
    applyColors();
    const QMargins margins = shadowMargins();
    resize(int(m_cardWidth) + margins.left() + margins.right(), layoutHeight(false) + margins.top() + margins.bottom());
    // Called explicitly because resize() to the same size brings no resize event, while the texts
    // or the button layout may have changed.
    relayout();
    updateGeometry();
    update();
}

void WarningModalView::applyColors()
{
    const ColorScheme scheme = colorSchemeOf(palette());
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black));
    m_title->setPalette(titlePalette);
    // Rich text carries its colours in the markup; a plain message takes them from the label's
    // palette.
    if (m_config.messageParts && !m_config.messageParts->isEmpty()) {
        m_message->setTextFormat(Qt::RichText);
        m_message->setText(messageMarkup());
    } else {
        m_message->setTextFormat(Qt::PlainText);
        m_message->setText(m_config.message);
        QPalette messagePalette = m_message->palette();
        messagePalette.setColor(QPalette::WindowText, secondaryTextColor(scheme));
        m_message->setPalette(messagePalette);
    }
}

// Walks down the card with y and returns the card's height without shadow room. Without apply it
// starts at zero and moves nothing; with apply it starts at cardRect() and sets the geometry. A
// card with no icon, no message and one button is 20 + title + 16 + button + 16 high.
int WarningModalView::layoutHeight(bool apply)
{
    const QPointF origin = apply ? cardRect().topLeft() : QPointF(0, 0);
    const int left = int(origin.x()) + kSideMargin;
    // A card 300 wide leaves 268 for the icon and buttons, and 260 for the text after its inset.
    const int contentWidth = int(m_cardWidth) - 2 * kSideMargin;
    int y = int(origin.y()) + kTopMargin;
    if (m_config.iconSpec.kind != IconSpec::Kind::none) {
        if (apply)
            m_iconRow = QRectF(left, y, contentWidth, WarningIconPainter::kIconSize);
        y += int(WarningIconPainter::kIconSize) + kSectionSpacing;
    } else if (apply) {
        m_iconRow = QRectF();
    }
    const int textWidth = contentWidth - 2 * kTextInset;
    const int titleHeight = m_title->heightForWidth(textWidth);
    if (apply)
        m_title->setGeometry(left + kTextInset, y, textWidth, titleHeight);
    y += titleHeight;
    const bool hasMessage = !m_message->text().isEmpty();
    // Happens when only measuring too. An empty message takes up neither its own height nor the
    // gap above it.
    m_message->setVisible(hasMessage);
    if (hasMessage) {
        y += kTitleMessageSpacing;
        const int messageHeight = m_message->heightForWidth(textWidth);
        if (apply)
            m_message->setGeometry(left + kTextInset, y, textWidth, messageHeight);
        y += messageHeight;
    }
    y += kSectionSpacing;
    const int h = WarningCardButton::kHeight;
    const bool two = m_config.secondaryButtonText.has_value();
    if (m_config.buttonLayout == ButtonLayout::horizontal) {
        if (apply) {
            if (two) {
                // The halves are rounded down and the primary is placed from the right edge, so
                // both outer edges stay flush. For a content width of 269 each button gets 130 and
                // the gap grows from 8 to 9.
                const int each = (contentWidth - kHorizontalButtonSpacing) / 2;
                m_secondary->setGeometry(left, y, each, h);
                m_primary->setGeometry(left + contentWidth - each, y, each, h);
            } else {
                m_primary->setGeometry(left, y, contentWidth, h);
            }
        }
        y += h;
    } else {
        // Stacked, the primary is on top; side by side, it is on the right.
        if (apply)
            m_primary->setGeometry(left, y, contentWidth, h);
        y += h;
        if (two) {
            y += kStackedButtonSpacing;
            if (apply)
                m_secondary->setGeometry(left, y, contentWidth, h);
            y += h;
        }
    }
    return y + kBottomMargin - int(origin.y());
}

void WarningModalView::relayout()
{
    layoutHeight(true);
}

QSize WarningModalView::sizeHint() const
{
    // The size that rebuild() set, or whatever the parent has since resized the card to.
    return size();
}

void WarningModalView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void WarningModalView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        applyColors();
        update();
    }
    QWidget::changeEvent(event);
}

// Paints from back to front: shadow, base, inner glow, tint, edge line, icon row. The labels and
// buttons are child widgets and are drawn over all of it.
void WarningModalView::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(palette());
    const bool dark = scheme == ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const QPainterPath shape = continuousRoundedRect(card, kBorderRadius);
    if (m_showShadow)
        paintSoftShadow(painter, card, kBorderRadius, kShadowRadius / 2, QPointF(0, kShadowOffset), blackAt(0.25));
    // Frosted base: the thinnest material, drawn as a translucent plate (an
    // opaque one where no compositor shows what lies behind).
    QColor base = dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xF4, 0xF4, 0xF6);
    base.setAlphaF(m_opaque ? 1.0f : 0.86f);
    painter.fillPath(shape, base);
    // Inner glow: a soft white edge inside the card.
    painter.save();
    // The outermost stroke is centred on the card's edge, so half its width would fall outside
    // without the clip.
    painter.setClipPath(shape);
    for (int i = 0; i < 5; ++i) {
        // Five rings, each 2 further in and fainter: the alpha falls from 0.06 through 0.048 to
        // 0.012, and the radius shrinks with the inset from 34 to 26.
        painter.setPen(QPen(whiteAt(0.06 * (5 - i) / 5.0), 2));
        painter.drawPath(continuousRoundedRect(card.adjusted(i * 2, i * 2, -i * 2, -i * 2), kBorderRadius - i * 2));
    }
    painter.restore();
    painter.fillPath(shape, tintColor(scheme, m_config.contentAlignment));
    painter.setPen(QPen(whiteAt(0.10), 1));
    // Half a unit inwards keeps the one-wide line wholly inside the card; the radius shrinks by
    // the same amount.
    painter.drawPath(continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kBorderRadius - 0.5));
    if (!m_iconRow.isEmpty())
        WarningIconPainter::paint(painter, m_iconRow, m_config.iconSpec, m_config.contentAlignment, scheme, m_lookup);
}

} // namespace velm
