// The meetings tour's detection picker and calendar row, on the real
// calendar service over a scripted store.
#include "MeetingsTourFlowGallery.h"

#include "cloud/CalendarService.h"
#include "cloud/CalendarServiceSource.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "platform/fake/ScriptedCalendarStore.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/tour/flow/MeetingsCalendarConnection.h"
#include "ui/tour/flow/MeetingsCalendarPrompt.h"
#include "ui/tour/flow/MeetingsDetectionPicker.h"
#include "util/UserDefaults.h"

#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace velm::gallery {

namespace {

// Draws the detection picker and the calendar row, each on fresh in-memory defaults, so no picture
// inherits a setting from another. The picker's segment is chosen by storing its text before the
// widget is built. For the row, the scripted store's answer is fixed first; a request then travels
// through the connection, source and service, and the row is built on the outcome.
void shootPicker(const Shooter& shoot, int index)
{
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    MeetingDetectionService::registerModeDefault(defaults);
    defaults.setValue(QString::fromLatin1(MeetingDetectionService::kModeKey),
                      MeetingsDetectionPicker::storedTexts()[index]);
    QWidget holder;
    holder.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(24, 16, 24, 16);
    column->addWidget(new MeetingsDetectionPicker(defaults, false, &holder), 0, Qt::AlignHCenter);
    holder.resize(424, holder.sizeHint().height());
    // In the order of storedTexts(): index 1 stores the second text and names the picture
    // "notify". The index must stay within 0 to 2.
    const QString names[] = {QStringLiteral("off"), QStringLiteral("notify"), QStringLiteral("auto-record")};
    shoot(QStringLiteral("meetings-detection-picker"), names[index], holder);
}

void shootCalendarRow(const Shooter& shoot, const QString& state)
{
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    MeetingDetectionService::registerModeDefault(defaults);
    defaults.setValue(QString::fromLatin1(MeetingDetectionService::kModeKey), QStringLiteral("prompt"));
    ScriptedCalendarStore store;
    store.status = CalendarStore::AuthorizationStatus::notDetermined;
    // Only "connected" is granted. "refused" asks and is turned down, while "waiting" never asks,
    // so the value does not matter there.
    store.grantOnRequest = state == u"connected";
    CalendarService service({store, defaults});
    ExistingCalendarServiceSource source(service, QString());
    MeetingsCalendarConnection connection(source, DelayScheduler::qtTimers());
    if (state != u"waiting") {
        connection.request();
        // The answer arrives through the event loop; shooting earlier would show the row still
        // requesting. A timeout warns and shoots anyway.
        if (!QTest::qWaitFor([&] { return !connection.isRequesting(); }, 5000))
            qWarning("meetings tour gallery: the calendar did not answer in time");
    }
    OnboardingKnobs knobs;
    QWidget holder;
    holder.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(12, 12, 12, 12);
    column->addWidget(new MeetingsCalendarPrompt(connection, defaults, knobs, &holder));
    holder.resize(424, holder.sizeHint().height());
    shoot(QStringLiteral("meetings-calendar-row"), state, holder);
    // Stopped while the store, connection and row are all still alive.
    service.stop();
}

} // namespace

void shootMeetingsTourFlow(const Shooter& shoot, ColorScheme)
{
    for (int index = 0; index < 3; ++index)
        shootPicker(shoot, index);
    for (const char* state : {"waiting", "refused", "connected"})
        shootCalendarRow(shoot, QLatin1String(state));
}

} // namespace velm::gallery
