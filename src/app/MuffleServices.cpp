#include "app/MuffleServices.h"

#include "audio/MediaRemote.h"
#include "audio/MuffleSelection.h"
#include "audio/SoundServerMuffleTap.h"
#include "audio/SoundServerReplayCheck.h"
#include "audio/SystemAudioHardware.h"
#include "audio/SystemAudioPermission.h"
#include "audio/SystemAudioProcessor.h"
#include "audio/TapMixerDetection.h"
#include "audio/TapMixerMonitor.h"
#include "audio/ThreadControlQueue.h"
#include "platform/linux/LogindSleepWatcher.h"
#include "platform/linux/PulseAudioClients.h"
#include "platform/linux/PulseAudioPermissionProvider.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "platform/linux/PulseConnection.h"
#include "platform/linux/PulseMonitorReplay.h"
#include "platform/linux/PulseOutputVolume.h"
#include "platform/linux/PulsePlaybackStreamTap.h"
#include "platform/linux/PulseSoundServerSinks.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <future>

namespace velm {

namespace {

/// The screen saver runs while the display sleeps. Blocking: off the main thread only.
bool displayIsAsleep()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetActive"));
    const QDBusReply<bool> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 1000);
    return reply.isValid() && reply.value();
}

/// The replay experiment and the playing-program query, made at their first
/// use: both open sound-server connections.
class LazyRouterProbes final : public TapMixerReplayCheck {
public:
    void listen(std::vector<int32_t> processIDs, Completion completion) override
    {
        if (!m_check)
            m_check = std::make_unique<SoundServerReplayCheck>(SoundServerReplayCheck::Dependencies{
                [] { return std::make_unique<PulsePlaybackStreamTap>(); },
                [] { return std::make_unique<PulseAudioPlayback>(); }, &outputs()});
        m_check->listen(std::move(processIDs), std::move(completion));
    }
    /// A playback stream of that process flows. Blocking.
    bool isPlaying(int32_t processID)
    {
        if (!m_clients)
            m_clients = std::make_unique<PulseAudioClients>();
        const auto streams = m_clients->streams();
        return streams && std::any_of(streams->begin(), streams->end(), [processID](const AudioClientStream& stream) {
                   return stream.direction == AudioClientStream::Direction::playback && !stream.corked &&
                          stream.processID == processID;
               });
    }

private:
    PulseOutputVolume& outputs()
    {
        if (!m_outputs)
            m_outputs = std::make_unique<PulseOutputVolume>();
        return *m_outputs;
    }
    std::unique_ptr<PulseOutputVolume> m_outputs;
    std::unique_ptr<PulseAudioClients> m_clients;
    std::unique_ptr<SoundServerReplayCheck> m_check;
};

/// Whether the media player plays, asked on the main thread where the media
/// adapter lives. Blocking, at most two seconds: off the main thread only.
bool mediaIsPlaying(MediaRemote* media)
{
    if (!media)
        return false;
    auto answer = std::make_shared<std::promise<bool>>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [media, answer] {
            QCoro::connect(media->isPlaying(), QCoreApplication::instance(),
                           [answer](bool playing) { answer->set_value(playing); });
        },
        Qt::QueuedConnection);
    auto future = answer->get_future();
    return future.wait_for(std::chrono::seconds(2)) == std::future_status::ready && future.get();
}

} // namespace

/// The processor and what it runs on: made when muffle is first wanted, since
/// each sound-server connection starts a thread.
struct MuffleServices::Stack {
    Stack(const QString& recordPath, SystemAudioPermission& permission, TapMixerMonitor& routerWatch,
          MediaRemote* media);
    ~Stack();

    PulseOutputVolume outputs;
    PulseSoundServerSinks sinks;
    PulseAudioClients clients;
    SystemAudioHardware hardware{clients, QCoreApplication::applicationPid()};
    PulseMonitorReplay replay;
    LogindSleepWatcher sleepWatcher;
    ThreadControlQueue queue{QStringLiteral("Zuruve control")};
    std::unique_ptr<SoundServerMuffleTap> tap;
    std::unique_ptr<SystemAudioProcessor> processor;
};

MuffleServices::Stack::Stack(const QString& recordPath, SystemAudioPermission& permission, TapMixerMonitor& routerWatch,
                             MediaRemote* media)
{
    tap = std::make_unique<SoundServerMuffleTap>(SoundServerMuffleTap::Dependencies{
        &outputs, &sinks, &clients, &hardware, &replay, &queue, [media] { return mediaIsPlaying(media); }, recordPath});
    processor = std::make_unique<SystemAudioProcessor>(SystemAudioProcessor::Dependencies{
        tap.get(), &queue, nullptr, [&permission] { return permission.preflightStatus(); }, &displayIsAsleep,
        [watch = &routerWatch] { QMetaObject::invokeMethod(watch, [watch] { watch->listenNow(); }); }});
    SystemAudioProcessor* muffle = processor.get();
    tap->setOutputEvents({[muffle] { muffle->defaultOutputChanged(); }, [muffle] { muffle->outputSampleRateChanged(); },
                          [muffle] { muffle->outputWentAway(); }});
    QObject::connect(&sleepWatcher, &SleepWatcher::aboutToSleep, &sleepWatcher, [muffle] { muffle->willSleep(); });
    QObject::connect(&sleepWatcher, &SleepWatcher::resumed, &sleepWatcher, [muffle] { muffle->didWake(); });
}

MuffleServices::Stack::~Stack()
{
    // Work still queued for the processor runs before it goes, and its teardown before the tap's.
    queue.waitUntilIdle();
    processor.reset();
    queue.waitUntilIdle();
    tap.reset();
}

struct MuffleServices::Parts {
    QString recordPath;
    MediaRemote* media = nullptr;
    ProcRunningPrograms programs;
    TapMixerDetection routers{programs, QDir::homePath()};
    EventLoopControlQueue mainTiming;
    LazyRouterProbes routerProbes;
    std::unique_ptr<TapMixerMonitor> routerWatch;
    PulseConnection permissionConnection{QStringLiteral("Velmorandine permission"), PulseConnection::Loop::shared};
    PulseAudioPermissionProvider permissionProvider{permissionConnection};
    SystemAudioPermission permission{permissionProvider};
    std::unique_ptr<MuffleSelection> selection;
    std::unique_ptr<Stack> stack;

    SystemAudioProcessor& processor()
    {
        if (!stack)
            stack = std::make_unique<Stack>(recordPath, permission, *routerWatch, media);
        return *stack->processor;
    }
};

SystemAudioPermission& MuffleServices::systemAudioPermission()
{
    return m_parts->permission;
}

MuffleServices::MuffleServices(UserDefaults& defaults, NotificationCenter& bus, ModeManager& modes,
                               const QString& supportFolder, MediaRemote* media)
    : m_parts(std::make_unique<Parts>())
{
    Parts& parts = *m_parts;
    parts.recordPath = supportFolder + QStringLiteral("/muffled-streams.json");
    parts.media = media;
    SystemAudioPermission* permission = &parts.permission;
    parts.routerWatch = std::make_unique<TapMixerMonitor>(TapMixerMonitor::Dependencies{
        &parts.routers, &parts.routerProbes, &parts.mainTiming, [permission] { return permission->preflightStatus(); },
        [&parts](int32_t processID) { return parts.routerProbes.isPlaying(processID); },
        [&parts](const TapMixerStatus& status) { parts.processor().updateMixerStatus(status); }});
    parts.selection = std::make_unique<MuffleSelection>(MuffleSelection::Dependencies{
        &modes, &defaults, &bus, &parts.permission, parts.routerWatch.get(), [&parts] { parts.processor().select(); },
        [&parts] {
            if (parts.stack)
                parts.stack->processor->deselect();
        }});
}

MuffleServices::~MuffleServices()
{
    m_parts->selection.reset();
    m_parts->stack.reset();
    m_parts->routerWatch.reset();
}

TapMixerMonitor& MuffleServices::routerWatch()
{
    return *m_parts->routerWatch;
}

bool MuffleServices::isMuffleSelected() const
{
    return m_parts->selection->isMuffleSelected();
}

SystemAudioProcessor& MuffleServices::processor()
{
    return m_parts->processor();
}

void MuffleServices::demoteMuffleToLower()
{
    m_parts->selection->demoteMuffleToLower();
}

void MuffleServices::startSelectionWatcher()
{
    m_parts->selection->startWatching();
}

QString MuffleServices::crashRecordPath() const
{
    return m_parts->recordPath;
}

} // namespace velm
