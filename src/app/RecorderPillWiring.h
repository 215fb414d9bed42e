#pragma once

#include "app/ApplicationMeetingNeighbours.h"
#include "ui/pill/RecorderPillState.h"

#include <QObject>

#include <memory>

namespace velm {

class ApplicationState;
class AuxPanelDesktopLink;
class FrontmostApplicationSource;
class GlobalKeyMonitor;
class DynamicRecorder;
class ModeManager;
class NotificationCenter;
class ShortcutManager;
class UserDefaults;
class WaveFormHolder;

/// Brings the recorder pill into the running application: mirrors the
/// application state, the live levels and the hint labels into the pill,
/// stores the point the user snaps it to, and shows or hides it as the
/// recorder form and onboarding change. Main thread only.
class RecorderPillWiring : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        ApplicationState& state;
        UserDefaults& defaults;
        NotificationCenter& bus;
        WaveFormHolder& waveForm;
        ShortcutManager& shortcuts;
        ModeManager& modes;
        /// Outside clicks and the focus hand-back of the aux panel; without
        /// them the panel neither closes on clicks elsewhere nor moves the focus.
        GlobalKeyMonitor* keyMonitor = nullptr;
        FrontmostApplicationSource* frontmost = nullptr;
    };

    explicit RecorderPillWiring(Dependencies dependencies, QObject* parent = nullptr);
    ~RecorderPillWiring() override;

    /// The show sequence of the pill (nothing while onboarding is presented).
    void show();
    void hide();
    /// At the end of launch: the pill appears when its form is chosen.
    void showAtLaunch();

    DynamicRecorder& recorder() { return *m_recorder; }
    /// The meeting the pill shows, once the meeting group exists.
    void useMeeting(MeetingManager& manager, ApplicationMeetingNeighbours& neighbours)
    {
        m_meeting.attach(manager, neighbours);
    }
    /// The live meeting window the pill follows and brings back, once made.
    void useMeetingWindow(MeetingWindowController& window, MeetingWindowGenie& genie)
    {
        m_meeting.attachWindow(window, genie);
    }

private:
    void mirrorState();
    void mirrorHintLabels();
    void mirrorModes();

    Dependencies m_deps;
    RecorderPillState m_pillState;
    ApplicationMeetingPillSource m_meeting;
    std::unique_ptr<AuxPanelDesktopLink> m_desktop;
    std::unique_ptr<DynamicRecorder> m_recorder;
};

} // namespace velm
