/*
 * Keeps the list of usable microphones, decides which one records, and quiets other audio during a
 * recording. A refresh reads the devices on a worker into a snapshot; apply() then derives the
 * filtered input list, a checked selection and a cached default, in that order, before it
 * considers an automatic choice. Selection, counts, priorities and exclusions live in the
 * preferences and are read anew when needed, so a change there shows at the next call. Suppressing
 * playback is a separate path: it hands out a token whose restore call undoes what was done for
 * that recording.
 */
#include "audio/AudioDeviceManager.h"

#include "audio/MediaRemote.h"
#include "audio/PlaybackSuppressor.h"
#include "audio/SystemAudioProcessor.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/SerialExecutor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

#include <algorithm>

namespace velm {
namespace {

// Drops the flags of the full record, which is why isBuiltIn() has to look the device up in the
// snapshot again by its id.
VLAudioDevice toListed(const AudioDeviceInfo& device)
{
    return VLAudioDevice{device.id, device.name, device.uniqueID};
}

// True when the name contains at least one of the parts. Case counts, and a part also matches
// inside a longer word, so short parts match widely.
bool hasAny(const QString& name, std::initializer_list<const char*> parts)
{
    return std::any_of(parts.begin(), parts.end(),
                       [&](const char* part) { return name.contains(QLatin1String(part), Qt::CaseSensitive); });
}

/// A pause of other media that may still be under way when the dictation ends.
struct MediaPause {
    // Set once the pause has finished; only then is there something to resume.
    bool paused = false;
    // Set when the recording has ended, even if the pause has not finished yet.
    bool restored = false;
};

/// Pauses playing media; the returned call resumes it, once the pause is done.
std::function<void()> pauseMedia(MediaRemote* media)
{
    // Shared by the coroutine and the returned call, since either of them can finish last.
    // Whichever comes second sees the other's flag and resumes the media, so an early end does not
    // leave it paused.
    auto state = std::make_shared<MediaPause>();
    // The lambda captures nothing and takes its values as parameters: parameters are copied into
    // the coroutine frame, while captures would be gone with the temporary lambda at the first
    // suspension.
    [](MediaRemote* media, std::shared_ptr<MediaPause> state) -> QCoro::Task<void> {
        auto checking = media->isPlaying();
        const bool playing = co_await std::move(checking);
        // Media that was not playing stays untouched, and `paused` stays false, so the restore
        // call will not start it. A recording that ended during the check needs no pause either.
        if (!playing || state->restored)
            co_return;
        auto pausing = media->pause();
        co_await std::move(pausing);
        state->paused = true;
        // The dictation ended while the pause ran: resume at once.
        if (state->restored)
            media->play();
    }(media, state);
    return [media, state] {
        // Set before `paused` is read: if the pause is still running, nothing is played here and
        // the coroutine resumes the media when it gets there.
        state->restored = true;
        if (state->paused)
            media->play();
    };
}

} // namespace

bool isBuiltInMacBookMicrophone(const QString& name)
{
    return hasAny(name, {"MacBook Pro Microphone", "MacBook Air Microphone", "MacBook Microphone"});
}

// Picks an icon name by the first rule that matches, so the order of the rules is part of the
// result. The name is matched by parts, the id as a whole. A device that fits no rule gets the
// same icon as the headphones rule with its own symbol further up.
QString audioDeviceSymbolName(const QString& name, const QString& uniqueID)
{
    const auto idIs = [&](std::initializer_list<const char*> ids) {
        return std::any_of(ids.begin(), ids.end(), [&](const char* id) { return uniqueID == QLatin1String(id); });
    };
    // The two longer product names are tested before the shorter one they contain; in the other
    // order the general rule would catch them.
    if (hasAny(name, {"AirPods Pro"}) || idIs({"2024", "2014", "200e"}))
        return QStringLiteral("airpodspro");
    if (hasAny(name, {"AirPods Max"}) || idIs({"201f", "200a"}))
        return QStringLiteral("airpodsmax");
    if (hasAny(name, {"AirPods"}) || idIs({"2013", "200f", "2002"}))
        return QStringLiteral("airpods");
    if (isBuiltInMacBookMicrophone(name))
        return QStringLiteral("macbook.gen2");
    if (hasAny(name, {"Mac mini"}))
        return QStringLiteral("macmini.fill");
    // Must stay above the audio interface rule, whose list holds the second word of this name on
    // its own.
    if (hasAny(name, {"Mac Studio"}))
        return QStringLiteral("macstudio.fill");
    if (hasAny(name, {"iMac"}))
        return QStringLiteral("desktopcomputer");
    if (hasAny(name, {"iPhone"}))
        return QStringLiteral("iphone");
    if (hasAny(name, {"iPad"}))
        return QStringLiteral("ipad");
    // Cameras come before the headphone rule, so a webcam from a maker that also sells headsets
    // gets the camera icon.
    if (hasAny(name, {"Opal", "C920", "C270", "C922", "Brio", "StreamCam", "Kiyo", "Razer", "FaceTime", "Continuity",
                      "Webcam", "Camera", "Elgato", "Facecam"}))
        return QStringLiteral("web.camera");
    if (hasAny(name, {"Scarlett",  "Focusrite", "Apollo",   "Universal Audio",
                      "UAD",       "PreSonus",  "AudioBox", "Studio",
                      "Behringer", "U-Phoria",  "UMC",      "MOTU",
                      "M2",        "M4",        "Apogee",   "Duet",
                      "Quartet",   "RME",       "Fireface", "Babyface",
                      "Zoom",      "Tascam",    "Roland"}))
        return QStringLiteral("hifispeaker.fill");
    if (hasAny(name, {"Beats"}))
        return QStringLiteral("beats.headphones");
    // The last maker counts only together with one of two further marks in the name, as its name
    // alone does not tell a headset from other devices.
    if (hasAny(name, {"Sony", "WH-", "WF-", "MDR-", "Bose", "QuietComfort", "QC", "Sennheiser", "HD", "Momentum",
                      "SteelSeries", "Arctis", "HyperX Cloud", "Cloud", "Corsair", "Virtuoso", "HS", "JBL", "Jabra"}) ||
        (hasAny(name, {"Logitech"}) && hasAny(name, {"G", "PRO"})))
        return QStringLiteral("headphones");
    if (hasAny(name, {"Speaker", "Monitor"}))
        return QStringLiteral("hifispeaker");
    if (hasAny(name, {"LG", "Samsung", "Dell", "ASUS", "BenQ", "Acer"}))
        return QStringLiteral("display");
    return QStringLiteral("beats.headphones");
}

// Ids hidden whatever the user chooses. They are merged in by excludedSet(), but
// userExcludedDevices() does not list them, and excludeDevice() refuses to store them a second
// time.
const std::set<QString>& AudioDeviceManager::builtInExclusions()
{
    static const std::set<QString> exclusions{QStringLiteral("MSLoopbackDriverDevice_UID")};
    return exclusions;
}

// The first refresh only starts here. Its result arrives through the worker, so right after
// construction the input list and the default can still be empty.
AudioDeviceManager::AudioDeviceManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_preferences(*m_deps.defaults),
      m_worker(std::make_unique<SerialExecutor>(QStringLiteral("audio-devices")))
{
    QPointer<AudioDeviceManager> self(this);
    // Whichever thread reports the change, the refresh is queued to the application object's
    // thread. The guarded pointer is tested there, when the event runs, because the manager may
    // have gone while it waited.
    m_deps.devices->setChangeListener([self] {
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (self)
                    self->refresh();
            },
            Qt::QueuedConnection);
    });
    // Without an output volume there is no suppressor, and the behaviours that lower the volume
    // then yield no token.
    if (m_deps.outputVolume) {
        PlaybackSuppressor::Dependencies fades;
        fades.output = m_deps.outputVolume;
        fades.restoreRecordPath = m_deps.playbackRestoreRecordPath;
        fades.sleep = m_deps.fadeSleep;
        fades.schedule = m_deps.fadeSchedule;
        m_suppressor = std::make_unique<PlaybackSuppressor>(std::move(fades));
        // An output a previous run left lowered or muted comes back first.
        m_suppressor->recoverPendingRestore();
    }
    refresh();
}

AudioDeviceManager::~AudioDeviceManager()
{
    // The device list is held by plain pointer and must still exist here. Clearing the listener
    // stops new refreshes from being requested for a manager that is going away.
    m_deps.devices->setChangeListener({});
}

// Reads the devices on the worker, so a slow audio system does not hold up the caller's thread.
// The job captures the list pointer instead of the manager and touches none of its members; the
// result comes back as a value.
QCoro::Task<AudioDeviceManager::Snapshot> AudioDeviceManager::query()
{
    AudioDeviceList* list = m_deps.devices;
    auto reading = m_worker->run([list] {
        Snapshot snapshot;
        for (const AudioDeviceInfo& device : list->devices()) {
            // Monitors of outputs are system audio, never a microphone.
            if (!device.isMonitor)
                snapshot.devices.push_back(device);
        }
        // The default is taken from the list just read where possible. One that was filtered out
        // above, such as a monitor, is asked for by id, so the default can be a device that the
        // snapshot's list lacks.
        if (const auto id = list->defaultInputDevice()) {
            const auto found = std::find_if(snapshot.devices.begin(), snapshot.devices.end(),
                                            [&](const AudioDeviceInfo& device) { return device.id == *id; });
            // A device that left between the list and the query is simply absent.
            snapshot.defaultDevice = found != snapshot.devices.end() ? std::optional(*found) : list->device(*id);
        }
        return snapshot;
    });
    co_return co_await std::move(reading);
}

QCoro::Task<void> AudioDeviceManager::refresh()
{
    // The manager can be destroyed while the query is awaited, so it is tested before the snapshot
    // is applied.
    QPointer<AudioDeviceManager> self(this);
    const Snapshot snapshot = co_await query();
    if (self)
        self->apply(snapshot);
}

// Takes over a new snapshot. Devices are compared with the previous snapshot by id, so one that
// was unplugged and returns under another id counts as added. Steps that can change the selection
// run before the automatic choice, which compares its candidates with the selection as it then
// stands.
void AudioDeviceManager::apply(const Snapshot& snapshot)
{
    std::vector<AudioDeviceInfo> added;
    for (const AudioDeviceInfo& device : snapshot.devices) {
        const bool known = std::any_of(m_snapshot.devices.begin(), m_snapshot.devices.end(),
                                       [&](const AudioDeviceInfo& old) { return old.id == device.id; });
        if (!known)
            added.push_back(device);
    }
    // Replaced only after the comparison above; otherwise no device would ever count as added. The
    // steps below read the new snapshot through the member.
    m_snapshot = snapshot;
    // Validation looks for a fallback in the input list, and the default is looked up in it too,
    // so the list is rebuilt first.
    refreshInputDevices();
    validateSelectedDevice();
    updateDefault();
    // In the first answer the devices found at launch look newly added. Returning here keeps them
    // from reaching the choice by count, which would replace the stored selection at startup.
    if (m_firstAnswer) {
        // At launch the most recently marked priority device wins, when connected.
        m_firstAnswer = false;
        const auto priority = mostRecentPriorityDevice();
        if (priority && !(isLidClosed() && isBuiltIn(*priority)) && priority->uniqueID != selectedDeviceID())
            autoSelectDevice(priority);
        return;
    }
    // A priority device goes before the counts: the count is consulted only when the priority step
    // reports that it settled nothing.
    if (added.empty() || autoSelectPriorityDevice(added))
        return;
    autoSelectByCount(added);
}

// The fixed exclusions together with the user's. Built anew at each call, so a change in the
// preferences applies at once; loops take one copy first.
std::set<QString> AudioDeviceManager::excludedSet() const
{
    std::set<QString> excluded = builtInExclusions();
    for (const auto& [uid, name] : m_preferences.userExcludedDevices())
        excluded.insert(uid);
    return excluded;
}

// Trusts the flag in the current snapshot, or else the name. A device that has left the snapshot
// can therefore be recognised by its name only.
bool AudioDeviceManager::isBuiltIn(const VLAudioDevice& device) const
{
    const auto found = std::find_if(m_snapshot.devices.begin(), m_snapshot.devices.end(),
                                    [&](const AudioDeviceInfo& info) { return info.id == device.id; });
    return (found != m_snapshot.devices.end() && found->isBuiltIn) || isBuiltInMacBookMicrophone(device.name);
}

void AudioDeviceManager::setLidSource(std::function<bool()> lidClosed, ClosedLidPrompt closedLidPrompt)
{
    m_deps.lidClosed = std::move(lidClosed);
    m_deps.closedLidPrompt = std::move(closedLidPrompt);
}

// Without a lid source the lid counts as open, so the rules for a closed lid do not apply.
bool AudioDeviceManager::isLidClosed() const
{
    return m_deps.lidClosed && m_deps.lidClosed();
}

// Derives the input list from the snapshot, leaving out excluded devices and those whose id starts
// with the application's own prefix. Observers are told only when the list has changed.
void AudioDeviceManager::refreshInputDevices()
{
    const std::set<QString> excluded = excludedSet();
    std::vector<VLAudioDevice> inputs;
    for (const AudioDeviceInfo& device : m_snapshot.devices) {
        if (excluded.count(device.uniqueID) || device.uniqueID.startsWith(QLatin1String(kOwnDevicePrefix)))
            continue;
        inputs.push_back(toListed(device));
    }
    {
        // The lock covers just the comparison and the swap. It is released before the steps below,
        // which call inputDevices() and so take the same mutex.
        std::lock_guard lock(m_mutex);
        // Compared by id and order: the same ids in the same order end the method here, but the
        // same devices in another order count as a change.
        const bool same =
            std::equal(inputs.begin(), inputs.end(), m_inputs.begin(), m_inputs.end(),
                       [](const VLAudioDevice& first, const VLAudioDevice& second) { return first.id == second.id; });
        if (same)
            return;
        m_inputs = inputs;
    }
    m_stamp = QString::number(QDateTime::currentSecsSinceEpoch());
    // Done before the notification, so that observers who read the selection in response do not
    // find a device that has just left the list.
    resetSelectionIfMissing();
    m_deps.notifications->post(QString(notifications::availableInputAudioDevicesUpdated));
    emit deviceChoicesChanged();
}

// Falls back to the system default when a fixed choice is not in the input list. It posts nothing
// itself; its caller announces the new list right after.
void AudioDeviceManager::resetSelectionIfMissing()
{
    const QString selected = selectedDeviceID();
    if (selected.isEmpty() || m_preferences.useDefaultAudioDevice())
        return;
    const auto inputs = inputDevices();
    if (std::none_of(inputs.begin(), inputs.end(), [&](const VLAudioDevice& d) { return d.uniqueID == selected; })) {
        logErrorMessage("Selected device", selected, "no longer available, resetting to default");
        m_preferences.storeSystemDefault();
    }
}

// Checks the stored selection against the exclusions first, then against the snapshot. An excluded
// device is given up even while connected; one that is merely absent is replaced by the best
// earlier choice.
void AudioDeviceManager::validateSelectedDevice()
{
    const QString selected = selectedDeviceID();
    if (excludedSet().count(selected)) {
        logMessage("Selected device", selected, "is excluded, resetting to system default");
        m_preferences.storeSystemDefault();
        postSelection();
        return;
    }
    const bool present = std::any_of(m_snapshot.devices.begin(), m_snapshot.devices.end(),
                                     [&](const AudioDeviceInfo& device) { return device.uniqueID == selected; });
    if (present || selected.isEmpty() || m_preferences.useDefaultAudioDevice())
        return;
    logMessage("selectedDevice not available, finding best fallback device");
    selectFallbackDevice();
}

// Chooses the connected device that was picked by hand most often, or the system default when none
// qualifies.
void AudioDeviceManager::selectFallbackDevice()
{
    const QString selected = selectedDeviceID();
    const std::set<QString> excluded = excludedSet();
    const auto counts = m_preferences.selectionCounts();
    std::optional<VLAudioDevice> best;
    qint64 bestCount = 0;
    for (const VLAudioDevice& device : inputDevices()) {
        const auto count = counts.find(device.uniqueID);
        // Two selections or fewer are not taken as a habit. With counts of 2, 3 and 7 the first
        // device is skipped, the second becomes the candidate and the third replaces it.
        if (device.uniqueID == selected || excluded.count(device.uniqueID) || count == counts.end() ||
            count->second <= 2)
            continue;
        // The comparison is strict, so of two devices with equal counts the one listed first
        // stays.
        if (!best || count->second > bestCount) {
            best = device;
            bestCount = count->second;
        }
    }
    if (best) {
        logMessage("Fallback to previously selected device:", best->name, "(selection count:", bestCount, ")");
        autoSelectDevice(best);
        return;
    }
    logMessage("No previously selected devices available, falling back to system default");
    m_preferences.storeSystemDefault();
    postSelection();
}

// The device that "system default" stands for here. It can differ from the system's own answer: a
// closed lid prefers an external microphone, and an excluded default gives way to the first input
// listed. None only when the system names no default, or when that default is excluded and the
// list is empty.
std::optional<VLAudioDevice> AudioDeviceManager::effectiveDefaultInputDevice() const
{
    if (!m_snapshot.defaultDevice) {
        logErrorMessage("No default input device");
        return std::nullopt;
    }
    const AudioDeviceInfo& system = *m_snapshot.defaultDevice;
    const auto inputs = inputDevices();
    if (isLidClosed() && isBuiltIn(toListed(system))) {
        logMessage("Lid closed and system default is built-in mic, looking for external device");
        for (const VLAudioDevice& device : inputs) {
            if (!isBuiltIn(device)) {
                logMessage("Using external device instead of system default:", device.name);
                return device;
            }
        }
        // Not an end: the built-in microphone still goes through the exclusion test and the lookup
        // below.
        logErrorMessage("No external device found, falling back to built-in mic");
    }
    if (excludedSet().count(system.uniqueID)) {
        logMessage("System default input device is excluded (", system.uniqueID, "), using first available device");
        return inputs.empty() ? std::nullopt : std::optional(inputs.front());
    }
    for (const VLAudioDevice& device : inputs) {
        if (device.id == system.id)
            return device;
    }
    logErrorMessage("Default input device ID", system.id, "not found in cached device list");
    // A default that the input list does not hold, such as a monitor, is still returned, built
    // from the snapshot's own record.
    return toListed(system);
}

// Looks through the connected, not excluded devices for the latest mark. With marks at 100 and 250
// the second device wins; a priority device that is not connected takes no part.
std::optional<VLAudioDevice> AudioDeviceManager::mostRecentPriorityDevice() const
{
    const auto times = m_preferences.priorityDevices();
    std::optional<VLAudioDevice> best;
    double bestTime = 0;
    for (const VLAudioDevice& device : inputDevices()) {
        const auto time = times.find(device.uniqueID);
        if (time == times.end())
            continue;
        if (!best || time->second > bestTime) {
            best = device;
            bestTime = time->second;
        }
    }
    return best;
}

// Returns true when the priority rule has settled the matter, also if the right device was
// selected already; the caller then leaves the counts alone.
bool AudioDeviceManager::autoSelectPriorityDevice(const std::vector<AudioDeviceInfo>& added)
{
    const auto priorities = priorityDeviceUIDs();
    const bool anyPriority = std::any_of(added.begin(), added.end(), [&](const AudioDeviceInfo& device) {
        return !device.uniqueID.isEmpty() && priorities.count(device.uniqueID);
    });
    if (!anyPriority)
        return false;
    // A new priority device only triggers the step. The choice is made among the connected ones,
    // so a device that was there before wins if its mark is more recent.
    const auto device = mostRecentPriorityDevice();
    if (!device || (isLidClosed() && isBuiltIn(*device)))
        return false;
    if (device->uniqueID != selectedDeviceID()) {
        logMessage("Priority device connected, auto-selecting:", device->name);
        autoSelectDevice(device);
    }
    return true;
}

// Switches to a newly connected device that was picked by hand more often than the current one.
// Only added devices are candidates, so a refresh without new ones does not override the user's
// choice.
void AudioDeviceManager::autoSelectByCount(const std::vector<AudioDeviceInfo>& added)
{
    const std::set<QString> excluded = excludedSet();
    const auto counts = m_preferences.selectionCounts();
    const auto inputs = inputDevices();
    std::optional<VLAudioDevice> best;
    qint64 bestCount = 0;
    for (const AudioDeviceInfo& device : added) {
        if (device.uniqueID.isEmpty() || excluded.count(device.uniqueID))
            continue;
        const auto listed = std::find_if(inputs.begin(), inputs.end(),
                                         [&](const VLAudioDevice& input) { return input.id == device.id; });
        const auto count = counts.find(device.uniqueID);
        // The candidate must be in the input list, which also drops the application's own devices,
        // and must have at least 3 selections.
        if (listed == inputs.end() || count == counts.end() || count->second <= 2)
            continue;
        if (!best || count->second > bestCount) {
            best = *listed;
            bestCount = count->second;
        }
    }
    if (!best)
        return;
    const auto current = counts.find(selectedDeviceID());
    // A selection without a stored count weighs 0. A new device with 5 replaces one with 3, while
    // at 5 against 5 the current one stays.
    const qint64 currentCount = current == counts.end() ? 0 : current->second;
    if (currentCount < bestCount) {
        logMessage("Previously selected device connected with higher count, auto-selecting:", best->name,
                   "(selection count:", bestCount, "> current:", currentCount, ")");
        autoSelectDevice(best);
    }
}

// The cached value depends on the snapshot, the exclusions and the lid, so this has to run again
// after a change to one of them.
void AudioDeviceManager::updateDefault()
{
    m_default = effectiveDefaultInputDevice();
}

// Reads the selection back from the preferences, so the new choice must be stored before this is
// called.
void AudioDeviceManager::postSelection()
{
    m_deps.notifications->post(QString(notifications::inputAudioDeviceUpdated), selectedDeviceID());
    emit deviceChoicesChanged();
}

std::vector<ExcludedDevice> AudioDeviceManager::userExcludedDevices() const
{
    std::vector<ExcludedDevice> devices;
    for (const auto& [uid, name] : m_preferences.userExcludedDevices())
        devices.push_back(ExcludedDevice{uid, name});
    // Sorted by name for display; devices with equal names keep the order in which the preferences
    // gave them.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const ExcludedDevice& a, const ExcludedDevice& b) { return a.name < b.name; });
    return devices;
}

std::set<QString> AudioDeviceManager::priorityDeviceUIDs() const
{
    std::set<QString> uids;
    for (const auto& [uid, time] : m_preferences.priorityDevices())
        uids.insert(uid);
    return uids;
}

// An empty or unlisted id becomes no device, which selects the system default.
void AudioDeviceManager::selectDevice(const QString& uniqueID)
{
    const auto inputs = inputDevices();
    const auto found = std::find_if(inputs.begin(), inputs.end(), [&](const VLAudioDevice& d) {
        return !uniqueID.isEmpty() && d.uniqueID == uniqueID;
    });
    selectDevice(found == inputs.end() ? std::nullopt : std::optional(*found));
}

// A choice made by the user, as opposed to autoSelectDevice(): this is where selections are
// counted. No device means the system default.
void AudioDeviceManager::selectDevice(const std::optional<VLAudioDevice>& device)
{
    if (device && excludedSet().count(device->uniqueID)) {
        logErrorMessage("Ignoring selection of excluded device:", device->name);
        return;
    }
    // Choosing the current device again ends here, so it does not raise the count. No device
    // compares as an empty id.
    if ((device ? device->uniqueID : QString()) == selectedDeviceID())
        return;
    // With the lid closed the built-in microphone is stored only after the user confirms, or
    // directly when there is no prompt to ask with. Neither way raises the count. Declining
    // selects the system default.
    if (device && isLidClosed() && isBuiltIn(*device)) {
        if (!m_deps.closedLidPrompt) {
            storeSelection(device);
            return;
        }
        m_promptShown = true;
        QPointer<AudioDeviceManager> self(this);
        m_deps.closedLidPrompt(*device, [self, chosen = *device](bool useAnyway) {
            // Opening the lid dismissed the question: its buttons do nothing then.
            if (!self || !self->m_promptShown)
                return;
            // Cleared first, so that a second answer to the same question has no effect.
            self->m_promptShown = false;
            self->storeSelection(useAnyway ? std::optional(chosen) : std::nullopt);
        });
        return;
    }
    if (device && !device->uniqueID.isEmpty()) {
        auto counts = m_preferences.selectionCounts();
        // A device without a count starts at 0, so the third choice stores 3, the first value that
        // the automatic choices accept.
        const qint64 count = ++counts[device->uniqueID];
        m_preferences.setSelectionCounts(counts);
        logDebug("Tracked device selection:", device->uniqueID, ", count:", count);
        // Choosing a priority device by hand renews its mark, which makes it the most recent one
        // and the winner of the next automatic choice.
        if (priorityDeviceUIDs().count(device->uniqueID))
            addPriorityDevice(device->uniqueID);
        logMessage("Manual device selection:", device->name, "(count:", count, ")");
    }
    storeSelection(device);
}

// Stores the choice and announces it. Exclusions, lid and counts are not looked at here; callers
// settle those first.
void AudioDeviceManager::storeSelection(const std::optional<VLAudioDevice>& device)
{
    if (device)
        m_preferences.storeFixedDevice(device->uniqueID);
    else
        m_preferences.storeSystemDefault();
    postSelection();
}

// Leaves the counts alone, so that automatic switches do not strengthen a device's claim to be
// chosen automatically again.
void AudioDeviceManager::autoSelectDevice(const std::optional<VLAudioDevice>& device)
{
    if (device && excludedSet().count(device->uniqueID)) {
        logErrorMessage("Ignoring auto-select of excluded device:", device->name);
        return;
    }
    storeSelection(device);
}

// Also forgets the device's count and priority mark, so including it again later starts from
// nothing. The exclusion is stored before the refresh, because the list, the validation and the
// default read it from the preferences.
void AudioDeviceManager::excludeDevice(const QString& uniqueID, const QString& name)
{
    if (uniqueID.isEmpty() || builtInExclusions().count(uniqueID))
        return;
    auto excluded = m_preferences.userExcludedDevices();
    excluded[uniqueID] = name;
    m_preferences.setUserExcludedDevices(excluded);
    auto counts = m_preferences.selectionCounts();
    counts.erase(uniqueID);
    m_preferences.setSelectionCounts(counts);
    auto priorities = m_preferences.priorityDevices();
    priorities.erase(uniqueID);
    m_preferences.setPriorityDevices(priorities);
    logMessage("User excluded audio device:", name, "(", uniqueID, ")");
    refreshInputDevices();
    // If the excluded device was the selected one, this moves the selection to the system default
    // and announces it.
    validateSelectedDevice();
    updateDefault();
    // The excluded list changed even when the device is not connected.
    emit deviceChoicesChanged();
}

// Works on the user's exclusions only; an id that is not among them changes nothing. The device
// reappears at once if the current snapshot holds it, without a new query.
void AudioDeviceManager::includeDevice(const QString& uniqueID)
{
    auto excluded = m_preferences.userExcludedDevices();
    if (uniqueID.isEmpty() || excluded.erase(uniqueID) == 0)
        return;
    m_preferences.setUserExcludedDevices(excluded);
    logMessage("User un-excluded audio device:", uniqueID);
    refreshInputDevices();
    updateDefault();
    emit deviceChoicesChanged();
}

void AudioDeviceManager::addPriorityDevice(const QString& uniqueID)
{
    if (uniqueID.isEmpty() || excludedSet().count(uniqueID))
        return;
    auto priorities = m_preferences.priorityDevices();
    // Seconds with a fraction: 1500 ms is stored as 1.5. Marking a device again overwrites its
    // time and so moves it to the front.
    priorities[uniqueID] = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    m_preferences.setPriorityDevices(priorities);
    emit deviceChoicesChanged();
}

void AudioDeviceManager::removePriorityDevice(const QString& uniqueID)
{
    auto priorities = m_preferences.priorityDevices();
    if (uniqueID.isEmpty() || priorities.erase(uniqueID) == 0)
        return;
    m_preferences.setPriorityDevices(priorities);
    emit deviceChoicesChanged();
}

// The lid source must already give the new state when this is called, since the default and the
// built-in checks ask it or the devices, not `closed`.
void AudioDeviceManager::lidStateChanged(bool closed)
{
    updateDefault();
    if (!closed) {
        // Opening the lid withdraws an open question; an answer that still comes in is ignored.
        m_promptShown = false;
        postSelection();
        return;
    }
    const auto inputs = inputDevices();
    const QString selected = selectedDeviceID();
    const auto chosen = std::find_if(inputs.begin(), inputs.end(), [&](const VLAudioDevice& d) {
        return !selected.isEmpty() && d.uniqueID == selected;
    });
    // Only a built-in microphone that was chosen explicitly is replaced, by the first external
    // input or else by the system default. Both ways announce the selection themselves, hence the
    // return before the final post.
    if (chosen != inputs.end() && isBuiltIn(*chosen)) {
        const auto external =
            std::find_if(inputs.begin(), inputs.end(), [&](const VLAudioDevice& d) { return !isBuiltIn(d); });
        if (external != inputs.end()) {
            logMessage("Lid closed, auto-switching from built-in mic to:", external->name);
            autoSelectDevice(*external);
        } else {
            logMessage("Lid closed, no external mic found, switching to system default");
            storeSelection(std::nullopt);
        }
        return;
    }
    // The selection stays the same, but what the system default stands for may have changed with
    // the lid, so observers are told.
    postSelection();
}

// Resolves the selection to a device for recording, in falling order: the chosen device, the
// effective default, the first input. It changes no preference, so a chosen device that is missing
// for now stays chosen.
std::optional<VLAudioDevice> AudioDeviceManager::recordingInputDevice() const
{
    const QString selected = selectedDeviceID();
    // If the default cannot be resolved, the search goes on below and can still end at the first
    // input.
    if (m_preferences.useDefaultAudioDevice() || selected.isEmpty()) {
        if (const auto device = effectiveDefaultInputDevice()) {
            logDebug("Using default input device:", device->name, "(ID:", device->id, ")");
            return device;
        }
        logErrorMessage("Could not retrieve default input device");
    }
    const auto inputs = inputDevices();
    for (const VLAudioDevice& device : inputs) {
        if (!selected.isEmpty() && device.uniqueID == selected) {
            logDebug("Using selected device:", device.name, "(ID:", device.id, ")");
            return device;
        }
    }
    logErrorMessage("Could not find selected device with ID", selected, ", falling back to default");
    if (const auto device = effectiveDefaultInputDevice()) {
        logMessage("Fallback successful: using default device", device->name);
        return device;
    }
    if (!inputs.empty()) {
        logErrorMessage("Using first available device as last resort:", inputs.front().name);
        return inputs.front();
    }
    logErrorMessage("No audio input devices available - this should not happen");
    return std::nullopt;
}

// Refreshes before it answers, so a device plugged in a moment ago is taken into account. The
// refresh can itself move the selection. None also when the manager went away while waiting.
QCoro::Task<std::optional<VLAudioDevice>> AudioDeviceManager::activeInputDevice()
{
    QPointer<AudioDeviceManager> self(this);
    auto refreshing = refresh();
    co_await std::move(refreshing);
    if (!self)
        co_return std::nullopt;
    co_return self->recordingInputDevice();
}

// The system's own answer, read on the worker: exclusions, the lid and the cached snapshot play no
// part in it.
QCoro::Task<std::optional<uint32_t>> AudioDeviceManager::defaultInputDevice()
{
    AudioDeviceList* list = m_deps.devices;
    auto reading = m_worker->run([list] { return list->defaultInputDevice(); });
    co_return co_await std::move(reading);
}

// Returns a copy made under the lock, so a caller can go through it while a refresh replaces the
// list.
std::vector<VLAudioDevice> AudioDeviceManager::inputDevices() const
{
    std::lock_guard lock(m_mutex);
    return m_inputs;
}

// Quiets other audio for one recording and returns the token that undoes it. Null means that
// nothing was changed and nothing has to be restored: playback is to go on, a meeting is active,
// or the needed backend is absent.
std::shared_ptr<PlaybackSuppressionToken> AudioDeviceManager::beginPlaybackSuppression(PlaybackSuppression behavior)
{
    if (behavior == PlaybackSuppression::keepPlaying)
        return nullptr;
    if (m_deps.meetingActive && m_deps.meetingActive()) {
        logMessage(QStringLiteral("[PlaybackSuppression] skipped %1 while a meeting is recording")
                       .arg(playbackSuppressionRaw(behavior)));
        return nullptr;
    }
    auto token = std::make_shared<PlaybackSuppressionToken>();
    if (behavior == PlaybackSuppression::pause) {
        if (!m_deps.media)
            return nullptr;
        // When muffling is wanted and a processor is available, it is used. Otherwise muffling
        // joins the volume path below, along with the remaining behaviours.
        token->onRestore = pauseMedia(m_deps.media);
    } else if (SystemAudioProcessor* muffle =
                   behavior == PlaybackSuppression::muffle && m_deps.muffle ? m_deps.muffle() : nullptr) {
        token->onRestore = engageMuffle(*muffle, token);
    } else {
        if (!m_suppressor)
            return nullptr;
        if (behavior == PlaybackSuppression::muffle)
            logErrorMessage("[SystemAudio] Zuruve unavailable (not available); lowering the device volume instead");
        m_suppressor->lower(behavior);
        PlaybackSuppressor* suppressor = m_suppressor.get();
        QPointer<AudioDeviceManager> self(this);
        // The suppressor belongs to the manager, so its plain pointer is used only while the
        // guarded pointer still shows the manager alive.
        token->onRestore = [self, suppressor, behavior] {
            if (self)
                suppressor->restore(behavior);
        };
    }
    // Kept without ownership: the caller's token decides how long the suppression counts as
    // active, and a meeting can still reach it to lift it early.
    m_activeSuppression = token;
    return token;
}

std::function<void()> AudioDeviceManager::engageMuffle(SystemAudioProcessor& muffle,
                                                       const std::shared_ptr<PlaybackSuppressionToken>& token)
{
    // A processor that cannot run hands the recording to the volume path.
    auto fellBack = std::make_shared<bool>(false);
    // The failure callback holds the token weakly, so that a processor keeping the callback does
    // not keep a finished recording's token alive.
    QPointer<AudioDeviceManager> self(this);
    std::weak_ptr<PlaybackSuppressionToken> weakToken = token;
    muffle.engage(SystemAudioProcessor::kEngageCutoffHz, SystemAudioProcessor::kEngageGain,
                  SystemAudioProcessor::kEngageRampSeconds, [self, weakToken, fellBack](const ProcessorError& error) {
                      // The failure is handled from the application's event loop, whichever thread
                      // reports it. By then the recording may be over.
                      QMetaObject::invokeMethod(
                          QCoreApplication::instance(),
                          [self, weakToken, fellBack, error] {
                              const auto held = weakToken.lock();
                              // Lowering the volume for a token that is gone or already restored
                              // would leave it low, since its restore call has had its turn.
                              if (!self || !held || held->isRestored)
                                  return;
                              logErrorMessage(QStringLiteral("[SystemAudio] Zuruve unavailable (%1); lowering the "
                                                             "device volume instead")
                                                  .arg(error.description()));
                              // A refused permission is reported onward as well, if a handler was
                              // given; other errors affect just this recording.
                              if (error.kind == ProcessorError::Kind::permissionDenied && self->m_deps.demoteMuffle)
                                  self->m_deps.demoteMuffle();
                              if (self->m_suppressor) {
                                  self->m_suppressor->lower(PlaybackSuppression::muffle);
                                  *fellBack = true;
                              }
                          },
                          Qt::QueuedConnection);
                  });
    PlaybackSuppressor* suppressor = m_suppressor.get();
    // The processor is captured by reference and must live until the token is restored. It is
    // released in either case, while the volume is raised only if the fallback had lowered it.
    return [self, &muffle, suppressor, fellBack] {
        muffle.release(SystemAudioProcessor::kReleaseRampSeconds);
        if (*fellBack && self && suppressor)
            suppressor->restore(PlaybackSuppression::muffle);
    };
}

// Restores the running suppression before its recording ends. Does nothing when no token is alive
// or it was restored before.
void AudioDeviceManager::liftPlaybackSuppressionForMeeting()
{
    const auto token = m_activeSuppression.lock();
    if (!token || token->isRestored)
        return;
    // Marked before the restore call, so that a processor failure still waiting in the event queue
    // finds the token finished and does not lower the volume.
    token->isRestored = true;
    if (token->onRestore)
        token->onRestore();
    logMessage("[PlaybackSuppression] lifted for a meeting that started mid-dictation");
}

void AudioDeviceManager::waitForPlaybackFades()
{
    if (m_suppressor)
        m_suppressor->waitUntilIdle();
}

// No stored id shows the default with its device name. A stored id that is not in the list shows
// the plain default text, without naming a device.
QString AudioDeviceManager::selectedDeviceDisplayName() const
{
    const QString selected = selectedDeviceID();
    if (selected.isEmpty())
        return defaultDeviceDisplayName();
    for (const VLAudioDevice& device : inputDevices()) {
        if (device.uniqueID == selected)
            return device.name;
    }
    return QCoreApplication::translate("AudioDeviceManager", "System default");
}

// Uses the value cached by updateDefault(), so a device named "Desk" reads "Desk (Default)" until
// the next update.
QString AudioDeviceManager::defaultDeviceDisplayName() const
{
    if (m_default)
        return QCoreApplication::translate("AudioDeviceManager", "%1 (Default)").arg(m_default->name);
    return QCoreApplication::translate("AudioDeviceManager", "System default");
}

QString AudioDeviceManager::selectedDeviceID() const
{
    return m_preferences.selectedDeviceID();
}

std::optional<VLAudioDevice> AudioDeviceManager::defaultAudioInputDevice() const
{
    return m_default;
}

QString AudioDeviceManager::audioDeviceSymbolName(const VLAudioDevice& device) const
{
    return velm::audioDeviceSymbolName(device.name, device.uniqueID);
}

} // namespace velm
