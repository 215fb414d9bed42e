#include "ui/recording/RecordingHintRow.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/recording/RecordingWindowKeyView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace velm {

RecordingHintRow::RecordingHintRow(QWidget* parent) : WidgetBase(parent), m_text(new QLabel(this))
{
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch();
    QFont font = m_text->font();
    font.setPixelSize(13);
    m_text->setFont(font);
    // Key labels come from stored shortcuts: shown as they are, never as markup.
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text);
    m_caps = new QHBoxLayout;
    m_caps->setSpacing(4);
    row->addLayout(m_caps);
    row->addStretch();
    applyTextColour();
}

void RecordingHintRow::setContent(const QString& text, const QStringList& keyLabels)
{
    m_text->setText(text);
    if (keyLabels == m_keyLabels && m_caps->count() == keyLabels.size())
        return;
    m_keyLabels = keyLabels;
    while (QLayoutItem* item = m_caps->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& label : keyLabels)
        m_caps->addWidget(new RecordingWindowKeyView(label, RecordingWindowKeyView::kHeight,
                                                     RecordingWindowKeyView::kRadius, 4, this));
}

QString RecordingHintRow::text() const
{
    return m_text->text();
}

void RecordingHintRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyTextColour();
}

void RecordingHintRow::applyTextColour()
{
    // The ink comes from this row's inherited palette: the label's own is
    // set explicitly here, so it would keep the first appearance's ink.
    QPalette palette = m_text->palette();
    QColor ink = this->palette().color(QPalette::WindowText);
    ink.setAlphaF(0.85f);
    palette.setColor(QPalette::WindowText, ink);
    m_text->setPalette(palette);
}

} // namespace velm
