/*
 * Builds the Notifications card, whose two rows edit how meetings are detected and whether the
 * calendar is used. The detection picker and its stored key follow each other: a choice is written
 * to the defaults, and a change of the key is shown in the picker. The calendar switch turns off
 * at once but turns on through a coroutine, which waits for the service and then reconciles the
 * answer with whatever the switch shows by then. A refused request puts the switch back and
 * reveals the line saying that no calendar was found.
 */
#include "ui/meeting/settings/MeetingsConfigurationView.h"

#include "cloud/CalendarService.h"
#include "cloud/CalendarServiceSource.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "meeting/detection/MeetingDetectionTypes.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/settings/ConfigurationToggle.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace velm {

namespace {

QString modeKey()
{
    return QString::fromLatin1(MeetingDetectionService::kModeKey);
}

// The row takes over the control by reparenting it, so the control is destroyed with the row. The
// stretch pushes it to the right edge, leaving title and help button on the left.
QWidget* configurationRow(const QString& title, const QString& help, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setMinimumHeight(28);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new QLabel(title, row));
    auto* info = new InfoButton(help, 300, std::nullopt, row);
    info->setAccessibleName(title + QStringLiteral(" help"));
    line->addWidget(info);
    line->addStretch(1);
    control->setParent(row);
    line->addWidget(control);
    return row;
}

} // namespace

MeetingsConfigurationView::MeetingsConfigurationView(Dependencies dependencies, QWidget* parent)
    : SettingsGroup(tr("Notifications"), {}, parent), m_deps(dependencies)
{
    setObjectName(QStringLiteral("MeetingsConfigurationView"));
    QWidget* card = this->card();
    QVBoxLayout* rows = this->rows();

    m_picker = new VelmoSegmentedPicker(card);
    m_picker->setObjectName(QStringLiteral("MeetingsDetectionMode"));
    m_picker->setAccessibleName(tr("Recording suggestion"));
    // These ids are both what gets stored and what showStoredMode selects by, so they have to
    // match the names meetingDetectionModeName returns. The translated labels can change freely.
    m_picker->setOptions({{QStringLiteral("off"), tr("Off")},
                          {QStringLiteral("prompt"), tr("Notify")},
                          {QStringLiteral("autoStart"), tr("Auto")}});
    showStoredMode();
    // A choice is stored at once; meeting detection follows the key live.
    connect(m_picker, &VelmoSegmentedPicker::selectionChosen, this, [this](const QVariant& value) {
        // An invalid value carries no choice, so the stored mode is left alone.
        if (value.isValid())
            m_deps.defaults.setValue(modeKey(), value.toString());
    });
    // The tour's picker writes the same key.
    m_deps.defaults.observe(modeKey(), this, [this](const QVariant&) { showStoredMode(); });
    rows->addWidget(configurationRow(tr("Recording suggestion"), recordingSuggestionHelp(), m_picker, card));
    rows->addWidget(new ConfigurationDivider(card));

    const CalendarService* calendar = m_deps.calendar.calendarService();
    // A running service knows its own state best; the stored flag is read only when there is no
    // service yet. The starting value goes in through the constructor, before toggled is
    // connected, so opening the card does not start a calendar request.
    m_toggle =
        new ConfigurationToggle(calendar ? calendar->isSwitchedOn()
                                         : m_deps.defaults.boolValue(QString::fromLatin1(CalendarService::kEnabledKey)),
                                card);
    m_toggle->setObjectName(QStringLiteral("MeetingsCalendarToggle"));
    m_toggle->setAccessibleName(tr("Calendar integration"));
    connect(m_toggle, &ConfigurationToggle::toggled, this, &MeetingsConfigurationView::calendarToggled);
    rows->addWidget(configurationRow(tr("Calendar integration"), calendarHelp(), m_toggle, card));

    m_denied = new QLabel(deniedText(m_deps.calendar.calendarFolder()), card);
    m_denied->setObjectName(QStringLiteral("MeetingsCalendarNotFound"));
    m_denied->setTextFormat(Qt::PlainText);
    m_denied->setWordWrap(true);
    QFont small = m_denied->font();
    small.setPixelSize(11);
    m_denied->setFont(small);
    m_denied->setForegroundRole(QPalette::PlaceholderText);
    m_denied->setVisible(false);
    rows->addWidget(m_denied);
}

MeetingsConfigurationView::~MeetingsConfigurationView() = default;

QString MeetingsConfigurationView::recordingSuggestionHelp()
{
    return tr("Detect meetings from supported apps or your calendar.\n\n"
              "Notify: Ask before starting.\n\n"
              "Auto: Start recording supported meetings automatically.\n\n"
              "Either way, Velmorandine asks before it stops a recording.");
}

QString MeetingsConfigurationView::calendarHelp()
{
    return tr("Reads your calendar to nudge you before meetings and prefill titles and attendees. Automatic "
              "support for the calendars your desktop keeps in Evolution Data Server (GNOME Calendar, Evolution), "
              "or for .ics files in Velmorandine's calendar folder.");
}

QString MeetingsConfigurationView::deniedText(const QString& folder)
{
    // An empty folder falls back to generic words, so the sentence still reads properly: "from
    // .ics files in the calendar folder".
    return tr("No calendar was found. Calendars are read from Evolution Data Server (GNOME Calendar, Evolution) "
              "or from .ics files in %1.")
        .arg(folder.isEmpty() ? tr("the calendar folder") : folder);
}

bool MeetingsConfigurationView::calendarEnabled() const
{
    return m_toggle->value();
}

void MeetingsConfigurationView::showStoredMode()
{
    // Anything but the two other modes shows as off; the stored text stays
    // as it is until the user picks.
    const MeetingDetectionMode mode = meetingDetectionModeFromString(m_deps.defaults.stringValue(modeKey()));
    // The text goes through the enum and back, so the picker is given a known mode name rather
    // than raw stored text.
    m_picker->setSelection(meetingDetectionModeName(mode));
}

void MeetingsConfigurationView::calendarToggled(bool on)
{
    // Swallows the one change that turnCalendarOn makes itself when a request is refused. The flag
    // is cleared here, so the user's next click counts again.
    if (m_suppressNextCalendarToggleChange) {
        m_suppressNextCalendarToggleChange = false;
        return;
    }
    logMessage(QStringLiteral("[Calendar] toggle -> ") + (on ? QStringLiteral("true") : QStringLiteral("false")));
    if (on)
        turnCalendarOn();
    else
        switchCalendarOff();
}

void MeetingsConfigurationView::turnCalendarOn()
{
    // A count rather than a flag, because requests can overlap: on, off and on again before the
    // first answer leaves two running.
    ++m_asking;
    // The lambda captures nothing and takes its state as parameters, which are kept in the
    // coroutine frame; captures would die with the temporary lambda at the first suspension. The
    // source is held by reference only, so it must outlive the request.
    [](QPointer<MeetingsConfigurationView> self, CalendarServiceSource& source) -> QCoro::Task<void> {
        // The request runs after the switch's change has been handled, as
        // its own task, however quickly the service answers.
        auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await turn;
        auto opening = source.openCalendarService();
        CalendarService* calendar = co_await opening;
        bool granted = false;
        if (calendar) {
            auto enabling = calendar->enable();
            granted = co_await enabling;
        }
        // The card may have been destroyed during any of the waits above, so no member is touched
        // before this check. Destroying it does not cancel the request; only the handling of the
        // result is dropped.
        if (!self)
            co_return;
        --self->m_asking;
        // The switch is read again because the user may have moved it during the waits. On and
        // granted needs no correction, on and refused is put back, and off but granted is undone
        // below.
        if (self->m_toggle->value()) {
            // No service at all counts as a refusal too, since granted then keeps its initial
            // false.
            if (!granted) {
                // The switch goes back off; that change is not a user's.
                self->m_suppressNextCalendarToggleChange = true;
                // The flag has to be set before this call, because a directly connected toggled
                // signal reaches calendarToggled before setValue returns. Without it the change
                // would run switchCalendarOff as if the user had clicked.
                self->m_toggle->setValue(false);
            }
        } else if (granted && calendar) {
            // Turned off while the request ran: the grant the service
            // stored is undone, so the switch and the service agree.
            calendar->defaults().setValue(QString::fromLatin1(CalendarService::kEnabledKey), false);
            calendar->stop();
        }
        self->setCalendarDenied(!granted);
        emit self->calendarRequestFinished(granted);
    }(QPointer<MeetingsConfigurationView>(this), m_deps.calendar);
}

void MeetingsConfigurationView::switchCalendarOff()
{
    logMessage(QStringLiteral("[Calendar] disabled"));
    m_deps.defaults.setValue(QString::fromLatin1(CalendarService::kEnabledKey), false);
    if (CalendarService* calendar = m_deps.calendar.calendarService()) {
        // The service may keep its settings in a different store from the card's. Comparing
        // addresses avoids writing the same key twice when both share one.
        if (&calendar->defaults() != &m_deps.defaults)
            calendar->defaults().setValue(QString::fromLatin1(CalendarService::kEnabledKey), false);
        calendar->stop();
    }
    // Switching off by hand also takes away the line left by an earlier refusal.
    setCalendarDenied(false);
}

void MeetingsConfigurationView::setCalendarDenied(bool denied)
{
    m_calendarDenied = denied;
    m_denied->setVisible(denied);
}

} // namespace velm
