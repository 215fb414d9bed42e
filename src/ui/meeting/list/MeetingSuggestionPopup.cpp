/*
 * Shows search completions as a column of clickable rows on a shadowed panel. A new list passes
 * through setSuggestions, which caps it, rebuilds the rows if it differs and hides the popup when
 * it is empty. Rows only report the pointer entering or leaving and their clicks; the popup holds
 * the hovered suggestion and tells the rows which one to mark. That mark is kept by value, not by
 * row, so it can outlast a rebuild.
 */
#include "ui/meeting/list/MeetingSuggestionPopup.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitButtonAccessible.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/SpeakerColorPalette.h"
#include "ui/meeting/list/MeetingSearchSuggestions.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace velm {

namespace {

QFont meetingSuggestionFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

QAccessibleInterface* makeMeetingSuggestionRowAccessible(QObject* object)
{
    auto* row = qobject_cast<MeetingSuggestionRow*>(object);
    return row ? new KitButtonAccessible(row) : nullptr;
}

} // namespace

MeetingSuggestionRow::MeetingSuggestionRow(MeetingSearchSuggestion suggestion, QWidget* parent)
    : ButtonBase(parent), m_suggestion(std::move(suggestion))
{
    // The static makes the registration run once, with the first row made. The string has to match
    // the class name with its namespace.
    static const bool registered = [] {
        KitAccessibility::install();
        KitAccessibility::registerInterface("velm::MeetingSuggestionRow", &makeMeetingSuggestionRowAccessible);
        return true;
    }();
    Q_UNUSED(registered);
    setObjectName(QStringLiteral("MeetingSuggestionRow"));
    setText(m_suggestion.label);
    setAccessibleName(m_suggestion.label);
    // A click on a row leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void MeetingSuggestionRow::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

QSize MeetingSuggestionRow::sizeHint() const
{
    const QFontMetricsF label(meetingSuggestionFont(13));
    // Takes the popup's width less the 4 points of panel on each side: 280 - 8 = 272. The 12 added
    // to the text height are the 6 points that paintEvent insets above and below.
    return QSize(MeetingSuggestionPopup::kWidth - 8, int(std::ceil(label.height())) + 12);
}

void MeetingSuggestionRow::enterEvent(QEnterEvent* event)
{
    emit hoveredChanged(true);
    QAbstractButton::enterEvent(event);
}

void MeetingSuggestionRow::leaveEvent(QEvent* event)
{
    emit hoveredChanged(false);
    QAbstractButton::leaveEvent(event);
}

// The detail is measured first and keeps its full width on the right; the label gets the rest and
// is elided. In a row 272 wide the inner width is 252, so a detail 40 wide leaves 252 - 40 - 12 =
// 200 for the label.
void MeetingSuggestionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QColor primary = palette().color(QPalette::WindowText);
    if (m_highlighted) {
        QColor fill = primary;
        fill.setAlphaF(0.08f);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 6), fill);
    }
    const QRectF inner = QRectF(rect()).adjusted(10, 6, -10, -6);
    qreal detailWidth = 0;
    if (m_suggestion.detail) {
        const QFont detailFont = meetingSuggestionFont(12);
        detailWidth = std::ceil(QFontMetricsF(detailFont).horizontalAdvance(*m_suggestion.detail));
        painter.setFont(detailFont);
        painter.setPen(secondaryTextColor().resolved(scheme));
        painter.drawText(QRectF(inner.right() - detailWidth, inner.top(), detailWidth, inner.height()),
                         Qt::AlignVCenter | Qt::AlignRight, *m_suggestion.detail);
    }
    const QFont labelFont = meetingSuggestionFont(13);
    // Held at 0, since a very long detail would otherwise give a negative width.
    const qreal labelWidth = std::max<qreal>(0, inner.width() - (detailWidth > 0 ? detailWidth + 12 : 0));
    painter.setFont(labelFont);
    painter.setPen(primary);
    painter.drawText(QRectF(inner.left(), inner.top(), labelWidth, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(labelFont).elidedText(m_suggestion.label, Qt::ElideRight, labelWidth));
}

MeetingSuggestionPopup::MeetingSuggestionPopup(QWidget* parent) : WidgetBase(parent), m_stack(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("MeetingSuggestionPopup"));
    // The panel is drawn inside the shadow margins, so the rows sit 4 points in from its sides and
    // top, and 8 above its bottom.
    m_stack->setContentsMargins(kShadowMargin + 4, kShadowMargin / 2 + 4, kShadowMargin + 4, kShadowMargin + 8);
    m_stack->setSpacing(0);
    setFixedWidth(kWidth + 2 * kShadowMargin);
    hide();
}

void MeetingSuggestionPopup::setSuggestions(const QList<MeetingSearchSuggestion>& suggestions)
{
    const QList<MeetingSearchSuggestion> capped = suggestions.mid(0, MeetingSearchSuggestions::kLimit);
    // The same list again keeps its rows and their marks, and only the visibility is brought up to
    // date.
    if (capped == m_suggestions) {
        setVisible(!capped.isEmpty());
        return;
    }
    m_suggestions = capped;
    for (MeetingSuggestionRow* row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    // A suggestion that is still offered stays marked on its new row; one that is gone must not be
    // reported as hovered.
    if (m_hovered && !m_suggestions.contains(*m_hovered))
        m_hovered.reset();
    for (const MeetingSearchSuggestion& suggestion : std::as_const(m_suggestions)) {
        auto* row = new MeetingSuggestionRow(suggestion, this);
        row->setHighlighted(m_hovered == suggestion);
        // The mark is cleared only if it is still this row's, so a leave that arrives after
        // another row's enter does not wipe the newer mark.
        connect(row, &MeetingSuggestionRow::hoveredChanged, this, [this, suggestion](bool hovered) {
            if (hovered)
                setHovered(suggestion);
            else if (m_hovered == suggestion)
                setHovered(std::nullopt);
        });
        connect(row, &QAbstractButton::clicked, this, [this, suggestion] { emit suggestionChosen(suggestion); });
        m_stack->addWidget(row);
        m_rows << row;
    }
    adjustSize();
    setVisible(!m_suggestions.isEmpty());
    // Still false while the parent is hidden, even after setVisible(true). Raising puts the popup
    // above its sibling widgets.
    if (isVisible())
        raise();
}

void MeetingSuggestionPopup::setHovered(const std::optional<MeetingSearchSuggestion>& suggestion)
{
    m_hovered = suggestion;
    for (MeetingSuggestionRow* row : std::as_const(m_rows))
        row->setHighlighted(suggestion && row->suggestion() == *suggestion);
}

void MeetingSuggestionPopup::setHoveredForPreview(int index)
{
    // An index outside the list, such as -1, clears the mark.
    setHovered(index >= 0 && index < m_suggestions.size() ? std::optional(m_suggestions[index]) : std::nullopt);
}

void MeetingSuggestionPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    // Leaves 8 points above and 16 on the other sides for the shadow, which is shifted down. The
    // widget's 312 points of width leave a panel of 280.
    const QRectF panel = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin / 2, -kShadowMargin, -kShadowMargin);
    paintSoftShadow(painter, panel, 10, 12, QPointF(0, 4), blackAt(0.18));
    // The regular material, drawn as its tinted fill.
    const QColor material = dark ? QColor(42, 42, 44, 245) : QColor(246, 246, 246, 245);
    painter.fillPath(continuousRoundedRect(panel, 10), material);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.1f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a point in, with the radius reduced to match, the one-point stroke stays inside the
    // filled edge.
    painter.drawPath(continuousRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 9.5));
}

} // namespace velm
