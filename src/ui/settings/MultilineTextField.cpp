/*
 * Frames a plain text editor whose height follows its text between a minimum and a maximum. An
 * edit passes through textEdited(), which updates the placeholder and the scroll bar policy, asks
 * the parent layout for a new size and passes the text on. Both size hints take their height from
 * preferredHeight(), and resizeEvent() then places the editor and the placeholder by hand, as the
 * field has no layout of its own.
 */
#include "ui/settings/MultilineTextField.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/KitColors.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>

namespace velm {

MultilineTextField::MultilineTextField(const QString& placeholder, Metrics metrics, QWidget* parent)
    : WidgetBase(parent), m_metrics(metrics)
{
    // charactersPerLine is a divisor, so it is at least 1.
    m_metrics.charactersPerLine = std::max(1, m_metrics.charactersPerLine);
    // std::clamp in preferredHeight() needs a lower bound no greater than the upper one: a minimum
    // of 80 with a maximum of 50 becomes 80 for both.
    m_metrics.maxHeight = std::max(m_metrics.maxHeight, m_metrics.minHeight);
    setObjectName(QStringLiteral("MultilineTextField"));
    m_editor = new QPlainTextEdit(this);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A prompt has no use for a tab character: Tab moves on, as in every
    // other field, instead of keeping the keyboard and writing into the text.
    m_editor->setTabChangesFocus(true);
    QFont font = m_editor->font();
    font.setPixelSize(13);
    m_editor->setFont(font);
    // Keeps the document from adding a margin that preferredHeight(), which counts lines and
    // kPadding, would not include.
    m_editor->document()->setDocumentMargin(0);

    m_placeholder = new QLabel(placeholder, this);
    m_placeholder->setTextFormat(Qt::PlainText);
    m_placeholder->setFont(font);
    // A long placeholder wraps inside the frame instead of running past it.
    m_placeholder->setWordWrap(true);
    // Clicks on the placeholder reach the editor beneath.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Reached by Tab, the field shows the ring buttons show.
    KitFocusRing::attach(this, kCornerRadius)->followFocusOf(m_editor);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &MultilineTextField::textEdited);
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    restyle();
    // Sets the first placeholder and scroll bar state. The textChanged it emits reaches no outside
    // listener, as none can be connected yet.
    textEdited();
}

QString MultilineTextField::text() const
{
    return m_editor->toPlainText();
}

void MultilineTextField::setText(const QString& text)
{
    // Setting equal text again would reset the cursor and the undo history. The check also ends
    // the loop when a listener writes the emitted text back.
    if (text != m_editor->toPlainText())
        m_editor->setPlainText(text);
}

int MultilineTextField::estimatedLineCount(const QString& text, int charactersPerLine)
{
    // A CR LF pair is one character that is not a line feed.
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    const qsizetype characters = normalised.size();
    // Whole lines' worth of characters plus the line feeds: 120 characters, 3 of them line feeds,
    // at 50 per line give 2 + 3 = 5. The division rounds down, so short text without a line feed
    // counts as 0.
    return int(characters / std::max(1, charactersPerLine) + normalised.count(QLatin1Char('\n')));
}

bool MultilineTextField::showsScrollIndicator() const
{
    // Tells whether the bar is allowed, not whether it is on screen now.
    return m_editor->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
}

bool MultilineTextField::isPlaceholderShown() const
{
    // isHidden() reads the label's own flag, so the answer holds even before the field itself is
    // shown.
    return !m_placeholder->isHidden();
}

void MultilineTextField::textEdited()
{
    const QString current = m_editor->toPlainText();
    m_placeholder->setVisible(current.isEmpty());
    // Judged by character count, not by wrapped lines, so the field's width has no influence.
    const bool longText = estimatedLineCount(current, m_metrics.charactersPerLine) >= kScrollIndicatorLines;
    m_editor->setVerticalScrollBarPolicy(longText ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    updateGeometry();
    // Also reached through setText(), so changes made by code are announced like typed ones.
    emit textChanged(current);
}

int MultilineTextField::preferredHeight() const
{
    const qreal lineHeight = QFontMetricsF(m_editor->font()).lineSpacing();
    // A plain text document measures its height in lines.
    const qreal textHeight = m_editor->document()->documentLayout()->documentSize().height() * lineHeight;
    // Rounded up so the last line is not cut: 3 lines at a spacing of 16.5 give 49.5, hence 50
    // before the padding and inset.
    const int wanted = int(std::ceil(textHeight)) + 2 * kPadding + m_metrics.bottomInset;
    return std::clamp(wanted, m_metrics.minHeight, m_metrics.maxHeight);
}

QSize MultilineTextField::sizeHint() const
{
    return QSize(200, preferredHeight());
}

QSize MultilineTextField::minimumSizeHint() const
{
    // Same height as sizeHint(), so the layout is told not to squeeze the field below it.
    return QSize(50, preferredHeight());
}

void MultilineTextField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Takes off the same padding and bottom inset that preferredHeight() adds; the inset stays
    // free beneath the editor.
    m_editor->setGeometry(kPadding, kPadding, width() - 2 * kPadding,
                          std::max(0, height() - 2 * kPadding - m_metrics.bottomInset));
    const int placeholderWidth = std::max(0, width() - 11 - 2 * kPadding);
    m_placeholder->setGeometry(11, 7, placeholderWidth, m_placeholder->heightForWidth(placeholderWidth));
}

void MultilineTextField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void MultilineTextField::restyle()
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QPalette placeholderPalette = m_placeholder->palette();
    placeholderPalette.setColor(QPalette::WindowText,
                                readableSecondaryText(dark ? ColorScheme::dark : ColorScheme::light));
    // Changes only the label's palette, so changeEvent() of the field is not entered again. The
    // frame needs nothing here because paintEvent() picks its colours on each paint.
    m_placeholder->setPalette(placeholderPalette);
}

void MultilineTextField::paintEvent(QPaintEvent*)
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = continuousRoundedRect(QRectF(rect()), kCornerRadius);
    painter.fillPath(outline, dark ? blackAt(0.12) : whiteAt(0.7));
    painter.setPen(QPen(dark ? whiteAt(0.1) : blackAt(0.15), 1));
    // A 1-pixel pen is centred on its path, so the path moves in by half a pixel: at a width of
    // 100 it runs from 0.5 to 99.5 and the stroke stays inside. The radius shrinks equally to keep
    // the corners parallel.
    painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5));
}

} // namespace velm
