/*
 * Application state flows into the pill through three mirror methods, which copy whole groups of
 * values whenever a source signals a change. Choices made in the pill (a mode, a snap point, a
 * cleared result) flow back through signals into the mode manager and the application state. The
 * constructor fills the pill first and then connects the signals. Showing and hiding follow the
 * minimized form, and screen changes are passed to the recorder.
 */
#include "app/RecorderPillWiring.h"

#include "app/AuxPanelDesktopLink.h"
#include "app/WaveFormHolder.h"
#include "dictation/ApplicationState.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/pill/DynamicRecorder.h"
#include "ui/pill/PillViewModel.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>

namespace velm {

RecorderPillWiring::RecorderPillWiring(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(dependencies)
{
    // The link needs both sources. With either one missing it stays null, and the recorder is
    // given a null pointer.
    if (m_deps.keyMonitor && m_deps.frontmost)
        m_desktop = std::make_unique<AuxPanelDesktopLink>(*m_deps.keyMonitor, *m_deps.frontmost);
    // Built after the desktop link, because it receives that link as a raw pointer.
    m_recorder = std::make_unique<DynamicRecorder>(DynamicRecorder::Dependencies{
        m_pillState, m_meeting, m_deps.bus, DelayScheduler::qtTimers(), {}, nullptr, nullptr, m_desktop.get()});
    // The signal below reports later changes only, so the current setting is applied by hand
    // first.
    m_recorder->viewModel()->setReducedMotion(ReducedMotion::shared().isOn());
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this,
            [this](bool on) { m_recorder->viewModel()->setReducedMotion(on); });

    ApplicationState& state = m_deps.state;
    mirrorState();
    mirrorHintLabels();
    // Each of these signals runs the full mirror instead of updating one value. The braced list
    // deduces a single pointer type, so a signal with other parameters cannot join it and needs a
    // connect of its own.
    for (auto signal : {&ApplicationState::recordingStateChanged, &ApplicationState::alwaysShowMiniRecorderChanged,
                        &ApplicationState::isModeChangeShownChanged, &ApplicationState::pendingSilentMicWarningChanged,
                        &ApplicationState::displayStateChanged, &ApplicationState::snapPointIDChanged})
        connect(&state, signal, this, &RecorderPillWiring::mirrorState);
    // Leaving the pill form hides it; choosing it shows it.
    connect(&state, &ApplicationState::isMinimizedChanged, this, [this] {
        // Mirrored before show() or hide() runs, so the recorder acts on a pill state that already
        // knows the new form.
        mirrorState();
        if (m_deps.state.isMinimized())
            show();
        else
            hide();
    });
    connect(&m_deps.defaults, &UserDefaults::valueChanged, this, [this](const QString& key, const QVariant&) {
        // Other keys in the defaults do not touch the pill and are ignored.
        if (key == QLatin1String(ModeManager::kRecordingViewEnabledKey))
            mirrorState();
    });
    connect(&m_deps.shortcuts, &ShortcutManager::shortcutsChanged, this, &RecorderPillWiring::mirrorHintLabels);
    connect(&m_deps.shortcuts, &ShortcutManager::pressableKeysChanged, this, &RecorderPillWiring::mirrorHintLabels);
    connect(&m_deps.modes, &ModeManager::modesChanged, this, &RecorderPillWiring::mirrorHintLabels);
    mirrorModes();
    connect(&m_deps.modes, &ModeManager::modesChanged, this, &RecorderPillWiring::mirrorModes);
    m_deps.bus.addObserver(QString(notifications::modeActiveUpdate), this,
                           [this](const Notification&) { mirrorModes(); });
    connect(&state, &ApplicationState::resultTextChanged, this, &RecorderPillWiring::mirrorState);
    connect(&m_pillState, &RecorderPillState::modeSelectionRequested, this,
            [this](const QString& key) { m_deps.modes.selectMode(key); });

    // The chosen id is stored in the application state, whose snapPointIDChanged signal is
    // connected to mirrorState() above. The point itself is a plain member there and is copied
    // separately.
    connect(&m_pillState, &RecorderPillState::snapPointChosen, this, [this](qint64 id) {
        m_deps.state.setSnapPointID(int(id));
        m_deps.state.activeSnapPoint = m_pillState.activeSnapPoint();
    });
    connect(&m_pillState, &RecorderPillState::resultTextCleared, this,
            [this] { m_deps.state.setResultText(QString()); });
    connect(&m_deps.waveForm, &WaveFormHolder::waveFormChanged, this,
            [this] { m_pillState.setLevels(m_deps.waveForm.waveForm()); });
    connect(&m_pillState, &RecorderPillState::waveformVisibleChanged, this, [this] {
        // The recording window owns the flag while it is the recorder.
        if (m_deps.state.isMinimized())
            m_deps.waveForm.setVisible(m_pillState.waveformVisible());
    });

    const auto screensMoved = [this] { m_recorder->screensChanged(); };
    connect(qApp, &QGuiApplication::screenAdded, this, screensMoved);
    connect(qApp, &QGuiApplication::screenRemoved, this, screensMoved);
    const auto watchScreen = [this, screensMoved](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, screensMoved);
    };
    // Existing screens are watched here and later ones through screenAdded below. Both are needed,
    // as a geometry signal belongs to one screen.
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, watchScreen);
}

// Defined here because the unique_ptr members need the complete types to delete them. Members go
// in reverse order of declaration, so the recorder is destroyed before the desktop link and the
// pill state it was given.
RecorderPillWiring::~RecorderPillWiring() = default;

// Copies everything on each call, so it may run at any time and in any order with the signals that
// trigger it.
void RecorderPillWiring::mirrorState()
{
    const ApplicationState& state = m_deps.state;
    m_pillState.setRecordingState(state.recordingState());
    m_pillState.setIsMinimized(state.isMinimized());
    m_pillState.setAlwaysShowMiniRecorder(state.alwaysShowMiniRecorder());
    m_pillState.setOnboardingPresented(state.onboardingShowsRecording());
    m_pillState.setSnapPointID(state.snapPointID());
    m_pillState.setIsModeChangeShown(state.isModeChangeShown());
    m_pillState.setPendingSilentMicWarning(state.pendingSilentMicWarning());
    m_pillState.setCancelPromptShown(state.displayState() == ApplicationState::DisplayState::cancelRecording);
    using DisplayState = ApplicationState::DisplayState;
    using AuxContent = RecorderPillState::AuxContent;
    // The display state may be empty, and an empty one equals none of the values compared here. It
    // therefore gives no auxiliary content, as cancelRecording does, which is carried by the
    // separate flag above.
    m_pillState.setAuxContent(state.displayState() == DisplayState::modeSwitch   ? AuxContent::modeSwitch
                              : state.displayState() == DisplayState::resultText ? AuxContent::resultText
                                                                                 : AuxContent::none);
    m_pillState.setResultText(state.resultText());
    // Only a stored false turns the recorder view off.
    const QString viewKey = QString::fromLatin1(ModeManager::kRecordingViewEnabledKey);
    m_pillState.setRecordingViewEnabled(!m_deps.defaults.contains(viewKey) || m_deps.defaults.boolValue(viewKey));
}

void RecorderPillWiring::mirrorHintLabels()
{
    // Built from scratch and set as a whole, so the keys and the mode's name and icon change
    // together.
    RecorderPillState::HintLabels labels;
    labels.changeModeKeys = m_deps.shortcuts.pressableDescription(VLKeyboardShortcutName::changeMode);
    labels.toggleRecordingKeys = m_deps.shortcuts.pressableDescription(VLKeyboardShortcutName::toggleRecording);
    const Mode active = m_deps.modes.activeMode();
    labels.activeModeName = Mode::displayName(active.name, active.type);
    labels.activeModeIcon = active.resolvedIconName();
    m_pillState.setHintLabels(labels);
}

void RecorderPillWiring::mirrorModes()
{
    std::vector<ModeSwitchRow> rows;
    for (const Mode& mode : m_deps.modes.modes())
        rows.push_back({mode.key, Mode::displayName(mode.name, mode.type), mode.resolvedIconName()});
    // Rows and active key are handed over in one call, with the rows in the mode manager's order.
    m_pillState.setModes(rows, m_deps.modes.activeModeKey());
}

void RecorderPillWiring::show()
{
    // The onboarding flag has no signal connected in the constructor, so it is read again right
    // before the pill appears.
    mirrorState();
    m_recorder->show();
}

void RecorderPillWiring::hide()
{
    m_recorder->hide();
}

// isMinimizedChanged fires on a change only. A pill form that was already chosen before launch
// would not appear without this call.
void RecorderPillWiring::showAtLaunch()
{
    if (m_deps.state.isMinimized())
        show();
}

} // namespace velm
