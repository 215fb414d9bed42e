// The meeting settings sheet's two cards, on the real calendar service over
// a temporary .ics folder or a store that finds no calendar, and the real
// agent connections on an empty home.
#include "MeetingSettingsCardsGallery.h"

#include "agent/AgentCLIInstaller.h"
#include "agent/AgentMCPManager.h"
#include "cloud/CalendarService.h"
#include "cloud/CalendarServiceSource.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "platform/linux/IcsCalendarStore.h"
#include "platform/linux/UnavailableCalendarStore.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/settings/MeetingAgentsConfigurationView.h"
#include "ui/meeting/settings/MeetingsConfigurationView.h"
#include "ui/settings/ConfigurationToggle.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace velm::gallery {

namespace {

constexpr int kCardWidth = 388; // the sheet's column

// The holder must have a layout. With the zero margins used here, a layout in which no height
// depends on the width reports no positive value, and the size hint is used instead.
int heightAt(QWidget& holder)
{
    const int height = holder.layout()->totalHeightForWidth(kCardWidth);
    return height > 0 ? height : holder.sizeHint().height();
}

// Measures twice. The first resize gives the children their real width, and the event pass lets
// them wrap and lay out again, which can change the height the layout asks for; the second resize
// takes that up.
void fit(QWidget& holder)
{
    holder.resize(kCardWidth, heightAt(holder));
    QApplication::processEvents();
    holder.resize(kCardWidth, heightAt(holder));
}

// The calendar is "off", "on" or "not-found", and the mode is the value stored under the detection
// key. Folder, defaults and store are declared before the service and the card that use them, so
// they are destroyed later.
void shootNotifications(const Shooter& shoot, const QString& mode, const QString& calendar)
{
    QTemporaryDir folder;
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    MeetingDetectionService::registerModeDefault(defaults);
    defaults.setValue(QString::fromLatin1(MeetingDetectionService::kModeKey), mode);
    std::unique_ptr<CalendarStore> store;
    // "off" and "on" share a store over an empty temporary folder, so this machine's own calendar
    // files do not get into the picture.
    if (calendar == u"not-found")
        store = std::make_unique<UnavailableCalendarStore>();
    else
        store = std::make_unique<IcsCalendarStore>(folder.path(), QStringList());
    CalendarService service({*store, defaults});
    // A fixed text and not the temporary folder's path, whose random part would change with each
    // run.
    ExistingCalendarServiceSource source(service, QStringLiteral("~/velmorandine/calendars"));
    QWidget holder;
    holder.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* card = new MeetingsConfigurationView({defaults, source}, &holder);
    column->addWidget(card);
    // Both "on" and "not-found" switch the toggle on; the store decides how it ends. The answer
    // arrives through the event loop, so the wait runs it for up to 5 seconds. A timeout only
    // warns, and the shot is still taken.
    if (calendar != u"off") {
        card->calendarToggle()->setValue(true);
        if (!QTest::qWaitFor([&] { return !card->isAskingCalendar(); }, 5000))
            qWarning("meeting settings cards gallery: the calendar did not answer in time");
    }
    fit(holder);
    // Shot names use other words than the stored values: "prompt" with the calendar on becomes
    // "notify-calendar-on", while "off" stays as it is.
    const QString modeName = mode == u"prompt"      ? QStringLiteral("notify")
                             : mode == u"autoStart" ? QStringLiteral("auto")
                                                    : mode;
    shoot(QStringLiteral("meetings-configuration"), modeName + QStringLiteral("-calendar-") + calendar, holder);
    service.stop();
}

// Builds the manager on an empty home, a short PATH handed over in the options, a command line
// candidate that was never created and a desktop lookup that always says no. The user's own agent
// setup under their home is thus left out of the picture.
void shootAgents(const Shooter& shoot, bool copied)
{
    QTemporaryDir home;
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    AgentCLIInstaller installer;
    AgentMCPManager::Options options;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    options.environment = environment;
    options.cliCandidates = {home.filePath(QStringLiteral("bin/velmorandine"))};
    options.hasDesktopEntry = [](const QString&) { return false; };
    AgentMCPManager manager(defaults, installer, options);
    QWidget holder;
    holder.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* card = new MeetingAgentsConfigurationView({manager, defaults, DelayScheduler::qtTimers()}, &holder);
    column->addWidget(card);
    manager.refresh();
    // The lookup finishes through the event loop. Without this wait the card could be drawn before
    // the results are in; after 20 seconds it goes on with a warning.
    if (!QTest::qWaitFor([&] { return manager.hasRefreshed(); }, 20000))
        qWarning("meeting settings cards gallery: the agent applications were not looked up in time");
    // Copied before it shows, the check mark stands at its end.
    if (copied)
        card->copySetupPrompt();
    fit(holder);
    shoot(QStringLiteral("meeting-agents-configuration"), copied ? QStringLiteral("copied") : QStringLiteral("rest"),
          holder);
}

} // namespace

// Seven shots: three modes with the calendar off, two more calendar states and two agent cards.
// The scheme is unused, as the holders set no palette of their own and draw with the
// application's.
void shootMeetingSettingsCards(const Shooter& shoot, ColorScheme)
{
    for (const char* mode : {"off", "prompt", "autoStart"})
        shootNotifications(shoot, QLatin1String(mode), QStringLiteral("off"));
    shootNotifications(shoot, QStringLiteral("prompt"), QStringLiteral("on"));
    shootNotifications(shoot, QStringLiteral("off"), QStringLiteral("not-found"));
    shootAgents(shoot, false);
    shootAgents(shoot, true);
}

} // namespace velm::gallery
