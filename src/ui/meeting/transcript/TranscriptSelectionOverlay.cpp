/*
 * Builds a text edit that takes selections but paints no glyphs or background of its own, using
 * the row painter's body font so that its text can line up with the painted text.
 */
#include "ui/meeting/transcript/TranscriptSelectionOverlay.h"

#include "ui/meeting/transcript/TranscriptRowPainter.h"

#include <QTextEdit>

namespace velm {

QTextEdit* TranscriptSelectionOverlay::create(QWidget* parent)
{
    auto* overlay = new QTextEdit(parent);
    overlay->setReadOnly(true);
    overlay->setFrameShape(QFrame::NoFrame);
    overlay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar would take width from the text and change its line breaks.
    overlay->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    overlay->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    overlay->setContextMenuPolicy(Qt::NoContextMenu);
    overlay->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The default document margin would shift the text away from the widget's corner.
    overlay->document()->setDocumentMargin(0);
    overlay->document()->setDefaultFont(TranscriptRowPainter::bodyFont());
    overlay->setFont(TranscriptRowPainter::bodyFont());
    QPalette palette = overlay->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::transparent);
    // Selected text has its own colour role; left opaque, it would be drawn over the painted
    // words.
    palette.setColor(QPalette::HighlightedText, Qt::transparent);
    QColor highlight = palette.color(QPalette::Highlight);
    highlight.setAlphaF(0.3f);
    palette.setColor(QPalette::Highlight, highlight);
    overlay->setPalette(palette);
    overlay->viewport()->setAutoFillBackground(false);
    overlay->viewport()->setCursor(Qt::IBeamCursor);
    return overlay;
}

} // namespace velm
