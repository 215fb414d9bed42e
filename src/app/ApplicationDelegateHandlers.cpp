// What the delegate does when shortcuts, links and notifications arrive.
#include "app/ApplicationDelegate.h"

#include "app/ApplicationServices.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/NotificationNames.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace velm {

namespace {

using Name = VLKeyboardShortcutName;

const QList<Name>& navigationShortcuts()
{
    static const QList<Name> names{Name::navigateUp,  Name::navigateDown, Name::firstMode, Name::secondMode,
                                   Name::thirdMode,   Name::fourthMode,   Name::fifthMode, Name::sixthMode,
                                   Name::seventhMode, Name::eighthMode,   Name::ninthMode, Name::tenthMode};
    return names;
}

bool isIdle(RecordingState state)
{
    return state == RecordingState::ready || state == RecordingState::complete;
}

} // namespace

void ApplicationDelegate::registerObservers()
{
    NotificationCenter& bus = m_services->bus;
    const auto observe = [this, &bus](QLatin1StringView name, std::function<void(const Notification&)> handler) {
        bus.addObserver(QString(name), this, std::move(handler));
    };
    for (QLatin1StringView name :
         {notifications::inputAudioDeviceUpdated, notifications::availableInputAudioDevicesUpdated,
          notifications::modeStateUpdated, notifications::modesUpdated, notifications::settingsUpdated})
        observe(name, [this](const Notification&) { refreshMenus(); });
    // Toggle, stop, cancel, continue and initialise are observed by recording control itself.
    observe(notifications::modeActiveUpdate, [this](const Notification&) { activeModeDidChange(); });
    observe(notifications::startTranscribeFromFile,
            [this](const Notification& note) { startTranscribeFromFile(note.object); });
    observe(notifications::setModeChangeShown, [this](const Notification& note) {
        const bool shown = note.object.typeId() == QMetaType::Bool && note.object.toBool();
        setModeChangeShown(shown);
    });
    observe(notifications::toggleErrorTracking, [this](const Notification&) { toggleErrorTracking(); });
    observe(notifications::toggleIsMinimized, [this](const Notification&) { toggleMinimized(); });
    observe(notifications::setRecordingWindowType,
            [this](const Notification& note) { applyRecordingWindowType(note.object); });
    observe(notifications::closeRecordingWindow, [this](const Notification&) { closeRecordingWindow(); });
    observe(notifications::openSettingsWindow,
            [this](const Notification&) { m_services->windows->showSettingsWindow(); });
    observe(notifications::openDebugWindow, [this](const Notification&) { m_services->windows->openDebugWindow(); });
    observe(notifications::showRecordingView,
            [this](const Notification&) { m_services->windows->presentRecordingView(); });
    observe(notifications::dismissAgentWindows,
            [this](const Notification&) { m_services->windows->dismissAgentWindows(); });
    observe(notifications::openHistoryWindow, [this](const Notification&) { m_services->completion->openHistory(); });
}

void ApplicationDelegate::startTranscribeFromFile(const QVariant& object)
{
    QPointer<ApplicationDelegate> self(this);
    const auto transcribe = [self](const QString& path) {
        if (self)
            self->transcribeFile(path);
    };
    if (object.typeId() == QMetaType::QUrl && object.toUrl().isLocalFile()) {
        transcribe(object.toUrl().toLocalFile());
        return;
    }
    if (!m_services->filePicker)
        m_services->filePicker = std::make_unique<TranscribeFilePicker>();
    m_services->filePicker->chooseFileToTranscribe(transcribe);
}

QCoro::Task<void> ApplicationDelegate::transcribeFile(QString path)
{
    QPointer<ApplicationDelegate> self(this);
    Services& s = *m_services;
    if (s.environment->recordingViewEnabled()) {
        s.shortcuts->setShortcutsActive({Name::cancelRecording}, true);
        logDebug("Present recording view: Transcribe from file");
        s.windows->presentRecordingView();
    }
    auto loadingVoiceModel = s.readiness->ensureVoiceModelLoaded();
    const bool voiceModelReady = co_await std::move(loadingVoiceModel);
    if (!self || !voiceModelReady)
        co_return;
    auto preparingLanguageModel = s.readiness->ensureLanguageModelReady();
    co_await std::move(preparingLanguageModel);
    if (!self)
        co_return;
    try {
        auto transcribing = s.engine->transcribeAudioFile(path);
        co_await std::move(transcribing);
    } catch (const std::exception& error) {
        // The engine has already discarded the session; the file name stays out of the log.
        logErrorMessage(QStringLiteral("Transcribing a file failed: ") + QString::fromUtf8(error.what()));
        if (self)
            self->closeRecordingWindow();
    }
}

QCoro::Task<void> ApplicationDelegate::checkForUpdates()
{
    QPointer<ApplicationDelegate> self(this);
    auto checking = m_services->updater->checkForUpdates();
    const UpdateCheckResult result = co_await std::move(checking);
    if (!self)
        co_return;
    // Shown without blocking the event loop; the box deletes itself.
    auto* box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Velmorandine"));
    UpdateCheckResult::Status status = result.status;
    if (status == UpdateCheckResult::Status::updateAvailable && !result.offer)
        status = UpdateCheckResult::Status::upToDate;
    switch (status) {
    case UpdateCheckResult::Status::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(tr("You have the newest version of Velmorandine."));
        break;
    case UpdateCheckResult::Status::updateAvailable: {
        box->setIcon(QMessageBox::Information);
        box->setText(tr("Velmorandine %1 is available.").arg(result.offer->version));
        QPushButton* open = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(QMessageBox::Close);
        const UpdateOffer offer = *result.offer;
        connect(open, &QPushButton::clicked, this, [self, offer] {
            if (self)
                self->m_services->updater->openDownloadPage(offer);
        });
        break;
    }
    case UpdateCheckResult::Status::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(tr("Could not check for updates."));
        box->setInformativeText(result.failure);
        break;
    }
    box->open();
}

void ApplicationDelegate::refreshMenus()
{
    StatusItemManager& tray = *m_services->tray;
    if (tray.isUpdatingMenus)
        return;
    tray.isUpdatingMenus = true;
    tray.rebuildMenu();
    tray.isUpdatingMenus = false;
}

void ApplicationDelegate::setModeChangeShown(bool shown)
{
    QPointer<ApplicationDelegate> self(this);
    postToMain([self, shown] {
        if (!self)
            return;
        Services& s = *self->m_services;
        ApplicationState& state = *s.state;
        state.setIsModeChangeShown(shown);
        using DisplayState = ApplicationState::DisplayState;
        if (state.isModeChangeShown()) {
            s.displayStateBeforeModeSwitch = state.displayState();
            if (state.displayState() != DisplayState::agentPendingSend)
                state.setDisplayState(DisplayState::modeSwitch);
            s.environment->presentRecordingView();
            s.shortcuts->setShortcutsActive({Name::cancelRecording}, true);
            s.shortcuts->setShortcutsActive({Name::actionSubmit}, true);
            s.shortcuts->setShortcutsActive(navigationShortcuts(), true);
            s.bus.postOnMain(QString(notifications::modeChangeShow), true);
            return;
        }
        // "cancelRecording" keeps its state: a recording may still run.
        s.shortcuts->setShortcutsActive(navigationShortcuts(), false);
        s.shortcuts->setShortcutsActive({Name::actionSubmit}, false);
        s.bus.postOnMain(QString(notifications::modeChangeShow), false);
        state.setDisplayState(s.displayStateBeforeModeSwitch.value_or(std::nullopt));
        s.displayStateBeforeModeSwitch.reset();
        if (state.displayState() == DisplayState::agentPendingSend)
            s.hotKeys->updateNavigationShortcuts();
    });
}

void ApplicationDelegate::handleTranscriptionFailure(const DictationFailure& failure)
{
    m_services->engine->setState(RecordingState::ready);
    // The window shows the reason for a while and then closes by itself.
    m_services->failureNotifier->tell(failure);
}

void ApplicationDelegate::closeRecordingWindow()
{
    Services& s = *m_services;
    if (s.shortcuts)
        s.shortcuts->setShortcutsActive({Name::cancelRecording, Name::actionSubmit}, false);
    if (s.environment)
        s.environment->closeRecordingWindow();
}

void ApplicationDelegate::openLink(const QString& link)
{
    m_services->links->openUrl(link);
}

void ApplicationDelegate::clipboardDidChange()
{
    Services& s = *m_services;
    if (!s.engine || s.engine->currentState() != RecordingState::recording)
        return;
    // The clipboard captured as context follows the user's copies while recording.
    if (s.modes->activeMode().contextFromClipboard)
        s.state->activeClipboardContent = s.clipboard->recentString(3);
}

void ApplicationDelegate::activeModeDidChange()
{
    QPointer<ApplicationDelegate> self(this);
    postToMain([self] {
        if (self)
            self->refreshMenus();
    });
    Services& s = *m_services;
    const Mode mode = s.modes->activeMode();
    if (mode.language == QLatin1String("auto") && mode.voiceModelID == QLatin1String("cohere-transcribe-q4")) {
        if (const auto vocabulary = s.models->model(QStringLiteral("k4-vocab-v2-160MB"));
            vocabulary && !s.models->isModelReady(*vocabulary))
            s.models->startDownload(*vocabulary);
    }
    if (!s.engine || s.engine->currentState() != RecordingState::recording)
        return;
    // A mode change while recording: the new mode's models and streams take over.
    [](QPointer<ApplicationDelegate> self) -> QCoro::Task<void> {
        auto loading = self->m_services->readiness->ensureVoiceModelLoaded();
        co_await std::move(loading);
        if (!self)
            co_return;
        auto restarting = self->m_services->engine->restartRealtimeStreaming();
        co_await std::move(restarting);
        if (!self)
            co_return;
        self->m_services->engine->setState(RecordingState::recording);
        auto preparing = self->m_services->readiness->ensureLanguageModelReady();
        co_await std::move(preparing);
    }(self);
}

void ApplicationDelegate::toggleMinimized()
{
    Services& s = *m_services;
    ApplicationState& state = *s.state;
    state.setIsMinimized(!state.isMinimized());
    if (state.isMinimized()) {
        closeRecordingWindow();
        if (!state.isOnboardingPresented)
            s.environment->showRecorderPill();
        if (isIdle(state.recordingState()) && !state.isModeChangeShown())
            s.shortcuts->setShortcutsActive({Name::cancelRecording}, false);
        else
            s.shortcuts->setShortcutsActive({Name::cancelRecording}, true);
        return;
    }
    s.environment->presentRecordingView();
    s.shortcuts->setShortcutsActive({Name::cancelRecording}, true);
}

void ApplicationDelegate::applyRecordingWindowType(const QVariant& type)
{
    Services& s = *m_services;
    ApplicationState& state = *s.state;
    const QString kind = type.typeId() == QMetaType::QString ? type.toString() : QString();
    if (kind == QLatin1String("mini")) {
        state.setIsMinimized(true);
        if (!state.isOnboardingPresented)
            s.environment->showRecorderPill();
        closeRecordingWindow();
        return;
    }
    if (kind == QLatin1String("none")) {
        state.setIsMinimized(false);
        closeRecordingWindow();
        return;
    }
    // "classic", no object or anything else.
    state.setIsMinimized(false);
    if (state.isModeChangeShown() || !isIdle(state.recordingState())) {
        s.environment->presentRecordingView();
        s.shortcuts->setShortcutsActive({Name::cancelRecording}, true);
    }
}

void ApplicationDelegate::toggleErrorTracking()
{
    // A reporter already started keeps running until the process ends.
    startCrashReporterIfEnabled();
}

QCoro::Task<void> ApplicationDelegate::finishDictationForQuit()
{
    Services& s = *m_services;
    if (!s.engine || s.engine->currentState() != RecordingState::recording)
        co_return;
    // The audio so far stays in the recording's folder; nothing is transcribed.
    logMessage("Quitting during a dictation: the recording is closed");
    auto stopping = s.dictationRecorder->stopRecording();
    co_await std::move(stopping);
}

} // namespace velm
