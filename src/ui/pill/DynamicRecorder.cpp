/*
 * Decides when the recorder pill is on screen, where it stands and how its window is cut. Three
 * kinds of input meet here: bus notifications from dragging and mode switching, signals from the
 * recorder and meeting states, and direct calls. They end in show(), hide() or applySnapPoint().
 * The window, its view and the aux panel are built together on the first successful setUpPanel()
 * and then kept. A wish to be shown is stored apart from the window's real visibility, because
 * without a compositor updateMask() unmaps a pill that draws nothing and maps it again later.
 */
#include "ui/pill/DynamicRecorder.h"

#include "ui/kit/CompositorStatus.h"
#include "ui/pill/AuxPanel.h"
#include "ui/pill/PillView.h"
#include "ui/pill/PillViewModel.h"
#include "ui/pill/RecorderPillState.h"
#include "ui/pill/SnapIndicatorWindow.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QGuiApplication>
#include <QScreen>

namespace velm {

// Builds the view model but no window, so callers can set state before anything appears. Meeting
// and application state are read once here, before the signals that keep them current are
// connected.
DynamicRecorder::DynamicRecorder(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_state(dependencies.state), m_meeting(dependencies.meeting), m_bus(dependencies.bus),
      m_scheduler(dependencies.scheduler), m_screens(std::move(dependencies.screens)),
      m_compositor(dependencies.compositor ? *dependencies.compositor : CompositorStatus::shared()),
      m_inputDevices(dependencies.inputDevices), m_desktop(dependencies.desktop)
{
    if (!m_screens) {
        m_screens = [] {
            QList<QRectF> areas;
            QList<QScreen*> screens = QGuiApplication::screens();
            // The main screen first: it is where the pill is placed.
            if (QScreen* primary = QGuiApplication::primaryScreen(); primary && screens.removeOne(primary))
                screens.prepend(primary);
            for (const QScreen* screen : screens)
                areas.append(QRectF(screen->availableGeometry()));
            return areas;
        };
    }
    m_meetingState = m_meeting.state();
    m_applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    m_model = std::make_unique<PillViewModel>(PillViewModel::Dependencies{m_state, m_meeting, m_bus, m_scheduler});
    m_model->setApplicationActive(m_applicationActive);

    m_bus.addObserver(QString::fromLatin1(DynamicRecorderPanel::kDidStartDragging), this, [this](const Notification&) {
        // Queued, so the indicator windows are built and shown from the event loop and not in the
        // middle of the panel's own drag handling.
        QMetaObject::invokeMethod(this, &DynamicRecorder::showIndicators, Qt::QueuedConnection);
    });
    m_bus.addObserver(QString::fromLatin1(DynamicRecorderPanel::kDidEndDragging), this,
                      [this](const Notification& notification) {
                          // A drag that ends with no snap point near carries an empty object: the
                          // recorded point then stays, but the indicators are hidden all the same.
                          if (notification.object.metaType() == QMetaType::fromType<SnapPoint>())
                              applySnapPoint(notification.object.value<SnapPoint>());
                          QMetaObject::invokeMethod(this, &DynamicRecorder::hideIndicators, Qt::QueuedConnection);
                      });
    for (QLatin1StringView name : {notifications::showAuxPanel, notifications::modeChangeShow})
        m_bus.addObserver(QString(name), this,
                          [this](const Notification& notification) { auxPanelRequested(notification.object); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { setApplicationActive(state == Qt::ApplicationActive); });
    connect(&m_state, &RecorderPillState::pendingSilentMicWarningChanged, this,
            &DynamicRecorder::silentMicWarningChanged);
    connect(&m_meeting, &MeetingPillSource::stateChanged, this, &DynamicRecorder::meetingStateChanged);
}

DynamicRecorder::~DynamicRecorder() = default;

// Asked anew on each call, so a changed screen layout is seen without any cache to refresh.
QList<QRectF> DynamicRecorder::screenAreas() const
{
    return m_screens();
}

void DynamicRecorder::setUpPanel()
{
    const QList<QRectF> screens = screenAreas();
    if (screens.isEmpty()) {
        logError("Could not get main screen.");
        return;
    }
    const QList<SnapPoint> points = SnapPoints::forScreen(screens.first());
    if (points.isEmpty()) {
        logError("Could not find any snaps to connect the dynamic window to.");
        return;
    }
    // A stored id that this screen's points do not contain falls back to the first point.
    const SnapPoint chosen = SnapPoints::withId(points, m_state.snapPointID()).value_or(points.first());
    m_state.chooseSnapPoint(chosen);
    // On later calls only the choice above is published again; the existing window is not moved.
    if (m_panel)
        return;
    m_panel = std::make_unique<DynamicRecorderPanel>(m_bus, m_screens);
    // Has no parent until setContent() hands it to the panel, which then owns it.
    m_view = new PillView(*m_model, m_bus);
    m_view->setInputDeviceMenu(m_inputDevices);
    m_panel->setContent(m_view);
    m_panel->move(QPointF(chosen.x, chosen.y).toPoint());
    connect(m_model.get(), &PillViewModel::changed, this, &DynamicRecorder::updateMask);
    m_panel->followCompositor(m_compositor);
    connect(&m_compositor, &CompositorStatus::compositedChanged, this, &DynamicRecorder::updateMask);
    // The view is settled before the mask is taken, so the first cut matches the pill at rest and
    // not a moment of its entrance.
    m_model->appear();
    m_view->settleMotion();
    updateMask();
    // Comes last because it keeps to the pill's window. As a later member it is also destroyed
    // before m_panel.
    m_auxPanel = std::make_unique<AuxPanel>(
        AuxPanel::Dependencies{m_state, m_bus, m_scheduler, *m_panel, m_desktop, &m_compositor}, chosen.auxPin);
}

void DynamicRecorder::auxPanelRequested(const QVariant& shown)
{
    // Only a yes or no says what to do with the panel.
    if (shown.typeId() != QMetaType::Bool || !m_auxPanel || !m_state.isMinimized())
        return;
    // Dismissing works during onboarding too; only presenting is held back by it.
    if (!shown.toBool())
        m_auxPanel->dismiss();
    else if (!m_state.isOnboardingPresented())
        m_auxPanel->present();
}

// Runs on each change of the model and of the compositor status. The region is handed on even
// while a compositor runs, so the panel already has a current one should the compositor stop.
void DynamicRecorder::updateMask()
{
    if (!m_panel || !m_view)
        return;
    // Without a compositor every pixel outside the mask would show black:
    // the window is cut to what is drawn, and unmapped while nothing is.
    const QRegion visible = m_view->visibleRegion();
    m_panel->setVisibleRegion(visible);
    if (m_compositor.isComposited()) {
        // Brings back a pill that was unmapped for drawing nothing before a compositor started.
        if (m_wantsShown && !m_panel->isVisible())
            m_panel->show();
        return;
    }
    // m_wantsShown stays as it is, so the next change that draws something maps the window again.
    if (visible.isEmpty() && m_panel->isVisible())
        m_panel->hide();
    else if (!visible.isEmpty() && m_wantsShown && !m_panel->isVisible())
        m_panel->show();
}

void DynamicRecorder::show()
{
    if (m_state.isOnboardingPresented())
        return;
    // Both are read before setUpPanel(), which may build the panel. On the first show built is
    // false and the block below is skipped, as setup has just done the same steps; on a repeated
    // show hidden is false, so a running pill does not replay its entrance.
    const bool hidden = !m_panel || !m_wantsShown;
    const bool built = m_panel != nullptr;
    setUpPanel();
    if (!m_panel)
        return;
    // Must be set before updateMask(), which maps the window only when this is true.
    m_wantsShown = true;
    // Shown again after hide(): the appear reaction starts from the state as
    // it is now, as on the first show, not from what it was when hidden.
    if (built && hidden) {
        m_model->appear();
        m_view->settleMotion();
        updateMask();
    }
    // With no compositor and nothing drawn yet the window stays unmapped; updateMask() shows it
    // once there is a region.
    if (m_compositor.isComposited() || !m_view->visibleRegion().isEmpty())
        m_panel->show();
    m_panel->raise();
}

void DynamicRecorder::hide()
{
    if (m_meeting.state() != MeetingPillSource::State::idle && !m_meeting.isWindowVisible())
        return; // the pill stands in for the hidden meeting window
    // Cleared before the model disappears: a change it reports on the way would otherwise let
    // updateMask() map the window again.
    m_wantsShown = false;
    if (m_auxPanel)
        m_auxPanel->dismiss();
    if (m_panel) {
        m_panel->hide();
        m_model->disappear();
    }
}

// The state learns the point first. The move itself is queued by the panel and dropped if the user
// is pressing the pill by then, so it never pulls the window from under the pointer.
void DynamicRecorder::applySnapPoint(const SnapPoint& point)
{
    m_state.chooseSnapPoint(point);
    if (m_panel)
        m_panel->moveToSnapPoint(point.x, point.y);
    if (m_auxPanel)
        m_auxPanel->setPin(point.auxPin);
}

void DynamicRecorder::screensChanged()
{
    const QList<QRectF> screens = screenAreas();
    for (auto& [index, windows] : m_indicators) {
        // Indicators of a screen that is gone are left as they are; showIndicators() does not
        // reach them while the index is out of range.
        if (index >= screens.size())
            continue;
        const QList<SnapPoint> points = SnapPoints::forScreen(screens.at(index));
        for (auto& window : windows) {
            if (const auto moved = SnapPoints::withId(points, window->snapPoint().id))
                window->setSnapPoint(*moved);
        }
    }
    // The pill lives on the first screen, so its point is looked up there by id; an id not found
    // leaves the pill where it is.
    const auto active = m_state.activeSnapPoint();
    if (active && !screens.isEmpty()) {
        if (const auto point = SnapPoints::withId(SnapPoints::forScreen(screens.first()), active->id))
            applySnapPoint(*point);
    }
}

void DynamicRecorder::setApplicationActive(bool active)
{
    if (m_applicationActive == active)
        return;
    m_applicationActive = active;
    m_model->setApplicationActive(active);
    // With the application out of front, the pill is what still shows a meeting that is going on.
    if (!active && m_meeting.state() != MeetingPillSource::State::idle)
        show();
}

void DynamicRecorder::pulseMeetingPillEntrance()
{
    // A counter and not a flag, so each request differs from the one before.
    ++m_entrancePulse;
    m_model->setMeetingPillEntrancePulse(m_entrancePulse);
}

void DynamicRecorder::meetingStateChanged()
{
    using State = MeetingPillSource::State;
    const State state = m_meeting.state();
    m_meetingState = state;
    if (state == State::processing && !m_meeting.discardOnFinish()) {
        // Left alone only when the meeting window is already visible in the active application.
        if (!(m_meeting.isWindowVisible() && m_applicationActive))
            m_meeting.expandMeetingWindowFromPill();
    }
    if ((state == State::recording || state == State::processing) && !m_applicationActive)
        show();
    if (state == State::idle) {
        if (!m_meeting.isWindowVisible())
            m_meeting.clearApplicationToRestore();
        const RecordingState recording = m_state.recordingState();
        const bool idleRecording = recording == RecordingState::ready || recording == RecordingState::complete;
        // A pill that is not minimized goes in any case. A minimized one goes only if it need not
        // stay up and no recording is under way: ready or complete hides it, any other state keeps
        // it. The meeting is idle here, so hide() does not refuse.
        if (!m_state.isMinimized() || (!m_state.alwaysShowMiniRecorder() && idleRecording))
            hide();
    }
}

// Taking the warning down goes through hide(), so a meeting whose window is hidden still keeps the
// pill up.
void DynamicRecorder::silentMicWarningChanged()
{
    // Only with the recording view turned off must the pill carry the warning.
    if (m_state.recordingViewEnabled())
        return;
    if (m_state.pendingSilentMicWarning())
        show();
    else
        hide();
}

void DynamicRecorder::showIndicators()
{
    const QList<QRectF> screens = screenAreas();
    for (int index = 0; index < screens.size(); ++index) {
        // Creates an empty entry for a screen not seen before; its windows are built on the first
        // drag and reused afterwards, with screensChanged() keeping their points current.
        auto& windows = m_indicators[index];
        if (windows.empty()) {
            for (const SnapPoint& point : SnapPoints::forScreen(screens.at(index)))
                windows.push_back(std::make_unique<SnapIndicatorWindow>(point, m_bus, &m_compositor));
        }
        for (auto& window : windows) {
            window->setWindowOpacity(1);
            window->show();
        }
        // The indicators were just shown and could cover the pill being dragged.
        if (m_panel)
            m_panel->raise();
    }
}

void DynamicRecorder::hideIndicators()
{
    for (auto& [index, windows] : m_indicators) {
        for (auto& window : windows)
            window->hide();
    }
}

// The pointers stay owned by m_indicators. find() is used because operator[] would add an entry
// for an unknown screen.
std::vector<SnapIndicatorWindow*> DynamicRecorder::indicators(int index) const
{
    std::vector<SnapIndicatorWindow*> windows;
    if (auto found = m_indicators.find(index); found != m_indicators.end()) {
        for (const auto& window : found->second)
            windows.push_back(window.get());
    }
    return windows;
}

bool DynamicRecorder::isPillAnchorVisible() const
{
    if (!m_panel || !m_panel->isVisible() || !m_view)
        return false;
    const QRectF body = m_view->capsuleRect();
    // Both limits are exclusive, so a body of exactly 8 by 4 does not count yet.
    return body.width() > 8 && body.height() > 4;
}

std::optional<QRect> DynamicRecorder::drawnFrame() const
{
    if (!m_panel || !m_panel->isVisible() || !m_view)
        return std::nullopt;
    const QRect drawn = m_view->visibleRegion().boundingRect();
    if (drawn.isEmpty())
        return std::nullopt;
    // The view fills the panel from its top left corner, so adding the panel's position is enough:
    // a region at (40, 10) in a window at (500, 900) lies at (540, 910).
    return drawn.translated(m_panel->geometry().topLeft());
}

// Unlike the two methods above it does not ask whether the window is visible; a hidden pill still
// reports where its body would be.
QRectF DynamicRecorder::pillRect() const
{
    if (!m_panel || !m_view)
        return {};
    return m_view->capsuleRect().translated(m_panel->geometry().topLeft());
}

} // namespace velm
