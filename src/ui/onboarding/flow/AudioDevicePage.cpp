/*
 * Lets the user pick a microphone and proves that it works by showing live levels. Showing the
 * page checks access; once granted, a coroutine finds the device, raises its input level and
 * registers a tap whose buffers are queued to the page's thread, where a timer turns the newest
 * one into bars. Every start and stop draws a new generation ID, and late results carrying an
 * older one are dropped. Blocking calls run on workers whose futures are kept, so the destructor
 * can wait for them. The buttons follow from permission, heard sound and the skip delay, all
 * brought together in updateButtons.
 */
#include "ui/onboarding/flow/AudioDevicePage.h"

#include "audio/RecorderPorts.h"
#include "audio/SafeAudioManager.h"
#include "audio/WaveFormNormalizer.h"
#include "platform/DesktopSettingsLauncher.h"
#include "platform/PermissionProbes.h"
#include "shell/StatusMenuSources.h"
#include "ui/modelpickers/VelmoAudioDevicePicker.h"
#include "ui/onboarding/flow/MicrophoneVolumeGuard.h"
#include "ui/onboarding/flow/OnboardingPageLayout.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/onboarding/kit/OnboardingSurfaces.h"
#include "ui/onboarding/kit/OnboardingWaveformBars.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"
#include "util/Timeout.h"
#include "util/UserDefaults.h"

#include <QCoroFuture>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>

namespace velm {

AudioDevicePage::AudioDevicePage(const OnboardingServices& services, std::function<void()> onComplete,
                                 std::function<void()> onBack, QWidget* parent)
    : WidgetBase(parent), m_services(services), m_onComplete(std::move(onComplete)), m_onBack(std::move(onBack)),
      m_normalizer(std::make_unique<WaveFormNormalizer>()), m_audioLevels(kLevelCount, 0)
{
    setObjectName(QStringLiteral("AudioDevicePage"));
    // Without the volume service there is neither strand nor guard, and the test leaves the input
    // level as it is.
    if (services.inputVolume) {
        m_volumeStrand = std::make_unique<SerialExecutor>(QStringLiteral("Microphone test level"));
        m_volumeGuard = std::make_shared<MicrophoneVolumeGuard>(*services.inputVolume);
    }
    auto* layout = OnboardingPageLayout::column(this);
    layout->addStretch(1);
    m_heading = OnboardingPageLayout::heading(tr("Choose your microphone and say something to test it."), 320, this);
    m_heading->setObjectName(QStringLiteral("heading"));
    layout->addWidget(m_heading, 0, Qt::AlignHCenter);
    OnboardingStepEntrance::stepEntrance(m_heading, 0);
    layout->addSpacing(24);

    auto* card = new OnboardingMainContainer(this);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 14, 16, 14);
    cardLayout->setSpacing(6);
    m_deviceLabel = new QLabel(card);
    m_deviceLabel->setObjectName(QStringLiteral("deviceLabel"));
    QFont labelFont = m_deviceLabel->font();
    labelFont.setPixelSize(11);
    labelFont.setWeight(QFont::Medium);
    m_deviceLabel->setFont(labelFont);
    m_deviceLabel->setForegroundRole(QPalette::PlaceholderText);
    m_deviceLabel->setFixedHeight(22);
    m_deviceLabel->setContentsMargins(7, 0, 7, 0);
    // Without a device menu the label stands alone, so code that uses the picker has to check it
    // for null.
    if (services.deviceMenu) {
        auto* picker = new VelmoAudioDevicePicker({*services.deviceMenu, nullptr},
                                                  QStringLiteral("VelmoPickerPanel-onboarding-audio-device"),
                                                  Qt::AlignLeading, m_deviceLabel, card);
        m_picker = picker;
        cardLayout->addWidget(picker, 0, Qt::AlignLeft);
    } else {
        cardLayout->addWidget(m_deviceLabel, 0, Qt::AlignLeft);
    }
    m_waveform = new OnboardingWaveformBars(kBarCount, 40, QSizeF(384, 56), std::nullopt, card);
    m_waveform->setFixedHeight(56);
    cardLayout->addWidget(m_waveform);
    layout->addWidget(card);
    OnboardingStepEntrance::stepEntrance(card, 1);
    layout->addStretch(1);

    m_primary = new OnboardingContinueButton(services.knobs, tr("Allow microphone"), this);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    m_primary->setBoostsAurora(true);
    m_primary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_primary);
    OnboardingStepEntrance::stepEntrance(m_primary, 4);
    layout->addSpacing(14);
    // The slot keeps its height while Skip is hidden, so the button's coming and going does not
    // shift the page.
    auto* skipSlot = new QWidget(this);
    skipSlot->setFixedHeight(16);
    auto* skipLayout = new QHBoxLayout(skipSlot);
    skipLayout->setContentsMargins(0, 0, 0, 0);
    m_skip = new OnboardingSecondaryButton(tr("Skip mic test"), skipSlot);
    m_skip->setObjectName(QStringLiteral("skipButton"));
    skipLayout->addWidget(m_skip, 0, Qt::AlignHCenter);
    layout->addWidget(skipSlot);

    // One button does two jobs: it asks for access while there is none, and afterwards ends the
    // test and moves on.
    connect(m_primary, &QAbstractButton::clicked, this, [this] {
        if (!m_hasPermission) {
            requestMicrophoneAccess();
            return;
        }
        // Stopping comes first, so that the removal of the tap and the restored level are already
        // under way when the next step starts.
        stopMicTest();
        if (m_onComplete)
            m_onComplete();
    });
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        stopMicTest();
        if (m_onComplete)
            m_onComplete();
    });
    m_updateTimer.setInterval(kRefreshMs);
    connect(&m_updateTimer, &QTimer::timeout, this, &AudioDevicePage::refreshLevels);
    // Watching the stored setting, not the picker, means that a change made elsewhere restarts the
    // test too.
    services.defaults.observe(QString::fromLatin1(kSelectedDeviceKey), this,
                              [this](const QVariant&) { deviceChanged(); });
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                onApplicationActive();
        });
    // The filter on these controls lets updateButtons tell focus set by the page from focus moved
    // by the user.
    for (QWidget* control : {static_cast<QWidget*>(m_primary), static_cast<QWidget*>(m_skip), m_picker})
        if (control)
            control->installEventFilter(this);
    updateButtons();
}

// The order matters: stopMicTest() queues the level restore and the tap removal, the strand is
// then drained, and the loops below wait for registrations and other work that use services from
// outside the page.
AudioDevicePage::~AudioDevicePage()
{
    m_isViewActive = false;
    stopMicTest();
    m_volumeStrand.reset(); // runs the queued restore, then joins
    // A tap registered while the page went is no one's but the page's.
    for (Registration& registration : m_registrations) {
        // Only a finished registration can tell whether there is a tap to remove.
        registration.tap.waitForFinished();
        // A taken tap already belongs to the coroutine's side, which stored it or removed it, so
        // removing it here would do so twice. No result means the call ended without handing one
        // over.
        if (*registration.taken || registration.tap.resultCount() == 0 || !m_services.capture)
            continue;
        if (const std::optional<QUuid> tap = registration.tap.result())
            m_services.capture->removeMicTap(*tap);
    }
    // This covers the permission readings and the tap removals, including the one stopMicTest()
    // has just started.
    for (QFuture<void>& work : m_backgroundWork)
        work.waitForFinished();
}

void AudioDevicePage::keepUntilDone(QFuture<void> work)
{
    // Finished entries are dropped whenever one is added, so the list does not grow with each
    // restart of the test.
    std::erase_if(m_backgroundWork, [](const QFuture<void>& done) { return done.isFinished(); });
    m_backgroundWork.push_back(std::move(work));
}

// The worker captures the manager and the ID but not the page; the kept future makes the
// destructor wait for it.
void AudioDevicePage::removeTapInBackground(QUuid id)
{
    SafeAudioManager* capture = m_services.capture;
    if (!capture)
        return;
    // Removal may stop the stream, which blocks: off the main thread.
    keepUntilDone(QtConcurrent::run([capture, id] { capture->removeMicTap(id); }));
}

// Cuts the levels into equal runs and keeps the highest of each, so a short peak stays visible.
// Eight levels in four bars make runs of two. With three levels and five bars the run is one, and
// the last two bars stay 0.
std::vector<int> AudioDevicePage::bucketPeaks(const std::vector<int>& levels, int count, int maxHeight)
{
    std::vector<int> peaks(size_t(std::max(0, count)), 0);
    if (levels.empty() || count <= 0)
        return peaks;
    const size_t bucket = std::max<size_t>(1, levels.size() / size_t(count));
    for (int index = 0; index < count; ++index) {
        const size_t from = size_t(index) * bucket;
        if (from >= levels.size())
            break;
        const size_t to = std::min(levels.size(), from + bucket);
        const int peak = *std::max_element(levels.begin() + long(from), levels.begin() + long(to));
        // Levels count as percent: a peak of 50 with a height of 40 gives 20, rounded down where
        // needed.
        peaks[size_t(index)] = int(double(peak) * maxHeight / 100.0);
    }
    return peaks;
}

// The stored device wins if it is among the present ones. A stored device that is gone, or none
// stored, gives the default device's name, and with neither the general word is used.
QString AudioDevicePage::deviceLabel() const
{
    if (StatusMenuAudioDevices* choices = m_services.deviceChoices) {
        const QString selected = m_services.defaults.stringValue(QString::fromLatin1(kSelectedDeviceKey));
        for (const VLAudioDevice& device : choices->audioInputDevices())
            if (!selected.isEmpty() && device.uniqueID == selected)
                return device.name;
        if (const auto fallback = choices->defaultAudioInputDevice())
            return fallback->name;
    }
    return tr("Microphone");
}

void AudioDevicePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_isViewActive)
        return;
    // Has to be set before checkPermission(): without probes that call applies the answer at once,
    // and an inactive page ignores it.
    m_isViewActive = true;
    m_deviceLabel->setText(deviceLabel() + QStringLiteral("  \u2304"));
    checkPermission(false);
    // Permission may still be known from an earlier showing. The answer then changes nothing and
    // starts no delay, so it is started here.
    restartSkipDelay();
}

void AudioDevicePage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Cleared first, so that a permission answer or a tap still on its way finds the page inactive
    // and starts nothing.
    m_isViewActive = false;
    stopMicTest();
    if (m_skipDelay)
        m_skipDelay->cancel();
}

bool AudioDevicePage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // The onboarding's and the step's own placing; the window getting
        // the keyboard back leaves the focus where it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The page passes this reason whenever it moves the focus itself. Tab, a click and other
        // reasons count as the user's choice.
        if (reason == Qt::OtherFocusReason)
            m_focusFromUser = false;
        else if (reason != Qt::ActiveWindowFocusReason)
            m_focusFromUser = true;
    }
    return QWidget::eventFilter(watched, event);
}

void AudioDevicePage::checkPermission(bool fromRequest)
{
    PermissionProbes* probes = m_services.permissions;
    // With nothing to ask, access counts as granted and the test itself has to show whether sound
    // comes in.
    if (!probes) {
        applyMicrophoneAccess(true, fromRequest);
        return;
    }
    QPointer<AudioDevicePage> self(this);
    QFuture<PermissionSnapshot> reading = QtConcurrent::run([probes] { return probes->probe(); });
    // Kept because the worker uses the probes, which the destructor must not leave behind in use.
    keepUntilDone(QFuture<void>(reading));
    reading.then(this, [self, fromRequest](PermissionSnapshot snapshot) {
        if (self)
            self->applyMicrophoneAccess(snapshot.microphone == MicrophoneAccess::granted, fromRequest);
    });
}

void AudioDevicePage::requestMicrophoneAccess()
{
    checkPermission(true);
}

void AudioDevicePage::applyMicrophoneAccess(bool granted, bool fromRequest)
{
    // The answer may arrive after the page was hidden; it must not open the microphone then.
    if (!m_isViewActive)
        return;
    const bool changed = granted != m_hasPermission;
    m_hasPermission = granted;
    // A repeated grant is harmless, as startMicTest() returns while a recording runs. The settings
    // open only after a press of the button, not after the quiet checks on showing or activation.
    if (granted)
        startMicTest();
    else if (fromRequest && m_services.settingsLauncher)
        m_services.settingsLauncher->open(DesktopSettingsLauncher::Panel::sound);
    if (changed)
        restartSkipDelay();
    updateButtons();
}

void AudioDevicePage::onApplicationActive()
{
    // Coming back from the settings program activates the application, which is the moment to look
    // again.
    if (m_isViewActive && !m_hasPermission)
        checkPermission(false);
}

// Hides Skip and begins the wait anew. The buttons are updated before the early return, so Skip
// goes away even when no new wait starts.
void AudioDevicePage::restartSkipDelay()
{
    if (m_skipDelay)
        m_skipDelay->cancel();
    m_skipDelay.reset();
    m_showSkip = false;
    updateButtons();
    if (!m_hasPermission || !m_isViewActive)
        return;
    QPointer<AudioDevicePage> self(this);
    m_skipDelay = m_services.delayScheduler().schedule(kSkipSeconds, [self] {
        if (!self)
            return;
        self->m_showSkip = true;
        self->updateButtons();
    });
}

void AudioDevicePage::deviceChanged()
{
    // Stopping first changes the generation, so buffers of the old device still in the queue
    // cannot fill the state cleared below.
    stopMicTest();
    // The new device has to be heard in its own right before Continue is offered.
    m_heardSignal = false;
    m_latestSamples.clear();
    m_hasNewSamples = false;
    m_audioLevels.assign(kLevelCount, 0);
    m_waveform->setSamples(std::vector<int>(kBarCount, 0));
    m_deviceLabel->setText(deviceLabel() + QStringLiteral("  \u2304"));
    if (m_hasPermission && m_isViewActive)
        startMicTest();
    restartSkipDelay();
}

void AudioDevicePage::startMicTest()
{
    // A test that is still starting does not count as recording. A second call then gives it a new
    // generation, and the earlier start gives up at its next check.
    if (m_isRecording || !m_isViewActive)
        return;
    m_captureGeneration = QUuid::createUuid();
    runMicTest(m_captureGeneration);
}

// Each wait can outlast the page or the test it belongs to. After each one the code therefore
// checks the guarded pointer, and the generation too, before it goes on; it uses self and not this
// from then on.
QCoro::Task<void> AudioDevicePage::runMicTest(QUuid generation)
{
    QPointer<AudioDevicePage> self(this);
    RecorderAudioDevices* devices = m_services.audioDevices;
    SafeAudioManager* capture = m_services.capture;
    if (!devices || !capture)
        co_return;
    std::optional<VLAudioDevice> device;
    try {
        auto chosen =
            runWithTimeout(kDeviceQuerySeconds, [devices](std::stop_token) { return devices->activeInputDevice(); });
        device = co_await chosen;
    } catch (const TimeoutError&) {
        logErrorMessage("AudioDevicePage: the input device query ran out of time");
    }
    if (!self || self->m_captureGeneration != generation)
        co_return;
    // No active device, or a query that ran out of time, leads to the default device.
    if (!device) {
        std::optional<uint32_t> fallback;
        try {
            auto query = runWithTimeout(kDeviceQuerySeconds,
                                        [devices](std::stop_token) { return devices->defaultInputDevice(); });
            fallback = co_await query;
        } catch (const TimeoutError&) {
            logErrorMessage("AudioDevicePage: the default input device query ran out of time");
        }
        if (!self || self->m_captureGeneration != generation)
            co_return;
        if (fallback) {
            // The default query yields only a number. The full entry replaces this bare one when
            // the device list knows that number.
            device = VLAudioDevice{*fallback, {}, {}};
            for (const VLAudioDevice& known : devices->inputDevices())
                if (known.id == *fallback)
                    device = known;
        }
    }
    if (!device) {
        logErrorMessage("AudioDevicePage: Could not get any audio device");
        emit self->testFailed();
        co_return;
    }
    if (self->m_volumeGuard) {
        // Only the device under test is raised; its own level comes back when the test ends.
        std::shared_ptr<MicrophoneVolumeGuard> guard = self->m_volumeGuard;
        const QString uniqueID = device->uniqueID;
        // Raising and restoring go through the same strand, so the restore posted by a later stop
        // comes after this. The lambda shares ownership of the guard and does not need the page.
        self->m_volumeStrand->post([guard, uniqueID] { guard->raise(uniqueID); });
    }
    QPointer<AudioDevicePage> target = self;
    // The handler touches no page members itself: it copies the samples and queues the rest for
    // the page's thread.
    auto handler = [target, generation](const SafeAudioBuffer& buffer) {
        std::vector<float> samples = buffer.data;
        QMetaObject::invokeMethod(
            target.data(),
            [target, generation, samples = std::move(samples)]() mutable {
                // Buffers queued before a stop or a device change can still be delivered
                // afterwards and are dropped here.
                if (!target || !target->m_isViewActive || target->m_captureGeneration != generation)
                    return;
                // Only the newest buffer is kept; one that the timer did not get to is
                // overwritten.
                target->m_latestSamples = std::move(samples);
                target->m_hasNewSamples = true;
            },
            Qt::QueuedConnection);
    };
    const uint32_t deviceID = device->id;
    // A standard exception becomes an empty result on the worker, so the coroutine has one kind of
    // failure to handle.
    QFuture<std::optional<QUuid>> registering =
        QtConcurrent::run([capture, deviceID, handler]() -> std::optional<QUuid> {
            try {
                return capture->registerMicTap(deviceID, handler);
            } catch (const std::exception& error) {
                logErrorMessage("AudioDevicePage: Failed to start audio recording:", QString::fromUtf8(error.what()));
                return std::nullopt;
            }
        });
    // Says who must remove the tap: while it is false the destructor does, and once the coroutine
    // sets it below, the coroutine's side does. It is shared because either may be gone before the
    // other.
    auto taken = std::make_shared<bool>(false);
    std::erase_if(self->m_registrations, [](const Registration& done) { return *done.taken; });
    self->m_registrations.push_back({registering, taken});
    const std::optional<QUuid> tap = co_await registering;
    // A page that went meanwhile removed the tap as it went.
    if (!self)
        co_return;
    *taken = true;
    // The page stays on its waiting state after a failure; a new device or a new showing tries
    // again.
    if (!tap) {
        emit self->testFailed();
        co_return;
    }
    if (!self->m_isViewActive || self->m_captureGeneration != generation) {
        // Too late: the test was stopped or replaced meanwhile.
        self->removeTapInBackground(*tap);
        co_return;
    }
    // The tap becomes the page's current one only after the checks above, so stopMicTest() finds
    // either a complete recording or none.
    self->m_micTapID = tap;
    self->m_isRecording = true;
    self->m_updateTimer.start();
    emit self->recordingChanged(true);
}

void AudioDevicePage::stopMicTest()
{
    // A new ID makes a start still under way, and any buffers in the queue, out of date. This is
    // why stopping also works before recording has begun.
    m_captureGeneration = QUuid::createUuid();
    m_updateTimer.stop();
    if (m_micTapID)
        removeTapInBackground(*m_micTapID);
    m_micTapID.reset();
    if (m_volumeGuard && m_volumeStrand) {
        std::shared_ptr<MicrophoneVolumeGuard> guard = m_volumeGuard;
        m_volumeStrand->post([guard] { guard->restore(); });
    }
    // Many paths call this, some with nothing running; the signal goes out only when a recording
    // really ended, and after the flag is cleared.
    const bool was = m_isRecording;
    m_isRecording = false;
    if (was)
        emit recordingChanged(false);
}

void AudioDevicePage::refreshLevels()
{
    // Without a new buffer since the last firing nothing changes: a stalled
    // microphone must not keep the bars moving or count as heard.
    if (m_latestSamples.empty() || !m_hasNewSamples)
        return;
    // Marks the buffer as used, so the next firing waits for a new one.
    m_hasNewSamples = false;
    m_audioLevels = m_normalizer->normalize(m_latestSamples, kLevelCount);
    const int loudest = m_audioLevels.empty() ? 0 : *std::max_element(m_audioLevels.begin(), m_audioLevels.end());
    std::vector<int> bars = bucketPeaks(m_audioLevels, kBarCount, 40);
    // Heights from 0 to 40 are doubled for the view: a level of 50 becomes 20 and then 40.
    for (int& bar : bars)
        bar *= 2;
    m_waveform->setSamples(bars);
    // Heard once is enough: a pause afterwards does not disable Continue, and only a change of
    // device resets it.
    if (loudest > kHeardAbove && !m_heardSignal) {
        m_heardSignal = true;
        updateButtons();
    }
}

void AudioDevicePage::updateButtons()
{
    // The button works in two states, to ask for access and to go on; it is disabled only while
    // the test waits for sound.
    const bool primaryEnabled = !m_hasPermission || m_heardSignal;
    const bool skipShown = showsSkip();
    // Both old states are read before anything changes, as the focus rules below react only to a
    // button that has just become ready. isHidden() is used because isVisible() is also false
    // while the page itself is not shown.
    const bool wasEnabled = m_primary->isEnabled();
    const bool skipWasShown = !m_skip->isHidden();
    if (!m_hasPermission)
        m_primary->setTitle(tr("Allow microphone"));
    else if (!m_heardSignal)
        m_primary->setTitle(tr("Waiting for sound…"));
    else
        m_primary->setTitle(tr("Continue"));
    // What comes is enabled and shown before the focus moves, and the focus
    // moves before what goes is disabled or hidden: Qt would hand it to the
    // next Tab stop, or to nothing when there is none.
    if (primaryEnabled)
        m_primary->setEnabled(true);
    if (skipShown)
        m_skip->setVisible(true);
    // Where the step put the focus, and the user did not move it, the
    // button that is ready again takes it, and Skip takes it from the text.
    QWidget* const focus = window()->focusWidget();
    // The focus counts as placed by the step when nothing or the window itself holds it, or when a
    // control of this page got it without the user.
    const bool placed = !focus || focus == window() || (isAncestorOf(focus) && !m_focusFromUser);
    // First case: the control in focus is about to go, and something else must take over even if
    // the user chose it. The other two only move a focus the step had placed or left on the
    // heading.
    if ((focus == m_primary && !primaryEnabled) || (focus == m_skip && !skipShown))
        focusFallback(primaryEnabled, skipShown)->setFocus(Qt::OtherFocusReason);
    else if (placed && primaryEnabled && !wasEnabled)
        m_primary->setFocus(Qt::OtherFocusReason);
    else if (focus == m_heading && skipShown && !skipWasShown)
        m_skip->setFocus(Qt::OtherFocusReason);
    if (!primaryEnabled)
        m_primary->setEnabled(false);
    if (!skipShown)
        m_skip->setVisible(false);
    emit stateChanged();
}

// Picks the first control that will still be usable after the update. It takes the coming states
// as arguments, because the buttons have not been disabled or hidden yet when it is asked.
QWidget* AudioDevicePage::focusFallback(bool primaryEnabled, bool skipShown) const
{
    if (primaryEnabled)
        return m_primary;
    if (m_picker)
        return m_picker;
    if (skipShown)
        return m_skip;
    // No control is offered yet: the step's text, which a screen reader reads.
    return m_heading;
}

} // namespace velm
