#include "ui/text/AutoGrowingTextField.h"

#include <QAbstractTextDocumentLayout>

#include <cmath>

namespace velm {

AutoGrowingTextField::AutoGrowingTextField(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on instead of writing a tab into the text.
    setTabChangesFocus(true);
    document()->setDocumentMargin(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The owner draws the field's chrome.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    // Every change of the text asks the layout for a new height; only text
    // beyond the cap scrolls.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        updateGeometry();
        setVerticalScrollBarPolicy(usedHeight() > kMaximumHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    });
}

int AutoGrowingTextField::usedHeight() const
{
    // The plain layout counts lines; the used height is lines × line height.
    const qreal lines = document()->documentLayout()->documentSize().height();
    const qreal used = lines * fontMetrics().lineSpacing() + 2 * document()->documentMargin();
    if (used <= 0)
        return 0;
    const int frame = 2 * frameWidth() + contentsMargins().top() + contentsMargins().bottom();
    return int(std::ceil(used)) + frame + 2; // two points of slack against rounding
}

QSize AutoGrowingTextField::sizeHint() const
{
    const QSize base = QPlainTextEdit::sizeHint();
    const int used = usedHeight();
    if (used <= 0)
        return base;
    return {base.width(), std::min(kMaximumHeight, used)};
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
