/*
 * Turns dictation states, the meeting flag and delivery verdicts into one tray image, and menu
 * choices into notifications or callbacks. Each input is stored first; shownState then merges
 * dictation and meeting, and showState picks the image, directly or through a frame animation.
 * While an animation runs showState does nothing, and finishAnimation reads the stored state again
 * to choose the last image. The menu is empty until rebuildMenu runs, which also caches the click
 * setting that handleClick and demonstrateMenu read.
 */
#include "shell/StatusItemManager.h"

#include "shell/StatusMenuModel.h"
#include "shell/StatusMenuSources.h"
#include "shell/StatusTrayView.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QPointer>

namespace velm {

// Complete only in this file, so the destructor, which deletes it through unique_ptr, has to be
// defined here too.
struct StatusItemManager::MenuState {
    QList<StatusMenuItem> items;
};

StatusItemManager::StatusItemManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(dependencies), m_menu(std::make_unique<MenuState>())
{
    m_returnToReady.setSingleShot(true);
    m_returnToReady.setInterval(kCompleteHoldMs);
    // m_recordingState stays complete after the hold; only the image goes back. If a dictation or
    // a meeting has taken over the image within the 4 seconds, the timeout does nothing.
    connect(&m_returnToReady, &QTimer::timeout, this, [this] {
        if (shownState() == RecordingState::complete)
            playIconAnimation(false, QStringLiteral("IconReady"));
    });
    m_deps.notifications.addObserver(QString(notifications::whisperStateChange), this,
                                     [this](const Notification& notification) {
                                         // A payload of another type is ignored; reading it as a
                                         // state could yield a default value that nobody sent.
                                         if (notification.object.metaType() == QMetaType::fromType<RecordingState>())
                                             applyRecordingState(notification.object.value<RecordingState>());
                                     });
    m_deps.notifications.addObserver(QString::fromLatin1(kShowStatusbarMenu), this,
                                     [this](const Notification&) { demonstrateMenu(); });
    connect(&m_deps.view, &StatusTrayView::clicked, this, &StatusItemManager::handleClick);
    connect(&m_deps.view, &StatusTrayView::itemTriggered, this, &StatusItemManager::perform);
}

StatusItemManager::~StatusItemManager()
{
    m_animationTimers.clear();
}

// The reference shows the new items after the next rebuildMenu; copy the list to keep the old
// ones.
const QList<StatusMenuItem>& StatusItemManager::currentMenu() const
{
    return m_menu->items;
}

void StatusItemManager::rebuildMenu()
{
    m_menu->items = m_deps.model.menuItems();
    m_deps.view.setMenu(m_menu->items);
    m_clicksStartRecording = m_deps.defaults.boolValue(QString::fromLatin1(kMenubarClickStartsRecordingKey));
}

void StatusItemManager::post(QLatin1StringView name)
{
    m_deps.notifications.postOnMain(QString(name));
}

void StatusItemManager::handleClick(bool primaryButton, bool controlHeld)
{
    // With the setting on, a plain primary click toggles recording, while a control-click or a
    // secondary click opens the menu. With it off, a secondary click does nothing here.
    if (m_clicksStartRecording && primaryButton && !controlHeld) {
        post(notifications::toggleRecording);
        return;
    }
    // Tray hosts open the context menu on a secondary click themselves; a
    // primary click opens it here while clicks do not start recordings.
    if (primaryButton || m_clicksStartRecording)
        m_deps.view.popUpMenu();
}

void StatusItemManager::perform(const StatusMenuItem& item)
{
    switch (item.action) {
    case StatusMenuAction::toggleRecord: post(notifications::toggleRecording); break;
    case StatusMenuAction::transcribeFromFile: post(notifications::startTranscribeFromFile); break;
    case StatusMenuAction::showHistory: post(notifications::openHistoryWindow); break;
    case StatusMenuAction::showSettings: post(notifications::openSettingsWindow); break;
    case StatusMenuAction::selectMode: {
        const QString key = item.representedObject.toString();
        // The key is looked up among the present modes, so one removed since the menu was built
        // selects nothing.
        for (const Mode& mode : m_deps.modes.modes())
            if (mode.key == key && onSelectMode) {
                onSelectMode(mode);
                break;
            }
        break;
    }
    case StatusMenuAction::selectAudioDevice: {
        // Stays empty for an entry without an ID, and that empty choice is still passed to
        // selectDevice.
        std::optional<VLAudioDevice> chosen;
        const QString uniqueID = item.representedObject.toString();
        if (!uniqueID.isEmpty())
            for (const VLAudioDevice& device : m_deps.devices.audioInputDevices())
                if (device.uniqueID == uniqueID)
                    chosen = device;
        // A device gone since the menu was built selects nothing.
        if (!uniqueID.isEmpty() && !chosen)
            break;
        m_deps.devices.selectDevice(chosen);
        break;
    }
    case StatusMenuAction::checkForUpdates:
        if (onCheckForUpdates)
            onCheckForUpdates();
        break;
    case StatusMenuAction::quit:
        if (onQuit)
            onQuit();
        break;
    case StatusMenuAction::none: break;
    }
}

void StatusItemManager::applyRecordingState(RecordingState state)
{
    // Stored even when a running animation keeps showState from drawing, because finishAnimation
    // reads it.
    m_recordingState = state;
    // A new dictation: whatever became of the last text is past.
    if (state == RecordingState::initializing || state == RecordingState::recording)
        m_delivery = Delivery::none;
    showState(shownState());
}

// May come before completion: with no meeting on, a pending delivery stored during printing makes
// complete show IconWorking, and a later deliveryJudged(true) turns that into IconComplete for 4
// seconds.
void StatusItemManager::deliveryPending()
{
    m_delivery = Delivery::pending;
    if (shownState() == RecordingState::complete)
        showState(RecordingState::complete);
}

void StatusItemManager::deliveryJudged(bool landed)
{
    m_delivery = landed ? Delivery::landed : Delivery::missed;
    if (shownState() == RecordingState::complete)
        showState(RecordingState::complete);
}

void StatusItemManager::setMeetingRecording(bool recording)
{
    if (m_meetingRecording == recording)
        return;
    m_meetingRecording = recording;
    // A dictation that completed during the meeting is long past.
    const bool pastCompletion = !recording && m_recordingState == RecordingState::complete;
    // m_recordingState is still complete in that case, so shownState could bring back the tick and
    // its 4 seconds.
    showState(pastCompletion ? RecordingState::ready : shownState());
}

RecordingState StatusItemManager::shownState() const
{
    // During a meeting a finished dictation thus goes from IconWorking back to IconRecording, with
    // no tick between.
    const bool dictationIdle =
        m_recordingState == RecordingState::ready || m_recordingState == RecordingState::complete;
    return m_meetingRecording && dictationIdle ? RecordingState::recording : m_recordingState;
}

void StatusItemManager::showState(RecordingState state)
{
    if (m_isMenuItemAnimating)
        return;
    switch (state) {
    case RecordingState::initializing: playIconAnimation(true, QStringLiteral("IconLoading")); break;
    case RecordingState::ready: playIconAnimation(false, QStringLiteral("IconReady")); break;
    case RecordingState::recording: setImage(QStringLiteral("IconRecording")); break;
    case RecordingState::processing:
    case RecordingState::printing: setImage(QStringLiteral("IconWorking")); break;
    case RecordingState::complete:
        // No tick before the text is known to have landed.
        if (m_delivery == Delivery::pending) {
            // The timer of an earlier tick may still run; left alone it would replace this image
            // with IconReady, as the state is complete again.
            m_returnToReady.stop();
            setImage(QStringLiteral("IconWorking"));
        } else if (m_delivery == Delivery::missed) {
            m_returnToReady.stop();
            setImage(QStringLiteral("IconWarning"));
        } else {
            setImage(QStringLiteral("IconComplete"));
            m_returnToReady.start();
        }
        break;
    }
}

void StatusItemManager::playIconAnimation(bool forward, const QString& finalImage)
{
    if (m_isMenuItemAnimating)
        return;
    // Set before the timers start, so states arriving in the next 150 ms are stored but not drawn.
    m_isMenuItemAnimating = true;
    m_animationTimers.clear();
    const QList<int> frames = forward ? QList<int>{1, 2, 3, 4, 5, 6} : QList<int>{5, 4, 3, 2, 1, 0};
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const int frame = frames[i];
        const bool last = i == frames.size() - 1;
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        // The timers start together, each with its own delay. Forward, frames 1 to 6 fire at 25 to
        // 150 ms; backward, frame 5 fires at 150 - 125 = 25 ms and frame 0 at 150 ms. The sixth
        // step shows the final image, so IconReady6 and IconReady0 are never asked for.
        timer->setInterval(forward ? frame * kFrameStepMs : 6 * kFrameStepMs - frame * kFrameStepMs);
        connect(timer.get(), &QTimer::timeout, this, [this, frame, last, finalImage] {
            if (last)
                finishAnimation(finalImage);
            else
                setImage(QStringLiteral("IconReady") + QString::number(frame));
        });
        timer->start();
        m_animationTimers.push_back(std::move(timer));
    }
}

void StatusItemManager::finishAnimation(const QString& finalImage)
{
    // The state may have changed while the frames played: a loading animation overtaken by
    // recording ends on IconRecording, not on finalImage.
    switch (shownState()) {
    case RecordingState::initializing: setImage(QStringLiteral("IconLoading")); break;
    case RecordingState::recording: setImage(QStringLiteral("IconRecording")); break;
    case RecordingState::ready:
    case RecordingState::complete: setImage(finalImage); break;
    default: setImage(QStringLiteral("IconWorking")); break;
    }
    m_isMenuItemAnimating = false;
    // The timers are deleted later: this runs inside the last one's signal.
    for (auto& timer : m_animationTimers)
        timer.release()->deleteLater();
    m_animationTimers.clear();
}

void StatusItemManager::setImage(const QString& assetName)
{
    m_currentImage = assetName;
    m_deps.view.setImage(assetName);
    emit imageChanged(assetName);
}

void StatusItemManager::demonstrateMenu()
{
    if (m_clicksStartRecording)
        return;
    const bool hasSettings = std::any_of(m_menu->items.begin(), m_menu->items.end(), [](const StatusMenuItem& item) {
        return item.identifier == QLatin1String("status.menu.settings");
    });
    if (!hasSettings)
        return;
    // Both delays count from this call, so closeMenu follows popUpMenu by about 800 ms. With this
    // as their context, neither runs once the manager is destroyed.
    QTimer::singleShot(200, this, [this] { m_deps.view.popUpMenu(QStringLiteral("status.menu.settings")); });
    QTimer::singleShot(1000, this, [this] {
        m_deps.view.closeMenu();
        post(notifications::openSettingsWindow);
    });
}

} // namespace velm
