/*
 * Feeds one permission card from two sources, the connection's flags and the stored detection
 * mode. A change in either rebuilds the whole row from current values, so no partial state is
 * carried from one update to the next. The widget's visibility drives the connection's watch:
 * showing starts it, hiding or destruction stops it.
 */
#include "ui/tour/flow/MeetingsCalendarPrompt.h"

#include "meeting/detection/MeetingDetectionService.h"
#include "meeting/detection/MeetingDetectionTypes.h"
#include "ui/tour/flow/MeetingsCalendarConnection.h"
#include "util/UserDefaults.h"

#include <QHBoxLayout>

namespace velm {

MeetingsCalendarPrompt::MeetingsCalendarPrompt(MeetingsCalendarConnection& connection, UserDefaults& defaults,
                                               OnboardingKnobs& knobs, QWidget* parent)
    : WidgetBase(parent), m_connection(connection), m_defaults(defaults)
{
    setObjectName(QStringLiteral("MeetingsCalendarPrompt"));
    setMaximumWidth(kMaximumWidth);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The card gets the present state at once, since the signals connected below report later
    // changes alone.
    m_card = new OnboardingPermissionCard(
        knobs,
        rowFor(m_connection.isConnected(), m_connection.isRequested(),
               m_defaults.stringValue(QString::fromLatin1(MeetingDetectionService::kModeKey))),
        this);
    layout->addWidget(m_card);
    connect(&m_connection, &MeetingsCalendarConnection::connectedChanged, this, &MeetingsCalendarPrompt::refresh);
    connect(&m_connection, &MeetingsCalendarConnection::requestedChanged, this, &MeetingsCalendarPrompt::refresh);
    // The tour's picker writes the mode while the row may show.
    m_defaults.observe(QString::fromLatin1(MeetingDetectionService::kModeKey), this,
                       [this](const QVariant&) { refresh(); });
}

// When the base destructor runs, this class's hideEvent is no longer reached, so the stop has to
// be made here. After an earlier hide it finds no watch and returns at once.
MeetingsCalendarPrompt::~MeetingsCalendarPrompt()
{
    // A row that goes while on screen ends its watch too.
    m_connection.stopWatching();
}

// Works from its arguments alone, so the constructor and refresh give equal rows for equal states.
// After a refusal with the mode off, the detail speaks of names and the status points to the
// calendar application.
OnboardingPermissionRow MeetingsCalendarPrompt::rowFor(bool connected, bool requested, const QString& storedMode)
{
    OnboardingPermissionRow row;
    row.title = tr("Calendar access");
    row.detail = meetingDetectionModeFromString(storedMode) == MeetingDetectionMode::off
                     ? tr("Names spelled right in transcripts")
                     : tr("Plus a nudge before meetings start");
    row.icon = QStringLiteral("calendar");
    row.color = QColor(255, 59, 48); // the system red
    row.granted = connected;
    row.denied = false;
    row.index = 0;
    row.optional = false;
    row.showsButton = false;
    // No permission can be granted here: after a refusal the user is sent
    // to the calendar application, where a calendar is added.
    row.status = requested ? tr("Connect a calendar in your calendar application") : tr("Not allowed yet");
    return row;
}

void MeetingsCalendarPrompt::refresh()
{
    m_card->setRow(rowFor(m_connection.isConnected(), m_connection.isRequested(),
                          m_defaults.stringValue(QString::fromLatin1(MeetingDetectionService::kModeKey))));
}

void MeetingsCalendarPrompt::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show while the watch already runs changes nothing, because startWatching keeps an existing
    // watch.
    m_connection.startWatching();
}

void MeetingsCalendarPrompt::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_connection.stopWatching();
}

} // namespace velm
