#include "ui/history/MeetingCalendarDetails.h"

#include "ui/history/AnimatedCopyButton.h"
#include "ui/kit/CardBackground.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velm {

QUrl CalendarEventOpener::eventAddress(const QString& eventID)
{
    // Everything but the unreserved characters is encoded, so an identifier
    // cannot add a path, a query or a fragment of its own.
    const QByteArray encoded = QUrl::toPercentEncoding(eventID);
    return QUrl(QStringLiteral("ical://ekevent/") + QString::fromLatin1(encoded) +
                    QStringLiteral("?method=show&options=more"),
                QUrl::StrictMode);
}

MeetingCalendarDetails::MeetingCalendarDetails(PasteClipboard& clipboard, std::optional<QString> eventTitle,
                                               QStringList attendees, std::optional<QString> eventID,
                                               CalendarEventOpener* opener, QWidget* parent)
    : QWidget(parent), m_attendees(std::move(attendees))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_title = eventTitle && !eventTitle->isEmpty() ? *eventTitle
                                                   : QCoreApplication::translate("MeetingCalendarDetails", "Meeting");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 12, 14);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(m_title, this);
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

QString MeetingCalendarDetails::invitedText(qsizetype count)
{
    return QCoreApplication::translate("MeetingCalendarDetails", "%1 invited").arg(count);
}

QString MeetingCalendarDetails::namesText(const QStringList& attendees)
{
    return attendees.join(QStringLiteral(", "));
}

QString MeetingCalendarDetails::copyText(const QStringList& attendees)
{
    return attendees.join(QLatin1Char('\n'));
}

QString MeetingCalendarDetails::titleText() const
{
    return m_title;
}

void MeetingCalendarDetails::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    CardBackground{16}.paint(painter, QRectF(rect()), colorSchemeOf(palette()), 0);
}

} // namespace velm
