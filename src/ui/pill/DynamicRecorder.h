#pragma once

#include "ui/pill/DynamicRecorderPanel.h"
#include "ui/pill/MeetingPillSource.h"
#include "util/SnapPoint.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

class CompositorStatus;

class AuxPanel;
class AuxPanelDesktop;
class DelayScheduler;
class NotificationCenter;
class PillView;
class PillViewModel;
class RecorderPillState;
class SnapIndicatorWindow;

/// The one controller of the recorder pill: builds the pill window with its
/// view once, places it at the stored snap point, shows and hides it (the
/// show sequence callers use, and its own rules for meetings and the silent
/// microphone warning), records the point a drag ends at and keeps the snap
/// indicator windows. Main thread only.
class DynamicRecorder : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        RecorderPillState& state;
        MeetingPillSource& meeting;
        NotificationCenter& bus;
        DelayScheduler& scheduler;
        /// The screens' available areas, main screen first; empty: the system's.
        DynamicRecorderPanel::ScreenAreas screens;
        /// Whether a compositor draws translucent windows (null: the shared
        /// status); without one the windows are cut to their visible body.
        CompositorStatus* compositor = nullptr;
        InputDeviceMenuPresenter* inputDevices = nullptr;
        /// Outside clicks and the focus hand-back of the aux panel.
        AuxPanelDesktop* desktop = nullptr;
    };

    explicit DynamicRecorder(Dependencies dependencies, QObject* parent = nullptr);
    ~DynamicRecorder() override;

    /// Publishes the stored snap point and builds the pill window once; does
    /// not show anything.
    void setUpPanel();
    /// The show sequence: unless onboarding is presented, set up and bring
    /// the pill to the front.
    void show();
    /// Closes the pill, except while a meeting whose window is hidden holds it.
    void hide();
    /// Records `point`, moves the pill there.
    void applySnapPoint(const SnapPoint& point);
    /// The screens' areas changed: indicators and the pill follow their points.
    void screensChanged();

    bool isApplicationActive() const { return m_applicationActive; }
    void setApplicationActive(bool active);
    MeetingPillSource::State meetingState() const { return m_meetingState; }
    qint64 meetingPillEntrancePulse() const { return m_entrancePulse; }
    void pulseMeetingPillEntrance();
    /// The pill's body is on screen, at least 8 x 4 points.
    bool isPillAnchorVisible() const;
    /// The pill's body in global coordinates.
    QRectF pillRect() const;
    /// What the pill draws now (its body, and its hint while shown) in
    /// global coordinates; none while its window is hidden or draws nothing.
    /// Most of the window around it is see-through and lets clicks through.
    std::optional<QRect> drawnFrame() const;

    DynamicRecorderPanel* panel() const { return m_panel.get(); }
    PillView* view() const { return m_view; }
    /// The mode list and result text beside the pill (built with the pill).
    AuxPanel* auxPanel() const { return m_auxPanel.get(); }
    PillViewModel* viewModel() const { return m_model.get(); }
    /// The indicator windows of screen `index` (empty until a drag saw it).
    std::vector<SnapIndicatorWindow*> indicators(int index) const;

private:
    QList<QRectF> screenAreas() const;
    void meetingStateChanged();
    void silentMicWarningChanged();
    void showIndicators();
    void hideIndicators();
    void updateMask();
    void auxPanelRequested(const QVariant& shown);

    RecorderPillState& m_state;
    MeetingPillSource& m_meeting;
    NotificationCenter& m_bus;
    DelayScheduler& m_scheduler;
    DynamicRecorderPanel::ScreenAreas m_screens;
    CompositorStatus& m_compositor;
    InputDeviceMenuPresenter* m_inputDevices;
    AuxPanelDesktop* m_desktop;
    bool m_applicationActive = true;
    MeetingPillSource::State m_meetingState = MeetingPillSource::State::idle;
    qint64 m_entrancePulse = 0;
    std::unique_ptr<PillViewModel> m_model;
    std::unique_ptr<DynamicRecorderPanel> m_panel;
    PillView* m_view = nullptr; ///< Owned by the panel.
    std::unique_ptr<AuxPanel> m_auxPanel;
    /// The pill is to be on screen (it may be unmapped while it draws nothing).
    bool m_wantsShown = false;
    std::map<int, std::vector<std::unique_ptr<SnapIndicatorWindow>>> m_indicators;
};

} // namespace velm
