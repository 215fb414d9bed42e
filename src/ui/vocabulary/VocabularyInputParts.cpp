/*
 * Draws the key hint and the field background of the vocabulary input, and caps the length of a
 * text editor. The chip's hover fill and the field's colours are chosen from the palette at each
 * paint, so a state change only needs an update(). The chip's label instead stores its ink, which
 * has to be set again when the palette changes.
 */
#include "ui/vocabulary/VocabularyInputParts.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KeyView.h"
#include "ui/kit/KitColors.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace velm {

namespace {

bool partIsDark(const QWidget* widget)
{
    return colorSchemeOf(widget->palette()) == ColorScheme::dark;
}

} // namespace

HintChip::HintChip(const QString& label, const QStringList& keys, QWidget* parent) : ButtonBase(parent)
{
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(6);
    m_label = new QLabel(label, this);
    QFont font = m_label->font();
    font.setPointSizeF(11);
    m_label->setFont(font);
    // The label and the key caps let the mouse through, so that a press on them lands on the chip.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a button a label would draw in the button's text role, not in
    // the ink given to it here.
    m_label->setForegroundRole(QPalette::WindowText);
    colourLabel();
    row->addWidget(m_label);
    auto* caps = new QHBoxLayout;
    caps->setSpacing(2);
    for (const QString& key : keys) {
        auto* cap = new KeyView(key, 18, 4, 1, 0, this);
        cap->setAttribute(Qt::WA_TransparentForMouseEvents);
        caps->addWidget(cap);
    }
    row->addLayout(caps);
    // Only while dimmed: a fully opaque effect draws its widget at a doubled
    // offset on a scaled (high-density) painter.
    auto* dimming = new QGraphicsOpacityEffect(this);
    // The effect is installed once, switched off; changeEvent turns it on and off with the enabled
    // state.
    dimming->setEnabled(false);
    setGraphicsEffect(dimming);
}

void HintChip::paintEvent(QPaintEvent*)
{
    // Only the hover fill is drawn here, as the label and caps paint themselves. m_hovered is kept
    // while the chip is disabled, so the fill can return once it is enabled again.
    if (!m_hovered || !isEnabled())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(partIsDark(this) ? whiteAt(0.08) : blackAt(0.06));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void HintChip::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void HintChip::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void HintChip::colourLabel()
{
    // The label's own ink, which the appearance decides: it follows changes.
    QPalette palette = m_label->palette();
    // The test reads the chip's palette, not the label's, which this method changes itself.
    palette.setColor(QPalette::WindowText, partIsDark(this) ? whiteAt(0.35) : blackAt(0.5));
    m_label->setPalette(palette);
}

void HintChip::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        colourLabel();
    if (event->type() != QEvent::EnabledChange)
        return;
    // The cast relies on the constructor's effect still being the one installed on the chip.
    auto* dimming = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    dimming->setOpacity(isEnabled() ? 1.0 : 0.5);
    dimming->setEnabled(!isEnabled());
}

FieldGround::FieldGround(qreal radius, QWidget* parent) : WidgetBase(parent), m_radius(radius) {}

void FieldGround::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    update();
}

void FieldGround::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = partIsDark(this);
    const QColor stroke = m_focused ? (dark ? whiteAt(0.25) : blackAt(0.25)) : (dark ? whiteAt(0.1) : blackAt(0.15));
    painter.setPen(QPen(stroke, 0.5));
    painter.setBrush(dark ? blackAt(0.12) : whiteAt(0.7));
    // The 0.5 pen is centred on the path, so the inset of 0.25 keeps the border inside: at width
    // 100 the path runs from 0.25 to 99.75 and the stroke from 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), m_radius, m_radius);
}

void FieldGround::mousePressEvent(QMouseEvent* event)
{
    // The signal goes out on the press, with whichever mouse button, not on the release.
    QWidget::mousePressEvent(event);
    emit clicked();
}

void limitTextLength(QPlainTextEdit* editor, qsizetype maxLength)
{
    // The editor is also the connection's context, so the limit lasts as long as the editor does.
    // Removing text below fires textChanged again; that nested call finds the length within the
    // limit and returns.
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [editor, maxLength] {
        QTextDocument* document = editor->document();
        // characterCount counts the paragraph separator at the end.
        if (document->characterCount() - 1 <= maxLength)
            return;
        qsizetype keep = maxLength;
        const QString text = editor->toPlainText();
        // With a limit of 5 and an emoji in units 4 and 5 (from 0), unit 4 is its first half, so
        // only 4 units are kept. The check for keep > 0 stops a limit of 0 from reading before the
        // text.
        if (keep > 0 && text.at(keep - 1).isHighSurrogate())
            --keep;
        QTextCursor cursor(document);
        cursor.setPosition(int(keep));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        // The cut is made at the end of the document, wherever the new text went in: typing in the
        // middle of a full editor pushes out its last characters.
        cursor.removeSelectedText();
        editor->moveCursor(QTextCursor::End);
    });
}

} // namespace velm
