#include "ui/text/AutoGrowingTextField.h"

#include <QAbstractTextDocumentLayout>

#include <cmath>

namespace velm {

AutoGrowingTextField::AutoGrowingTextField(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    document()->setDocumentMargin(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every change of the text asks the layout for a new height.
    connect(this, &QPlainTextEdit::textChanged, this, &QWidget::updateGeometry);
}

QSize AutoGrowingTextField::sizeHint() const
{
    const QSize base = QPlainTextEdit::sizeHint();
    // The plain layout counts lines; the used height is lines × line height.
    const qreal lines = document()->documentLayout()->documentSize().height();
    const qreal used = lines * fontMetrics().lineSpacing() + 2 * document()->documentMargin();
    if (used <= 0)
        return base;
    const int frame = 2 * frameWidth() + contentsMargins().top() + contentsMargins().bottom();
    return {base.width(), std::min(kMaximumHeight, int(std::ceil(used)) + frame)};
}

QSize AutoGrowingTextField::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), sizeHint().height()};
}

void AutoGrowingTextField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text differently.
    updateGeometry();
}

} // namespace velm
