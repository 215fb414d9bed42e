/*
 * Builds the templates card and paints its rounded shape. The constructor stacks a heading over
 * the editor made by the given factory, and hands that editor a callback that applies a template
 * and then dismisses the card; the close button only dismisses. Closing is left to the dismiss
 * function, so the card neither hides nor deletes itself.
 */
#include "ui/meeting/window/MeetingTemplatesModal.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/MeetingModalCloseButton.h"
#include "ui/meeting/MeetingStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace velm {

namespace {
// The gap from the close button to the card's top and right edges.
constexpr int kCloseInset = 6;
}

MeetingTemplatesModal::MeetingTemplatesModal(const EditorFactory& makeEditor, bool compact, bool createOnAppear,
                                             Apply onApply, std::function<void()> dismiss, QWidget* parent)
    : WidgetBase(parent), m_compact(compact)
{
    setAccessibleName(tr("Summary Templates"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(compact ? 14 : 24);
    column->setContentsMargins(compact ? 14 : 24, compact ? 18 : 28, compact ? 14 : 24, compact ? 12 : 20);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(5);
    m_title = new QLabel(tr("Summary Templates"), this);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = font();
    titleFont.setPixelSize(compact ? 16 : 19);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_description = new QLabel(descriptionText(compact), this);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setMaximumWidth(620);
    QFont small = font();
    small.setPixelSize(12);
    m_description->setFont(small);
    QPalette secondary = m_description->palette();
    secondary.setColor(QPalette::WindowText,
                       MeetingStyle::color(MeetingStyle::Color::secondaryText, colorSchemeOf(palette())));
    m_description->setPalette(secondary);
    heading->addWidget(m_title);
    heading->addWidget(m_description);
    column->addLayout(heading);

    // Applying closes the card, also when the window gave nothing to apply.
    Apply apply = [onApply = std::move(onApply), dismiss](const QString& key) {
        // The caller's action comes first, since dismissing may lead to the removal of this card.
        if (onApply)
            onApply(key);
        if (dismiss)
            dismiss();
    };
    if (makeEditor)
        m_editor = makeEditor(this, compact, createOnAppear, std::move(apply));
    // The editor takes all the height the heading leaves. Without one the stretch takes it
    // instead, or the heading's labels would be spread over the card.
    if (m_editor)
        column->addWidget(m_editor, 1);
    else
        column->addStretch(1);

    // Kept out of the layout, where it would take up a row of its own: resizeEvent puts it in the
    // corner, and uses it without a check, so it has to be made in every case.
    m_close = new MeetingModalCloseButton(this);
    connect(m_close, &QAbstractButton::clicked, this, [dismiss] {
        if (dismiss)
            dismiss();
    });
}

// The margin counts both sides together, and the width alone picks it for both directions: 500 by
// 400 gives 476 by 376, with 12 free on each side. 1200 by 800 would give 1144 by 744 and is
// capped at 900 by 660. A content smaller than 320 by 300 gets a card larger than itself.
QSizeF MeetingTemplatesModal::cardSize(QSizeF content)
{
    const qreal margin = content.width() < kCompactBelow ? 24 : 56;
    return {std::min<qreal>(900, std::max<qreal>(320, content.width() - margin)),
            std::min<qreal>(660, std::max<qreal>(300, content.height() - margin))};
}

QString MeetingTemplatesModal::descriptionText(bool compact)
{
    if (compact)
        return tr("Toggle between templates to get different perspectives on the same meeting.");
    return tr("A template is the instruction set Velmorandine follows when it writes up a meeting summary. Toggle "
              "between different templates to get different perspectives on the same meeting. Edit the "
              "instructions of our built-in templates, or create your own from scratch.");
}

void MeetingTemplatesModal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize close = m_close->sizeHint();
    // Measured back from the right edge: a button 28 wide in a card 900 wide starts at 900 - 6 -
    // 28 = 866.
    m_close->setGeometry(width() - kCloseInset - close.width(), kCloseInset, close.width(), close.height());
    // It may lie over the heading or the editor, so it is kept on top to stay visible and
    // clickable.
    m_close->raise();
}

void MeetingTemplatesModal::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QPainterPath shape;
    // A pen 1 wide is centred on its path; moved in by half a point, the line covers the outermost
    // whole point instead of being cut in half by the widget's edge. The corners outside the shape
    // stay unpainted.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    QColor fill = palette().window().color();
    painter.fillPath(shape, fill);
    // The meeting window's hairline, inside the shape.
    painter.setPen(QPen(dark ? QColor::fromRgbF(1, 1, 1, 0.12f) : QColor::fromRgbF(0, 0, 0, 0.10f), 1));
    painter.drawPath(shape);
}

} // namespace velm
