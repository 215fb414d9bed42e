#pragma once

#include "audio/RecorderPorts.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace velm {

class NotificationCenter;
class StatusMenuAudioDevices;
class StatusMenuModel;
class StatusMenuModes;
class StatusTrayView;
class UserDefaults;
struct Mode;
struct StatusMenuItem;

/// The tray item: its image follows the recording state with a short frame
/// animation; its menu holds the recording, file, history and settings
/// commands, the input-device and mode submenus, the version, the update
/// check and Quit. Commands post notifications; the application acts on
/// them. Main thread only.
class StatusItemManager : public QObject {
    Q_OBJECT
public:
    static constexpr auto kMenubarClickStartsRecordingKey = "menubarClickStartsRecording";
    static constexpr auto kShowStatusbarMenu = "showStatusbarMenu";
    static constexpr int kFrameStepMs = 25;
    static constexpr int kCompleteHoldMs = 4000;

    struct Dependencies {
        StatusMenuModel& model;
        StatusMenuModes& modes;
        StatusMenuAudioDevices& devices;
        UserDefaults& defaults;
        NotificationCenter& notifications;
        StatusTrayView& view;
    };

    explicit StatusItemManager(Dependencies dependencies, QObject* parent = nullptr);
    ~StatusItemManager() override;

    /// Called when the user picks a mode; the application makes it active and rebuilds.
    std::function<void(const Mode&)> onSelectMode;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onQuit;

    /// Rebuilds the menu and fixes what a click does until the next rebuild.
    void rebuildMenu();
    const QList<StatusMenuItem>& currentMenu() const;
    bool clicksStartRecording() const { return m_clicksStartRecording; }

    /// The dictation's state.
    void applyRecordingState(RecordingState state);
    RecordingState recordingState() const { return m_recordingState; }
    /// A meeting records: the image shows recording while no dictation
    /// shows a state of its own (a dictation's recording, work or loading
    /// still shows; ready and complete give way to the meeting).
    void setMeetingRecording(bool recording);
    bool isMeetingRecording() const { return m_meetingRecording; }
    /// A dictation's text went to its target and nobody knows yet whether it
    /// landed: a completion shows work until it is judged.
    void deliveryPending();
    /// The text is known to have landed (a tick) or not (a warning, kept
    /// until the next dictation: the text still waits on the clipboard).
    void deliveryJudged(bool landed);
    bool isMenuItemAnimating() const { return m_isMenuItemAnimating; }
    /// The image shown now; empty before the first state.
    QString currentImage() const { return m_currentImage; }

    /// Shows the user where the menu is: opens it at the tray item with
    /// Settings selected, then opens the settings window. Nothing is typed
    /// into other applications.
    void demonstrateMenu();

    /// A menu item was chosen.
    void perform(const StatusMenuItem& item);
    /// A click on the tray item.
    void handleClick(bool primaryButton, bool controlHeld);

    /// True while the application rebuilds both menus; set by the caller.
    bool isUpdatingMenus = false;

signals:
    void imageChanged(const QString& assetName);

private:
    /// The state the image shows: the dictation's, or the meeting's.
    RecordingState shownState() const;
    void showState(RecordingState state);
    void playIconAnimation(bool forward, const QString& finalImage);
    void finishAnimation(const QString& finalImage);
    void setImage(const QString& assetName);
    void post(QLatin1StringView name);

    Dependencies m_deps;
    RecordingState m_recordingState = RecordingState::ready;
    enum class Delivery { none, pending, landed, missed };
    Delivery m_delivery = Delivery::none;
    bool m_meetingRecording = false;
    bool m_isMenuItemAnimating = false;
    std::vector<std::unique_ptr<QTimer>> m_animationTimers;
    QTimer m_returnToReady;
    QString m_currentImage;
    bool m_clicksStartRecording = false;
    struct MenuState;
    std::unique_ptr<MenuState> m_menu;
};

} // namespace velm
