#include "ui/recording/RecordingResultText.h"

#include "ui/kit/ColorScheme.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>

namespace velm {

RecordingResultText::RecordingResultText(QWidget* parent) : QScrollArea(parent), m_label(new QLabel)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // Transparent all the way down: the window's plate shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QFont font = m_label->font();
    font.setPixelSize(kFontPixelSize);
    m_label->setFont(font);
    // The text comes from a speech engine or a language model: never markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setContentsMargins(kInset, kInset, kInset, kInset);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The window never takes the keyboard from the field the text went to;
    // the text stays selectable with the pointer and readable as a label.
    m_label->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus);
    setWidget(m_label);
    m_label->setAutoFillBackground(false); // setWidget turned it on
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    styleScrollBar();
}

void RecordingResultText::styleScrollBar()
{
    // A thin bar in the text's inset, clear of the window's rounded corners,
    // in an ink of the appearance's own.
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    verticalScrollBar()->setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 10px; margin: %1px 4px %1px 0; }"
            "QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(kInset)
            .arg(dark ? QStringLiteral("rgba(255, 255, 255, 90)") : QStringLiteral("rgba(0, 0, 0, 90)")));
}

void RecordingResultText::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        styleScrollBar();
}

void RecordingResultText::setText(const QString& text)
{
    m_label->setText(text);
    verticalScrollBar()->setValue(0);
    fitHeight();
}

QString RecordingResultText::text() const
{
    return m_label->text();
}

int RecordingResultText::textHeight() const
{
    const int available = std::max(width() - verticalScrollBar()->sizeHint().width(), 100);
    return m_label->heightForWidth(available);
}

void RecordingResultText::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fitHeight();
}

void RecordingResultText::fitHeight()
{
    const int wanted = textHeight() + 20;
    // A text that fits shows no scroll bar; only a capped one scrolls.
    setVerticalScrollBarPolicy(wanted > kMaxHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setFixedHeight(std::min(wanted, kMaxHeight));
}

} // namespace velm
