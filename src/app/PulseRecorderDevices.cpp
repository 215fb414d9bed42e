/*
 * Tells the recorder which microphones exist and which to use, and pauses other media during a
 * dictation. Device lists are read on one worker into a Snapshot; store() keeps it under m_mutex
 * and posts a notification if it changed. inputDevices() and the label methods read that copy
 * without asking the list again. The user's choice is not part of it: it lives in the user
 * defaults as a uniqueID. Pausing media is separate and returns a token whose onRestore resumes
 * playback.
 */
#include "app/PulseRecorderDevices.h"

#include "audio/MediaRemote.h"
#include "platform/AudioDeviceList.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/SerialExecutor.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>

namespace velm {
namespace {

// Order counts: the same two devices listed the other way round are a change. Lists of different
// lengths compare unequal.
bool sameDevices(const std::vector<VLAudioDevice>& first, const std::vector<VLAudioDevice>& second)
{
    return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                      [](const VLAudioDevice& a, const VLAudioDevice& b) {
                          return a.id == b.id && a.uniqueID == b.uniqueID && a.name == b.name;
                      });
}

/// A pause of other media that may still be under way when the dictation ends.
struct MediaPause {
    // Shared by the pausing coroutine and the token's onRestore. The flags have no lock, so both
    // must run on the same thread.
    bool paused = false;
    bool restored = false;
};

} // namespace

PulseRecorderDevices::PulseRecorderDevices(AudioDeviceList& list, UserDefaults& defaults, NotificationCenter& bus,
                                           MediaRemote* media, std::function<bool()> meetingActive, QObject* parent)
    : QObject(parent), m_list(list), m_defaults(defaults), m_bus(bus), m_media(media),
      m_meetingActive(std::move(meetingActive)),
      m_worker(std::make_unique<SerialExecutor>(QStringLiteral("audio-devices")))
{
    QPointer<PulseRecorderDevices> self(this);
    // The listener only queues a call to the application's thread. The guarded pointer is tested
    // there, as this object may be gone by the time the call runs.
    m_list.setChangeListener([self] {
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (self)
                    self->refresh();
            },
            Qt::QueuedConnection);
    });
}

PulseRecorderDevices::~PulseRecorderDevices()
{
    // The list is not owned and may outlive this object, so it must not keep the listener.
    m_list.setChangeListener({});
}

QCoro::Task<PulseRecorderDevices::Snapshot> PulseRecorderDevices::query()
{
    AudioDeviceList* list = &m_list;
    // Captures the list and not `this`, so a read under way does not touch this object if it is
    // destroyed meanwhile. The list itself has to stay alive.
    auto reading = m_worker->run([list] {
        Snapshot snapshot;
        for (const AudioDeviceInfo& device : list->devices()) {
            // Monitors of outputs are system audio, never the microphone.
            if (!device.isMonitor)
                snapshot.inputs.push_back(VLAudioDevice{device.id, device.name, device.uniqueID});
        }
        snapshot.defaultID = list->defaultInputDevice();
        return snapshot;
    });
    co_return co_await std::move(reading);
}

void PulseRecorderDevices::store(const Snapshot& snapshot)
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        // The default counts too: if it moves from device 3 to device 5 while the inputs stay the
        // same, the notification is still posted.
        changed = !sameDevices(m_snapshot.inputs, snapshot.inputs) || m_snapshot.defaultID != snapshot.defaultID;
        m_snapshot = snapshot;
    }
    // Posted after the lock is released, so that a listener may call inputDevices(), which takes
    // the same mutex.
    if (changed)
        m_bus.post(QString(notifications::availableInputAudioDevicesUpdated));
}

QCoro::Task<void> PulseRecorderDevices::refresh()
{
    // The object can be destroyed while the coroutine waits; the snapshot lives in the coroutine's
    // own frame.
    QPointer<PulseRecorderDevices> self(this);
    const Snapshot snapshot = co_await query();
    if (self)
        store(snapshot);
}

QCoro::Task<std::optional<VLAudioDevice>> PulseRecorderDevices::activeInputDevice()
{
    QPointer<PulseRecorderDevices> self(this);
    const Snapshot snapshot = co_await query();
    if (!self)
        co_return std::nullopt;
    store(snapshot);
    const QString selected = selectedDeviceID();
    // The stored choice wins, then the system default, else nothing. If the chosen microphone is
    // unplugged, this loop finds no match and the next one returns the default. An empty choice
    // matches no device, even one with an empty uniqueID. A default that is a monitor was left out
    // by query(), so the result is then empty.
    for (const VLAudioDevice& device : snapshot.inputs) {
        if (!selected.isEmpty() && device.uniqueID == selected)
            co_return device;
    }
    for (const VLAudioDevice& device : snapshot.inputs) {
        if (snapshot.defaultID && device.id == *snapshot.defaultID)
            co_return device;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<uint32_t>> PulseRecorderDevices::defaultInputDevice()
{
    AudioDeviceList* list = &m_list;
    // Asks the list directly and leaves the snapshot as it is. Monitors are not filtered here, so
    // the id may belong to a device that inputDevices() does not list.
    auto reading = m_worker->run([list] { return list->defaultInputDevice(); });
    co_return co_await std::move(reading);
}

std::vector<VLAudioDevice> PulseRecorderDevices::inputDevices() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot.inputs;
}

std::shared_ptr<PlaybackSuppressionToken> PulseRecorderDevices::beginPlaybackSuppression(PlaybackSuppression behavior)
{
    // Only pausing is offered here; nothing is touched while a meeting records.
    if (behavior != PlaybackSuppression::pause || !m_media || (m_meetingActive && m_meetingActive()))
        return nullptr;
    auto state = std::make_shared<MediaPause>();
    MediaRemote* media = m_media;
    // The lambda captures nothing because it is a coroutine: its closure dies at the end of this
    // statement, while parameters are copied into the coroutine's frame. The task is not awaited,
    // so the token below is returned before the pause is done.
    [](MediaRemote* media, std::shared_ptr<MediaPause> state) -> QCoro::Task<void> {
        auto checking = media->isPlaying();
        const bool playing = co_await std::move(checking);
        // Media that was not playing is never marked paused, so ending the dictation does not
        // start it. If the dictation ended before the answer came, no pause is sent.
        if (!playing || state->restored)
            co_return;
        auto pausing = media->pause();
        co_await std::move(pausing);
        state->paused = true;
        // The dictation ended while the pause ran: resume at once.
        if (state->restored)
            media->play();
    }(media, state);
    auto token = std::make_shared<PlaybackSuppressionToken>();
    token->onRestore = [media, state] {
        // Set before `paused` is read. If the pause is still running, `paused` is false here and
        // the coroutine resumes playback itself once it sees this flag; otherwise the line below
        // does. Either way one side calls play().
        state->restored = true;
        if (state->paused)
            media->play();
    };
    return token;
}

QString PulseRecorderDevices::selectedDeviceDisplayName() const
{
    const QString selected = selectedDeviceID();
    // A chosen device that is not connected matches nothing, and the label of the system default
    // is shown, in line with what activeInputDevice() falls back to.
    for (const VLAudioDevice& device : inputDevices()) {
        if (device.uniqueID == selected)
            return device.name;
    }
    return systemDefaultChoiceLabel();
}

QString PulseRecorderDevices::selectedDeviceID() const
{
    return m_defaults.stringValue(QString::fromLatin1(kSelectedDeviceKey));
}

std::optional<VLAudioDevice> PulseRecorderDevices::defaultAudioInputDevice() const
{
    std::lock_guard lock(m_mutex);
    for (const VLAudioDevice& device : m_snapshot.inputs) {
        if (m_snapshot.defaultID && device.id == *m_snapshot.defaultID)
            return device;
    }
    return std::nullopt;
}

QString PulseRecorderDevices::systemDefaultChoiceLabel() const
{
    if (const auto device = defaultAudioInputDevice())
        return QCoreApplication::translate("PulseRecorderDevices", "%1 (Default)").arg(device->name);
    return QCoreApplication::translate("PulseRecorderDevices", "System default");
}

QString PulseRecorderDevices::audioDeviceSymbolName(const VLAudioDevice&) const
{
    return QStringLiteral("mic");
}

void PulseRecorderDevices::selectDevice(const std::optional<VLAudioDevice>& device)
{
    // The uniqueID is stored, as selectedDeviceID() is compared with that field. Choosing no
    // device removes the key, which selects the system default. The notification follows even when
    // the choice is the same as before.
    if (device)
        m_defaults.setValue(QString::fromLatin1(kSelectedDeviceKey), device->uniqueID);
    else
        m_defaults.remove(QString::fromLatin1(kSelectedDeviceKey));
    m_bus.post(QString(notifications::inputAudioDeviceUpdated));
}

} // namespace velm
