/*
 * Builds and paints a card with a meeting's title and attendees in one of two forms. The finished
 * form shows ordinary labels with copy and open buttons. The fill-in form lays out its labels with
 * invisible ink, so that lines() can report where the text will stand. setRevealed then animates
 * an arrival value with which paintEvent draws the time and count, and setHandedOver inks the
 * title and names. linesChanged is emitted when the card is resized, revealed or handed over.
 */
#include "ui/history/MeetingCalendarDetails.h"

#include "ui/history/AnimatedCopyButton.h"
#include "ui/kit/CardBackground.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "util/ContentBudget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velm {

QUrl CalendarEventOpener::eventAddress(const QString& eventID)
{
    // Everything but the unreserved characters is encoded, so an identifier
    // cannot add a path, a query or a fragment of its own.
    const QByteArray encoded = QUrl::toPercentEncoding(eventID);
    // An identifier such as "a/b" becomes "a%2Fb" and stays a single path segment.
    return QUrl(QStringLiteral("ical://ekevent/") + QString::fromLatin1(encoded) +
                    QStringLiteral("?method=show&options=more"),
                QUrl::StrictMode);
}

// Builds the finished form. An absent or empty title falls back to "Meeting", and without
// attendees the copy button, count and names are left out. The opener is kept as a plain pointer
// in the click handler, so it must outlive the card.
MeetingCalendarDetails::MeetingCalendarDetails(PasteClipboard& clipboard, std::optional<QString> eventTitle,
                                               QStringList attendees, std::optional<QString> eventID,
                                               CalendarEventOpener* opener, QWidget* parent)
    : WidgetBase(parent), m_attendees(std::move(attendees))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_title = eventTitle && !eventTitle->isEmpty() ? *eventTitle
                                                   : QCoreApplication::translate("MeetingCalendarDetails", "Meeting");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 12, 14);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(m_title, this);
    // Calendar text comes from outside, so it is shown literally; automatic detection could render
    // markup in a title.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    top->addWidget(title, 1);
    if (!m_attendees.isEmpty()) {
        m_copy = new AnimatedCopyButton(
            clipboard, [names = m_attendees] { return copyText(names); }, {12, 16, 24},
            QCoreApplication::translate("MeetingCalendarDetails", "Copy attendees"), this);
        top->addWidget(m_copy, 0, Qt::AlignTop);
    }
    column->addLayout(top);
    if (!m_attendees.isEmpty()) {
        auto* count = new QLabel(invitedText(m_attendees.size()), this);
        count->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(count);
        auto* names = new QLabel(namesText(m_attendees), this);
        names->setTextFormat(Qt::PlainText);
        names->setWordWrap(true);
        names->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(names);
    }
    // The button needs a non-empty id, an opener, and the opener's consent for this event. The
    // tests run in this order because the last one dereferences both.
    m_showsOpen = eventID && !eventID->isEmpty() && opener && opener->canOpen(*eventID);
    if (m_showsOpen) {
        auto* open = new QPushButton(QCoreApplication::translate("MeetingCalendarDetails", "Open in Calendar"), this);
        open->setFlat(true);
        KitFocusRing::attach(open, 4);
        open->setCursor(Qt::PointingHandCursor);
        connect(open, &QPushButton::clicked, this, [opener, id = *eventID] { opener->open(id); });
        column->addWidget(open, 0, Qt::AlignLeft);
    }
}

namespace {

// Delay and duration are in seconds at scale 1, which makes 100 ms of waiting and 320 ms of
// movement. The rise is the distance in pixels from which the lines come up.
constexpr qreal kArrivalDelay = 0.1;
constexpr qreal kArrivalDuration = 0.32;
constexpr qreal kArrivalRise = 4;

QColor textInk(ColorScheme scheme, qreal opacity)
{
    return scheme == ColorScheme::dark ? whiteAt(opacity) : blackAt(opacity);
}

QFont sizedFont(const QFont& base, int pixels, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Accepts null, because the title, time and attendee labels exist only when there is something to
// show. Only the text colour changes, so the label keeps its size and place.
void setInk(QLabel* label, const QColor& color)
{
    if (!label)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// The tag argument selects the fill-in constructor over the finished one. With a parent given,
// Qt's parent ownership deletes the card.
MeetingCalendarDetails* MeetingCalendarDetails::fillingIn(const QString& eventTitle, const QStringList& attendees,
                                                          const std::optional<QString>& eventTime, QWidget* parent)
{
    return new MeetingCalendarDetails(FillInTag{}, eventTitle, attendees, eventTime, parent);
}

// Starts hidden: not revealed, not handed over and with arrival 0, so nothing is visible yet
// although the layout already has its final texts and fonts. An empty title gets no fallback here,
// and the time goes with it, since it shares the title's row.
MeetingCalendarDetails::MeetingCalendarDetails(FillInTag, const QString& eventTitle, const QStringList& attendees,
                                               const std::optional<QString>& eventTime, QWidget* parent)
    : WidgetBase(parent), m_attendees(attendees), m_title(eventTitle), m_eventTime(eventTime), m_fillsIn(true),
      m_revealed(false), m_handedOver(false), m_arrival(0)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    if (!m_title.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        m_titleLabel = new QLabel(m_title, this);
        m_titleLabel->setTextFormat(Qt::PlainText);
        m_titleLabel->setWordWrap(true);
        m_titleLabel->setFont(sizedFont(font(), 13, QFont::DemiBold));
        row->addWidget(m_titleLabel, 1);
        if (m_eventTime) {
            // Holds the time's place; the card draws the arriving text itself.
            m_timeLabel = new QLabel(*m_eventTime, this);
            m_timeLabel->setTextFormat(Qt::PlainText);
            const QFont timeFont = sizedFont(font(), 11, QFont::Medium);
            m_timeLabel->setFont(timeFont);
            row->addWidget(m_timeLabel, 0, Qt::AlignVCenter);
        }
        column->addLayout(row);
    }
    if (!m_attendees.isEmpty()) {
        auto* block = new QVBoxLayout;
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(4);
        m_countLabel = new QLabel(invitedText(m_attendees.size()), this);
        m_countLabel->setFont(sizedFont(font(), 11, QFont::DemiBold));
        block->addWidget(m_countLabel);
        m_namesLabel = new QLabel(namesText(m_attendees), this);
        m_namesLabel->setTextFormat(Qt::PlainText);
        m_namesLabel->setWordWrap(true);
        m_namesLabel->setFont(sizedFont(font(), 13, QFont::Normal));
        block->addWidget(m_namesLabel);
        column->addLayout(block);
    }
    // Takes up spare height below, so the lines stay at the top when the card is taller than its
    // text.
    column->addStretch(1);
    applyFillInInks();
}

// Sets the label colours from the current scheme and the hand-over state. Before the hand-over the
// title and names have opacity 0 but still occupy their space, which keeps the reported bounds
// valid.
void MeetingCalendarDetails::applyFillInInks()
{
    if (!m_fillsIn)
        return;
    const ColorScheme scheme = colorSchemeOf(palette());
    setInk(m_titleLabel, textInk(scheme, m_handedOver ? 0.9 : 0));
    setInk(m_namesLabel, textInk(scheme, m_handedOver ? 0.8 : 0));
    // The arriving lines are drawn by the card over their held places.
    setInk(m_timeLabel, Qt::transparent);
    setInk(m_countLabel, Qt::transparent);
}

void MeetingCalendarDetails::setHandedOver(bool handedOver)
{
    if (handedOver == m_handedOver)
        return;
    m_handedOver = handedOver;
    applyFillInInks();
    update();
    emit linesChanged();
}

// Starts the arrival or takes it back. Hiding is immediate; only revealing is animated. Repeating
// the current state does nothing, so a running arrival is not restarted.
void MeetingCalendarDetails::setRevealed(bool revealed)
{
    if (revealed == m_revealed)
        return;
    m_revealed = revealed;
    if (m_arrivalAnimation) {
        // Stopping early does not emit finished, so an interrupted arrival does not jump to 1. The
        // pointer is cleared at once because the object itself is deleted later.
        m_arrivalAnimation->stop();
        m_arrivalAnimation->deleteLater();
        m_arrivalAnimation = nullptr;
    }
    if (!revealed) {
        setArrival(0);
        emit linesChanged();
        return;
    }
    const qreal scale = OnboardingStepEntrance::durationScale(this);
    const int delayMs = qRound(kArrivalDelay * scale * 1000);
    const int durationMs = qRound(kArrivalDuration * scale * 1000);
    // A scale of 0 shows the lines at once. The early return also keeps the division by durationMs
    // below from dividing by zero.
    if (durationMs <= 0) {
        setArrival(1);
        emit linesChanged();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // One linear animation covers both the wait and the movement; the easing is applied by hand to
    // the second part only.
    animation->setDuration(delayMs + durationMs);
    const QEasingCurve curve = TimingCurves::revealEaseOut();
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, curve, delayMs, durationMs, total = delayMs + durationMs](const QVariant& value) {
                const qreal elapsed = value.toReal() * total;
                // At scale 1 the total is 420 ms. A value of 0.5 means 210 ms elapsed, so u is
                // (210 - 100) / 320, about 0.34. During the first 100 ms the result is negative
                // and is clamped to 0.
                const qreal u = std::clamp((elapsed - delayMs) / durationMs, 0.0, 1.0);
                setArrival(curve.valueForProgress(u));
            });
    connect(animation, &QVariantAnimation::finished, this, [this] { setArrival(1); });
    m_arrivalAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    connect(animation, &QObject::destroyed, this, [this, animation] {
        // The comparison matters because deletion is deferred: by the time an old animation is
        // destroyed, a newer one may be stored here and must not be forgotten.
        if (m_arrivalAnimation == animation)
            m_arrivalAnimation = nullptr;
    });
    emit linesChanged();
}

void MeetingCalendarDetails::setArrival(qreal arrival)
{
    // qFuzzyCompare is a relative test that does not work against 0, so both sides are shifted by
    // 1.
    if (qFuzzyCompare(arrival + 1, m_arrival + 1))
        return;
    m_arrival = arrival;
    update();
    emit arrivalChanged(arrival);
}

// Returns the bounds in the card's own coordinates, for the card itself and for the title and
// names where they exist.
MeetingCalendarDetailsLines MeetingCalendarDetails::lines() const
{
    // Applies any pending layout first; otherwise the label geometry could be from before the last
    // change.
    if (layout())
        layout()->activate();
    MeetingCalendarDetailsLines lines;
    lines.card = QRectF(rect());
    auto textBounds = [](const QLabel* label) -> std::optional<QRectF> {
        if (!label)
            return std::nullopt;
        const QRect box = label->geometry();
        const QFontMetricsF metrics(label->font());
        // The large height lets the text wrap at the label's width without being limited
        // vertically.
        const QRectF text = metrics.boundingRect(QRectF(0, 0, box.width(), 100000),
                                                 Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label->text());
        // Uses the width of the text but the height of the label. A 120-pixel text in a 200-pixel
        // label gives a rectangle 120 wide, and wider text is capped at the label.
        return QRectF(box.topLeft(), QSizeF(std::min<qreal>(text.width(), box.width()), box.height()));
    };
    lines.title = textBounds(m_titleLabel ? m_titleLabel : nullptr);
    if (m_fillsIn)
        lines.names = textBounds(m_namesLabel);
    return lines;
}

void MeetingCalendarDetails::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit linesChanged();
}

void MeetingCalendarDetails::changeEvent(QEvent* event)
{
    // Picks the inks again when the scheme changes between light and dark. Setting a label's
    // palette sends the event to the label, not to this card, so this does not call itself again.
    if (event->type() == QEvent::PaletteChange)
        applyFillInInks();
    QWidget::changeEvent(event);
}

QString MeetingCalendarDetails::invitedText(qsizetype count)
{
    return QCoreApplication::translate("MeetingCalendarDetails", "%1 invited").arg(count);
}

QString MeetingCalendarDetails::namesText(const QStringList& attendees)
{
    // A calendar from elsewhere may invite a million people, or name one in
    // megabytes: the card shows a list's budget of them and says how many
    // more there are; the copy button still copies every name whole.
    QStringList shown = ContentBudget::boundedLines(
        attendees, ContentBudget::kListItems,
        QCoreApplication::translate("MeetingCalendarDetails", "and %1 more",
                                    "Context: meetings.info.calendar; after the attendees shown"));
    // Runs after the list has been bounded, so the work is limited to the names shown, however
    // many were invited.
    for (QString& name : shown)
        name = ContentBudget::boundedLine(name);
    return shown.join(QStringLiteral(", "));
}

QString MeetingCalendarDetails::copyText(const QStringList& attendees)
{
    return attendees.join(QLatin1Char('\n'));
}

QString MeetingCalendarDetails::titleText() const
{
    return m_title;
}

// Paints beneath the child labels. In the fill-in form the time and count labels are transparent,
// so the text drawn here shows through at their places.
void MeetingCalendarDetails::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    if (!m_fillsIn) {
        CardBackground{16}.paint(painter, QRectF(rect()), scheme, 0);
        return;
    }
    // The fill-in form has no background of its own until the hand-over.
    if (m_handedOver) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme == ColorScheme::dark ? whiteAt(0.05) : blackAt(0.03));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    if (m_arrival <= 0)
        return;
    // The text settles from below as it fades in. At arrival 0.25 it stands 3 pixels low with
    // opacity 0.1, and at 1 it rests in place with 0.4. With reduced motion it only fades.
    const qreal rise = ReducedMotion::shared().isOn() ? 0 : kArrivalRise * (1 - m_arrival);
    for (const QLabel* label : {m_timeLabel, m_countLabel}) {
        if (!label)
            continue;
        painter.setFont(label->font());
        painter.setPen(textInk(scheme, 0.4 * m_arrival));
        const QRectF place = QRectF(label->geometry()).translated(0, rise);
        // Uses the label's own font, alignment and geometry, so the drawn text ends up where the
        // layout reserved room for it.
        painter.drawText(place, int(label->alignment()) | Qt::TextSingleLine, label->text());
    }
}

} // namespace velm
