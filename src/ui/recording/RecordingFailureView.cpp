/*
 * Shows the reason a dictation failed and has screen readers speak it. setReason() feeds the
 * label, the accessible name and the announcement, which waits for showEvent() while the row is
 * hidden. The Dismiss button and Escape both end in dismissRequested(); the row does not hide
 * itself.
 */
#include "ui/recording/RecordingFailureView.h"

#include "ui/kit/AccessibleAnnouncement.h"
#include "ui/kit/AccessibleAnnouncer.h"
#include "ui/kit/KitFocusRing.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace velm {

namespace {
// Together these place the triangle at x 20 to 36 and start the text at 20 + 16 + 8 = 44. The
// layout margin and paintEvent() both rely on them.
constexpr int kInset = 20;
constexpr int kFailureSymbolSize = 16;
constexpr int kSpacing = 8;
} // namespace

RecordingFailureView::RecordingFailureView(QWidget* parent)
    : WidgetBase(parent), m_text(new QLabel(this)), m_dismiss(new QPushButton(tr("Dismiss"), this)),
      m_announcer(AccessibleAnnouncement::makeAnnouncer(this))
{
    setObjectName(QStringLiteral("RecordingFailure"));
    setAccessibleDescription(tr("Dictation failed"));
    auto* row = new QHBoxLayout(this);
    // The triangle is painted in the left margin, beside the text.
    row->setContentsMargins(kInset + kFailureSymbolSize + kSpacing, kInset / 2, kInset, kInset / 2);
    row->setSpacing(kSpacing);
    QFont font = m_text->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::Normal);
    m_text->setFont(font);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_text, 1);
    m_dismiss->setFlat(true);
    KitFocusRing::attach(m_dismiss, 4);
    m_dismiss->setAccessibleName(tr("Dismiss"));
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    connect(m_dismiss, &QPushButton::clicked, this, &RecordingFailureView::dismissRequested);
}

QString RecordingFailureView::notPastedNotice(const QString& pasteKeys)
{
    // Tested first because the marker is not empty: further down it would be shown as if it were a
    // key chord, "(?)".
    if (pasteKeys == kMayHaveLanded)
        return tr("May not have landed — check the field; your text is also on the clipboard");
    if (pasteKeys.isEmpty())
        return tr("Not pasted — your text is on the clipboard");
    return tr("Not pasted — your text is on the clipboard (%1)").arg(pasteKeys);
}

void RecordingFailureView::setReason(const QString& reason)
{
    // Compared before m_reason is overwritten. Setting the same reason again stays silent.
    const bool changed = reason != m_reason;
    m_reason = reason;
    m_text->setText(reason);
    setAccessibleName(reason);
    // The triangle is painted by this widget, not the label, so it needs its own repaint when the
    // text changes.
    update();
    // A new reason in a row already on screen is read out again.
    if (changed && isVisible())
        announce();
}

void RecordingFailureView::showEvent(QShowEvent* event)
{
    // Set the reason before showing the row, or the previous one is read out first.
    QWidget::showEvent(event);
    announce();
}

void RecordingFailureView::announce()
{
    // With no reason, nothing is said rather than a bare prefix.
    if (!m_reason.isEmpty())
        AccessibleAnnouncement::announce(m_announcer, tr("Dictation failed: %1").arg(m_reason));
}

void RecordingFailureView::keyPressEvent(QKeyEvent* event)
{
    // Returning without calling the base leaves the event accepted, so Escape does not travel on
    // to the parent. Other keys take the default path.
    if (event->key() == Qt::Key_Escape) {
        emit dismissRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RecordingFailureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The warning triangle with its exclamation mark cut out, level with the text.
    const QRect text = m_text->geometry();
    // Centred on the label's height: a label at y 10, 40 high, has its integer centre at 29, so
    // the triangle spans 21 to 37.
    const QRectF symbol(kInset, text.center().y() - kFailureSymbolSize / 2.0, kFailureSymbolSize, kFailureSymbolSize);
    QPainterPath triangle;
    triangle.moveTo(symbol.center().x(), symbol.top());
    triangle.lineTo(symbol.right(), symbol.bottom());
    triangle.lineTo(symbol.left(), symbol.bottom());
    triangle.closeSubpath();
    painter.fillPath(triangle, QColor(255, 149, 0));
    // The mark is drawn over the triangle in the window colour, which makes it look cut out.
    QPen mark(palette().window().color(), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(mark);
    const double x = symbol.center().x();
    // The stroke runs from 6 to 11 below the top, and its round caps extend it to 12. The dot,
    // centred at 13.5, begins at 12.5, leaving a half-unit gap.
    painter.drawLine(QPointF(x, symbol.top() + 6), QPointF(x, symbol.bottom() - 5));
    painter.drawPoint(QPointF(x, symbol.bottom() - 2.5));
}

} // namespace velm
