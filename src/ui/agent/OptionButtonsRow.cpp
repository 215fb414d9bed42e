/*
 * Draws and runs the answer area of the chat surface: a column of numbered option rows, and a
 * strip that shows the position in a set of questions or permission requests. Neither decides
 * anything: both are handed their state, paint it and emit a signal with an id or index when used.
 * A chosen option shows as chosen only once setOptions() is called again with its label among the
 * selected ones. The strip has two modes, set by whichever show method ran last, and its painting
 * and its click test share one geometry function.
 */
#include "ui/agent/OptionButtonsRow.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/recording/RecordingWindowKeyView.h"
#include "ui/recording/UnevenRoundedRect.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace velm {

namespace {

constexpr qreal kCapHeight = 18;
constexpr qreal kCapRadius = 4;
constexpr qreal kRowRadius = 8;
// Equals the bubble's radius of 24 less the 6 of margin that the rows' layout keeps, so the last
// row's bottom corners run parallel to the bubble's.
constexpr qreal kLastRowBottomRadius = 18;
constexpr int kDashWidth = 16;
constexpr int kDashHeight = 3;
constexpr int kDashSpacing = 6;
constexpr int kStripSpacing = 8;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

/// The first line of `text`, ending in an ellipsis when more lines follow.
QString firstLine(const QString& text)
{
    // Text is trimmed before the search, so leading blank lines do not count as the first line:
    // "\n ls \r\npwd" gives "ls…", and "ls\n" gives "ls" with no ellipsis.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    const QString trimmed = text.trimmed();
    const qsizetype end = trimmed.indexOf(lineBreak);
    return end < 0 ? trimmed : trimmed.left(end).trimmed() + QChar(0x2026);
}

bool isDark(const QWidget& widget)
{
    return colorSchemeOf(widget.palette()) == ColorScheme::dark;
}

} // namespace

// ---- One row

OptionRowButton::OptionRowButton(const ChatOption& option, QWidget* parent) : ButtonBase(parent), m_option(option)
{
    // The button's own text is not what appears: paintEvent() draws from m_option, cut to one
    // line.
    setText(option.shown);
    setAccessibleName(option.shown);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it (Space and Return press it), a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::attach(this, kRowRadius);
    // Installed after the ring's, so it sees the keys first.
    installEventFilter(this);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OptionRowButton::setMultiSelect(bool multiSelect)
{
    // A multi-select option is a check box to assistive technologies: it
    // tells whether it is chosen.
    setCheckable(multiSelect);
    // Must follow setCheckable(), since Qt ignores setChecked(true) on a button that is not
    // checkable. It uses the selection of the last setState(); setOptions() calls that right
    // afterwards with the new one.
    setChecked(multiSelect && m_selected);
}

void OptionRowButton::setState(bool selected, bool focused, bool last)
{
    // A click toggles a checkable button by itself; the source's state decides.
    if (isCheckable() && isChecked() != selected)
        setChecked(selected);
    // Comes after the check state is put right: a click can change that while the three stored
    // values stay equal, and returning earlier would leave the wrong state announced.
    if (selected == m_selected && focused == m_focused && last == m_last)
        return;
    m_selected = selected;
    m_focused = focused;
    m_last = last;
    update();
}

void OptionRowButton::setTextOpacity(double opacity)
{
    if (opacity == m_textOpacity)
        return;
    m_textOpacity = opacity;
    update();
}

QSize OptionRowButton::sizeHint() const
{
    return {200, kRowHeight};
}

bool OptionRowButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    // A focus the user did not move here (the window's own on activation)
    // shows no ring: the keys typed then were meant for another window and
    // must not answer the agent.
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Returning true swallows the key before the button can act on it. That happens with no
        // ring as well as with a hidden one, so a row answers the keyboard only while its ring
        // shows.
        const KitFocusRing* ring = KitFocusRing::of(this);
        return !ring || !ring->isShown();
    }
    default: return false;
    }
}

void OptionRowButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void OptionRowButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

void OptionRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDark(*this);
    const QRectF bounds = QRectF(rect());
    const qreal fill = isHighlighted() ? (dark ? 0.35 : 0.5) : (dark ? 0.2 : 0.3);
    painter.fillPath(unevenRoundedRect(bounds, kRowRadius, m_last ? kLastRowBottomRadius : kRowRadius),
                     withAlpha(dark ? Qt::black : Qt::white, fill));

    // Set after the background is filled, so a fade touches the number, the checkmark and the text
    // but not the row itself.
    painter.setOpacity(m_textOpacity);
    const QRectF inner = bounds.adjusted(8, 0, -8, 0);
    const QColor ink = palette().color(QPalette::WindowText);
    QRectF capRect;
    if (m_selected) {
        // The mark takes the number's place at the right edge, 18 square, with the checkmark drawn
        // 9 square in its middle.
        capRect = QRectF(inner.right() - kCapHeight, inner.center().y() - kCapHeight / 2, kCapHeight, kCapHeight);
        SymbolIcons::paint(painter, capRect.adjusted(4.5, 4.5, -4.5, -4.5), QStringLiteral("checkmark"), ink);
    } else {
        const QString number = QString::number(m_option.id);
        const qreal width = RecordingWindowKeyView::capWidth(number);
        capRect = QRectF(inner.right() - width, inner.center().y() - kCapHeight / 2, width, kCapHeight);
        RecordingWindowKeyView::paintCap(painter, capRect.topLeft(), number, dark, kCapHeight, kCapRadius,
                                         m_last ? std::max(kCapRadius, kCapHeight - 8) : kCapRadius);
    }
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    // Needed before the text is elided below, because the painter's metrics measure with its
    // current font.
    painter.setFont(font);
    painter.setPen(withAlpha(ink, 0.85));
    // The text ends 8 short of the cap, whatever the cap's width. In a row 200 wide and selected,
    // the inner area runs from 8 to 192, the cap starts at 174 and the text gets 158.
    const QRectF textRect(inner.left(), inner.top(), capRect.left() - inner.left() - 8, inner.height());
    // One line in a row of one line's height: of a command of many lines
    // (in an "Always allow in …") the first, with an ellipsis for the rest;
    // what does not fit ends in one too. Screen readers get the whole text.
    painter.drawText(
        textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(firstLine(m_option.shown), Qt::ElideRight, int(textRect.width())));
}

// ---- The rows

OptionButtonsRow::OptionButtonsRow(QWidget* parent) : WidgetBase(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(6, 0, 6, 6);
    m_layout->setSpacing(2);
}

void OptionButtonsRow::setTextOpacity(double opacity)
{
    // Reaches the rows that exist now; the value is not kept for rows that setOptions() creates
    // later.
    for (OptionRowButton* row : std::as_const(m_rows))
        row->setTextOpacity(opacity);
}

int OptionButtonsRow::contentHeight() const
{
    // Three options give 3 * 28 + 6 = 90, and none gives 0, without the margin. The figures stand
    // apart from the layout's margins and spacing and from the row height, so a change to those
    // needs one here.
    return m_options.isEmpty() ? 0 : int(m_options.size()) * 28 + 6;
}

void OptionButtonsRow::setOptions(const QList<ChatOption>& options, bool multiSelect,
                                  const QSet<QString>& selectedLabels, int focusIndex)
{
    // Rows are rebuilt only when the options differ. An update of selection or focus alone keeps
    // the widgets, and with them the keyboard focus and a press in progress.
    if (options != m_options) {
        qDeleteAll(m_rows);
        m_rows.clear();
        m_options = options;
        for (const ChatOption& option : options) {
            auto* row = new OptionRowButton(option, this);
            row->setFixedHeight(OptionRowButton::kRowHeight);
            // The id is captured by value, so the connection does not depend on the list passed
            // in.
            connect(row, &QAbstractButton::clicked, this, [this, id = option.id] { emit optionSelected(id); });
            m_layout->addWidget(row);
            m_rows.append(row);
        }
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setMultiSelect(multiSelect);
        // Selection goes by label, so options with the same label are marked together. A
        // focusIndex outside the list focuses no row.
        m_rows[i]->setState(selectedLabels.contains(m_options.at(i).label), i == focusIndex, i == m_rows.size() - 1);
    }
    setFixedHeight(contentHeight());
}

// ---- Progress strips

InlineProgressStrip::InlineProgressStrip(QWidget* parent) : WidgetBase(parent)
{
    setFixedHeight(20);
}

void InlineProgressStrip::showQuestions(int count, int currentIndex, const QMap<int, QSet<QString>>& answers)
{
    m_count = count;
    m_current = currentIndex;
    m_clickable = true;
    m_dashes.clear();
    // The current question and the answered ones are bright; a missing answer reads as an empty
    // set. With three questions, the second current and the first answered: bright, bright, dim.
    for (int q = 0; q < count; ++q)
        m_dashes.append({q == currentIndex || !answers.value(q).isEmpty(), false});
    setCursor(Qt::PointingHandCursor);
    update();
}

void InlineProgressStrip::showPermissions(int currentIndex, const QMap<QString, QString>& replies,
                                          const QList<PermissionData>& batch)
{
    m_count = int(batch.size());
    m_current = currentIndex;
    m_clickable = false;
    m_dashes.clear();
    for (int q = 0; q < m_count; ++q) {
        const std::optional<QString>& id = batch.at(q).permissionId;
        const bool replied = id && replies.contains(*id);
        // Here only the current request is bright, even if it has a reply; others with a reply get
        // the accent. A request without an id stays dim. With three requests, the last current and
        // the first replied to: accent, dim, bright.
        m_dashes.append({q == currentIndex, q != currentIndex && replied});
    }
    // The same strip may have shown questions before, which set the pointing hand.
    unsetCursor();
    update();
}

QString InlineProgressStrip::positionText() const
{
    return QCoreApplication::translate("ChatSurface", "%1 of %2", "question or request position in a set")
        .arg(std::min(m_current + 1, m_count))
        .arg(m_count);
}

QRectF InlineProgressStrip::dashRect(int index) const
{
    // Size and weight must match those in paintEvent(), or the dashes would overlap the text or
    // drift from it. Dashes start 22 apart: after a text 40 wide, the first is at 48 and the third
    // at 92.
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(positionText());
    const qreal x = textWidth + kStripSpacing + index * (kDashWidth + kDashSpacing);
    return {x, (height() - kDashHeight) / 2.0, qreal(kDashWidth), qreal(kDashHeight)};
}

void InlineProgressStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(withAlpha(primary, 0.7));
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, positionText());
    painter.setPen(Qt::NoPen);
    for (int q = 0; q < m_dashes.size(); ++q) {
        const Dash& dash = m_dashes.at(q);
        const QColor fill = dash.bright   ? withAlpha(primary, 0.8)
                            : dash.accent ? palette().color(QPalette::Highlight)
                                          : withAlpha(primary, 0.2);
        painter.setBrush(fill);
        painter.drawRoundedRect(dashRect(q), 2, 2);
    }
}

void InlineProgressStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_clickable || event->button() != Qt::LeftButton)
        return;
    for (int q = 0; q < m_dashes.size(); ++q) {
        // The dash is thin: its whole column of the strip takes the click.
        QRectF target = dashRect(q);
        target.setTop(0);
        // Set after the top, because moving a QRectF's top edge keeps its bottom and so changes
        // the height. The width stays the dash's own 16, so a click in the 6 between two dashes
        // chooses nothing.
        target.setHeight(height());
        if (target.contains(event->position())) {
            emit questionChosen(q);
            return;
        }
    }
}

} // namespace velm
